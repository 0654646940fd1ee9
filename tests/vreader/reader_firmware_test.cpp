// SPDX-License-Identifier: Apache-2.0
// The reader's firmware, APDU by APDU: scripts of command APDUs and whole
// responses on factory-fresh cards (PC/SC storage-card commands, the vendor
// set, the vendor set switched off, APDUs to the card), then the ATRs and
// what powering the slot does to the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "card/access_conditions.h"
#include "sim/model/card_factory.h"
#include "sim/model/classic_card.h"
#include "vreader/engine/contactless_atr.h"
#include "tests/vreader/engine_test_support.h"
#include "tests/vreader/exchange_transcript.h"
#include "vreader/engine/reader_firmware.h"
#include "vreader/engine/reader_profile.h"

namespace vreader::test {
namespace {

constexpr const char* kLoadTransportKey = "FF 82 00 00 06 FFFFFFFFFFFF";
constexpr const char* kAuthBlock4 = "FF 86 00 00 05 01 00 04 60 00";
constexpr const char* kSelectApp = "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00";
constexpr const char* kFci = "6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00";

const Transcript kScripts[] = {
    {"GetData", sim::CardKind{"dual"}, {
        {"FF CA 00 00 00", "5C 73 9E B4 90 00"},
        {"FF CA 00 00 04", "5C 73 9E B4 90 00"},
        {"FF CA 00 00 02", "6C 04"},
        {"FF CA 00 00 08", "5C 73 9E B4 62 82"},
        {"FF CA 01 00 00", "54 45 4C 56 4F 52 49 4E 90 00"},
        {"FF CA 02 00 00", "6A 81"},
        {"FF CA 00 01 00", "6A 81"},
        {"FF CA 00", "67 00"},
        {"FF CA 00 00 05 00", "67 00"},  // Lc with one byte too few
        {"FF 12 00 00", "6D 00"},
    }},
    {"GetDataOfAStorageCard", sim::CardKind{"classic4k"}, {
        {"FF CA 00 00 00", "4B 62 8D A3 90 00"},
        {"FF CA 01 00 00", "6A 81"},
    }},
    {"LoadKeysAuthenticateReadUpdate", sim::CardKind{"classic1k"}, {
        {kAuthBlock4, "69 84"},  // empty slot
        {kLoadTransportKey, "90 00"},
        {"FF 82 00 02 06 FFFFFFFFFFFF", "69 88"},
        {"FF 82 20 00 06 FFFFFFFFFFFF", "69 86"},
        {"FF 82 80 00 06 FFFFFFFFFFFF", "69 82"},
        {"FF 82 00 00 05 FFFFFFFFFF", "67 00"},
        {"FF B0 00 04 10", "69 82"},
        {kAuthBlock4, "90 00"},
        {"FF B0 00 04 10", "00000000000000000000000000000000 90 00"},
        {"FF B0 00 04 04", "00 00 00 00 90 00"},
        {"FF B0 00 04 00", "00000000000000000000000000000000 90 00"},
        {"FF B0 00 04 12", "00000000000000000000000000000000 62 82"},
        {"FF B0 00 04", "67 00"},
        {"FF D6 00 05 10 00112233445566778899AABBCCDDEEFF", "90 00"},
        {"FF B0 00 05 10", "00112233445566778899AABBCCDDEEFF 90 00"},
        {"FF D6 00 05 04 00112233", "67 00"},
        {"FF D6 00 05 05 0011223344", "67 00"},
        {"FF B0 00 07 10", "000000000000 FF0780 69 FFFFFFFFFFFF 90 00"},
        {"FF B0 00 08 10", "69 82"},  // another sector
        {"FF B0 00 40 10", "6A 82"},  // no block 64 on a 1K
        {"FF 86 00 00 05 01 00 40 60 00", "65 81"},
        {"FF 86 00 00 05 01 00 04 62 00", "69 86"},
        {"FF 86 00 00 05 01 00 04 60 02", "69 88"},
        {"FF 86 00 00 05 02 00 04 60 00", "6A 81"},
        {"FF 86 00 00 04 01 00 04 60", "67 00"},
        {"FF 86 00 00 05 01 00 04 61 00", "90 00"},  // key B is readable: authenticated...
        {"FF B0 00 05 10", "69 86"},  // ...and every access refused
        {"FF B0 00 05 10", "69 82"},  // the card left the active state: no login
        {"FF 88 00 00 60 00", "90 00"},
        {"FF D6 00 00 10 00112233445566778899AABBCCDDEEFF", "65 81"},  // manufacturer block
        {"FF B0 00 00 10", "3A 51 7C 92 85 08 04 00 54 4C 56 53 49 4D 30 31 90 00"},
        {"FF 88 00 00 60", "67 00"},
        {"FF 82 00 01 06 A0A1A2A3A4A5", "90 00"},
        {"FF 86 00 00 05 01 00 04 60 01", "63 00"},  // slot 1 holds another key
        {"FF 86 00 00 05 01 00 04 60 00", "90 00"},  // a new authentication selects the card again
    }},
    {"UltralightPages", sim::CardKind{"ultralight"}, {
        {"FF CA 00 00 00", "04 2F 6A 81 C5 3D 90 90 00"},
        {"FF B0 00 04 10", "00000000000000000000000000000000 90 00"},
        {"FF D6 00 04 04 DEADBEEF", "90 00"},
        {"FF B0 00 04 04", "DE AD BE EF 90 00"},
        {"FF B0 00 0E 10", "00000000 00000000 042F6AC9 81C53D90 90 00"},
        {"FF D6 00 00 04 00000000", "65 81"},
        {"FF D6 00 10 04 00000000", "6A 82"},
        {kLoadTransportKey, "90 00"},
        {kAuthBlock4, "69 81"},
        {"FF B1 00 04 04", "63 00"},
        {kSelectApp, "6A 81"},  // no ISO/IEC 14443-4 application
    }},
    {"AccessBitsForbid", sim::CardKind{"classic1k"}, {
        {kLoadTransportKey, "90 00"},
        {kAuthBlock4, "90 00"},
        // Trailer of sector 1: block 4 never readable or writable (111), the others 000, trailer 001.
        {"FF D6 00 07 10 FFFFFFFFFFFF EE 16 91 69 FFFFFFFFFFFF", "90 00"},
        {"FF B0 00 04 10", "69 86"},
        {"FF D6 00 04 10 00112233445566778899AABBCCDDEEFF", "69 86"},
        {"FF B0 00 05 10", "00000000000000000000000000000000 90 00"},
    }},
    {"VendorValueCommands", sim::CardKind{"classic1k"}, {
        {kLoadTransportKey, "90 00"},
        {kAuthBlock4, "90 00"},
        {"FF D7 00 04 05 00 00 00 00 64", "90 00"},  // store 100, most significant byte first
        {"FF B0 00 04 10", "64000000 9BFFFFFF 64000000 04FB04FB 90 00"},
        {"FF B1 00 04 04", "00 00 00 64 90 00"},
        {"FF D7 00 04 05 01 00 00 01 00", "90 00"},
        {"FF B1 00 04 00", "00 00 01 64 90 00"},
        {"FF D7 00 04 05 02 00 00 01 65", "90 00"},
        {"FF B1 00 04 04", "FF FF FF FF 90 00"},
        {"FF D7 00 04 02 03 05", "90 00"},  // restore into block 5
        {"FF B1 00 05 04", "FF FF FF FF 90 00"},
        {"FF D7 00 04 02 03 08", "63 00"},  // another sector
        {"FF D7 00 07 05 00 00 00 00 01", "63 00"},  // the trailer
        {"FF B1 00 06 04", "63 00"},  // not a value block
        {"FF D7 00 04 05 00 7F FF FF FF", "90 00"},
        {"FF D7 00 04 05 01 00 00 00 01", "63 00"},  // overflow
        {"FF B1 00 04 04", "7F FF FF FF 90 00"},
        {"FF D7 00 04 05 04 00 00 00 01", "63 00"},  // no operation 04
    }},
    {"VendorEscape", sim::CardKind{"dual"}, {
        {"FF 00 48 00 00", "54 65 6C 76 6F 72 69 6E 20 56 52 20 31 2E 30"},  // text, no status word
        {"FF 00 40 0F 04 01 01 01 01", "90 03"},
        {"FF 00 40 04 04 00 00 00 00", "90 02"},  // red masked in, final red off
        {"FF 00 40 00 04 00 00 00 00", "90 02"},  // no mask: nothing changes
        {"FF 00 40 0F 03 01 01 01", "63 00"},
        {"FF 00 00 00 02 D4 02", "D5 03 32 01 06 07 90 00"},
        {"FF 00 00 00 04 D4 4A 01 00",
         "D5 4B 01 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E 90 00"},
        {"FF 00 00 00 02 D5 02", "63 00"},
        {"FF 00 50 00 00", "6A 81"},
    }},
    {"VendorSetOff", sim::CardKind{"dual"}, {
        {"FF 00 48 00 00", "6D 00"},
        {"FF 00 00 00 02 D4 02", "6D 00"},
        {"FF 00 40 0F 04 01 01 01 01", "6D 00"},
        {"FF D7 00 04 05 00 00 00 00 64", "6D 00"},
        {"FF B1 00 04 04", "6D 00"},
        {"FF CA 00 00 00", "5C 73 9E B4 90 00"},
        {kLoadTransportKey, "90 00"},
        {kAuthBlock4, "90 00"},
        {"FF B0 00 04 10", "00000000000000000000000000000000 90 00"},
    }, false},
    {"CardApplicationBesideMifare", sim::CardKind{"dual"}, {
        {kSelectApp, kFci},
        {"80 CA 00 00 00", "6E 00"},  // the card's answer, not the reader's
        {kLoadTransportKey, "90 00"},
        {kAuthBlock4, "90 00"},  // from the protocol state: the reader selects the card again
        {"FF B0 00 04 10", "00000000000000000000000000000000 90 00"},
        {kSelectApp, kFci},
        {"FF B0 00 04 10", "69 82"},  // RATS dropped the login
    }},
};

class FirmwareScript : public ::testing::TestWithParam<Transcript> {};

TEST_P(FirmwareScript, AnswersEachApdu) {
    ReaderFirmware firmware(sim::MakeCard(GetParam().kind), GetParam().vendorCommands);
    ExpectAnswers(GetParam().steps, [&firmware](std::span<const uint8_t> apdu) { return firmware.Transmit(apdu); });
}

INSTANTIATE_TEST_SUITE_P(Apdus, FirmwareScript, ::testing::ValuesIn(kScripts), TranscriptName);

TEST(ContactlessAtr, EachCardKind) {
    const struct {
        sim::CardKind kind;
        const char* atr;
    } cases[] = {
        {sim::CardKind{"classic1k"}, "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"},
        {sim::CardKind{"classic4k"}, "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 02 00 00 00 00 69"},
        {sim::CardKind{"ultralight"}, "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 03 00 00 00 00 68"},
        {sim::CardKind{"dual"}, "3B 88 80 01 54 45 4C 56 4F 52 49 4E 18"},
    };
    for (const auto& c : cases) {
        ReaderFirmware firmware(sim::MakeCard(c.kind), true);
        EXPECT_EQ(ToHex(firmware.Atr()), Normalised(c.atr)) << sim::CardKindName(c.kind);
    }
    EXPECT_TRUE(ReaderFirmware(nullptr, true).Atr().empty());
}

// The card name (C0 C1) of each Type 2 kind on each profile: the Ultralight
// C is 00 3A where the reader follows the PC/SC card names, 00 03 on the
// readers known to name it as the plain Ultralight; every other family 00 03.
TEST(ContactlessAtr, Type2CardNamesByProfile) {
    const std::vector<std::string> sameAsUltralight{"acr122u", "acr122u-fw1", "acr1252u", "feitian-r502"};
    const char* ultralightFamily[] = {"ultralight", "ultralight-ev1-11", "ultralight-ev1-21",
                                      "ntag213",    "ntag215",           "ntag216"};
    for (const ReaderProfile& profile : ReaderProfiles()) {
        SCOPED_TRACE(profile.name);
        const auto nameOf = [&profile](const char* kind) {
            const auto atr = ReaderFirmware(sim::MakeCard(sim::CardKind{kind}), profile).Atr();
            const auto parsed = pcsc_storage::ParseContactlessAtr(atr);
            return parsed && parsed->cardName ? static_cast<int>(*parsed->cardName) : -1;
        };
        for (const char* kind : ultralightFamily) {
            EXPECT_EQ(nameOf(kind), pcsc_storage::kCardUltralight) << kind;
        }
        const bool plainName = std::find(sameAsUltralight.begin(), sameAsUltralight.end(), profile.name) !=
                               sameAsUltralight.end();
        EXPECT_EQ(nameOf("ultralight-c"), plainName ? pcsc_storage::kCardUltralight : pcsc_storage::kCardUltralightC);
    }
    EXPECT_EQ(ToHex(ReaderFirmware(sim::MakeCard(sim::CardKind{"ultralight-c"}), true).Atr()),
              Normalised("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 3A 00 00 00 00 51"));
}

TEST(ContactlessAtr, HistoricalBytesFollowTheInterfaceBytes) {
    const struct {
        const char* ats;
        const char* historical;
    } cases[] = {
        {"0D 78 80 81 02 54 45 4C 56 4F 52 49 4E", "54 45 4C 56 4F 52 49 4E"},  // TA TB TC
        {"05 00 41 42 43", "41 42 43"},                                       // none
        {"06 20 81 41 42 43", "41 42 43"},                                    // TB only
        {"05 78 80 81 02", ""},
        {"07 00 41 42 43", "41 42 43"},  // TL longer than what came: what there is
    };
    for (const auto& c : cases) {
        const auto ats = FromHex(c.ats);
        EXPECT_EQ(ToHex(AtsHistoricalBytes(ats)), c.historical) << c.ats;
    }
}

// Power from the host: the card loses its session, the reader keeps its keys.
TEST(ReaderFirmware, PoweringTheSlotResetsTheCardOnly) {
    ReaderFirmware firmware(sim::MakeCard(sim::CardKind{"classic1k"}), true);
    sim::Card& card = *firmware.Card();
    EXPECT_EQ(card.State(), sim::CardState::Active) << "selected on power-up";
    ASSERT_EQ(ToHex(firmware.Transmit(FromHex(kLoadTransportKey))), "90 00");
    ASSERT_EQ(ToHex(firmware.Transmit(FromHex(kAuthBlock4))), "90 00");

    firmware.PowerOff();
    EXPECT_EQ(card.State(), sim::CardState::Idle);
    EXPECT_FALSE(firmware.Engine().FieldOn());
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF CA 00 00 00"))), "63 00");
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex(kAuthBlock4))), "63 00");

    firmware.PowerOn();
    EXPECT_EQ(card.State(), sim::CardState::Active);
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF B0 00 04 10"))), "69 82") << "the login is gone";
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex(kAuthBlock4))), "90 00") << "the key slot is kept";

    firmware.Reset();
    EXPECT_EQ(card.State(), sim::CardState::Active);
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF B0 00 04 10"))), "69 82");

    // Direct transmit drives the same card and field.
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF 00 00 00 04 D4 32 01 00"))), "D5 33 90 00");
    EXPECT_EQ(card.State(), sim::CardState::Idle);
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF CA 00 00 00"))), "63 00");
}

