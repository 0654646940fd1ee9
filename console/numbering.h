// SPDX-License-Identifier: Apache-2.0
// The card mode and how a sector and a list selection become the block or
// page number sent to the reader; also what the block lists offer.
#pragma once

#include <cstdint>

namespace console {

// MIFARE Classic: four blocks a sector, the last one its trailer.
inline constexpr int32_t kBlocksPerSector = 4;
inline constexpr int32_t kDataBlocksPerSector = kBlocksPerSector - 1;
// The sector lists offer the 16 sectors of a Classic 1K card.
inline constexpr int32_t kFormSectors = 16;
// MIFARE Ultralight: 16 pages; pages 0 to 3 (serial number, lock and OTP
// bytes) are offered for reading only.
inline constexpr int32_t kUltralightPages = 16;
inline constexpr int32_t kUltralightFirstWritePage = 4;

// Select treats a card as Ultralight when its SAK is 0, as Classic otherwise.
inline constexpr bool IsUltralightSak(uint8_t sak) { return sak == 0; }

// The block at a position in a Classic sector: sector * 4 + index, in 32-bit
// arithmetic that wraps instead of overflowing, whatever the record holds.
int32_t ClassicBlock(int32_t sector, int32_t index);

// Classic: sector * 4 + index. Ultralight: the page is the index itself.
int32_t ReadNumber(bool ultralight, int32_t sector, int32_t index);
// Classic: sector * 4 + index. Ultralight: page index + 4.
int32_t WriteNumber(bool ultralight, int32_t sector, int32_t index);
// The value commands ignore the card mode: sector * 4 + index.
int32_t ValueBlockNumber(int32_t sector, int32_t index);

}  // namespace console
