// SPDX-License-Identifier: Apache-2.0
#include "tests/support/recording_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {
std::vector<uint8_t> Bytes(const uint8_t* data, size_t count) {
    return data ? std::vector<uint8_t>(data, data + count) : std::vector<uint8_t>{};
}
// Copies at most capacity bytes and answers the length to report.
uint8_t Fill(uint8_t* out, size_t capacity, const std::vector<uint8_t>& from, std::optional<uint8_t> reported) {
    const size_t n = std::min(capacity, from.size());
    if (n != 0) std::memcpy(out, from.data(), n);  // an empty vector's data() may be null
    return reported ? *reported : static_cast<uint8_t>(n);
}

// Writes text and its terminating zero into a buffer of size bytes, or fills
// all of it with the unterminated filler when there is one.
void FillText(char* out, size_t size, const std::string& text, std::optional<char> unterminatedFill) {
    if (unterminatedFill) {
        std::memset(out, *unterminatedFill, size);
        return;
    }
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}
}  // namespace

std::vector<std::string> RecordingReader::Ops() const {
    std::vector<std::string> ops;
    for (const auto& c : calls) ops.push_back(c.op);
    return ops;
}

const ReaderCall& RecordingReader::Last(const std::string& op) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->op == op) return *it;
    }
    throw std::runtime_error("no call of " + op);
}

int RecordingReader::Count(const std::string& op) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.op == op; }));
}

ReaderStatus RecordingReader::Record(std::string op, std::vector<int64_t> args, std::vector<uint8_t> bytes,
                                     std::string text) {
    calls.push_back({op, std::move(args), std::move(bytes), std::move(text)});
    auto& queue = statuses[op];
    if (queue.empty()) return defaultStatus;
    const ReaderStatus status = queue.front();
    queue.pop_front();
    return status;
}

ReaderStatus RecordingReader::GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    const ReaderStatus s = Record("GetFirmwareVersion");
    if (s == 0) FillText(version, BRISKOLT_VERSION_SIZE, firmware, unterminatedFill);
    return s;
}
ReaderStatus RecordingReader::MifareSelect(uint8_t uidOut[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    const ReaderStatus s = Record("MifareSelect");
    if (s == 0) *uidLength = Fill(uidOut, BRISKOLT_MIFARE_UID_SIZE, uid, reportedLength);
    return s;
}
ReaderStatus RecordingReader::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    return Record("MifareLogin", {sector, keyType}, Bytes(key, BRISKOLT_KEY_SIZE));
}
ReaderStatus RecordingReader::MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    const ReaderStatus s = Record("MifareReadBlock", {block});
    if (s == 0) Fill(data, BRISKOLT_READ_BLOCK_SIZE, blockData, std::nullopt);
    return s;
}
ReaderStatus RecordingReader::MifareReadValue(int32_t block, uint8_t out[BRISKOLT_VALUE_SIZE]) {
    const ReaderStatus s = Record("MifareReadValue", {block});
    if (s == 0) Fill(out, BRISKOLT_VALUE_SIZE, value, std::nullopt);
    return s;
}
ReaderStatus RecordingReader::MifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return Record("MifareWriteValue", {block}, Bytes(data, BRISKOLT_BLOCK_SIZE));
}
ReaderStatus RecordingReader::MifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return Record("MifareIncrement", {block}, Bytes(data, BRISKOLT_BLOCK_SIZE));
}
ReaderStatus RecordingReader::MifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return Record("MifareDecrement", {block}, Bytes(data, BRISKOLT_BLOCK_SIZE));
}
ReaderStatus RecordingReader::MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    return Record("MifareChangeKey", {sector}, Bytes(key, BRISKOLT_KEY_SIZE));
}
ReaderStatus RecordingReader::MifareHalt() { return Record("MifareHalt"); }
ReaderStatus RecordingReader::MifareRequest(uint8_t out[BRISKOLT_ATQ_SIZE]) {
    const ReaderStatus s = Record("MifareRequest");
    if (s == 0) std::memcpy(out, atq, BRISKOLT_ATQ_SIZE);
    return s;
}
ReaderStatus RecordingReader::ReaderBeep(int32_t durationMs) { return Record("ReaderBeep", {durationMs}); }
ReaderStatus RecordingReader::ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    return Record("ReaderBeepRepeat", {count, onMs, offMs});
}
ReaderStatus RecordingReader::ProGetAts(uint8_t out[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    const ReaderStatus s = Record("ProGetAts");
    if (s == 0) *atsLength = Fill(out, BRISKOLT_ATS_SIZE, ats, reportedLength);
    return s;
}
ReaderStatus RecordingReader::ProDeselect() { return Record("ProDeselect"); }
ReaderStatus RecordingReader::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                          uint8_t response[BRISKOLT_RESPONSE_SIZE],
                                          uint8_t* responseLength) {
    const size_t n =
        commandLength < 0 ? 0 : std::min<size_t>(static_cast<size_t>(commandLength), BRISKOLT_COMMAND_SIZE);
    const ReaderStatus s = Record("ProExchange", {commandLength}, Bytes(command, n));
    if (s == 0) *responseLength = Fill(response, BRISKOLT_RESPONSE_SIZE, exchangeResponse, reportedLength);
    return s;
}
ReaderStatus RecordingReader::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    const ReaderStatus s = Record("ProExchangeHex", {}, {}, command ? command : "");
    if (s == 0) FillText(response, BRISKOLT_HEX_RESPONSE_SIZE, hexResponse, unterminatedFill);
    return s;
}
ReaderStatus RecordingReader::EepromWrite(uint16_t address, int32_t length, const uint8_t* data) {
    const size_t n = length < 0 ? 0 : static_cast<size_t>(length);
    return Record("EepromWrite", {address, length}, Bytes(data, n));
}
ReaderStatus RecordingReader::EepromRead(uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) {
    const ReaderStatus s = Record("EepromRead", {address, length});
    if (s == 0) Fill(data, BRISKOLT_EEPROM_READ_SIZE, eepromData, std::nullopt);
    return s;
}
ReaderStatus RecordingReader::ReaderPowerUp() { return Record("ReaderPowerUp"); }
ReaderStatus RecordingReader::ReaderPowerDown() { return Record("ReaderPowerDown"); }
ReaderStatus RecordingReader::ReaderSetLed(uint8_t on, int32_t ledValue) { return Record("ReaderSetLed", {on, ledValue}); }
ReaderStatus RecordingReader::CardSelect(uint8_t uidOut[BRISKOLT_CARD_UID_SIZE], uint8_t* sakOut, uint8_t* uidLength) {
    const ReaderStatus s = Record("CardSelect");
    if (s == 0) {
        *uidLength = Fill(uidOut, BRISKOLT_CARD_UID_SIZE, uid, reportedLength);
        *sakOut = sak;
    }
    return s;
}
ReaderStatus RecordingReader::CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    const ReaderStatus s = Record("CardRead", {block});
    if (s == 0) *length = Fill(data, BRISKOLT_CARD_READ_SIZE, blockData, reportedLength);
    return s;
}
ReaderStatus RecordingReader::CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    return Record("CardWrite", {block, count}, Bytes(data, BRISKOLT_BLOCK_SIZE));
}

}  // namespace testing_support
