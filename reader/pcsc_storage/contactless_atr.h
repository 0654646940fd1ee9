// SPDX-License-Identifier: Apache-2.0
// The ATR a PC/SC reader makes up for a contactless card, which has none: a
// storage card's (the PC/SC workgroup's RID and a card name) or an ISO/IEC
// 14443-4 card's (the ATS historical bytes). Built by the virtual reader,
// parsed by the library with every length checked: the ATR comes from the
// reader and may be anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pcsc_storage {

// Card names (bytes C0 C1 of a storage card's ATR).
inline constexpr uint16_t kCardClassic1K = 0x0001;
inline constexpr uint16_t kCardClassic4K = 0x0002;
inline constexpr uint16_t kCardUltralight = 0x0003;  // Ultralight and Ultralight C alike on some readers
inline constexpr uint16_t kCardClassicMini = 0x0026;
inline constexpr uint16_t kCardUltralightC = 0x003A;
// Listed for Ultralight EV1 by pcsc-tools' ATR list; no reader here is
// documented to send it. It names the Ultralight family, not the variant.
inline constexpr uint16_t kCardUltralightEv1 = 0x003D;
// One vendor names a card it does not know FF <SAK>.
constexpr uint16_t UnknownCardName(uint8_t sak) { return static_cast<uint16_t>(0xFF00 | sak); }
constexpr std::optional<uint8_t> SakOfUnknownCardName(uint16_t name) {
    return (name >> 8) == 0xFF ? std::optional<uint8_t>(static_cast<uint8_t>(name)) : std::nullopt;
}

// The standard byte of a storage card's ATR: ISO/IEC 14443 type A part 3.
inline constexpr uint8_t kStandardIso14443A3 = 0x03;

struct ContactlessAtr {
    std::vector<uint8_t> historical;   // the ATR's historical bytes
    std::optional<uint16_t> cardName;  // storage cards: C0 C1
    std::optional<uint8_t> standard;   // storage cards: SS
    bool iso14443_4 = false;           // 3B 8n 80 01: an ISO/IEC 14443-4 card
};

// Nothing when the ATR is malformed (too short, interface bytes or
// historical bytes running past its end).
std::optional<ContactlessAtr> ParseContactlessAtr(std::span<const uint8_t> atr);

// 3B 8F 80 01 80 4F 0C A0 00 00 03 06 SS C0 C1 00 00 00 00 TCK.
std::vector<uint8_t> StorageCardAtr(uint16_t cardName, uint8_t standard = kStandardIso14443A3);
// 3B 8n 80 01 <n historical bytes> TCK; at most 15 bytes are taken.
std::vector<uint8_t> Iso14443_4Atr(std::span<const uint8_t> historicalBytes);

}  // namespace pcsc_storage
