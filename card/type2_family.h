// SPDX-License-Identifier: Apache-2.0
// The Type 2 families (MIFARE Ultralight, Ultralight C, Ultralight EV1,
// NTAG213/215/216): how many pages each has, where its lock, configuration
// and password pages lie, which commands it has, and its GET_VERSION
// answer. Pure facts from the datasheets, shared by the simulated cards
// and by anything that tells the families apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "card/identification.h"

namespace card {

using Type2Version = std::array<uint8_t, 8>;

struct Type2Layout {
    Family family = Family::Ultralight;
    std::string_view name;
    int pages = 16;          // pages 0..pages-1 can be written (from page 2 on)
    int readablePages = 16;  // READ takes 0..readablePages-1 and rolls over after it
    std::optional<Type2Version> version;  // GET_VERSION's answer; nothing: the card has no GET_VERSION
    int dynamicLockPage = -1;             // three lock bytes and a byte reading BD; -1: none
    int dynamicLockGranularity = 0;       // pages per dynamic lock bit, from page 16 on
    int configPage = -1;                  // CFG0 (AUTH0 in byte 3), then CFG1 (ACCESS in byte 0), PWD, PACK
    int counters = 0;                     // EV1: three 24-bit counters (0-2); NTAG: the NFC counter (2)
    bool signature = false;               // READ_SIG
    bool vcsl = false;                    // VCSL
    bool tripleDesAuthentication = false;  // Ultralight C: 1A / AF
};

// Every Type 2 family (a card::Family with Ultralight memory): its layout,
// in rising order of the pages READ reaches (all distinct). Adding a
// family is a row there.
std::span<const Type2Layout> Type2Layouts();
bool IsType2(Family family);
// A Type 2 family's layout (the plain Ultralight's for any other family).
const Type2Layout& LayoutOf(Family family);

// Page 2 holds the static lock bytes (bytes 2-3); page 3 is the OTP or CC
// page, whose bits are only ever set.
inline constexpr int kType2LockPage = 2;
inline constexpr int kType2OtpPage = 3;

// CFG0 / CFG1 bytes (NTAG21x and Ultralight EV1).
inline constexpr int kAuth0Byte = 3;       // in CFG0
inline constexpr uint8_t kAccessProt = 0x80;     // reads need the password too
inline constexpr uint8_t kAccessCfgLock = 0x40;  // CFG0 and CFG1 locked for good
inline constexpr uint8_t kAccessNfcCounterEnable = 0x10;
inline constexpr uint8_t kAccessNfcCounterPwdProtected = 0x08;
inline constexpr uint8_t kAccessAuthLimit = 0x07;
// Ultralight C: AUTH0 (page 2A byte 0), AUTH1 (page 2B byte 0, bit 0 set:
// only writes need the authentication), the counter page and the key pages.
inline constexpr int kUltralightCCounterPage = 0x29;
inline constexpr int kUltralightCAuth0Page = 0x2A;
inline constexpr int kUltralightCAuth1Page = 0x2B;
inline constexpr int kUltralightCKeyPage = 0x2C;
// What byte 3 of a dynamic lock page reads.
inline constexpr uint8_t kDynamicLockFiller = 0xBD;

// The static lock bytes (page 2, bytes 2-3) after a WRITE of data to page
// 2: the new bits ORed in, except those a set block-lock bit freezes.
std::array<uint8_t, 2> StaticLockWrite(std::span<const uint8_t, 2> current, std::span<const uint8_t, 2> data);
// Whether the static lock bits keep page (3-15) from writes.
bool StaticLockLocks(std::span<const uint8_t, 2> lock, int page);

// NTAG21x / EV1 dynamic lock bytes (bytes 0-1: one bit per granularity
// pages from page 16, byte 2: block-lock bits, each freezing two lock
// bits). The bytes after a write of data, and whether they lock page.
std::array<uint8_t, 3> DynamicLockWrite(std::span<const uint8_t, 3> current, std::span<const uint8_t, 3> data);
bool DynamicLockLocks(std::span<const uint8_t, 3> lock, int granularity, int page);

// Ultralight C lock bytes 2-3 (page 28h bytes 0-1): byte 2 bits 1-3 lock
// pages 16-19/20-23/24-27 (frozen by bit 0), bits 5-7 pages 28-31/32-35/
// 36-39 (frozen by bit 4); byte 3 bits 4-7 lock the counter, AUTH0, AUTH1
// and the key pages (frozen by bits 0-3).
std::array<uint8_t, 2> UltralightCLockWrite(std::span<const uint8_t, 2> current, std::span<const uint8_t, 2> data);
bool UltralightCLockLocks(std::span<const uint8_t, 2> lock, int page);

}  // namespace card
