// SPDX-License-Identifier: Apache-2.0
// A type A card's UID as ISO/IEC 14443-3 sends it: 4, 7 or 10 bytes over one
// to three cascade levels. Each level but the last opens with the cascade
// tag and answers its SELECT with the SAK's cascade bit; each level's four
// bytes are followed by their BCC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace card {

inline constexpr uint8_t kCascadeTag = 0x88;
inline constexpr uint8_t kSakCascadeBit = 0x04;

constexpr bool ValidUidLength(std::size_t n) { return n == 4 || n == 7 || n == 10; }

// A UID a card can have: a valid length, and the first byte of the last
// cascade level never the cascade tag (a reader would take it for one).
bool ValidUid(std::span<const uint8_t> uid);

// 1 for 4 bytes, 2 for 7, 3 for 10.
int CascadeLevels(std::span<const uint8_t> uid);

// The XOR of the bytes: the check byte after a cascade level's four bytes
// (and the Ultralight's BCC0 and BCC1, and a 4-byte UID's in block 0).
constexpr uint8_t Bcc(std::span<const uint8_t> bytes) {
    uint8_t bcc = 0;
    for (const uint8_t b : bytes) bcc = static_cast<uint8_t>(bcc ^ b);
    return bcc;
}

// UID CLn of a cascade level (1 to 3): four bytes (the cascade tag and three
// UID bytes when more levels follow) and their BCC.
std::array<uint8_t, 5> CascadeLevelBytes(std::span<const uint8_t> uid, int level);

}  // namespace card
