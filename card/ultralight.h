// SPDX-License-Identifier: Apache-2.0
// MIFARE Ultralight pages: which page a command may name, which byte
// counts a write takes, which pages can never be written, and the lock and
// one-time-programmable bits of the plain Ultralight (pages 0-15). The
// simulated card applies them to its memory; the reader core checks the
// page, count and UID pages before anything goes over the air.
#pragma once

#include <array>
#include <cstdint>
#include <span>


namespace card {

using UltralightPage = std::array<uint8_t, 4>;

// Pages 0-1 (and bytes 0-1 of page 2) hold the UID and its check bytes;
// bytes 2-3 of page 2 are the lock bytes; page 3 is one-time programmable.
inline constexpr int kUltralightLockPage = 2;
inline constexpr int kUltralightOtpPage = 3;

// Whether READ and WRITE may name this page of a card of that many pages.
constexpr bool UltralightPageExists(int32_t page, int pages) { return page >= 0 && page < pages; }
// A write takes 4 bytes (WRITE) or 16 (COMPATIBILITY WRITE, of which the
// card keeps the first 4).
constexpr bool UltralightWriteCountValid(int32_t count) { return count == 4 || count == 16; }
// The UID pages: a write is READ_ONLY whatever the lock bits say.
constexpr bool IsUltralightUidPage(int32_t page) { return page >= 0 && page < 2; }

// Whether a lock bit (lock page bytes 2-3) keeps this page from writes.
// Lock byte 0: bits 3-7 lock pages 3-7; byte 1: bits 0-7 pages 8-15.
bool UltralightPageLocked(const UltralightPage& lockPage, int page);

enum class PageWrite { Written, ReadOnly };

// A WRITE of data to page, over the card's current pages: ReadOnly (and
// target unchanged) for a UID page or a locked page; else target becomes
// what the card keeps: the lock page ORs in the lock bits no block-lock bit
// has frozen (its bytes 0-1 stay), the OTP page ORs in its bits, any other
// page takes the four bytes.
PageWrite ApplyUltralightWrite(int page, const UltralightPage& lockPage, std::span<const uint8_t, 4> data,
                               UltralightPage& target);

}  // namespace card
