// SPDX-License-Identifier: Apache-2.0
// MIFARE Classic memory geometry: the Mini is 5 sectors of 4 blocks, 1K 16
// and 2K 32; 4K is 32 sectors of 4 blocks (blocks 0-127) then 8 sectors of
// 16 blocks (128-255). The last block of every sector is its trailer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace card {

// Byte offsets inside a sector trailer: key A (0-5), the access bits (6-8,
// then the general purpose byte 9), key B (10-15).
inline constexpr size_t kTrailerKeyA = 0;
inline constexpr size_t kTrailerAccessBits = 6;
inline constexpr size_t kTrailerKeyB = 10;

enum class ClassicSize { kMini, k1K, k2K, k4K };

class ClassicLayout {
public:
    explicit ClassicLayout(ClassicSize size) : size_(size) {}

    int SectorCount() const;
    int BlockCount() const;
    bool ValidBlock(int32_t block) const { return block >= 0 && block < BlockCount(); }
    bool ValidSector(int32_t sector) const { return sector >= 0 && sector < SectorCount(); }

    int FirstBlock(int sector) const;
    int BlocksInSector(int sector) const;
    int TrailerBlock(int sector) const { return FirstBlock(sector) + BlocksInSector(sector) - 1; }
    int SectorOf(int block) const;
    bool IsTrailer(int block) const { return TrailerBlock(SectorOf(block)) == block; }
    // The access-bit group (0-3) that governs a block: in a 16-block sector
    // groups 0-2 cover five blocks each and group 3 is the trailer.
    int GroupOf(int block) const;

private:
    ClassicSize size_;
};

}  // namespace card
