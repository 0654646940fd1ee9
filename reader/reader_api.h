// The console's view of the reader library: one virtual per operation, with
// the same names and arguments as the C interface, so that tests can put a
// recording fake where the real library would be.
#pragma once

#include "reader_library.h"

namespace reader {

class ReaderApi {
public:
    virtual ~ReaderApi() = default;

    virtual ReaderStatus GetFirmwareVersion(char version[25]) = 0;
    virtual ReaderStatus MifareSelect(uint8_t uid[32], uint8_t* uidLength) = 0;
    virtual ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) = 0;
    virtual ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]) = 0;
    virtual ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]) = 0;
    virtual ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]) = 0;
    virtual ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]) = 0;
    virtual ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]) = 0;
    virtual ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]) = 0;
    virtual ReaderStatus MifareHalt() = 0;
    virtual ReaderStatus MifareRequest(uint8_t atq[2]) = 0;
    virtual ReaderStatus ReaderBeep(int32_t durationMs) = 0;
    virtual ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) = 0;
    virtual ReaderStatus ProGetAts(uint8_t ats[256], uint8_t* atsLength) = 0;
    virtual ReaderStatus ProDeselect() = 0;
    virtual ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength,
                                     uint8_t response[256], uint8_t* responseLength) = 0;
    virtual ReaderStatus ProExchangeHex(const char* command, char response[508]) = 0;
    virtual ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t* data) = 0;
    virtual ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) = 0;
    virtual ReaderStatus ReaderPowerUp() = 0;
    virtual ReaderStatus ReaderPowerDown() = 0;
    virtual ReaderStatus ReaderSetLed(uint8_t on, int32_t value) = 0;
    virtual ReaderStatus CardSelect(uint8_t uid[25], uint8_t* sak, uint8_t* uidLength) = 0;
    virtual ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t* length) = 0;
    virtual ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count) = 0;
};

}  // namespace reader
