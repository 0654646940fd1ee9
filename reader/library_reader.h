// The one adapter from ReaderApi to the shared library's exported functions.
#pragma once

#include "reader_api.h"

namespace reader {

class LibraryReader final : public ReaderApi {
public:
    ReaderStatus GetFirmwareVersion(char version[25]) override;
    ReaderStatus MifareSelect(uint8_t uid[32], uint8_t* uidLength) override;
    ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) override;
    ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]) override;
    ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]) override;
    ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]) override;
    ReaderStatus MifareHalt() override;
    ReaderStatus MifareRequest(uint8_t atq[2]) override;
    ReaderStatus ReaderBeep(int32_t durationMs) override;
    ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) override;
    ReaderStatus ProGetAts(uint8_t ats[256], uint8_t* atsLength) override;
    ReaderStatus ProDeselect() override;
    ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength, uint8_t response[256],
                             uint8_t* responseLength) override;
    ReaderStatus ProExchangeHex(const char* command, char response[508]) override;
    ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t* data) override;
    ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) override;
    ReaderStatus ReaderPowerUp() override;
    ReaderStatus ReaderPowerDown() override;
    ReaderStatus ReaderSetLed(uint8_t on, int32_t value) override;
    ReaderStatus CardSelect(uint8_t uid[25], uint8_t* sak, uint8_t* uidLength) override;
    ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t* length) override;
    ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count) override;
};

}  // namespace reader