// A card whose random ID is on: it draws 08 00 00 01, 08 00 00 02... at
// its activations, with the ATQA of a single-size UID.
class RandomIdCard final : public sim::Card {
public:
    RandomIdCard() : Card({0x0344, 0x20, {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}) {}

protected:
    std::optional<std::vector<uint8_t>> RandomId() override { return std::vector<uint8_t>{0x08, 0x00, 0x00, ++drawn_}; }

private:
    uint8_t drawn_ = 0;
};

// GET DATA gives the identity of the card's activation at each power-up.
TEST(ReaderFirmware, GetDataFollowsARandomId) {
    ReaderFirmware firmware(std::make_unique<RandomIdCard>(), true);
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF CA 00 00 00"))), "08 00 00 01 90 00");
    firmware.Reset();
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF CA 00 00 00"))), "08 00 00 02 90 00");
    firmware.PowerOff();
    firmware.PowerOn();
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF CA 00 00 00"))), "08 00 00 03 90 00");
    EXPECT_EQ(firmware.Card()->Identity().atqa, 0x0304);
}

TEST(ReaderFirmware, UpdateBinaryWritesTheCard) {
    ReaderFirmware firmware(sim::MakeCard(sim::CardKind{"classic4k"}), true);
    auto& classic = dynamic_cast<sim::ClassicCard&>(*firmware.Card());
    ASSERT_EQ(ToHex(firmware.Transmit(FromHex(kLoadTransportKey))), "90 00");
    ASSERT_EQ(ToHex(firmware.Transmit(FromHex("FF 86 00 00 05 01 00 F0 60 00"))), "90 00");  // sector 38
    ASSERT_EQ(ToHex(firmware.Transmit(FromHex("FF D6 00 F1 10 0102030405060708090A0B0C0D0E0F10"))), "90 00");
    EXPECT_EQ(ToHex(classic.RawBlock(0xF1)), "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex("FF B0 00 EF 10"))), "69 82") << "block 239 is sector 37";
}

// The card leaves the field (--leave-after-frames) in the middle of what the
// PC/SC library sends: the reader never answers 90 00, and the card keeps
// what its datasheet says (a value change without its TRANSFER leaves the
// block as it was; a trailer whose write never came stays as it was).
TEST(ReaderFirmware, ACardLeavingMidOperationKeepsItsBlocks) {
    const std::string value100 = "64 00 00 00 9B FF FF FF 64 00 00 00 05 FA 05 FA";
    struct Case {
        const char* what;
        int frames;                       // taken before it leaves
        std::vector<const char*> apdus;   // the last one is cut
        int block;                        // stays as it was
    };
    const Case cases[] = {
        // INCREMENT (1) and its operand (2): TRANSFER never arrives.
        {"increment without its transfer", 2, {"FF D7 00 05 05 01 00 00 00 05"}, 5},
        // The trailer's READ (1), then WRITE's first frame (2) only.
        {"key change between the trailer's read and write", 2,
         {"FF B0 00 07 10", "FF D6 00 07 10 A0 A1 A2 A3 A4 A5 FF 07 80 69 FF FF FF FF FF FF"}, 7},
        // The authentication (1) is the last frame: the read finds no card.
        {"read after the authentication", 1, {kAuthBlock4, "FF B0 00 05 10"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderFirmware firmware(sim::MakeCard(sim::CardKind{"classic1k"}), true);
        auto& card = static_cast<sim::ClassicCard&>(*firmware.Card());
        ASSERT_EQ(ToHex(firmware.Transmit(FromHex(kLoadTransportKey))), "90 00");
        ASSERT_EQ(ToHex(firmware.Transmit(FromHex(kAuthBlock4))), "90 00");
        ASSERT_EQ(ToHex(firmware.Transmit(FromHex(("FF D6 00 05 10 " + value100).c_str()))), "90 00");
        const auto before = card.RawBlock(c.block);
        card.LeaveAfterFrames(c.frames);
        for (size_t i = 0; i + 1 < c.apdus.size(); ++i) {
            const std::string answer = ToHex(firmware.Transmit(FromHex(c.apdus[i])));
            ASSERT_GE(answer.size(), 5U);
            EXPECT_EQ(answer.substr(answer.size() - 5), "90 00") << "before the card leaves: " << c.apdus[i];
        }
        const std::string last = ToHex(firmware.Transmit(FromHex(c.apdus.back())));
        EXPECT_NE(last.substr(last.size() >= 5 ? last.size() - 5 : 0), "90 00") << last;
        EXPECT_EQ(card.RawBlock(c.block), before);
    }
}

// Inside an ISO/IEC 14443-4 exchange: no answer at all (the vpcd session
// then ends, as when a card is taken out), never a status word the card
// could have sent.
TEST(ReaderFirmware, ACardLeavingInsideAnApduExchangeGivesNoAnswer) {
    ReaderFirmware firmware(sim::MakeCard(sim::CardKind{"dual"}), true);
    const char* select = "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00";
    firmware.Card()->LeaveAfterFrames(1);
    EXPECT_FALSE(firmware.CardVanished());
    EXPECT_EQ(ToHex(firmware.Transmit(FromHex(select))), "6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00");
    EXPECT_TRUE(firmware.Transmit(FromHex("00 B0 81 00 00")).empty());
    EXPECT_TRUE(firmware.CardVanished());
}

}  // namespace
}  // namespace vreader::test
