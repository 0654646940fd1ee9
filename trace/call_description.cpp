// SPDX-License-Identifier: Apache-2.0
#include "trace/call_description.h"

#include <algorithm>
#include <cstring>

#include "card/classic_layout.h"
#include "card/value_block.h"
#include "reader/reader_library.h"
#include "trace/trace_text.h"

namespace trace {

namespace {

// No library reads more of one EEPROM write's data than the EEPROM holds,
// so the trace reads no more either.
constexpr int32_t kEepromSize = BRISKOLT_EEPROM_SIZE;

// A MIFARE Classic sector trailer, which holds key A and key B. The 4K's layout: the 1K's blocks lie where the 4K's first ones do.
bool IsClassicTrailer(int32_t block) {
    const card::ClassicLayout layout(card::ClassicSize::k4K);
    return layout.ValidBlock(block) && layout.IsTrailer(block);
}

}  // namespace

void CallDescription::Field(Side side, std::string_view name, std::string_view value) {
    if (side == Side::kOutput && !succeeded_) return;
    std::string& out = side == Side::kInput ? inputs_ : outputs_;
    if (!out.empty()) out += ", ";
    out += name;
    out += '=';
    out += value;
}

void CallDescription::Decimal(Side side, std::string_view name, int64_t value) {
    Field(side, name, std::to_string(value));
}

void CallDescription::Hex(Side side, std::string_view name, uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[] = {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
    Field(side, name, std::string_view(text, sizeof text));
}

void CallDescription::Bytes(Side side, std::string_view name, const uint8_t* data, std::size_t size) {
    if (side == Side::kOutput && !succeeded_) return;
    if (data == nullptr) return Field(side, name, "null");
    std::string value;
    AppendBytes(value, data, size);
    Field(side, name, value);
}

void CallDescription::Key(std::string_view name, const uint8_t* key) {
    if (key == nullptr || options_.showKeys) return Bytes(Side::kInput, name, key, BRISKOLT_KEY_SIZE);
    bool masked[BRISKOLT_KEY_SIZE];
    std::fill(std::begin(masked), std::end(masked), true);
    std::string value;
    AppendBytes(value, key, BRISKOLT_KEY_SIZE, masked);
    Field(Side::kInput, name, value);
}

void CallDescription::Text(Side side, std::string_view name, const char* text, std::size_t capacity) {
    if (side == Side::kOutput && !succeeded_) return;
    if (text == nullptr) return Field(side, name, "null");
    const void* zero = std::memchr(text, 0, capacity);
    const std::size_t length = zero != nullptr ? static_cast<const char*>(zero) - text : capacity;
    std::string value;
    AppendQuoted(value, text, length);
    if (zero == nullptr) value += " (no terminating zero in the " + std::to_string(capacity) + "-byte buffer)";
    Field(side, name, value);
}

void CallDescription::ReportedData(std::string_view name, const uint8_t* data, std::size_t capacity,
                                   const uint8_t* length) {
    if (!succeeded_) return;
    if (length == nullptr) return Bytes(Side::kOutput, name, data, 0);
    Bytes(Side::kOutput, name, data, *length < capacity ? *length : capacity);
}

void CallDescription::ReportedLength(std::string_view name, const uint8_t* length, std::size_t capacity) {
    if (!succeeded_) return;
    if (length == nullptr) return Field(Side::kOutput, name, "null");
    std::string value = std::to_string(*length);
    if (*length > capacity) value += " (over the " + std::to_string(capacity) + "-byte buffer)";
    Field(Side::kOutput, name, value);
}

void CallDescription::ReportedBytes(std::string_view dataName, const uint8_t* data, std::size_t capacity,
                                    std::string_view lengthName, const uint8_t* length) {
    ReportedData(dataName, data, capacity, length);
    ReportedLength(lengthName, length, capacity);
}

void CallDescription::GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    Text(Side::kOutput, "version", version, BRISKOLT_VERSION_SIZE);
}

void CallDescription::MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    ReportedBytes("uid", uid, BRISKOLT_MIFARE_UID_SIZE, "uidLength", uidLength);
}

void CallDescription::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    Decimal(Side::kInput, "sector", sector);
    Hex(Side::kInput, "keyType", keyType);
    Key("key", key);
}

// The library writes one 16-byte block at the start of the 20-byte buffer.
void CallDescription::MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    Decimal(Side::kInput, "block", block);
    Bytes(Side::kOutput, "data", data, BRISKOLT_BLOCK_SIZE);
}

// The value's 4 bytes, least significant first, and the number they make.
void CallDescription::MifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    Decimal(Side::kInput, "block", block);
    Bytes(Side::kOutput, "value", value, 4);
    if (succeeded_ && value != nullptr) outputs_ += " (" + std::to_string(card::ReadInt32Le(value)) + ")";
}

#define TELVORIN_TRACE_VALUE_COMMAND(name)                                                   \
    void CallDescription::name(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {     \
        Decimal(Side::kInput, "block", block);                                               \
        Bytes(Side::kInput, "data", data, BRISKOLT_BLOCK_SIZE);                              \
        if (data != nullptr) inputs_ += " (" + std::to_string(card::ReadInt32Le(data)) + ")";   \
    }
TELVORIN_TRACE_VALUE_COMMAND(MifareWriteValue)
TELVORIN_TRACE_VALUE_COMMAND(MifareIncrement)
TELVORIN_TRACE_VALUE_COMMAND(MifareDecrement)
#undef TELVORIN_TRACE_VALUE_COMMAND

void CallDescription::MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    Decimal(Side::kInput, "sector", sector);
    Key("key", key);
}

