// SPDX-License-Identifier: Apache-2.0
// The status words PC/SC readers answer to the storage-card commands and to
// their vendor pseudo-APDUs, by name. What a word means depends on the
// reader and on the command it ends (63 00 is every card failure on some
// readers); the reader profiles (reader_profile.h) say which reader uses
// which.
#pragma once

#include <cstdint>

namespace pcsc_storage {

inline constexpr uint16_t kSwOk = 0x9000;
inline constexpr uint16_t kSwShorterThanLe = 0x6282;       // fewer bytes than Le asked; they follow anyway
inline constexpr uint16_t kSwFailed = 0x6300;              // the catch-all failure of several vendors
inline constexpr uint16_t kSwPn53xSilent = 0x6301;         // direct transmit: the PN53x did not answer
inline constexpr uint16_t kSwPn53xChecksum = 0x6327;       // direct transmit: checksum error
inline constexpr uint16_t kSwPn53xBadCommand = 0x637F;     // direct transmit: the frame was refused
inline constexpr uint16_t kSwExecutionError = 0x6400;      // the card did not answer
inline constexpr uint16_t kSwMemoryFailure = 0x6581;
inline constexpr uint16_t kSwWrongLength = 0x6700;
inline constexpr uint16_t kSwIncompatible = 0x6981;        // command incompatible with the card
inline constexpr uint16_t kSwSecurityNotSatisfied = 0x6982;  // not authenticated
inline constexpr uint16_t kSwReaderKeyNotSupported = 0x6983;
inline constexpr uint16_t kSwKeyNotUsable = 0x6984;        // secured transmission not supported on some readers
inline constexpr uint16_t kSwSecuredTransmission = 0x6985;
inline constexpr uint16_t kSwNotAllowed = 0x6986;          // access refused; on LOAD KEYS: key type
inline constexpr uint16_t kSwNonVolatileMemory = 0x6987;
inline constexpr uint16_t kSwInvalidKeyNumber = 0x6988;    // LOAD KEYS P2 / AUTHENTICATE key number
inline constexpr uint16_t kSwKeyLength = 0x6989;
inline constexpr uint16_t kSwFunctionNotSupported = 0x6A81;
inline constexpr uint16_t kSwNoSuchBlock = 0x6A82;         // file or block not found
inline constexpr uint16_t kSwWrongP1P2 = 0x6B00;
inline constexpr uint16_t kSwUnknownInstruction = 0x6D00;
inline constexpr uint16_t kSwClassNotSupported = 0x6E00;

// 61 LEN: LEN bytes wait, to be fetched with GET RESPONSE (T=0 style).
constexpr bool IsMoreData(uint16_t sw) { return (sw >> 8) == 0x61; }
// 6C XX: the command wants Le = XX.
constexpr bool IsWrongLe(uint16_t sw) { return (sw >> 8) == 0x6C; }
constexpr uint16_t MoreData(uint8_t length) { return static_cast<uint16_t>(0x6100 | length); }
constexpr uint16_t WrongLe(uint8_t length) { return static_cast<uint16_t>(0x6C00 | length); }
// 90 LL: the LED and buzzer command's answer, LL being the LED state.
constexpr bool IsLedState(uint16_t sw) { return (sw >> 8) == 0x90; }

}  // namespace pcsc_storage
