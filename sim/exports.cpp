// Placeholder: every operation answers "not supported" until the simulated reader lands.
#include "reader_library.h"
#include "reader_status.h"

extern "C" {
ReaderStatus GetFirmwareVersion(char version[25]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareSelect(uint8_t uid[32], uint8_t *uidLength) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareHalt() { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus MifareRequest(uint8_t atq[2]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderBeep(int32_t durationMs) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ProGetAts(uint8_t ats[256], uint8_t *atsLength) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ProDeselect() { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength, uint8_t response[256], uint8_t *responseLength) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ProExchangeHex(const char *command, char response[508]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t *data) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderPowerUp() { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderPowerDown() { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderSetLed(uint8_t on, int32_t value) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus CardSelect(uint8_t uid[25], uint8_t *sak, uint8_t *uidLength) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t *length) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count) { return BRISKOLT_NOT_SUPPORTED; }
}
