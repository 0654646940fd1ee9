// SPDX-License-Identifier: Apache-2.0
#include "card/type2_family.h"

#include <algorithm>

namespace card {

namespace {

// GET_VERSION: header, vendor NXP, product type (03 Ultralight, 04 NTAG),
// subtype, major, minor, storage size, protocol (ISO/IEC 14443-3).
constexpr Type2Version kVersionUl11{0x00, 0x04, 0x03, 0x01, 0x01, 0x00, 0x0B, 0x03};
constexpr Type2Version kVersionUl21{0x00, 0x04, 0x03, 0x01, 0x01, 0x00, 0x0E, 0x03};
constexpr Type2Version kVersionNtag213{0x00, 0x04, 0x04, 0x02, 0x01, 0x00, 0x0F, 0x03};
constexpr Type2Version kVersionNtag215{0x00, 0x04, 0x04, 0x02, 0x01, 0x00, 0x11, 0x03};
constexpr Type2Version kVersionNtag216{0x00, 0x04, 0x04, 0x02, 0x01, 0x00, 0x13, 0x03};

// In rising order of the pages READ reaches.
const Type2Layout kLayouts[] = {
    {.family = Family::Ultralight, .name = "MIFARE Ultralight", .version = std::nullopt},
    {.family = Family::UltralightEv1_11,
     .name = "MIFARE Ultralight EV1 (MF0UL11)",
     .pages = 20,
     .readablePages = 20,
     .version = kVersionUl11,
     .configPage = 0x10,
     .counters = 3,
     .signature = true,
     .vcsl = true},
    {.family = Family::UltralightEv1_21,
     .name = "MIFARE Ultralight EV1 (MF0UL21)",
     .pages = 41,
     .readablePages = 41,
     .version = kVersionUl21,
     .dynamicLockPage = 0x24,
     .dynamicLockGranularity = 2,
     .configPage = 0x25,
     .counters = 3,
     .signature = true,
     .vcsl = true},
    {.family = Family::UltralightC,
     .name = "MIFARE Ultralight C",
     .pages = 48,
     .readablePages = 0x2C,
     .version = std::nullopt,
     .dynamicLockPage = 0x28,
     .tripleDesAuthentication = true},
    {.family = Family::Ntag213,
     .name = "NTAG213",
     .pages = 45,
     .readablePages = 45,
     .version = kVersionNtag213,
     .dynamicLockPage = 0x28,
     .dynamicLockGranularity = 2,
     .configPage = 0x29,
     .counters = 1,
     .signature = true},
    {.family = Family::Ntag215,
     .name = "NTAG215",
     .pages = 135,
     .readablePages = 135,
     .version = kVersionNtag215,
     .dynamicLockPage = 0x82,
     .dynamicLockGranularity = 16,
     .configPage = 0x83,
     .counters = 1,
     .signature = true},
    {.family = Family::Ntag216,
     .name = "NTAG216",
     .pages = 231,
     .readablePages = 231,
     .version = kVersionNtag216,
     .dynamicLockPage = 0xE2,
     .dynamicLockGranularity = 16,
     .configPage = 0xE3,
     .counters = 1,
     .signature = true},
};

bool Bit(uint8_t byte, int bit) { return (byte >> bit & 1u) != 0; }

const Type2Layout* FindLayout(Family family) {
    for (const Type2Layout& layout : kLayouts) {
        if (layout.family == family) {
            return &layout;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const Type2Layout> Type2Layouts() { return kLayouts; }

bool IsType2(Family family) { return FindLayout(family) != nullptr; }

const Type2Layout& LayoutOf(Family family) {
    const Type2Layout* layout = FindLayout(family);
    return layout != nullptr ? *layout : kLayouts[0];
}

// Byte 2: bit 0 BL_CC freezes bit 3 (L_CC); bit 1 freezes L4-L7 (bits 4-7)
// and L8-L9 (byte 3 bits 0-1); bit 2 freezes L10-L15 (byte 3 bits 2-7).
std::array<uint8_t, 2> StaticLockWrite(std::span<const uint8_t, 2> current, std::span<const uint8_t, 2> data) {
    uint8_t frozen0 = 0;
    uint8_t frozen1 = 0;
    if (Bit(current[0], 0)) {
        frozen0 |= 0x08;
    }
    if (Bit(current[0], 1)) {
        frozen0 |= 0xF0;
        frozen1 |= 0x03;
    }
    if (Bit(current[0], 2)) {
        frozen1 |= 0xFC;
    }
    return {static_cast<uint8_t>(current[0] | (data[0] & ~frozen0)),
            static_cast<uint8_t>(current[1] | (data[1] & ~frozen1))};
}

bool StaticLockLocks(std::span<const uint8_t, 2> lock, int page) {
    if (page >= 3 && page <= 7) {
        return Bit(lock[0], page);
    }
    if (page >= 8 && page <= 15) {
        return Bit(lock[1], page - 8);
    }
    return false;
}

std::array<uint8_t, 3> DynamicLockWrite(std::span<const uint8_t, 3> current, std::span<const uint8_t, 3> data) {
    uint16_t frozen = 0;
    for (int j = 0; j < 8; ++j) {
        if (Bit(current[2], j)) {
            frozen |= static_cast<uint16_t>(0x3u << (2 * j));
        }
    }
    const auto lockBits = static_cast<uint16_t>(current[0] | current[1] << 8);
    const auto asked = static_cast<uint16_t>(data[0] | data[1] << 8);
    const auto next = static_cast<uint16_t>(lockBits | (asked & ~frozen));
    return {static_cast<uint8_t>(next & 0xFF), static_cast<uint8_t>(next >> 8),
            static_cast<uint8_t>(current[2] | data[2])};
}

bool DynamicLockLocks(std::span<const uint8_t, 3> lock, int granularity, int page) {
    if (granularity <= 0 || page < 16) {
        return false;
    }
    const int bit = (page - 16) / granularity;
    return bit < 16 && Bit(bit < 8 ? lock[0] : lock[1], bit % 8);
}

std::array<uint8_t, 2> UltralightCLockWrite(std::span<const uint8_t, 2> current, std::span<const uint8_t, 2> data) {
    uint8_t frozen0 = 0;
    if (Bit(current[0], 0)) {
        frozen0 |= 0x0E;
    }
    if (Bit(current[0], 4)) {
        frozen0 |= 0xE0;
    }
    uint8_t frozen1 = 0;
    for (int j = 0; j < 4; ++j) {
        if (Bit(current[1], j)) {
            frozen1 |= static_cast<uint8_t>(0x10u << j);
        }
    }
    return {static_cast<uint8_t>(current[0] | (data[0] & ~frozen0)),
            static_cast<uint8_t>(current[1] | (data[1] & ~frozen1))};
}

bool UltralightCLockLocks(std::span<const uint8_t, 2> lock, int page) {
    if (page >= 16 && page <= 27) {
        return Bit(lock[0], 1 + (page - 16) / 4);
    }
    if (page >= 28 && page <= 39) {
        return Bit(lock[0], 5 + (page - 28) / 4);
    }
    if (page == kUltralightCCounterPage) {
        return Bit(lock[1], 4);
    }
    if (page == kUltralightCAuth0Page) {
        return Bit(lock[1], 5);
    }
    if (page == kUltralightCAuth1Page) {
        return Bit(lock[1], 6);
    }
    if (page >= kUltralightCKeyPage && page < kUltralightCKeyPage + 4) {
        return Bit(lock[1], 7);
    }
    return false;
}

}  // namespace card
