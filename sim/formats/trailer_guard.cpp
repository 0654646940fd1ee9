#include "trailer_guard.h"

#include <algorithm>

#include "reader_status.h"

namespace sim {

namespace {
constexpr size_t kAccessBitsAt = 6;
constexpr size_t kKeyBAt = 10;
}  // namespace

ReaderStatus CheckTrailerWrite(std::span<const uint8_t, 16> trailer) {
    return DecodeAccessBits(trailer.subspan<kAccessBitsAt, 3>()) ? BRISKOLT_OK : BRISKOLT_INVALID_ACCESS_BITS;
}

ReaderStatus ComposeKeyAChange(std::span<const uint8_t, 16> readBack, KeyType loggedInWith,
                               std::span<const uint8_t, 6> newKeyA, std::array<uint8_t, 16>& out) {
    // Unreadable access bits read as zeros, which never decode.
    const auto groups = DecodeAccessBits(readBack.subspan<kAccessBitsAt, 3>());
    if (!groups) {
        return BRISKOLT_TRAILER_UNREADABLE;
    }
    const TrailerRights& rights = TrailerRightsFor((*groups)[3]);
    if (!Accepts(rights.readAccessBits, loggedInWith) || !Accepts(rights.readKeyB, loggedInWith)) {
        return BRISKOLT_TRAILER_UNREADABLE;
    }
    std::copy(newKeyA.begin(), newKeyA.end(), out.begin());
    std::copy(readBack.begin() + kAccessBitsAt, readBack.end(), out.begin() + kAccessBitsAt);
    return BRISKOLT_OK;
}

}  // namespace sim
