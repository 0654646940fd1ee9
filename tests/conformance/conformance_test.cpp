// SPDX-License-Identifier: Apache-2.0
// The reader core's behaviour, one table run against every wire: the
// simulator, the PC/SC library and the libnfc library, each with a card
// model behind it. A row is a call, the state the reader starts in, the
// status every library must answer, and whether the wire may send anything
// (the core answers what it knows before a command goes to the card).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card/value_block.h"
#include "reader/reader_status.h"
#include "tests/conformance/wire_fixture.h"
#include "tests/support/status_text.h"

namespace conformance {
namespace {

using Api = reader::ReaderApi;

// The state a row starts in, reached through the library's own calls.
enum class Start {
    Fresh,           // nothing asked of the card yet
    SelectFailed,    // CardSelect, answered NO_CARD (an empty field)
    Selected,        // CardSelect
    LoggedIn,        // CardSelect, MifareLogin to sector 1 with key A (transport key)
    LoggedInSector0, // the same, to sector 0
    Halted,          // CardSelect, MifareHalt
    Iso14443_4,      // CardSelect, ProGetAts
    PoweredDown,     // ReaderPowerDown
};

enum class Sends { Nothing, Anything };

constexpr uint8_t kA = BRISKOLT_KEY_TYPE_A;
constexpr std::array<uint8_t, 6> kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<uint8_t, 6> kWrongKey{0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 6> kNewKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

using testing_support::StatusText;

// ---- Calls ----

ReaderStatus Request(Api& r) {
    uint8_t atq[BRISKOLT_ATQ_SIZE];
    return r.MifareRequest(atq);
}
ReaderStatus MifareSelect(Api& r) {
    uint8_t uid[BRISKOLT_MIFARE_UID_SIZE];
    uint8_t length = 0;
    return r.MifareSelect(uid, &length);
}
ReaderStatus Select(Api& r) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    return r.CardSelect(uid, &sak, &length);
}
ReaderStatus Login(Api& r, int sector, uint8_t type = kA, const std::array<uint8_t, 6>& key = kTransportKey) {
    return r.MifareLogin(static_cast<uint8_t>(sector), type, key.data());
}
ReaderStatus Read(Api& r, int32_t block) {
    uint8_t data[BRISKOLT_CARD_READ_SIZE];
    uint8_t length = 0;
    return r.CardRead(block, data, &length);
}
ReaderStatus Write(Api& r, int32_t block, int32_t count, std::vector<uint8_t> bytes = {}) {
    bytes.resize(BRISKOLT_BLOCK_SIZE);
    return r.CardWrite(block, bytes.data(), count);
}
std::array<uint8_t, BRISKOLT_BLOCK_SIZE> Amount(int32_t amount) {
    std::array<uint8_t, BRISKOLT_BLOCK_SIZE> data{};
    card::WriteInt32Le(amount, data.data());
    return data;
}
ReaderStatus Increment(Api& r, int32_t block, int32_t amount) {
    return r.MifareIncrement(block, Amount(amount).data());
}
ReaderStatus Decrement(Api& r, int32_t block, int32_t amount) {
    return r.MifareDecrement(block, Amount(amount).data());
}
ReaderStatus WriteValue(Api& r, int32_t block, int32_t value) {
    return r.MifareWriteValue(block, Amount(value).data());
}
ReaderStatus ReadValue(Api& r, int32_t block) {
    uint8_t value[BRISKOLT_VALUE_SIZE];
    return r.MifareReadValue(block, value);
}
ReaderStatus Ats(Api& r) {
    uint8_t ats[BRISKOLT_ATS_SIZE];
    uint8_t length = 0;
    return r.ProGetAts(ats, &length);
}
ReaderStatus Apdu(Api& r, int32_t length = 5) {
    uint8_t command[BRISKOLT_COMMAND_SIZE + 1] = {0x00, 0x84, 0x00, 0x00, 0x08};
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t responseLength = 0;
    return r.ProExchange(command, length, response, &responseLength);
}
ReaderStatus ApduHex(Api& r, const char* command) {
    char response[BRISKOLT_HEX_RESPONSE_SIZE];
    return r.ProExchangeHex(command, response);
}

// A trailer with access bits that contradict their inverted copy.
const std::vector<uint8_t> kInconsistentTrailer{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                                0x00, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// ---- The table ----

struct Row {
    const char* name;
    std::optional<sim::CardKind> card;  // nullopt: an empty field
    Start start;
    std::function<ReaderStatus(Api&)> call;
    ReaderStatus expected;
    Sends sends;
    // Where a library answers otherwise, and why it cannot do better.
    std::map<std::string, ReaderStatus> except = {};
};

const auto k1K = std::optional<sim::CardKind>(sim::CardKind{"classic1k"});
const auto kUl = std::optional<sim::CardKind>(sim::CardKind{"ultralight"});
const auto kDual = std::optional<sim::CardKind>(sim::CardKind{"dual"});
const auto kEmpty = std::optional<sim::CardKind>();
// A PC/SC reader with only the storage-card commands has no value command.
constexpr ReaderStatus kNoValueCommand = BRISKOLT_NOT_SUPPORTED;
constexpr auto kNothing = Sends::Nothing;
constexpr auto kAnything = Sends::Anything;

// 1. Arguments that do not depend on the card, before anything else.
std::vector<Row> ArgumentRows() {
    return {
        {"login_key_type_neither_a_nor_b", k1K, Start::Selected, [](Api& r) { return Login(r, 1, 0x11); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"increment_by_a_negative_amount", k1K, Start::LoggedIn, [](Api& r) { return Increment(r, 5, -1); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"decrement_by_a_negative_amount", k1K, Start::LoggedIn, [](Api& r) { return Decrement(r, 5, -1); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"exchange_of_bad_hex", kDual, Start::Selected, [](Api& r) { return ApduHex(r, "00 8"); }, BRISKOLT_BAD_HEX,
         kNothing},
        {"exchange_of_a_negative_length", kDual, Start::Selected, [](Api& r) { return Apdu(r, -1); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"exchange_longer_than_a_command", kDual, Start::Selected,
         [](Api& r) { return Apdu(r, BRISKOLT_COMMAND_SIZE + 1); }, BRISKOLT_COMMAND_TOO_LONG, kNothing},
        {"beep_of_a_negative_duration", k1K, Start::Fresh, [](Api& r) { return r.ReaderBeep(-1); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"led_neither_off_nor_on", k1K, Start::Fresh, [](Api& r) { return r.ReaderSetLed(2, 0); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"eeprom_read_past_its_buffer", k1K, Start::Fresh,
         [](Api& r) {
             uint8_t data[BRISKOLT_EEPROM_READ_SIZE];
             return r.EepromRead(0, BRISKOLT_EEPROM_READ_SIZE + 1, data);
         },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"arguments_before_the_field", k1K, Start::PoweredDown, [](Api& r) { return Login(r, 1, 0x11); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
    };
}

// A call of one operation, for the lists below.
struct Call {
    const char* name;
    std::function<ReaderStatus(Api&)> call;
};

// Every operation that reaches the card.
std::vector<Call> CardCalls() {
    return {
        {"request", Request},
        {"mifare_select", MifareSelect},
        {"card_select", Select},
        {"login", [](Api& r) { return Login(r, 1); }},
        {"card_read", [](Api& r) { return Read(r, 4); }},
        {"read_block", [](Api& r) { uint8_t data[BRISKOLT_READ_BLOCK_SIZE]; return r.MifareReadBlock(4, data); }},
        {"card_write", [](Api& r) { return Write(r, 4, 16); }},
        {"read_value", [](Api& r) { return ReadValue(r, 5); }},
        {"write_value", [](Api& r) { return WriteValue(r, 5, 1); }},
        {"increment", [](Api& r) { return Increment(r, 5, 1); }},
        {"decrement", [](Api& r) { return Decrement(r, 5, 1); }},
        {"change_key", [](Api& r) { return r.MifareChangeKey(1, kNewKey.data()); }},
        {"halt", [](Api& r) { return r.MifareHalt(); }},
        {"get_ats", Ats},
        {"exchange", [](Api& r) { return Apdu(r); }},
        {"exchange_hex", [](Api& r) { return ApduHex(r, "0084000008"); }},
        {"deselect", [](Api& r) { return r.ProDeselect(); }},
    };
}

// Each pointer argument missing, in turn: refused, never followed.
std::vector<Call> NullPointerCalls() {
    static uint8_t buffer[BRISKOLT_RESPONSE_SIZE];
    static uint8_t length;
    static char hex[BRISKOLT_HEX_RESPONSE_SIZE];
    static const uint8_t apdu[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    return {
        {"firmware", [](Api& r) { return r.GetFirmwareVersion(nullptr); }},
        {"mifare_select_uid", [](Api& r) { return r.MifareSelect(nullptr, &length); }},
        {"mifare_select_length", [](Api& r) { return r.MifareSelect(buffer, nullptr); }},
        {"card_select_uid", [](Api& r) { return r.CardSelect(nullptr, &length, &length); }},
        {"card_select_sak", [](Api& r) { return r.CardSelect(buffer, nullptr, &length); }},
        {"card_select_length", [](Api& r) { return r.CardSelect(buffer, &length, nullptr); }},
        {"login_key", [](Api& r) { return r.MifareLogin(1, kA, nullptr); }},
        {"read_block", [](Api& r) { return r.MifareReadBlock(4, nullptr); }},
        {"read_value", [](Api& r) { return r.MifareReadValue(4, nullptr); }},
        {"write_value", [](Api& r) { return r.MifareWriteValue(4, nullptr); }},
        {"increment", [](Api& r) { return r.MifareIncrement(4, nullptr); }},
        {"decrement", [](Api& r) { return r.MifareDecrement(4, nullptr); }},
        {"change_key", [](Api& r) { return r.MifareChangeKey(1, nullptr); }},
        {"request", [](Api& r) { return r.MifareRequest(nullptr); }},
        {"get_ats_bytes", [](Api& r) { return r.ProGetAts(nullptr, &length); }},
        {"get_ats_length", [](Api& r) { return r.ProGetAts(buffer, nullptr); }},
        {"exchange_command", [](Api& r) { return r.ProExchange(nullptr, 5, buffer, &length); }},
        {"exchange_response", [](Api& r) { return r.ProExchange(apdu, 5, nullptr, &length); }},
        {"exchange_length", [](Api& r) { return r.ProExchange(apdu, 5, buffer, nullptr); }},
        {"exchange_hex_command", [](Api& r) { return r.ProExchangeHex(nullptr, hex); }},
        {"exchange_hex_response", [](Api& r) { return r.ProExchangeHex("0084000008", nullptr); }},
        {"eeprom_write", [](Api& r) { return r.EepromWrite(0, 1, nullptr); }},
        {"eeprom_read", [](Api& r) { return r.EepromRead(0, 1, nullptr); }},
        {"card_read_data", [](Api& r) { return r.CardRead(4, nullptr, &length); }},
        {"card_read_length", [](Api& r) { return r.CardRead(4, buffer, nullptr); }},
        {"card_write", [](Api& r) { return r.CardWrite(4, nullptr, 16); }},
    };
}

std::vector<Row> NullPointerRows() {
    std::vector<Row> rows;
    for (const Call& c : NullPointerCalls()) {
        rows.push_back({c.name, kDual, Start::Selected, c.call, BRISKOLT_BAD_ARGUMENT, kNothing});
    }
    return rows;
}

// 2. The field, 3. the card in it.
std::vector<Row> FieldRows() {
    std::vector<Row> rows;
    for (const Call& c : CardCalls()) {
        rows.push_back({c.name, kDual, Start::PoweredDown, c.call, BRISKOLT_POWERED_DOWN, kNothing});
    }
    return rows;
}

// Until a select finds a card the libnfc library cannot know the field is
// empty: only a poll would tell, and a poll selects whatever card is there.
// It answers as for a card it has not selected (nfc/README.md lists it).
std::vector<Row> EmptyFieldRows() {
    return {
        {"request", kEmpty, Start::Fresh, Request, BRISKOLT_NO_CARD, kAnything},
        {"select", kEmpty, Start::Fresh, Select, BRISKOLT_NO_CARD, kAnything},
        {"halt", kEmpty, Start::Fresh, [](Api& r) { return r.MifareHalt(); }, BRISKOLT_NO_CARD, kNothing,
         {{"nfc", BRISKOLT_WRONG_STATE}}},
        {"login", kEmpty, Start::Fresh, [](Api& r) { return Login(r, 0); }, BRISKOLT_NO_CARD, kNothing,
         {{"nfc", BRISKOLT_WRONG_STATE}}},
        {"read", kEmpty, Start::Fresh, [](Api& r) { return Read(r, 4); }, BRISKOLT_NO_CARD, kNothing,
         {{"nfc", BRISKOLT_WRONG_STATE}}},
        {"deselect", kEmpty, Start::Fresh, [](Api& r) { return r.ProDeselect(); }, BRISKOLT_NO_CARD, kNothing,
         {{"nfc", BRISKOLT_NOT_ISO14443_4}}},
        {"halt_after_a_failed_select", kEmpty, Start::SelectFailed, [](Api& r) { return r.MifareHalt(); },
         BRISKOLT_NO_CARD, kNothing, {{"nfc", BRISKOLT_WRONG_STATE}}},
        {"login_after_a_failed_select", kEmpty, Start::SelectFailed, [](Api& r) { return Login(r, 0); },
         BRISKOLT_NO_CARD, kNothing, {{"nfc", BRISKOLT_WRONG_STATE}}},
        {"ats_after_a_failed_select", kEmpty, Start::SelectFailed, Ats, BRISKOLT_NO_CARD, kNothing,
         {{"nfc", BRISKOLT_NOT_ISO14443_4}}},
        {"field_off_first", kEmpty, Start::PoweredDown, Select, BRISKOLT_POWERED_DOWN, kNothing},
    };
}

// 4. The card's kind, 5. its ranges.
std::vector<Row> KindAndRangeRows() {
    return {
        {"ultralight_has_no_login", kUl, Start::Selected, [](Api& r) { return Login(r, 1); },
         BRISKOLT_NOT_SUPPORTED, kNothing},
        {"ultralight_has_no_value_blocks", kUl, Start::Selected, [](Api& r) { return Increment(r, 5, 1); },
         BRISKOLT_NOT_SUPPORTED, kNothing},
        {"exchange_with_a_storage_card", k1K, Start::Selected, [](Api& r) { return Apdu(r); },
         BRISKOLT_NOT_ISO14443_4, kNothing},
        {"ats_of_a_storage_card", k1K, Start::Selected, Ats, BRISKOLT_NOT_ISO14443_4, kNothing},
        {"field_off_before_the_card_kind", kUl, Start::PoweredDown, [](Api& r) { return Login(r, 1); },
         BRISKOLT_POWERED_DOWN, kNothing},
        {"login_to_a_sector_beyond_a_1k", k1K, Start::Selected, [](Api& r) { return Login(r, 16); },
         BRISKOLT_BAD_ARGUMENT, kNothing},
        {"read_beyond_a_1k", k1K, Start::LoggedIn, [](Api& r) { return Read(r, 64); }, BRISKOLT_BAD_ARGUMENT,
         kNothing},
        {"ultralight_page_16", kUl, Start::Selected, [](Api& r) { return Read(r, 16); }, BRISKOLT_BAD_ARGUMENT,
         kNothing},
        {"classic_write_of_4_bytes", k1K, Start::LoggedIn, [](Api& r) { return Write(r, 4, 4); }, BRISKOLT_BAD_COUNT,
         kNothing},
        {"ultralight_write_of_8_bytes", kUl, Start::Selected, [](Api& r) { return Write(r, 5, 8); },
         BRISKOLT_BAD_COUNT, kNothing},
        {"value_on_a_trailer", k1K, Start::LoggedIn, [](Api& r) { return ReadValue(r, 7); }, BRISKOLT_BAD_ARGUMENT,
         kNothing},
        {"ranges_before_the_login", k1K, Start::Selected, [](Api& r) { return Read(r, 64); }, BRISKOLT_BAD_ARGUMENT,
         kNothing},
        // Without direct transmit a halt ends the PC/SC connection, and with it
        // what the library knew of the card.
        {"ranges_before_the_state", k1K, Start::Halted, [](Api& r) { return Read(r, 64); }, BRISKOLT_BAD_ARGUMENT,
         kNothing, {{"pcsc_basic", BRISKOLT_WRONG_STATE}}},
    };
}

// 6. The card's state, 7. authentication.
std::vector<Row> StateRows() {
    return {
        // A wire that learns the card by selecting it knows neither its kind
        // nor its ranges before; the simulator holds its card from the start.
        {"value_on_a_trailer_before_a_select", k1K, Start::Fresh, [](Api& r) { return ReadValue(r, 3); },
         BRISKOLT_WRONG_STATE, kNothing, {{"simulator", BRISKOLT_BAD_ARGUMENT}}},
        {"ultralight_login_before_a_select", kUl, Start::Fresh, [](Api& r) { return Login(r, 0); },
         BRISKOLT_WRONG_STATE, kNothing, {{"simulator", BRISKOLT_NOT_SUPPORTED}}},
        {"login_before_a_select", k1K, Start::Fresh, [](Api& r) { return Login(r, 1); }, BRISKOLT_WRONG_STATE,
         kNothing},
        {"deselect_before_a_select", kDual, Start::Fresh, [](Api& r) { return r.ProDeselect(); },
         BRISKOLT_NOT_ISO14443_4, kNothing},
        {"halt_before_a_select", k1K, Start::Fresh, [](Api& r) { return r.MifareHalt(); }, BRISKOLT_WRONG_STATE,
         kNothing},
        {"read_of_a_halted_card", k1K, Start::Halted, [](Api& r) { return Read(r, 4); }, BRISKOLT_WRONG_STATE,
         kNothing},
        {"login_to_a_halted_card", k1K, Start::Halted, [](Api& r) { return Login(r, 1); }, BRISKOLT_WRONG_STATE,
         kNothing},
        // A reader with no SAK of its own takes the dual card's ATR for an
        // ISO/IEC 14443-4 card alone.
        {"classic_commands_after_activation", kDual, Start::Iso14443_4, [](Api& r) { return Login(r, 1); },
         BRISKOLT_WRONG_STATE, kNothing, {{"pcsc_basic", BRISKOLT_NOT_SUPPORTED}}},
        {"halt_after_activation", kDual, Start::Iso14443_4, [](Api& r) { return r.MifareHalt(); },
         BRISKOLT_WRONG_STATE, kNothing},
        {"read_without_a_login", k1K, Start::Selected, [](Api& r) { return Read(r, 4); }, BRISKOLT_NOT_AUTHENTICATED,
         kNothing},
        {"read_outside_the_login_sector", k1K, Start::LoggedIn, [](Api& r) { return Read(r, 8); },
         BRISKOLT_NOT_AUTHENTICATED, kNothing},
        {"write_outside_the_login_sector", k1K, Start::LoggedIn, [](Api& r) { return Write(r, 8, 16); },
         BRISKOLT_NOT_AUTHENTICATED, kNothing},
        {"increment_outside_the_login_sector", k1K, Start::LoggedIn, [](Api& r) { return Increment(r, 9, 1); },
         BRISKOLT_NOT_AUTHENTICATED, kNothing},
        {"change_key_of_another_sector", k1K, Start::LoggedIn,
         [](Api& r) { return r.MifareChangeKey(2, kNewKey.data()); }, BRISKOLT_NOT_AUTHENTICATED, kNothing},
        {"a_failed_login_deselects_the_card", k1K, Start::Selected,
         [](Api& r) {
             EXPECT_EQ(StatusText(Login(r, 1, kA, kWrongKey)), StatusText(BRISKOLT_AUTH_FAILED));
             return Read(r, 4);
         },
         BRISKOLT_WRONG_STATE, kAnything},
        {"a_new_select_forgets_the_login", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
             return Read(r, 4);
         },
         BRISKOLT_NOT_AUTHENTICATED, kAnything},
    };
}

// 8. Read-only blocks and the trailer guard, then what the card answers.
std::vector<Row> GuardAndCardRows() {
    return {
        {"classic_block_0", k1K, Start::LoggedInSector0, [](Api& r) { return Write(r, 0, 16); }, BRISKOLT_READ_ONLY,
         kNothing},
        {"value_write_to_block_0", k1K, Start::LoggedInSector0, [](Api& r) { return WriteValue(r, 0, 1); },
         BRISKOLT_READ_ONLY, kNothing},
        {"ultralight_uid_page", kUl, Start::Selected, [](Api& r) { return Write(r, 1, 4); }, BRISKOLT_READ_ONLY,
         kNothing},
        {"trailer_with_inconsistent_access_bits", k1K, Start::LoggedIn,
         [](Api& r) { return Write(r, 7, 16, kInconsistentTrailer); }, BRISKOLT_INVALID_ACCESS_BITS, kNothing},
        {"read_value_of_a_data_block", k1K, Start::LoggedIn, [](Api& r) { return ReadValue(r, 4); },
         BRISKOLT_NOT_VALUE_BLOCK, kAnything},
        {"increment_of_a_data_block", k1K, Start::LoggedIn, [](Api& r) { return Increment(r, 4, 1); },
         BRISKOLT_NOT_VALUE_BLOCK, kAnything, {{"pcsc_basic", kNoValueCommand}}},
        {"increment_past_the_largest_value", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(WriteValue(r, 5, INT32_MAX - 5)), StatusText(BRISKOLT_OK));
             return Increment(r, 5, 10);
         },
         BRISKOLT_VALUE_OVERFLOW, kAnything, {{"pcsc_basic", kNoValueCommand}}},
        {"decrement_past_the_smallest_value", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(WriteValue(r, 5, INT32_MIN + 5)), StatusText(BRISKOLT_OK));
             return Decrement(r, 5, 10);
         },
         BRISKOLT_VALUE_OVERFLOW, kAnything, {{"pcsc_basic", kNoValueCommand}}},
    };
}

// The operations the core derives from others, on the card as it answers.
std::vector<Row> DerivedRows() {
    return {
        {"read_block_is_card_read", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(Write(r, 5, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})),
                       StatusText(BRISKOLT_OK));
             uint8_t whole[BRISKOLT_CARD_READ_SIZE] = {};
             uint8_t length = 0;
             uint8_t block[BRISKOLT_READ_BLOCK_SIZE] = {};
             EXPECT_EQ(StatusText(r.CardRead(5, whole, &length)), StatusText(BRISKOLT_OK));
             const ReaderStatus s = r.MifareReadBlock(5, block);
             EXPECT_EQ(length, 16);
             EXPECT_TRUE(std::equal(block, block + 16, whole));
             EXPECT_EQ(block[15], 16);
             return s;
         },
         BRISKOLT_OK, kAnything},
        {"mifare_select_is_card_select", k1K, Start::Fresh,
         [](Api& r) {
             uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
             uint8_t sak = 0;
             uint8_t length = 0;
             EXPECT_EQ(StatusText(r.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_OK));
             uint8_t mifareUid[BRISKOLT_MIFARE_UID_SIZE] = {};
             uint8_t mifareLength = 0;
             const ReaderStatus s = r.MifareSelect(mifareUid, &mifareLength);
             EXPECT_EQ(mifareLength, length);
             EXPECT_TRUE(std::equal(mifareUid, mifareUid + mifareLength, uid));
             EXPECT_EQ(sak, 0x08);
             return s;
         },
         BRISKOLT_OK, kAnything},
        {"value_written_is_value_read", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(WriteValue(r, 5, -7)), StatusText(BRISKOLT_OK));
             uint8_t value[BRISKOLT_VALUE_SIZE] = {};
             const ReaderStatus s = r.MifareReadValue(5, value);
             EXPECT_EQ(card::ReadInt32Le(value), -7);
             return s;
         },
         BRISKOLT_OK, kAnything},
        {"increment_and_decrement_change_the_value", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(WriteValue(r, 5, -7)), StatusText(BRISKOLT_OK));
             const ReaderStatus s = Increment(r, 5, 10);
             if (s == BRISKOLT_OK) {
                 EXPECT_EQ(StatusText(Decrement(r, 5, 1)), StatusText(BRISKOLT_OK));
                 uint8_t value[BRISKOLT_VALUE_SIZE] = {};
                 EXPECT_EQ(StatusText(r.MifareReadValue(5, value)), StatusText(BRISKOLT_OK));
                 EXPECT_EQ(card::ReadInt32Le(value), 2);
             }
             return s;
         },
         BRISKOLT_OK, kAnything, {{"pcsc_basic", kNoValueCommand}}},
        {"change_key_keeps_the_sector_open_to_the_new_key", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(r.MifareChangeKey(1, kNewKey.data())), StatusText(BRISKOLT_OK));
             EXPECT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
             EXPECT_EQ(StatusText(Login(r, 1, kA, kTransportKey)), StatusText(BRISKOLT_AUTH_FAILED));
             EXPECT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
             return Login(r, 1, kA, kNewKey);
         },
         BRISKOLT_OK, kAnything},
        {"ats_kept_while_active", kDual, Start::Iso14443_4, Ats, BRISKOLT_OK, kNothing},
        {"exchange_needs_only_a_selected_card", kDual, Start::Selected, [](Api& r) { return ApduHex(r, "0084000008"); },
         BRISKOLT_OK, kAnything},
        {"ats_of_a_deselected_card", kDual, Start::Iso14443_4,
         [](Api& r) {
             EXPECT_EQ(StatusText(r.ProDeselect()), StatusText(BRISKOLT_OK));
             return Ats(r);
         },
         BRISKOLT_NOT_ISO14443_4, kAnything},
        {"a_power_cycle_forgets_the_card", k1K, Start::LoggedIn,
         [](Api& r) {
             EXPECT_EQ(StatusText(r.ReaderPowerDown()), StatusText(BRISKOLT_OK));
             EXPECT_EQ(StatusText(r.ReaderPowerUp()), StatusText(BRISKOLT_OK));
             return Read(r, 4);
         },
         BRISKOLT_WRONG_STATE, kAnything},
    };
}

