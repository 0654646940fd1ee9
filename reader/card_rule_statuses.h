// SPDX-License-Identifier: Apache-2.0
// The statuses the reader interface gives the answers of the card rules
// (card/classic_rules.h, card/ultralight.h). The rules state what is true
// of the card; the core, and the simulated cards that answer as a card
// would, name it with these.
#pragma once

#include <cstdint>
#include <span>

#include "card/classic_rules.h"
#include "card/ultralight.h"
#include "reader/reader_library.h"
#include "reader/reader_status.h"

namespace reader {

// BAD_ARGUMENT for a page outside the card's pages (READ and WRITE).
inline ReaderStatus UltralightPageStatus(int32_t page, int pages) {
    return card::UltralightPageExists(page, pages) ? BRISKOLT_OK : BRISKOLT_BAD_ARGUMENT;
}

// BAD_COUNT for a write of anything but 4 or 16 bytes.
inline ReaderStatus UltralightWriteCountStatus(int32_t count) {
    return card::UltralightWriteCountValid(count) ? BRISKOLT_OK : BRISKOLT_BAD_COUNT;
}

inline ReaderStatus StatusOf(card::PageWrite write) {
    return write == card::PageWrite::Written ? BRISKOLT_OK : BRISKOLT_READ_ONLY;
}

// INVALID_ACCESS_BITS for a trailer that would block its sector for good.
inline ReaderStatus TrailerWriteStatus(std::span<const uint8_t, 16> trailer) {
    return card::TrailerAccessBitsConsistent(trailer) ? BRISKOLT_OK : BRISKOLT_INVALID_ACCESS_BITS;
}

inline ReaderStatus StatusOf(card::KeyAChange change) {
    switch (change) {
        case card::KeyAChange::Composed:
            return BRISKOLT_OK;
        case card::KeyAChange::WriteDenied:
            return BRISKOLT_ACCESS_DENIED;
        case card::KeyAChange::KeyBUnknown:
            return BRISKOLT_KEY_B_UNKNOWN;
    }
    return BRISKOLT_KEY_B_UNKNOWN;
}

}  // namespace reader
