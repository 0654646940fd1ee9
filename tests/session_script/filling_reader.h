// SPDX-License-Identifier: Apache-2.0
// A reader that answers every operation with OK (or a chosen status) and
// fills every output with bytes of its own, so that each output form of the
// trace can be written and read back. `overLong` makes it report lengths
// above the buffers and leave texts unterminated.
#pragma once

#include <algorithm>
#include <cstring>

#include "reader/reader_api.h"
#include "reader/reader_status.h"

namespace script_testing {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class FillingReader : public reader::ReaderApi {
public:
    ReaderStatus status = BRISKOLT_OK;
    bool overLong = false;

    ReaderStatus GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) override {
        return Text(version, BRISKOLT_VERSION_SIZE, "Fake \"2\" \\ \xC3\xA9");
    }
    ReaderStatus MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) override {
        return Counted(uid, BRISKOLT_MIFARE_UID_SIZE, uidLength, 7);
    }
    ReaderStatus MifareLogin(uint8_t, uint8_t, const uint8_t*) override { return status; }
    ReaderStatus MifareReadBlock(uint8_t, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) override {
        return Fill(data, BRISKOLT_READ_BLOCK_SIZE);
    }
    ReaderStatus MifareReadValue(int32_t, uint8_t value[BRISKOLT_VALUE_SIZE]) override {
        Fill(value, BRISKOLT_VALUE_SIZE);
        value[3] = 0xF0;  // negative
        return status;
    }
    ReaderStatus MifareWriteValue(int32_t, const uint8_t*) override { return status; }
    ReaderStatus MifareIncrement(int32_t, const uint8_t*) override { return status; }
    ReaderStatus MifareDecrement(int32_t, const uint8_t*) override { return status; }
    ReaderStatus MifareChangeKey(int32_t, const uint8_t*) override { return status; }
    ReaderStatus MifareHalt() override { return status; }
    ReaderStatus MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) override { return Fill(atq, BRISKOLT_ATQ_SIZE); }
    ReaderStatus ReaderBeep(int32_t) override { return status; }
    ReaderStatus ReaderBeepRepeat(uint8_t, int32_t, int32_t) override { return status; }
    ReaderStatus ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) override {
        return Counted(ats, BRISKOLT_ATS_SIZE, atsLength, 5);
    }
    ReaderStatus ProDeselect() override { return status; }
    ReaderStatus ProExchange(const uint8_t*, int32_t, uint8_t response[BRISKOLT_RESPONSE_SIZE],
                             uint8_t* responseLength) override {
        return Counted(response, BRISKOLT_RESPONSE_SIZE, responseLength, 10);
    }
    ReaderStatus ProExchangeHex(const char*, char response[BRISKOLT_HEX_RESPONSE_SIZE]) override {
        return Text(response, BRISKOLT_HEX_RESPONSE_SIZE, "01 02 90 00");
    }
    ReaderStatus EepromWrite(uint16_t, int32_t, const uint8_t*) override { return status; }
    ReaderStatus EepromRead(uint16_t, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) override {
        return Fill(data, std::min<std::size_t>(length, BRISKOLT_EEPROM_READ_SIZE));
    }
    ReaderStatus ReaderPowerUp() override { return status; }
    ReaderStatus ReaderPowerDown() override { return status; }
    ReaderStatus ReaderSetLed(uint8_t, int32_t) override { return status; }
    ReaderStatus CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) override {
        *sak = 0x28;
        return Counted(uid, BRISKOLT_CARD_UID_SIZE, uidLength, 4);
    }
    ReaderStatus CardRead(int32_t, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) override {
        return Counted(data, BRISKOLT_CARD_READ_SIZE, length, 16);
    }
    ReaderStatus CardWrite(int32_t, const uint8_t*, int32_t) override { return status; }

private:
    ReaderStatus Fill(uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
        return status;
    }
    ReaderStatus Counted(uint8_t* data, std::size_t capacity, uint8_t* length, uint8_t count) {
        Fill(data, capacity);
        *length = overLong ? static_cast<uint8_t>(std::min<std::size_t>(capacity + 3, 255)) : count;
        return status;
    }
    ReaderStatus Text(char* out, std::size_t capacity, const char* text) {
        if (overLong) {
            std::memset(out, 'x', capacity);
        } else {
            std::strcpy(out, text);
        }
        return status;
    }
};
#pragma GCC diagnostic pop

}  // namespace script_testing
