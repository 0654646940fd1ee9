// SPDX-License-Identifier: Apache-2.0
#include "card/access_conditions.h"

namespace card {

namespace {

constexpr Keys N = Keys::Never;
constexpr Keys A = Keys::A;
constexpr Keys B = Keys::B;
constexpr Keys AB = Keys::AorB;

// Indexed by C1C2C3.            read  write increment decrement/transfer/restore
constexpr DataBlockRights kDataBlockTable[8] = {
    /* 000 */ {AB, AB, AB, AB},  // transport configuration
    /* 001 */ {AB, N, N, AB},    // value block, decrement only
    /* 010 */ {AB, N, N, N},     // read only
    /* 011 */ {B, B, N, N},
    /* 100 */ {AB, B, N, N},
    /* 101 */ {B, N, N, N},
    /* 110 */ {AB, B, B, AB},    // value block
    /* 111 */ {N, N, N, N},      // blocked
};

// Indexed by C1C2C3.  key A read/write, access bits read/write, key B read/write
constexpr TrailerRights kTrailerTable[8] = {
    /* 000 */ {N, A, A, N, A, A},
    /* 001 */ {N, A, A, A, A, A},    // transport configuration
    /* 010 */ {N, N, A, N, A, N},
    /* 011 */ {N, B, AB, B, N, B},
    /* 100 */ {N, B, AB, N, N, B},
    /* 101 */ {N, N, AB, B, N, N},
    /* 110 */ {N, N, AB, N, N, N},
    /* 111 */ {N, N, AB, N, N, N},
};

uint8_t Bit(uint8_t byte, int bit) { return (byte >> bit) & 1u; }

}  // namespace

bool Accepts(Keys keys, KeyType key) {
    const auto mask = static_cast<uint8_t>(keys);
    return key == KeyType::A ? (mask & 1u) != 0 : (mask & 2u) != 0;
}

const DataBlockRights& DataBlockRightsFor(AccessCondition condition) {
    return kDataBlockTable[condition & 7u];
}

const TrailerRights& TrailerRightsFor(AccessCondition condition) {
    return kTrailerTable[condition & 7u];
}

bool KeyBReadable(AccessCondition trailerCondition) {
    return TrailerRightsFor(trailerCondition).readKeyB != Keys::Never;
}

// Byte 6: ~C2 (bits 7-4, group 3..0) | ~C1 (bits 3-0)
// Byte 7:  C1 (bits 7-4)             | ~C3 (bits 3-0)
// Byte 8:  C3 (bits 7-4)             |  C2 (bits 3-0)
std::optional<GroupConditions> DecodeAccessBits(std::span<const uint8_t, 3> bytes) {
    GroupConditions groups{};
    for (int g = 0; g < 4; ++g) {
        const uint8_t c1 = Bit(bytes[1], 4 + g);
        const uint8_t c2 = Bit(bytes[2], g);
        const uint8_t c3 = Bit(bytes[2], 4 + g);
        const uint8_t notC1 = Bit(bytes[0], g);
        const uint8_t notC2 = Bit(bytes[0], 4 + g);
        const uint8_t notC3 = Bit(bytes[1], g);
        if (c1 == notC1 || c2 == notC2 || c3 == notC3) {
            return std::nullopt;
        }
        groups[g] = static_cast<AccessCondition>(c1 << 2 | c2 << 1 | c3);
    }
    return groups;
}

std::array<uint8_t, 3> EncodeAccessBits(const GroupConditions& groups) {
    uint8_t c1 = 0;
    uint8_t c2 = 0;
    uint8_t c3 = 0;
    for (int g = 0; g < 4; ++g) {
        c1 |= static_cast<uint8_t>(((groups[g] >> 2) & 1u) << g);
        c2 |= static_cast<uint8_t>(((groups[g] >> 1) & 1u) << g);
        c3 |= static_cast<uint8_t>((groups[g] & 1u) << g);
    }
    const auto inv = [](uint8_t nibble) { return static_cast<uint8_t>(~nibble & 0x0F); };
    return {static_cast<uint8_t>(inv(c2) << 4 | inv(c1)), static_cast<uint8_t>(c1 << 4 | inv(c3)),
            static_cast<uint8_t>(c3 << 4 | c2)};
}

}  // namespace card
