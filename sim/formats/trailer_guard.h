// Guards for writing a MIFARE Classic sector trailer from a reader library
// that can only write whole blocks: a card takes inconsistent access bits
// and blocks the sector for good, and a key change written as a whole
// trailer must carry the access bits and key B over unchanged, which is only
// possible when the logged-in key could read them back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "access_conditions.h"
#include "reader_library.h"

namespace sim {

// BRISKOLT_INVALID_ACCESS_BITS when an inverted copy in bytes 6-8 disagrees
// with its bit, else BRISKOLT_OK.
ReaderStatus CheckTrailerWrite(std::span<const uint8_t, 16> trailer);

// The trailer that replaces key A and keeps everything else, from the
// trailer as read back with the logged-in key. BRISKOLT_TRAILER_UNREADABLE
// when that key may not read the access bits or key B (they read back as
// zeros, and writing them would lose the real ones).
ReaderStatus ComposeKeyAChange(std::span<const uint8_t, 16> readBack, KeyType loggedInWith,
                               std::span<const uint8_t, 6> newKeyA, std::array<uint8_t, 16>& out);

}  // namespace sim
