// A stand-in reader library for the replacement check: the same 25 exports,
// a version text of its own, every other operation refused.
#include "reader_library.h"
#include "reader_status.h"

#include <cstring>

namespace {
constexpr ReaderStatus kRefused = BRISKOLT_NOT_SUPPORTED;
}

extern "C" {
ReaderStatus GetFirmwareVersion(char version[25]) {
    if (version == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::strcpy(version, "Substitute reader 9.9");
    return BRISKOLT_OK;
}
ReaderStatus MifareSelect(uint8_t[32], uint8_t*) { return kRefused; }
ReaderStatus MifareLogin(uint8_t, uint8_t, const uint8_t[6]) { return kRefused; }
ReaderStatus MifareReadBlock(uint8_t, uint8_t[20]) { return kRefused; }
ReaderStatus MifareReadValue(int32_t, uint8_t[25]) { return kRefused; }
ReaderStatus MifareWriteValue(int32_t, const uint8_t[16]) { return kRefused; }
ReaderStatus MifareIncrement(int32_t, const uint8_t[16]) { return kRefused; }
ReaderStatus MifareDecrement(int32_t, const uint8_t[16]) { return kRefused; }
ReaderStatus MifareChangeKey(int32_t, const uint8_t[6]) { return kRefused; }
ReaderStatus MifareHalt() { return kRefused; }
ReaderStatus MifareRequest(uint8_t[2]) { return kRefused; }
ReaderStatus ReaderBeep(int32_t) { return kRefused; }
ReaderStatus ReaderBeepRepeat(uint8_t, int32_t, int32_t) { return kRefused; }
ReaderStatus ProGetAts(uint8_t[256], uint8_t*) { return kRefused; }
ReaderStatus ProDeselect() { return kRefused; }
ReaderStatus ProExchange(const uint8_t[253], int32_t, uint8_t[256], uint8_t*) { return kRefused; }
ReaderStatus ProExchangeHex(const char*, char[508]) { return kRefused; }
ReaderStatus EepromWrite(uint16_t, int32_t, const uint8_t*) { return kRefused; }
ReaderStatus EepromRead(uint16_t, uint8_t, uint8_t[20]) { return kRefused; }
ReaderStatus ReaderPowerUp() { return kRefused; }
ReaderStatus ReaderPowerDown() { return kRefused; }
ReaderStatus ReaderSetLed(uint8_t, int32_t) { return kRefused; }
ReaderStatus CardSelect(uint8_t[25], uint8_t*, uint8_t*) { return kRefused; }
ReaderStatus CardRead(int32_t, uint8_t[25], uint8_t*) { return kRefused; }
ReaderStatus CardWrite(int32_t, const uint8_t[16], int32_t) { return kRefused; }
}
