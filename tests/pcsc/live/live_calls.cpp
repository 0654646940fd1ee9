// SPDX-License-Identifier: Apache-2.0
#include "tests/pcsc/live/live_calls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <vector>

#include "reader/status_names.h"
#include "tests/support/hex_bytes.h"

namespace pcsc_live {
namespace {

using testing_support::Bytes;

std::string Hex(const uint8_t* bytes, size_t n) { return testing_support::Hex({bytes, n}); }

Outcome Done(ReaderStatus s, std::string output = {}) { return {s, s == BRISKOLT_OK ? std::move(output) : ""}; }

std::array<uint8_t, 16> Block(const std::string& hex) {
    std::array<uint8_t, 16> block{};
    const auto bytes = Bytes(hex);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 16)),
              block.begin());
    return block;
}

std::array<uint8_t, 16> Amount(int32_t value) {
    std::array<uint8_t, 16> data{};
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
    }
    return data;
}

std::string Name(const char* op, const std::string& args) { return std::string(op) + "(" + args + ")"; }

}  // namespace

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << reader::StatusName(o.status);
    if (!o.output.empty()) {
        os << " [" << o.output << "]";
    }
    return os;
}

Call Select() {
    return {"Select", [](reader::ReaderApi& r) {
                uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
                uint8_t sak = 0;
                uint8_t length = 0;
                const ReaderStatus s = r.CardSelect(uid, &sak, &length);
                return Done(s, Hex(uid, length) + " / SAK " + Hex(&sak, 1));
            }};
}

Call Request() {
    return {"Request", [](reader::ReaderApi& r) {
                uint8_t atq[2] = {};
                const ReaderStatus s = r.MifareRequest(atq);
                return Done(s, Hex(atq, 2));
            }};
}

Call Halt() {
    return {"Halt", [](reader::ReaderApi& r) { return Done(r.MifareHalt()); }};
}

Call Login(int sector, uint8_t keyType, const std::string& keyHex) {
    return {Name("Login", std::to_string(sector) + ", " + Hex(&keyType, 1) + ", " + keyHex),
            [=](reader::ReaderApi& r) {
                const auto key = Bytes(keyHex);
                return Done(r.MifareLogin(static_cast<uint8_t>(sector), keyType, key.data()));
            }};
}

Call Read(int32_t block) {
    return {Name("Read", std::to_string(block)), [=](reader::ReaderApi& r) {
                uint8_t data[BRISKOLT_CARD_READ_SIZE] = {};
                uint8_t length = 0;
                const ReaderStatus s = r.CardRead(block, data, &length);
                return Done(s, Hex(data, length));
            }};
}

Call Write(int32_t block, const std::string& hex, int32_t count) {
    return {Name("Write", std::to_string(block) + ", " + hex + ", " + std::to_string(count)),
            [=](reader::ReaderApi& r) {
                const auto data = Block(hex);
                return Done(r.CardWrite(block, data.data(), count));
            }};
}

Call ReadValue(int32_t block) {
    return {Name("ReadValue", std::to_string(block)), [=](reader::ReaderApi& r) {
                uint8_t value[BRISKOLT_VALUE_SIZE] = {};
                const ReaderStatus s = r.MifareReadValue(block, value);
                return Done(s, Hex(value, 4));
            }};
}

Call WriteValue(int32_t block, int32_t value) {
    return {Name("WriteValue", std::to_string(block) + ", " + std::to_string(value)), [=](reader::ReaderApi& r) {
                const auto data = Amount(value);
                return Done(r.MifareWriteValue(block, data.data()));
            }};
}

Call Increment(int32_t block, int32_t amount) {
    return {Name("Increment", std::to_string(block) + ", " + std::to_string(amount)), [=](reader::ReaderApi& r) {
                const auto data = Amount(amount);
                return Done(r.MifareIncrement(block, data.data()));
            }};
}

