// SPDX-License-Identifier: Apache-2.0
// The PC/SC reader over a scripted transport: for each operation, the APDUs
// it sends on a reader with only the PC/SC storage-card commands and on one
// with the vendor set, the answers it gets, and what it returns, including
// answers that lie (short, wrong length, unexpected status words).
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/pcsc/pcsc_reader_fixture.h"
#include "reader/reader_status.h"

namespace pcsc_test {
namespace {

using pcsc::PcscResult;

// ---- Selection ---------------------------------------------------------

struct SelectCase {
    const char* name;
    ReaderKind reader;
    CardKind card;
    uint8_t sak;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class PcscSelectTest : public PcscReaderTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(PcscSelectTest, GivesTheExactUidAndTheSakFromTheReaderOrTheAtr) {
    const SelectCase& c = GetParam();
    transport.atr = AtrOf(c.card);
    transport.Play(SelectSteps(c.reader, c.card));
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0xEE;
    uint8_t length = 0;
    ASSERT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_OK);
    EXPECT_EQ(Hex(std::span<const uint8_t>(uid, length)), UidOf(c.card));
    EXPECT_EQ(sak, c.sak);
    EXPECT_EQ(reader.Caps().vendor, c.reader == ReaderKind::Vendor);
    EXPECT_EQ(reader.Caps().directTransmit, c.reader != ReaderKind::Basic);
    ExpectScriptPlayed();
}

INSTANTIATE_TEST_SUITE_P(
    Cards, PcscSelectTest,
    ::testing::Values(SelectCase{"basic_classic1k", ReaderKind::Basic, CardKind::Classic1K, 0x08},
                      SelectCase{"basic_classic4k", ReaderKind::Basic, CardKind::Classic4K, 0x18},
                      SelectCase{"basic_ultralight", ReaderKind::Basic, CardKind::Ultralight, 0x00},
                      SelectCase{"basic_dual_is_iso_only", ReaderKind::Basic, CardKind::Dual, 0x20},
                      SelectCase{"vendor_classic1k", ReaderKind::Vendor, CardKind::Classic1K, 0x08},
                      SelectCase{"vendor_dual", ReaderKind::Vendor, CardKind::Dual, 0x28},
                      SelectCase{"direct_only_ultralight", ReaderKind::Direct, CardKind::Ultralight, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

// Select on broken answers and failed PC/SC calls.
struct SelectFailure {
    const char* name;
    std::function<void(ScriptedTransport&)> arrange;
    ReaderStatus expected;
};

void PrintTo(const SelectFailure& c, std::ostream* os) { *os << c.name; }

class PcscSelectFailureTest : public PcscReaderTest, public ::testing::WithParamInterface<SelectFailure> {};

TEST_P(PcscSelectFailureTest, GivesAStatusNeverAMadeUpCard) {
    transport.atr = AtrOf(CardKind::Classic1K);
    GetParam().arrange(transport);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(GetParam().expected));
    ExpectScriptPlayed();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PcscSelectFailureTest,
    ::testing::Values(
        SelectFailure{"no_service", [](auto& t) { t.establishResult = PcscResult::NoService; },
                      BRISKOLT_PCSC_NO_SERVICE},
        SelectFailure{"no_reader", [](auto& t) { t.readers.clear(); }, BRISKOLT_PCSC_NO_READER},
        SelectFailure{"empty_field", [](auto& t) { t.cardPresent = false; }, BRISKOLT_NO_CARD},
        SelectFailure{"sharing_violation", [](auto& t) { t.connectResult = PcscResult::SharingViolation; },
                      BRISKOLT_PCSC_SHARING_VIOLATION},
        SelectFailure{"uid_of_five_bytes",
                      [](auto& t) {
                          t.Play(BasicProbe());
                          t.Play({S("FF CA 00 00 00", "01 02 03 04 05 90 00")});
                      },
                      BRISKOLT_PCSC_TRANSPORT},
        SelectFailure{"one_byte_answer",
                      [](auto& t) {
                          t.Play(BasicProbe());
                          t.Play({S("FF CA 00 00 00", "90")});
                      },
                      BRISKOLT_PCSC_TRANSPORT},
        SelectFailure{"uid_refused", [](auto& t) {
                          t.Play(BasicProbe());
                          t.Play({S("FF CA 00 00 00", "6A 81")});
                      },
                      BRISKOLT_NOT_SUPPORTED},
        SelectFailure{"no_target_in_the_pn53x_field",
                      [](auto& t) {
                          t.Play(VendorProbe());
                          t.Play({S("FF CA 00 00 00", "3A 51 7C 92 90 00"),
                                  S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 00 90 00")});
                      },
                      BRISKOLT_NO_CARD},
        SelectFailure{"target_uid_length_past_the_answer",
                      [](auto& t) {
                          t.Play(VendorProbe());
                          t.Play({S("FF CA 00 00 00", "3A 51 7C 92 90 00"),
                                  S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 00 04 08 07 3A 51 7C 92 90 00")});
                      },
                      BRISKOLT_PCSC_TRANSPORT},
        SelectFailure{"ats_length_byte_lies",
                      [](auto& t) {
                          t.Play(VendorProbe());
                          t.Play({S("FF CA 00 00 00", "3A 51 7C 92 90 00"),
                                  S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 00 04 28 04 3A 51 7C 92 09 78 90 00")});
                      },
                      BRISKOLT_PCSC_TRANSPORT},
        SelectFailure{"direct_transmit_answers_another_command",
                      [](auto& t) {
                          t.Play(VendorProbe());
                          t.Play({S("FF CA 00 00 00", "3A 51 7C 92 90 00"),
                                  S("FF 00 00 00 04 D4 4A 01 00", "D5 45 00 90 00")});
                      },
                      BRISKOLT_PCSC_TRANSPORT},
        SelectFailure{"card_removed_mid_select",
                      [](auto& t) {
                          t.Play(BasicProbe());
                          t.Play({S("FF CA 00 00 00", "", PcscResult::CardRemoved)});
                      },
                      BRISKOLT_PCSC_CARD_REMOVED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcscReaderTest, WrongLeIsAnsweredOnceWithTheLengthTheCardAsksFor) {
    transport.atr = AtrOf(CardKind::Classic1K);
    transport.Play(BasicProbe());
    transport.Play(
        {S("FF CA 00 00 00", "6C 04"), S("FF CA 00 00 04", "3A 51 7C 92 90 00"), S("FF CA 02 00 01", "6A 81")});
    uint8_t uid[BRISKOLT_MIFARE_UID_SIZE] = {};
    uint8_t length = 0;
    ASSERT_EQ(reader.MifareSelect(uid, &length), BRISKOLT_OK);
    EXPECT_EQ(length, 4);
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, UnnamedCardSelectsWithoutSakButCardSelectWillNotInventOne) {
    transport.atr = Bytes("3B 00");  // a well-formed ATR that names no card
    transport.Play(BasicProbe());
    transport.Play({S("FF CA 00 00 00", "3A 51 7C 92 90 00"), S("FF CA 02 00 01", "6A 81")});
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0xEE;
    uint8_t length = 0;
    EXPECT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(sak, 0xEE);
    ExpectScriptPlayed();
}

}  // namespace
}  // namespace pcsc_test