// ---- Running a row on a wire ----

// Row names live as long as the test program.
const char* Name(std::string name) {
    static std::deque<std::string> names;
    return names.emplace_back(std::move(name)).c_str();
}

void Reach(Api& r, Start start) {
    switch (start) {
    case Start::Fresh: return;
    case Start::SelectFailed: ASSERT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_NO_CARD)); return;
    case Start::Selected: ASSERT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK)); return;
    case Start::LoggedIn:
    case Start::LoggedInSector0:
        ASSERT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
        ASSERT_EQ(StatusText(Login(r, start == Start::LoggedIn ? 1 : 0)), StatusText(BRISKOLT_OK));
        return;
    case Start::Halted:
        ASSERT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
        ASSERT_EQ(StatusText(r.MifareHalt()), StatusText(BRISKOLT_OK));
        return;
    case Start::Iso14443_4:
        ASSERT_EQ(StatusText(Select(r)), StatusText(BRISKOLT_OK));
        ASSERT_EQ(StatusText(Ats(r)), StatusText(BRISKOLT_OK));
        return;
    case Start::PoweredDown: ASSERT_EQ(StatusText(r.ReaderPowerDown()), StatusText(BRISKOLT_OK)); return;
    }
}

const Wire kWires[] = {
    {"simulator", MakeSimulatorWire},
    {"pcsc", MakePcscWire},
    {"pcsc_basic", MakeBasicPcscWire},
    {"nfc", MakeNfcWire},
};

