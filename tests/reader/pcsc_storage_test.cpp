// SPDX-License-Identifier: Apache-2.0
// The storage-card codec both sides share: what a builder writes its
// decoder reads back, and the bytes are the ones real readers document.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "reader/pcsc_storage/contactless_atr.h"
#include "reader/pcsc_storage/reader_profile.h"
#include "reader/pcsc_storage/status_words.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/answers.h"

namespace pcsc_storage {
namespace {

Bytes B(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

constexpr std::array<uint8_t, 6> kKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(StorageApdu, BuildersWriteTheDocumentedBytesAndParseBack) {
    struct Case {
        const char* what;
        Bytes built;
        const char* bytes;
        uint8_t ins;
        size_t dataSize;
        std::optional<uint16_t> le;
    };
    const Case cases[] = {
        {"GET DATA UID", GetData(kGetDataUid), "FF CA 00 00 00", kInsGetData, 0, 256},
        {"GET DATA SAK", GetData(kGetDataSak, 0x01), "FF CA 02 00 01", kInsGetData, 0, 1},
        {"LOAD KEYS slot", LoadKeys(kKeyVolatile, 0x01, kKey), "FF 82 00 01 06 FF FF FF FF FF FF", kInsLoadKeys, 6, {}},
        {"LOAD KEYS key type", LoadKeys(kKeyVolatile, kKeyTypeA, kKey), "FF 82 00 60 06 FF FF FF FF FF FF", kInsLoadKeys,
         6, {}},
        {"GENERAL AUTHENTICATE", GeneralAuthenticate(0x04, kKeyTypeA, 0x00), "FF 86 00 00 05 01 00 04 60 00",
         kInsGeneralAuthenticate, 5, {}},
        {"READ BINARY", ReadBinary(0x0104, 0x10), "FF B0 01 04 10", kInsReadBinary, 0, 16},
        {"UPDATE BINARY page", UpdateBinary(0x05, B("01 02 03 04")), "FF D6 00 05 04 01 02 03 04", kInsUpdateBinary, 4,
         {}},
        {"GET RESPONSE", GetResponse(0x08), "FF C0 00 00 08", kInsGetResponse, 0, 8},
        {"direct transmit", DirectTransmit(B("D4 02")), "FF 00 00 00 02 D4 02", kInsVendor, 2, {}},
        {"firmware text", FirmwareText(), "FF 00 48 00 00", kInsVendor, 0, 256},
        {"LED and buzzer", LedBuzzer(0x0D, 0x01, 0x00, 0x01, 0x01), "FF 00 40 0D 04 01 00 01 01", kInsVendor, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.built, B(c.bytes));
        const auto parsed = ParseCommand(c.built);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->cla, kClass);
        EXPECT_EQ(parsed->ins, c.ins);
        EXPECT_EQ(parsed->data.size(), c.dataSize);
        EXPECT_EQ(parsed->le, c.le);
    }
}

TEST(StorageApdu, ParseCommandRefusesLengthsThatDoNotAddUp) {
    for (const char* bad : {"FF B0 00", "FF D6 00 04 04 01 02", "FF D6 00 04 02 01 02 03 04", "FF D6 00 04 00 01"}) {
        EXPECT_FALSE(ParseCommand(B(bad))) << bad;
    }
}

TEST(StorageApdu, AuthenticateDecodesBothForms) {
    const auto general = DecodeAuthenticate(GeneralAuthenticate(0x80, kKeyTypeB, 0x01));
    ASSERT_TRUE(general);
    EXPECT_EQ(general->block, 0x80);
    EXPECT_EQ(general->keyType, kKeyTypeB);
    EXPECT_EQ(general->keyNumber, 0x01);
    EXPECT_EQ(Authenticate(0x07, kKeyTypeA, 0x01), B("FF 88 00 07 60 01"));  // no Lc
    const auto obsolete = DecodeAuthenticate(Authenticate(0x07, kKeyTypeA, 0x01));
    ASSERT_TRUE(obsolete);
    EXPECT_EQ(obsolete->block, 0x07);
    EXPECT_EQ(obsolete->keyType, kKeyTypeA);
    EXPECT_FALSE(DecodeAuthenticate(B("FF 86 00 00 05 02 00 04 60 00")));  // unknown version
    EXPECT_FALSE(DecodeAuthenticate(B("FF 88 00 07 60")));
}

TEST(StorageApdu, ValueFormsRoundTripWithEachByteOrder) {
    struct Case {
        ValueCommand value;
        const char* bytes;
    };
    const Case cases[] = {
        {{ValueForm::D7MostSignificantFirst, ValueOp::Increment, 0x05, 0x01020304}, "FF D7 00 05 05 01 01 02 03 04"},
        {{ValueForm::D7MostSignificantFirst, ValueOp::Decrement, 0x05, 0x0A}, "FF D7 00 05 05 02 00 00 00 0A"},
        {{ValueForm::D7MostSignificantFirst, ValueOp::Store, 0x06, 0x80000000}, "FF D7 00 06 05 00 80 00 00 00"},
        {{ValueForm::D4D8LeastSignificantFirst, ValueOp::Increment, 0x05, 0x01020304}, "FF D4 00 05 04 04 03 02 01"},
        {{ValueForm::D4D8LeastSignificantFirst, ValueOp::Decrement, 0x05, 0x0A}, "FF D8 00 05 04 0A 00 00 00"},
        {{ValueForm::F0LeastSignificantFirst, ValueOp::Increment, 0x05, 0x01020304}, "FF F0 00 05 06 C1 05 04 03 02 01"},
        {{ValueForm::F0LeastSignificantFirst, ValueOp::Decrement, 0x05, 0x0A}, "FF F0 00 05 06 C0 05 0A 00 00 00"},
        {{ValueForm::EnvelopeIncrementDecrement, ValueOp::Increment, 0x05, 0x01020304},
         "FF C2 00 03 0B A0 09 80 01 05 81 04 04 03 02 01 00"},
        {{ValueForm::EnvelopeIncrementDecrement, ValueOp::Decrement, 0x05, 0x0A},
         "FF C2 00 03 0B A1 09 80 01 05 81 04 0A 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto built = Value(c.value);
        ASSERT_TRUE(built);
        EXPECT_EQ(*built, B(c.bytes));
        const auto parsed = ParseCommand(*built);
        ASSERT_TRUE(parsed);
        const auto decoded = DecodeValue(*parsed);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->form, c.value.form);
        EXPECT_EQ(decoded->op, c.value.op);
        EXPECT_EQ(decoded->block, c.value.block);
        EXPECT_EQ(decoded->amount, c.value.amount);
    }
    // Forms that have no store, and op codes a profile sets the other way round.
    EXPECT_FALSE(Value({ValueForm::D4D8LeastSignificantFirst, ValueOp::Store, 1, 1}));
    EXPECT_FALSE(Value({ValueForm::None, ValueOp::Increment, 1, 1}));
    const F0Codes swapped{0xC0, 0xC1};
    const auto decoded = DecodeValue(*ParseCommand(B("FF F0 00 05 06 C0 05 01 00 00 00")), swapped);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->op, ValueOp::Increment);
}

TEST(StorageApdu, EnvelopeAnswerCarriesTheCardsStatusWord) {
    EXPECT_EQ(EnvelopeStatus(EnvelopeAnswer(0x6300)), 0x6300);
    EXPECT_EQ(EnvelopeStatus(B("C0 03 00 90 00")), kSwOk);
    EXPECT_EQ(EnvelopeStatus(B("92 01 00 C0 03 01 64 01")), 0x6401);  // after another object
    EXPECT_FALSE(EnvelopeStatus(B("C0 05 00 90 00")));                  // runs past the end
    EXPECT_FALSE(EnvelopeStatus(B("")));
}

TEST(StorageApdu, ResponsesSplitAndJoin) {
    const Bytes r = WithStatus(B("01 02"), 0x6282);
    EXPECT_EQ(r, B("01 02 62 82"));
    const auto split = SplitResponse(r);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->data, B("01 02"));
    EXPECT_EQ(split->sw, kSwShorterThanLe);
    EXPECT_FALSE(SplitResponse(B("90")));
    EXPECT_TRUE(IsMoreData(MoreData(0x08)));
    EXPECT_FALSE(IsMoreData(WrongLe(0x08)));
    EXPECT_TRUE(IsWrongLe(WrongLe(0x10)));
    EXPECT_TRUE(IsLedState(0x9003));
}