Call Decrement(int32_t block, int32_t amount) {
    return {Name("Decrement", std::to_string(block) + ", " + std::to_string(amount)), [=](reader::ReaderApi& r) {
                const auto data = Amount(amount);
                return Done(r.MifareDecrement(block, data.data()));
            }};
}

Call ChangeKey(int32_t sector, const std::string& keyHex) {
    return {Name("ChangeKey", std::to_string(sector) + ", " + keyHex), [=](reader::ReaderApi& r) {
                const auto key = Bytes(keyHex);
                return Done(r.MifareChangeKey(sector, key.data()));
            }};
}

Call Ats() {
    return {"Ats", [](reader::ReaderApi& r) {
                uint8_t ats[BRISKOLT_ATS_SIZE] = {};
                uint8_t length = 0;
                const ReaderStatus s = r.ProGetAts(ats, &length);
                return Done(s, Hex(ats, length));
            }};
}

Call Deselect() {
    return {"Deselect", [](reader::ReaderApi& r) { return Done(r.ProDeselect()); }};
}

Call Exchange(const std::string& hex) {
    return {Name("Exchange", hex), [=](reader::ReaderApi& r) {
                const auto command = Bytes(hex);
                uint8_t response[BRISKOLT_RESPONSE_SIZE] = {};
                uint8_t length = 0;
                const ReaderStatus s =
                    r.ProExchange(command.data(), static_cast<int32_t>(command.size()), response, &length);
                return Done(s, Hex(response, length));
            }};
}

Call ExchangeHex(const char* text) {
    return {Name("ExchangeHex", text ? std::string("\"") + text + "\"" : "null"), [=](reader::ReaderApi& r) {
                char response[BRISKOLT_HEX_RESPONSE_SIZE];
                std::fill(std::begin(response), std::end(response), 'x');
                const ReaderStatus s = r.ProExchangeHex(text, response);
                // The text is checked on failure too: it must be empty.
                return Outcome{s, response};
            }};
}

Call PowerDown() {
    return {"PowerDown", [](reader::ReaderApi& r) { return Done(r.ReaderPowerDown()); }};
}

Call PowerUp() {
    return {"PowerUp", [](reader::ReaderApi& r) { return Done(r.ReaderPowerUp()); }};
}

Call Firmware() {
    return {"Firmware", [](reader::ReaderApi& r) {
                char version[BRISKOLT_VERSION_SIZE] = {};
                const ReaderStatus s = r.GetFirmwareVersion(version);
                return Done(s, std::string(version, strnlen(version, sizeof version)));
            }};
}

Call Beep(int32_t ms) {
    return {Name("Beep", std::to_string(ms)), [=](reader::ReaderApi& r) { return Done(r.ReaderBeep(ms)); }};
}

Call BeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    return {Name("BeepRepeat", std::to_string(count) + ", " + std::to_string(onMs) + ", " + std::to_string(offMs)),
            [=](reader::ReaderApi& r) { return Done(r.ReaderBeepRepeat(count, onMs, offMs)); }};
}

Call Led(uint8_t on, int32_t value) {
    return {Name("Led", std::to_string(on) + ", " + std::to_string(value)),
            [=](reader::ReaderApi& r) { return Done(r.ReaderSetLed(on, value)); }};
}

Call EepromRead(uint16_t address, uint8_t length) {
    return {Name("EepromRead", std::to_string(address) + ", " + std::to_string(length)), [=](reader::ReaderApi& r) {
                uint8_t data[BRISKOLT_EEPROM_READ_SIZE] = {};
                const ReaderStatus s = r.EepromRead(address, length, data);
                return Done(s, Hex(data, length));
            }};
}

Call EepromWrite(uint16_t address, const std::string& hex) {
    return {Name("EepromWrite", std::to_string(address) + ", " + hex), [=](reader::ReaderApi& r) {
                const auto data = Bytes(hex);
                return Done(r.EepromWrite(address, static_cast<int32_t>(data.size()), data.data()));
            }};
}

}  // namespace pcsc_live
