/* The reader library's C interface: the 25 operations the console calls.
 *
 * Every operation is synchronous and returns a ReaderStatus: 0 is success,
 * any other value is the library's own error code. Outputs are valid only
 * after status 0. An operation writes no more than the caller's buffer holds
 * (the array sizes below) and reports no count beyond it.
 *
 * Any shared library that exports these 25 symbols can stand in for the
 * default one (libbriskolt.so), for instance through LD_LIBRARY_PATH. */
#ifndef TELVORIN_READER_LIBRARY_H
#define TELVORIN_READER_LIBRARY_H

#include <stdint.h>

#if defined(BRISKOLT_BUILDING_LIBRARY)
#define BRISKOLT_API __attribute__((visibility("default")))
#else
#define BRISKOLT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ReaderStatus;

BRISKOLT_API ReaderStatus GetFirmwareVersion(char version[25]);
BRISKOLT_API ReaderStatus MifareSelect(uint8_t uid[32], uint8_t *uidLength);
BRISKOLT_API ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]);
BRISKOLT_API ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]);
BRISKOLT_API ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]);
BRISKOLT_API ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]);
BRISKOLT_API ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]);
BRISKOLT_API ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]);
BRISKOLT_API ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]);
BRISKOLT_API ReaderStatus MifareHalt(void);
BRISKOLT_API ReaderStatus MifareRequest(uint8_t atq[2]);
BRISKOLT_API ReaderStatus ReaderBeep(int32_t durationMs);
BRISKOLT_API ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs);
BRISKOLT_API ReaderStatus ProGetAts(uint8_t ats[256], uint8_t *atsLength);
BRISKOLT_API ReaderStatus ProDeselect(void);
BRISKOLT_API ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength,
                                      uint8_t response[256], uint8_t *responseLength);
BRISKOLT_API ReaderStatus ProExchangeHex(const char *command, char response[508]);
BRISKOLT_API ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t *data);
BRISKOLT_API ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]);
BRISKOLT_API ReaderStatus ReaderPowerUp(void);
BRISKOLT_API ReaderStatus ReaderPowerDown(void);
BRISKOLT_API ReaderStatus ReaderSetLed(uint8_t on, int32_t value);
BRISKOLT_API ReaderStatus CardSelect(uint8_t uid[25], uint8_t *sak, uint8_t *uidLength);
BRISKOLT_API ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t *length);
BRISKOLT_API ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count);

#ifdef __cplusplus
}
#endif

#endif
