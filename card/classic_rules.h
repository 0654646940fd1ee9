// SPDX-License-Identifier: Apache-2.0
// Rules that every reader library applies on its own side of the wire before
// it writes to a MIFARE Classic card, so that no library can brick a sector
// or silently wrap a value, whatever the reader underneath checks:
//  - a trailer is written only with consistent access bits;
//  - changing key A keeps the access bits, the general purpose byte and key
//    B, so it is done only when all three are known;
//  - increment and decrement amounts are not negative, and results stay in
//    the signed 32-bit range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "card/access_conditions.h"
#include "card/classic_layout.h"

namespace card {

using TrailerBytes = std::array<uint8_t, 16>;


// Whether the trailer's access bits agree with their inverted copies; a
// trailer written without it blocks the sector for good.
bool TrailerAccessBitsConsistent(std::span<const uint8_t, 16> trailer);

// The login a key change relies on: the sector and key the reader
// authenticated with, and the key's bytes (a successful login with key B
// proves key B).
struct ClassicLogin {
    int sector;
    KeyType key;
    std::array<uint8_t, 6> keyBytes;
};

enum class KeyAChange {
    Composed,
    // The access bits read forbid the login's key to write key A.
    WriteDenied,
    // The access bits read inconsistent (they were not readable, so they
    // read as zeros), or key B is neither readable nor the login's key:
    // writing would lose them.
    KeyBUnknown,
};

// The trailer to write so that key A becomes newKeyA and nothing else
// changes, from the trailer as read with the login's key. out is complete
// only when the answer is Composed.
KeyAChange ComposeKeyAChange(std::span<const uint8_t, 16> trailerAsRead, const ClassicLogin& login,
                             std::span<const uint8_t, 6> newKeyA, TrailerBytes& out);

enum class ValueChange { Increment, Decrement };

// The amount of an increment or decrement, data[0..3] least significant
// first; none when it is negative (bit 31 set): the amount is a magnitude.
std::optional<int32_t> ValueAmount(const uint8_t* data);

// value +/- amount; none when the result leaves int32.
std::optional<int32_t> ApplyValueChange(int32_t value, int32_t amount, ValueChange change);

}  // namespace card
