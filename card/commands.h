// SPDX-License-Identifier: Apache-2.0
// The command bytes a reader sends to a card over the air: ISO/IEC 14443-3
// type A (request, wake-up, anticollision and select, halt), ISO/IEC
// 14443-4 activation (RATS), and the MIFARE Classic and Type 2 commands.
// Every library, the virtual reader and the tests take them from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace card {

// ISO/IEC 14443-3 type A. REQA and WUPA are short frames of 7 bits, no CRC.
inline constexpr uint8_t kReqa = 0x26;
inline constexpr uint8_t kWupa = 0x52;
inline constexpr int kShortFrameBits = 7;
// Anticollision and select at the three cascade levels: SEL, then NVB =
// 0x20 (anticollision: no UID bits sent) or 0x70 (select: all 40 bits).
inline constexpr std::array<uint8_t, 3> kSelectCascadeLevel{0x93, 0x95, 0x97};
inline constexpr uint8_t kNvbAnticollision = 0x20;
inline constexpr uint8_t kNvbSelect = 0x70;
// The cascade tag and the UID's levels: card/uid.h.
// HLTA: 50 00 and a CRC; a card never answers it.
inline constexpr std::array<uint8_t, 2> kHlta{0x50, 0x00};

// GET_VERSION's vendor byte (Type 2 cards' and DESFire's alike): NXP.
inline constexpr uint8_t kVendorNxp = 0x04;

// ISO/IEC 14443-4 activation: RATS E0 and its parameter byte, FSDI (the
// longest frame the reader takes) in the high nibble and CID in the low one.
inline constexpr uint8_t kRats = 0xE0;
inline constexpr uint8_t kFsdi256 = 0x8;  // frames of up to 256 bytes
constexpr uint8_t RatsParameter(uint8_t fsdi, uint8_t cid) { return static_cast<uint8_t>(fsdi << 4 | (cid & 0x0F)); }
// FSD, in bytes, of FSDI 0 to 8; the values above are taken as the largest.
constexpr std::size_t FsdOfFsdi(uint8_t fsdi) {
    constexpr std::array<std::size_t, 9> kFsd{16, 24, 32, 40, 48, 64, 96, 128, 256};
    return kFsd[fsdi < kFsd.size() ? fsdi : kFsd.size() - 1];
}

// MIFARE Classic: AUTH with key A or B, then READ, WRITE (16 bytes) and the
// value commands, which work on the card's transfer buffer until TRANSFER.
inline constexpr uint8_t kAuthKeyA = 0x60;
inline constexpr uint8_t kAuthKeyB = 0x61;
inline constexpr uint8_t kRead = 0x30;
inline constexpr uint8_t kWrite = 0xA0;
inline constexpr uint8_t kDecrement = 0xC0;
inline constexpr uint8_t kIncrement = 0xC1;
inline constexpr uint8_t kRestore = 0xC2;
inline constexpr uint8_t kTransfer = 0xB0;

// MIFARE Ultralight: READ (as above, four pages), WRITE of one 4-byte page,
// and COMPATIBILITY WRITE, the Classic WRITE's 16 bytes of which the card
// keeps the first 4.
inline constexpr uint8_t kUltralightWrite = 0xA2;
inline constexpr uint8_t kCompatibilityWrite = kWrite;

// The other Type 2 commands (type2_family.h says which family has which):
// Ultralight EV1 and NTAG21x, then the Ultralight C's 3DES authentication.
inline constexpr uint8_t kGetVersion = 0x60;
inline constexpr uint8_t kFastRead = 0x3A;
inline constexpr uint8_t kReadCounter = 0x39;
inline constexpr uint8_t kIncrementCounter = 0xA5;
inline constexpr uint8_t kCheckTearing = 0x3E;
inline constexpr uint8_t kPasswordAuth = 0x1B;
inline constexpr uint8_t kReadSignature = 0x3C;
inline constexpr uint8_t kVcsl = 0x4B;
inline constexpr uint8_t kUltralightCAuthenticate = 0x1A;  // then 00 (the key number)
// The card's first answer (AF, then ek(RndB)) and the reader's second step.
inline constexpr uint8_t kUltralightCAdditionalFrame = 0xAF;

}  // namespace card