void CallDescription::MifareHalt() {}

void CallDescription::MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    Bytes(Side::kOutput, "atq", atq, BRISKOLT_ATQ_SIZE);
}

void CallDescription::ReaderBeep(int32_t durationMs) { Decimal(Side::kInput, "durationMs", durationMs); }

void CallDescription::ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    Decimal(Side::kInput, "count", count);
    Decimal(Side::kInput, "onMs", onMs);
    Decimal(Side::kInput, "offMs", offMs);
}

void CallDescription::ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    ReportedBytes("ats", ats, BRISKOLT_ATS_SIZE, "atsLength", atsLength);
}

void CallDescription::ProDeselect() {}

// The command is shown only for a length the 253-byte buffer holds.
void CallDescription::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                  uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) {
    if (commandLength >= 0 && commandLength <= BRISKOLT_COMMAND_SIZE) {
        Bytes(Side::kInput, "command", command, static_cast<std::size_t>(commandLength));
        Decimal(Side::kInput, "commandLength", commandLength);
    } else {
        Field(Side::kInput, "command", command == nullptr ? "null" : "(not shown)");
        Field(Side::kInput, "commandLength",
              std::to_string(commandLength) + " (outside the " + std::to_string(BRISKOLT_COMMAND_SIZE) +
                  "-byte buffer)");
    }
    ReportedBytes("response", response, BRISKOLT_RESPONSE_SIZE, "responseLength", responseLength);
}

// The command is the caller's zero-terminated text, read as the library
// reads it.
void CallDescription::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    if (command == nullptr) {
        Field(Side::kInput, "command", "null");
    } else {
        std::string value;
        AppendQuoted(value, command, std::strlen(command));
        Field(Side::kInput, "command", value);
    }
    Text(Side::kOutput, "response", response, BRISKOLT_HEX_RESPONSE_SIZE);
}

void CallDescription::EepromWrite(uint16_t address, int32_t length, const uint8_t* data) {
    Decimal(Side::kInput, "address", address);
    Decimal(Side::kInput, "length", length);
    if (length >= 0 && length <= kEepromSize) {
        Bytes(Side::kInput, "data", data, static_cast<std::size_t>(length));
    } else {
        Field(Side::kInput, "data", data == nullptr ? "null" : "(not shown)");
    }
}

// Here the caller chooses the length: the bytes shown stop at the buffer.
void CallDescription::EepromRead(uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) {
    Decimal(Side::kInput, "address", address);
    std::string lengthText = std::to_string(length);
    if (length > BRISKOLT_EEPROM_READ_SIZE) {
        lengthText += " (over the " + std::to_string(BRISKOLT_EEPROM_READ_SIZE) + "-byte buffer)";
    }
    Field(Side::kInput, "length", lengthText);
    Bytes(Side::kOutput, "data", data, length < BRISKOLT_EEPROM_READ_SIZE ? length : BRISKOLT_EEPROM_READ_SIZE);
}

void CallDescription::ReaderPowerUp() {}

void CallDescription::ReaderPowerDown() {}

void CallDescription::ReaderSetLed(uint8_t on, int32_t value) {
    Decimal(Side::kInput, "on", on);
    Decimal(Side::kInput, "value", value);
}

void CallDescription::CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    ReportedData("uid", uid, BRISKOLT_CARD_UID_SIZE, uidLength);
    if (sak == nullptr) {
        Field(Side::kOutput, "sak", "null");
    } else {
        Hex(Side::kOutput, "sak", *sak);
    }
    ReportedLength("uidLength", uidLength, BRISKOLT_CARD_UID_SIZE);
}

void CallDescription::CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    Decimal(Side::kInput, "block", block);
    ReportedBytes("data", data, BRISKOLT_CARD_READ_SIZE, "length", length);
}

// Up to the 16 bytes of the buffer. Written to a Classic trailer's place, the
// key A and key B bytes are masked like any key; an Ultralight page at such a
// number is masked too (the trace cannot tell the cards apart, and errs on
// the side of the secret).
void CallDescription::CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    Decimal(Side::kInput, "block", block);
    const std::size_t shown = count < 0 ? 0 : count > BRISKOLT_BLOCK_SIZE ? BRISKOLT_BLOCK_SIZE : count;
    if (data == nullptr) {
        Field(Side::kInput, "data", "null");
    } else {
        bool masked[BRISKOLT_BLOCK_SIZE] = {};
        if (!options_.showKeys && IsClassicTrailer(block)) {
            for (int i = 0; i < BRISKOLT_BLOCK_SIZE; ++i) {
                masked[i] = i < static_cast<int>(card::kTrailerAccessBits) || i >= static_cast<int>(card::kTrailerKeyB);
            }
        }
        std::string value;
        AppendBytes(value, data, shown, masked);
        Field(Side::kInput, "data", value);
    }
    std::string countText = std::to_string(count);
    if (count > BRISKOLT_BLOCK_SIZE) countText += " (over the " + std::to_string(BRISKOLT_BLOCK_SIZE) + "-byte buffer)";
    Field(Side::kInput, "count", countText);
}

}  // namespace trace
