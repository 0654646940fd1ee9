// SPDX-License-Identifier: Apache-2.0
/* The reader library's C interface: the 25 operations the console calls.
 *
 * Every operation is synchronous and returns a ReaderStatus: 0 is success,
 * any other value is one of the codes of reader_status.h. Outputs are valid
 * only after status 0. An operation writes no more than the caller's buffer
 * holds (the BRISKOLT_*_SIZE constants below) and reports no count beyond it.
 *
 * Any shared library that exports these 25 symbols can stand in for the
 * default one (libbriskolt.so), for instance through LD_LIBRARY_PATH.
 *
 * BRISKOLT_OPERATIONS is the one list of the operations; everything else that
 * names all 25 (declarations, the C++ interface, adapters, export lists, test
 * doubles) is made from it. Each entry is X(name, (parameters), (arguments)). */
#pragma once

#include <stdint.h>

#if defined(BRISKOLT_BUILDING_LIBRARY)
#define BRISKOLT_API __attribute__((visibility("default")))
#else
#define BRISKOLT_API
#endif

/* Sizes of the caller's buffers, in bytes. */
#define BRISKOLT_VERSION_SIZE 25       /* GetFirmwareVersion: text with its terminating zero */
#define BRISKOLT_MIFARE_UID_SIZE 32    /* MifareSelect */
#define BRISKOLT_CARD_UID_SIZE 25      /* CardSelect */
#define BRISKOLT_KEY_SIZE 6            /* MifareLogin, MifareChangeKey */
#define BRISKOLT_BLOCK_SIZE 16         /* one block written, or a value operation's input */
#define BRISKOLT_READ_BLOCK_SIZE 20    /* MifareReadBlock */
#define BRISKOLT_CARD_READ_SIZE 25     /* CardRead */
#define BRISKOLT_VALUE_SIZE 25         /* MifareReadValue */
#define BRISKOLT_ATQ_SIZE 2            /* MifareRequest */
#define BRISKOLT_ATS_SIZE 256          /* ProGetAts */
#define BRISKOLT_COMMAND_SIZE 253      /* ProExchange: the longest command */
#define BRISKOLT_RESPONSE_SIZE 256     /* ProExchange */
#define BRISKOLT_HEX_RESPONSE_SIZE 508 /* ProExchangeHex: text with its terminating zero */
#define BRISKOLT_EEPROM_READ_SIZE 20   /* EepromRead */

/* The reader's EEPROM: addresses 0 to BRISKOLT_EEPROM_SIZE - 1. A write
 * past its end is ADDRESS_RANGE, so no library reads more than this many
 * bytes of one EepromWrite's data. */
#define BRISKOLT_EEPROM_SIZE 1024

/* The most a one-byte length can report: ProExchange's response. */
#define BRISKOLT_MAX_RESPONSE_LENGTH 255

/* MifareLogin's key type byte. */
#define BRISKOLT_KEY_TYPE_A 0xAA
#define BRISKOLT_KEY_TYPE_B 0xBB

#define BRISKOLT_OPERATIONS(X)                                                                                    \
    X(GetFirmwareVersion, (char version[BRISKOLT_VERSION_SIZE]), (version))                                     \
    X(MifareSelect, (uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t *uidLength), (uid, uidLength))              \
    X(MifareLogin, (uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]),                     \
      (sector, keyType, key))                                                                                     \
    X(MifareReadBlock, (uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]), (block, data))                  \
    X(MifareReadValue, (int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]), (block, value))                     \
    X(MifareWriteValue, (int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]), (block, data))                \
    X(MifareIncrement, (int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]), (block, data))                 \
    X(MifareDecrement, (int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]), (block, data))                 \
    X(MifareChangeKey, (int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]), (sector, key))                   \
    X(MifareHalt, (void), ())                                                                                     \
    X(MifareRequest, (uint8_t atq[BRISKOLT_ATQ_SIZE]), (atq))                                                   \
    X(ReaderBeep, (int32_t durationMs), (durationMs))                                                             \
    X(ReaderBeepRepeat, (uint8_t count, int32_t onMs, int32_t offMs), (count, onMs, offMs))                       \
    X(ProGetAts, (uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t *atsLength), (ats, atsLength))                        \
    X(ProDeselect, (void), ())                                                                                    \
    X(ProExchange,                                                                                                \
      (const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,                                       \
       uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t *responseLength),                                        \
      (command, commandLength, response, responseLength))                                                         \
    X(ProExchangeHex, (const char *command, char response[BRISKOLT_HEX_RESPONSE_SIZE]), (command, response))    \
    X(EepromWrite, (uint16_t address, int32_t length, const uint8_t *data), (address, length, data))              \
    X(EepromRead, (uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]),                  \
      (address, length, data))                                                                                    \
    X(ReaderPowerUp, (void), ())                                                                                  \
    X(ReaderPowerDown, (void), ())                                                                                \
    X(ReaderSetLed, (uint8_t on, int32_t value), (on, value))                                                     \
    X(CardSelect, (uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t *sak, uint8_t *uidLength), (uid, sak, uidLength)) \
    X(CardRead, (int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t *length), (block, data, length)) \
    X(CardWrite, (int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count), (block, data, count))

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ReaderStatus;

#define BRISKOLT_DECLARE_OPERATION(name, params, args) BRISKOLT_API ReaderStatus name params;
BRISKOLT_OPERATIONS(BRISKOLT_DECLARE_OPERATION)
#undef BRISKOLT_DECLARE_OPERATION

#ifdef __cplusplus
}
#endif