TEST(ContactlessAtr, StorageCardAtrsCarryTheDocumentedCheckByte) {
    // TCKs as the readers' manuals and pcsc-tools' list print them.
    EXPECT_EQ(StorageCardAtr(kCardClassic1K), B("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"));
    EXPECT_EQ(StorageCardAtr(kCardUltralight), B("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 03 00 00 00 00 68"));
    for (const uint16_t name : {kCardClassic1K, kCardClassic4K, kCardUltralight, kCardClassicMini, kCardUltralightC,
                                UnknownCardName(0x28)}) {
        const auto parsed = ParseContactlessAtr(StorageCardAtr(name));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->cardName, name);
        EXPECT_EQ(parsed->standard, kStandardIso14443A3);
        EXPECT_FALSE(parsed->iso14443_4);
    }
    EXPECT_EQ(SakOfUnknownCardName(UnknownCardName(0x28)), 0x28);
    EXPECT_FALSE(SakOfUnknownCardName(kCardClassic4K));
}

TEST(ContactlessAtr, Iso14443_4AtrRoundTripsItsHistoricalBytes) {
    const Bytes historical = B("75 77 81 02 80");
    const Bytes atr = Iso14443_4Atr(historical);
    EXPECT_EQ(atr, B("3B 85 80 01 75 77 81 02 80 05"));
    const auto parsed = ParseContactlessAtr(atr);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->iso14443_4);
    EXPECT_EQ(parsed->historical, historical);
    EXPECT_FALSE(parsed->cardName);
}

