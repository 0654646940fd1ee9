// SPDX-License-Identifier: Apache-2.0
// One table: each operation after a Select (and, in the "logged in" column,
// a login to sector 1 with key A), on a reader with only the PC/SC
// storage-card commands, on one with the vendor set, and on one with only
// direct transmit: the APDUs sent (the script; nothing else may be sent),
// the answers, and the status and bytes the operation returns. What the
// reader core answers before anything is sent is the conformance table's
// (tests/conformance/), run on every library alike.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>

#include "card/access_conditions.h"
#include "tests/pcsc/pcsc_reader_fixture.h"
#include "reader/reader_status.h"
#include "card/value_block.h"

namespace pcsc_test {
namespace {

using Reader = pcsc::PcscReader;

struct Outputs {
    std::array<uint8_t, 256> bytes{};
    uint8_t length = 0;
    std::array<char, BRISKOLT_HEX_RESPONSE_SIZE> text{};
};

// The state an operation starts in.
enum class Start {
    Selected,  // CardSelect
    LoggedIn,  // CardSelect, then MifareLogin to sector 1 with key A (the transport key)
};

struct OpCase {
    const char* name;
    ReaderKind reader;
    CardKind card;
    Start start;
    std::vector<Step> steps;  // after the Select and the login
    std::function<ReaderStatus(Reader&, Outputs&)> op;
    ReaderStatus expected;
    std::string bytes = {};  // the output bytes (hex), when the operation gives some
};

constexpr uint8_t kA = BRISKOLT_KEY_TYPE_A;
constexpr uint8_t kB = BRISKOLT_KEY_TYPE_B;
const uint8_t kFF[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kKeyB[6] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const uint8_t kNewKey[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const std::string kData = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";

std::string ValueHex(int32_t value, uint8_t address) { return Hex(card::EncodeValueBlock(value, address)); }

// n zero bytes as hex.
std::string Zeros(size_t n) {
    std::string s = "00";
    for (size_t i = 1; i < n; ++i) {
        s += " 00";
    }
    return s;
}

// LOAD KEYS into slot 0, then GENERAL AUTHENTICATE on the block.
std::vector<Step> LoginSteps(const std::string& key, const std::string& block, const std::string& keyCode,
                             const std::string& answer = "90 00") {
    return {S("FF 82 00 00 06 " + key, "90 00"), S("FF 86 00 00 05 01 00 " + block + " " + keyCode + " 00", answer)};
}
std::vector<Step> Login1() { return LoginSteps("FF FF FF FF FF FF", "04", "60"); }

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ReaderStatus WriteBlock(Reader& r, int32_t block, const std::string& hex, int32_t count = 16) {
    std::vector<uint8_t> data = Bytes(hex);
    data.resize(16);
    return r.CardWrite(block, data.data(), count);
}

ReaderStatus Increment(Reader& r, int32_t block, int32_t amount) {
    uint8_t data[16] = {};
    card::WriteInt32Le(amount, data);
    return r.MifareIncrement(block, data);
}

// Access bits where only key B may write key A, and key B is not readable.
std::string Condition011Bits() { return Hex(card::EncodeAccessBits({0, 0, 0, 3})); }

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class PcscOperationTest : public PcscReaderTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(PcscOperationTest, SendsTheTableApdusAndReturns) {
    const OpCase& c = GetParam();
    ASSERT_EQ(StatusText(Select(c.reader, c.card)), StatusText(BRISKOLT_OK));
    if (c.start == Start::LoggedIn) {
        transport.Play(Login1());
        ASSERT_EQ(StatusText(reader.MifareLogin(1, kA, kFF)), StatusText(BRISKOLT_OK));
    }
    transport.Play(c.steps);
    Outputs out;
    EXPECT_EQ(StatusText(c.op(reader, out)), StatusText(c.expected));
    EXPECT_FALSE(transport.inTransaction) << "a PC/SC transaction left open";
    if (!c.bytes.empty()) {
        EXPECT_EQ(Hex(std::span<const uint8_t>(out.bytes.data(), out.length)), c.bytes);
    }
    ExpectScriptPlayed();
}

const auto kBasic = ReaderKind::Basic;
const auto kVn = ReaderKind::Vendor;
const auto kDt = ReaderKind::Direct;
const auto k1K = CardKind::Classic1K;
const auto k4K = CardKind::Classic4K;
const auto kUl = CardKind::Ultralight;
const auto kDual = CardKind::Dual;
const auto kSelected = Start::Selected;
const auto kLoggedIn = Start::LoggedIn;

ReaderStatus Read(Reader& r, int32_t block, Outputs& o) { return r.CardRead(block, o.bytes.data(), &o.length); }

std::vector<OpCase> LoginAndMemoryCases() {
    return {
        {"login_key_a", kBasic, k1K, kSelected, Login1(),
         [](Reader& r, Outputs&) { return r.MifareLogin(1, kA, kFF); }, BRISKOLT_OK},
        {"login_4k_sector_33_authenticates_block_144_with_key_b", kBasic, k4K, kSelected,
         LoginSteps("B0 B1 B2 B3 B4 B5", "90", "61"),
         [](Reader& r, Outputs&) { return r.MifareLogin(33, kB, kKeyB); }, BRISKOLT_OK},
        {"auth_refusal_in_63_8x_form", kBasic, k1K, kSelected, LoginSteps("FF FF FF FF FF FF", "04", "60", "63 83"),
         [](Reader& r, Outputs&) { return r.MifareLogin(1, kA, kFF); }, BRISKOLT_AUTH_FAILED},
        // The key type in P2 is the other reading of LOAD KEYS; refused too, the
        // reader takes neither.
        {"key_slot_refused_by_the_reader", kBasic, k1K, kSelected,
         {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "69 88")},
         [](Reader& r, Outputs&) { return r.MifareLogin(1, kA, kFF); }, BRISKOLT_NOT_SUPPORTED},
        {"read_block", kBasic, k1K, kLoggedIn, {S("FF B0 00 04 10", kData + " 90 00")},
         [](Reader& r, Outputs& o) { return Read(r, 4, o); }, BRISKOLT_OK, kData},
        {"read_with_fewer_bytes_than_asked", kBasic, k1K, kLoggedIn, {S("FF B0 00 04 10", "01 02 03 04 62 82")},
         [](Reader& r, Outputs& o) { return Read(r, 4, o); }, BRISKOLT_PCSC_TRANSPORT},
        {"read_refused_security_status", kBasic, k1K, kLoggedIn, {S("FF B0 00 05 10", "69 82")},
         [](Reader& r, Outputs& o) { return Read(r, 5, o); }, BRISKOLT_NOT_AUTHENTICATED},
        {"ultralight_read_last_page", kVn, kUl, kSelected, {S("FF B0 00 0F 10", kData + " 90 00")},
         [](Reader& r, Outputs& o) { return Read(r, 15, o); }, BRISKOLT_OK, kData},
        {"ultralight_compatibility_write_sends_one_page", kBasic, kUl, kSelected,
         {S("FF D6 00 05 04 11 22 33 44", "90 00")},
         [](Reader& r, Outputs&) { return WriteBlock(r, 5, "11 22 33 44 55 66 77 88", 16); }, BRISKOLT_OK},
        {"ultralight_locked_page", kBasic, kUl, kSelected, {S("FF D6 00 05 04 11 22 33 44", "65 81")},
         [](Reader& r, Outputs&) { return WriteBlock(r, 5, "11 22 33 44", 4); }, BRISKOLT_READ_ONLY},
        {"classic_write_denied_by_access_bits", kBasic, k1K, kLoggedIn,
         {S("FF D6 00 04 10 " + kData, "69 86")},
         [](Reader& r, Outputs&) { return WriteBlock(r, 4, kData); }, BRISKOLT_ACCESS_DENIED},
        {"trailer_with_consistent_access_bits", kBasic, k1K, kLoggedIn,
         {S("FF D6 00 07 10 FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF", "90 00")},
         [](Reader& r, Outputs&) { return WriteBlock(r, 7, "FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF"); },
         BRISKOLT_OK},
    };
}

std::vector<OpCase> KeyAndValueCases() {
    const std::string readTrailer = "FF B0 00 07 10";
    const std::string c011 = Condition011Bits();
    return {
        {"change_key_keeps_access_bits_and_key_b", kBasic, k1K, kLoggedIn,
         {S(readTrailer, kFreshTrailerRead + " 90 00"),
          S("FF D6 00 07 10 A0 A1 A2 A3 A4 A5 FF 07 80 69 FF FF FF FF FF FF", "90 00")},
         [](Reader& r, Outputs&) { return r.MifareChangeKey(1, kNewKey); }, BRISKOLT_OK},
        {"change_key_with_unreadable_access_bits_writes_nothing", kBasic, k1K, kLoggedIn,
         {S(readTrailer, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 00")},
         [](Reader& r, Outputs&) { return r.MifareChangeKey(1, kNewKey); }, BRISKOLT_KEY_B_UNKNOWN},
        {"change_key_after_key_b_login_writes_the_login_key_as_key_b", kBasic, k1K, kSelected,
         Then(LoginSteps("B0 B1 B2 B3 B4 B5", "04", "61"),
              {S(readTrailer, "00 00 00 00 00 00 " + c011 + " 69 00 00 00 00 00 00 90 00"),
               S("FF D6 00 07 10 A0 A1 A2 A3 A4 A5 " + c011 + " 69 B0 B1 B2 B3 B4 B5", "90 00")}),
         [](Reader& r, Outputs&) {
             EXPECT_EQ(StatusText(r.MifareLogin(1, kB, kKeyB)), StatusText(BRISKOLT_OK));
             return r.MifareChangeKey(1, kNewKey);
         },
         BRISKOLT_OK},
        {"change_key_denied_to_key_a_by_the_read_access_bits", kBasic, k1K, kLoggedIn,
         {S(readTrailer, "00 00 00 00 00 00 " + c011 + " 69 00 00 00 00 00 00 90 00")},
         [](Reader& r, Outputs&) { return r.MifareChangeKey(1, kNewKey); }, BRISKOLT_ACCESS_DENIED},
        {"read_value", kBasic, k1K, kLoggedIn, {S("FF B0 00 05 10", ValueHex(1234, 5) + " 90 00")},
         [](Reader& r, Outputs& o) {
             o.length = 4;
             return r.MifareReadValue(5, o.bytes.data());
         },
         BRISKOLT_OK, "D2 04 00 00"},
        {"read_value_of_a_data_block", kBasic, k1K, kLoggedIn, {S("FF B0 00 05 10", kData + " 90 00")},
         [](Reader& r, Outputs& o) { return r.MifareReadValue(5, o.bytes.data()); }, BRISKOLT_NOT_VALUE_BLOCK},
        {"write_value_formats_the_block_with_its_number", kBasic, k1K, kLoggedIn,
         {S("FF D6 00 05 10 " + ValueHex(-7, 5), "90 00")},
         [](Reader& r, Outputs&) {
             uint8_t data[16] = {};
             card::WriteInt32Le(-7, data);
             return r.MifareWriteValue(5, data);
         },
         BRISKOLT_OK},
        {"increment_on_a_basic_reader", kBasic, k1K, kLoggedIn, {},
         [](Reader& r, Outputs&) { return Increment(r, 5, 10); }, BRISKOLT_NOT_SUPPORTED},
        {"increment_by_the_vendor_command_msb_first", kVn, k1K, kLoggedIn,
         {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
          S("FF D7 00 05 05 01 00 00 01 0A", "90 00")},
         [](Reader& r, Outputs&) { return Increment(r, 5, 266); }, BRISKOLT_OK},
        {"increment_overflow_never_sent", kVn, k1K, kLoggedIn,
         {S("FF B0 00 05 10", ValueHex(INT32_MAX - 5, 5) + " 90 00")},
         [](Reader& r, Outputs&) { return Increment(r, 5, 10); }, BRISKOLT_VALUE_OVERFLOW},
        {"decrement_refused_by_the_vendor_command", kVn, k1K, kLoggedIn,
         {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
          S("FF D7 00 05 05 02 00 00 00 01", "63 00")},
         [](Reader& r, Outputs&) {
             uint8_t data[16] = {1};
             return r.MifareDecrement(5, data);
         },
         BRISKOLT_ACCESS_DENIED},
        {"increment_and_transfer_through_the_pn53x", kDt, k1K, kLoggedIn,
         {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
          S("FF 00 00 00 09 D4 40 01 C1 05 0A 01 00 00", "D5 41 00 90 00"),
          S("FF 00 00 00 05 D4 40 01 B0 05", "D5 41 00 90 00")},
         [](Reader& r, Outputs&) { return Increment(r, 5, 266); }, BRISKOLT_OK},
        {"transfer_refused_by_the_card", kDt, k1K, kLoggedIn,
         {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
          S("FF 00 00 00 09 D4 40 01 C1 05 0A 00 00 00", "D5 41 00 90 00"),
          S("FF 00 00 00 05 D4 40 01 B0 05", "D5 41 01 90 00")},
         [](Reader& r, Outputs&) { return Increment(r, 5, 10); }, BRISKOLT_ACCESS_DENIED},
    };
}

std::vector<OpCase> ActivationAndIsoCases() {
    const std::string ats = "0D 78 80 81 02 54 45 4C 56 4F 52 49 4E";
    const std::string historical = "54 45 4C 56 4F 52 49 4E";
    return {
        {"request_needs_the_pn53x", kBasic, k1K, kSelected, {},
         [](Reader& r, Outputs& o) { return r.MifareRequest(o.bytes.data()); }, BRISKOLT_NOT_SUPPORTED},
        {"request_gives_the_atqa_lsb_first", kVn, k4K, kSelected,
         {S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 00 02 18 04 4B 62 8D A3 90 00")},
         [](Reader& r, Outputs& o) {
             o.length = 2;
             return r.MifareRequest(o.bytes.data());
         },
         BRISKOLT_OK, "02 00"},
        {"halt_sends_hlta", kVn, k1K, kSelected, {S("FF 00 00 00 04 D4 42 50 00", "D5 43 01 90 00")},
         [](Reader& r, Outputs& o) {
             EXPECT_EQ(StatusText(r.MifareHalt()), StatusText(BRISKOLT_OK));
             return Read(r, 4, o);
         },
         BRISKOLT_WRONG_STATE},
        {"ats_from_the_pn53x_activation", kVn, kDual, kSelected, {},
         [](Reader& r, Outputs& o) { return r.ProGetAts(o.bytes.data(), &o.length); }, BRISKOLT_OK, ats},
        {"ats_by_get_data_on_a_basic_reader", kBasic, kDual, kSelected, {S("FF CA 01 00 00", historical + " 90 00")},
         [](Reader& r, Outputs& o) { return r.ProGetAts(o.bytes.data(), &o.length); }, BRISKOLT_OK, historical},
        {"ats_from_the_atr_when_get_data_is_refused", kBasic, kDual, kSelected, {S("FF CA 01 00 00", "6A 81")},
         [](Reader& r, Outputs& o) { return r.ProGetAts(o.bytes.data(), &o.length); }, BRISKOLT_OK, historical},
        {"exchange", kBasic, kDual, kSelected, {S("00 84 00 00 04", "11 22 33 44 90 00")},
         [](Reader& r, Outputs& o) {
             const auto apdu = Bytes("00 84 00 00 04");
             return r.ProExchange(apdu.data(), 5, o.bytes.data(), &o.length);
         },
         BRISKOLT_OK, "11 22 33 44 90 00"},
        {"exchange_answered_with_nothing", kBasic, kDual, kSelected, {S("00 84 00 00 04", "")},
         [](Reader& r, Outputs& o) {
             const auto apdu = Bytes("00 84 00 00 04");
             return r.ProExchange(apdu.data(), 5, o.bytes.data(), &o.length);
         },
         BRISKOLT_PCSC_TRANSPORT},
        {"exchange_answer_over_255_bytes", kBasic, kDual, kSelected,
         {S("00 84 00 00 00", Zeros(254) + " 90 00")},
         [](Reader& r, Outputs& o) {
             const auto apdu = Bytes("00 84 00 00 00");
             return r.ProExchange(apdu.data(), 5, o.bytes.data(), &o.length);
         },
         BRISKOLT_RESPONSE_TOO_LONG},
        {"hex_exchange", kBasic, kDual, kSelected, {S("00 84 00 00 04", "11 22 33 44 90 00")},
         [](Reader& r, Outputs& o) {
             const ReaderStatus s = r.ProExchangeHex("0084 0000 04", o.text.data());
             EXPECT_STREQ(o.text.data(), "112233449000");
             return s;
         },
         BRISKOLT_OK},
        {"trailer_write_passed_through_keeps_the_guard", kVn, kDual, kSelected, {},
         [](Reader& r, Outputs& o) {
             return r.ProExchangeHex("FFD6000710 FFFFFFFFFFFF 000000 69 FFFFFFFFFFFF", o.text.data());
         },
         BRISKOLT_INVALID_ACCESS_BITS},
        {"data_block_write_passed_through", kVn, kDual, kSelected, {S("FF D6 00 06 10 " + Zeros(16), "90 00")},
         [](Reader& r, Outputs& o) {
             const auto apdu = Bytes("FF D6 00 06 10 " + Zeros(16));
             return r.ProExchange(apdu.data(), static_cast<int32_t>(apdu.size()), o.bytes.data(), &o.length);
         },
         BRISKOLT_OK, "90 00"},
        {"deselect_through_the_pn53x", kVn, kDual, kSelected, {S("FF 00 00 00 03 D4 44 01", "D5 45 00 90 00")},
         [](Reader& r, Outputs& o) {
             EXPECT_EQ(StatusText(r.ProDeselect()), StatusText(BRISKOLT_OK));
             return r.ProGetAts(o.bytes.data(), &o.length);
         },
         BRISKOLT_NOT_ISO14443_4},
        {"firmware_vendor_text", kVn, k1K, kSelected, {},
         [](Reader& r, Outputs&) {
             char version[BRISKOLT_VERSION_SIZE];
             const ReaderStatus s = r.GetFirmwareVersion(version);
             EXPECT_STREQ(version, "PN53x 1.0");
             return s;
         },
         BRISKOLT_OK},
        {"firmware_without_vendor_text_or_attributes", kBasic, k1K, kSelected, {},
         [](Reader& r, Outputs&) {
             char version[BRISKOLT_VERSION_SIZE];
             return r.GetFirmwareVersion(version);
         },
         BRISKOLT_NOT_SUPPORTED},
        {"beep_on_a_basic_reader", kBasic, k1K, kSelected, {},
         [](Reader& r, Outputs&) { return r.ReaderBeep(100); }, BRISKOLT_NOT_SUPPORTED},
        {"beep_rounds_up_to_tenths", kVn, k1K, kSelected, {S("FF 00 40 00 04 03 00 01 01", "90 00")},
         [](Reader& r, Outputs&) { return r.ReaderBeep(250); }, BRISKOLT_OK},
        {"beep_longer_than_the_command_can_say", kVn, k1K, kSelected, {S("FF 00 40 00 04 FF 00 01 01", "90 00")},
         [](Reader& r, Outputs&) { return r.ReaderBeep(INT32_MAX); }, BRISKOLT_OK},
        {"repeat_beep", kVn, k1K, kSelected, {S("FF 00 40 00 04 02 05 03 01", "90 00")},
         [](Reader& r, Outputs&) { return r.ReaderBeepRepeat(3, 200, 500); }, BRISKOLT_OK},
        {"longest_repeat_is_255_tenths", kVn, k1K, kSelected, {S("FF 00 40 00 04 FF FF 02 01", "90 00")},
         [](Reader& r, Outputs&) { return r.ReaderBeepRepeat(2, INT32_MAX, INT32_MAX - 98); }, BRISKOLT_OK},
        {"led_green", kVn, k1K, kSelected, {S("FF 00 40 0E 04 00 00 00 00", "90 02")},
         [](Reader& r, Outputs&) { return r.ReaderSetLed(1, 2); }, BRISKOLT_OK},
        {"led_refused", kVn, k1K, kSelected, {S("FF 00 40 0C 04 00 00 00 00", "63 00")},
         [](Reader& r, Outputs&) { return r.ReaderSetLed(0, 0); }, BRISKOLT_NOT_SUPPORTED},
        {"eeprom", kVn, k1K, kSelected, {},
         [](Reader& r, Outputs& o) { return r.EepromRead(0, 4, o.bytes.data()); }, BRISKOLT_NOT_SUPPORTED},
        {"power_down_switches_the_field_off", kVn, k1K, kSelected, {S("FF 00 00 00 04 D4 32 01 00", "D5 33 90 00")},
         [](Reader& r, Outputs& o) {
             EXPECT_EQ(StatusText(r.ReaderPowerDown()), StatusText(BRISKOLT_OK));
             return Read(r, 4, o);
         },
         BRISKOLT_POWERED_DOWN},
    };
}

std::string CaseName(const ::testing::TestParamInfo<OpCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Memory, PcscOperationTest, ::testing::ValuesIn(LoginAndMemoryCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(KeysAndValues, PcscOperationTest, ::testing::ValuesIn(KeyAndValueCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(ActivationAndIso, PcscOperationTest, ::testing::ValuesIn(ActivationAndIsoCases()), CaseName);

}  // namespace
}  // namespace pcsc_test
