// SPDX-License-Identifier: Apache-2.0
/* Status codes of every reader library of this project: the simulated
 * reader, and the libraries for real readers, which append the failures only
 * they can meet.
 *
 * The console never interprets a status: it shows it. These codes exist so
 * that every failure can be told apart. BRISKOLT_STATUSES is their one list,
 * X(name, code, meaning); append new codes at the end, never renumber one.
 * The README's table holds the same list. */
#pragma once

#define BRISKOLT_STATUSES(X)                                                                   \
    X(OK, 0x00, "success")                                                                       \
    X(NO_CARD, 0x01, "no card answered in the field")                                            \
    X(WRONG_STATE, 0x02, "the card is not in the state the operation needs")                     \
    X(AUTH_FAILED, 0x03, "authentication refused: wrong key, or key unusable")                   \
    X(NOT_AUTHENTICATED, 0x04, "the block's sector is not the authenticated one")                \
    X(ACCESS_DENIED, 0x05, "the access conditions forbid the operation")                         \
    X(BAD_ARGUMENT, 0x06, "an argument is outside what the operation accepts")                   \
    X(NOT_SUPPORTED, 0x07, "the card or reader does not offer the operation")                    \
    X(POWERED_DOWN, 0x08, "the reader's field is switched off")                                  \
    X(NOT_VALUE_BLOCK, 0x09, "the block is not a valid value block")                             \
    X(VALUE_OVERFLOW, 0x0A, "the result leaves the signed 32-bit range")                         \
    X(INVALID_ACCESS_BITS, 0x0B, "refused: the trailer's access bits are inconsistent")          \
    X(BAD_COUNT, 0x0C, "a byte count the card cannot write")                                     \
    X(NOT_ISO14443_4, 0x0D, "no active ISO 14443-4 card to talk to")                             \
    X(BAD_HEX, 0x0E, "a hexadecimal text that cannot be read")                                   \
    X(COMMAND_TOO_LONG, 0x0F, "an APDU longer than 253 bytes")                                   \
    X(RESPONSE_TOO_LONG, 0x10, "the answer does not fit the caller's buffer")                    \
    X(ADDRESS_RANGE, 0x11, "an EEPROM address or length beyond the memory")                      \
    X(READ_ONLY, 0x12, "the block or page is read-only or locked")                             \
    X(PCSC_NO_SERVICE, 0x13, "the PC/SC service (pcscd) is not running")                          \
    X(PCSC_NO_READER, 0x14, "no PC/SC reader, or none whose name matches the choice")              \
    X(PCSC_READER_REMOVED, 0x15, "the PC/SC reader was unplugged or became unavailable")           \
    X(PCSC_CARD_REMOVED, 0x16, "the card left the field or was reset: select it again")            \
    X(PCSC_SHARING_VIOLATION, 0x17, "another program holds the reader")                            \
    X(PCSC_TRANSPORT, 0x18, "the reader's answer was lost, cut short or malformed")               \
    X(PCSC_STATUS_WORD, 0x19, "the reader answered a status word with no closer meaning")         \
    X(KEY_B_UNKNOWN, 0x1A, "change key refused: the access bits or key B cannot be read")         \
    X(TRACE_TARGET_UNAVAILABLE, 0x1B, "the trace library's target cannot be loaded or lacks an operation") \
    X(DEVICE_UNAVAILABLE, 0x1C, "no reader device could be opened")                               \
    X(DEVICE_LOST, 0x1D, "the reader device failed; it is reopened on the next Select")           \
    X(DEVICE_TIMEOUT, 0x1E, "the reader device did not answer in time")                           \
    X(CHIP_ERROR, 0x1F, "the reader chip reported an error the card layer does not explain")

#define BRISKOLT_STATUS_ENUMERATOR_(name, code, meaning) BRISKOLT_##name = code,
enum BriskoltStatus {
    BRISKOLT_STATUSES(BRISKOLT_STATUS_ENUMERATOR_)
    /* Former names, kept so that callers still compile. 0x1A was named for
     * PC/SC, but every library that changes a key refuses with it. */
    BRISKOLT_PCSC_KEY_B_UNKNOWN = BRISKOLT_KEY_B_UNKNOWN
};
#undef BRISKOLT_STATUS_ENUMERATOR_
