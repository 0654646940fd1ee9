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
#include "reader/reader_library.h"
#include "reader/reader_status.h"

namespace card {

using TrailerBytes = std::array<uint8_t, 16>;

// Byte offsets inside a sector trailer.
inline constexpr size_t kTrailerKeyA = 0;
inline constexpr size_t kTrailerAccessBits = 6;
inline constexpr size_t kTrailerKeyB = 10;

// OK, or INVALID_ACCESS_BITS when an inverted copy of the access bits
// disagrees (the card would block the sector for good).
ReaderStatus CheckTrailerWrite(std::span<const uint8_t, 16> trailer);

// The login a key change relies on: the sector and key the reader
// authenticated with, and the key's bytes (a successful login with key B
// proves key B).
struct ClassicLogin {
    int sector;
    KeyType key;
    std::array<uint8_t, 6> keyBytes;
};

// The trailer to write so that key A becomes newKeyA and nothing else
// changes, from the trailer as read with the login's key. Refuses, writing
// nothing:
//  - ACCESS_DENIED when the read access bits forbid the login's key to write key A;
//  - KEY_B_UNKNOWN when the access bits read inconsistent (they were
//    not readable, so they read as zeros) or key B is neither readable nor
//    the login's key: writing would lose them.
ReaderStatus ComposeKeyAChange(std::span<const uint8_t, 16> trailerAsRead, const ClassicLogin& login,
                               std::span<const uint8_t, 6> newKeyA, TrailerBytes& out);

enum class ValueChange { Increment, Decrement };

// The amount of an increment or decrement, data[0..3] least significant
// first: BAD_ARGUMENT when it is negative (bit 31 set).
ReaderStatus CheckValueAmount(const uint8_t* data, int32_t& amount);

// value +/- amount, or VALUE_OVERFLOW when the result leaves int32.
ReaderStatus ApplyValueChange(int32_t value, int32_t amount, ValueChange change, int32_t& result);

}  // namespace card
