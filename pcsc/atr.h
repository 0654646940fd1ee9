// The ATR a PC/SC reader builds for a contactless card: a storage card's
// (the PC/SC workgroup's RID and a card name) or an ISO/IEC 14443-4 card's
// (the ATS historical bytes). Parsed with every length checked: the ATR
// comes from the reader and may be anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pcsc {

struct ContactlessAtr {
    std::vector<uint8_t> historical;     // the ATR's historical bytes
    std::optional<uint16_t> cardName;    // storage cards: C0 C1
    bool iso14443_4 = false;             // 3B 8n 80 01: an ISO/IEC 14443-4 card
};

// Nothing when the ATR is malformed (too short, interface bytes or
// historical bytes running past its end).
std::optional<ContactlessAtr> ParseContactlessAtr(std::span<const uint8_t> atr);

// Storage card names.
inline constexpr uint16_t kCardClassic1K = 0x0001;
inline constexpr uint16_t kCardClassic4K = 0x0002;
inline constexpr uint16_t kCardUltralight = 0x0003;
inline constexpr uint16_t kCardClassicMini = 0x0026;
inline constexpr uint16_t kCardUltralightC = 0x003A;

}  // namespace pcsc