// The table's parts, each row named part_row.
std::vector<Row> AllRows() {
    const std::pair<const char*, std::vector<Row>> parts[] = {
        {"argument", ArgumentRows()},   {"null", NullPointerRows()},        {"field_off", FieldRows()},
        {"empty_field", EmptyFieldRows()}, {"kind", KindAndRangeRows()},   {"state", StateRows()},
        {"guard", GuardAndCardRows()},  {"derived", DerivedRows()},
    };
    std::vector<Row> rows;
    for (const auto& [part, partRows] : parts) {
        for (Row row : partRows) {
            row.name = Name(std::string(part) + "_" + row.name);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

using Param = std::tuple<Wire, Row>;

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Conformance : public ::testing::TestWithParam<Param> {};

TEST_P(Conformance, EveryWireAnswersAsTheCore) {
    const auto& [wire, row] = GetParam();
    std::unique_ptr<WireFixture> fixture = wire.make(row.card);
    Api& r = fixture->Reader();
    ASSERT_NO_FATAL_FAILURE(Reach(r, row.start));
    if (row.sends == Sends::Nothing) {
        fixture->StartCounting();
    }
    const auto exception = row.except.find(wire.name);
    EXPECT_EQ(StatusText(row.call(r)), StatusText(exception == row.except.end() ? row.expected : exception->second));
    if (row.sends == Sends::Nothing) {
        EXPECT_FALSE(fixture->SentAnything()) << "the wire was asked something the core knew to refuse";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Conformance,
                         ::testing::Combine(::testing::ValuesIn(kWires), ::testing::ValuesIn(AllRows())),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace

void PrintTo(const Wire& wire, std::ostream* os) { *os << wire.name; }

}  // namespace conformance