TEST(ContactlessAtr, MalformedAtrsAreRefused) {
    for (const char* bad : {"3B", "3B 8F 80", "3B 8F 80 01 80 4F"}) {
        EXPECT_FALSE(ParseContactlessAtr(B(bad))) << bad;
    }
}

TEST(Pn53xAnswers, InListPassiveTargetRoundTrips) {
    const std::vector<pn53x::TypeATarget> cases[] = {
        {},
        {{1, 0x0004, 0x08, B("3A 51 7C 92"), {}}},
        {{1, 0x0344, 0x20, B("04 11 22 33 44 55 66"), B("06 75 77 81 02 80")}},
        {{1, 0x0044, 0x00, B("04 11 22 33 44 55 66"), {}}, {2, 0x0004, 0x08, B("3A 51 7C 92"), {}}},
    };
    for (const auto& targets : cases) {
        const auto answer = pn53x::InListPassiveTargetAnswer(targets);
        const auto decoded = pn53x::DecodeInListPassiveTarget(answer);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ((*decoded)[i].number, targets[i].number);
            EXPECT_EQ((*decoded)[i].atqa, targets[i].atqa);
            EXPECT_EQ((*decoded)[i].sak, targets[i].sak);
            EXPECT_EQ((*decoded)[i].uid, targets[i].uid);
            EXPECT_EQ((*decoded)[i].ats, targets[i].ats);
        }
    }
    EXPECT_EQ(pn53x::InListPassiveTargetAnswer(cases[1]), B("D5 4B 01 01 00 04 08 04 3A 51 7C 92"));
}

TEST(Pn53xAnswers, MalformedTargetDataIsRefused) {
    for (const char* bad : {
             "D5 4B",                                      // no count
             "D5 4D 00",                                   // another command's answer
             "D5 4B 01 01 00 04 08 05 3A 51 7C 92 00",      // UID length 5
             "D5 4B 01 01 00 04 08 04 3A 51 7C",            // UID cut short
             "D5 4B 01 01 00 04 20 04 3A 51 7C 92 07 75",   // TL beyond the answer
             "D5 4B 01 01 00 04 08 04 3A 51 7C 92 99",      // bytes no target accounts for
             "D5 4B 02 01 00 04 08 04 3A 51 7C 92",         // a second target missing
         }) {
        EXPECT_FALSE(pn53x::DecodeInListPassiveTarget(B(bad))) << bad;
    }
}

TEST(Pn53xAnswers, StatusByteGivesItsErrorCode) {
    EXPECT_EQ(pn53x::AnswerError(B("D5 43 01")), 0x01);
    EXPECT_EQ(pn53x::AnswerError(B("D5 41 54")), 0x14);  // NAD bit and chaining bit masked off
    EXPECT_FALSE(pn53x::AnswerError(B("D5 41")));
}

// The table the virtual reader and the tests look profiles up in.
TEST(ReaderProfiles, NamesAreUniqueAndEachDeviceHasOneContactlessSlot) {
    std::set<std::string_view> names;
    for (const ReaderProfile& p : ReaderProfiles()) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_TRUE(names.insert(p.name).second);
        EXPECT_EQ(FindReaderProfile(p.name), &p);
        EXPECT_FALSE(p.summary.empty());
        EXPECT_EQ(std::count_if(p.slots.begin(), p.slots.end(), [](const ReaderSlot& s) { return s.contactless; }), 1);
        for (const ReaderSlot& s : p.slots) {
            EXPECT_TRUE(s.name.ends_with(" 00 00") || s.name.ends_with(" 01 00")) << s.name;
        }
        // What a profile claims it answers must be expressible by the codec.
        if (p.value != ValueForm::None) {
            EXPECT_TRUE(Value({p.value, ValueOp::Increment, 4, 1}, p.f0Codes));
        }
        EXPECT_EQ(p.firmware == FirmwareAnswer::TextWithoutStatusWord, !p.firmwareText.empty());
        EXPECT_EQ(p.directTransmit != DirectTransmitAnswer::Refused, p.pn53xFirmware.has_value());
        if (p.keyAddressing == KeyAddressing::KeyType) {
            EXPECT_NE(p.authenticateKeyNumber, 0);
        }
    }
    EXPECT_EQ(FindReaderProfile("no-such-reader"), nullptr);
}

}  // namespace
}  // namespace pcsc_storage
