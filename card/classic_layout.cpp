// SPDX-License-Identifier: Apache-2.0
#include "card/classic_layout.h"

namespace card {

namespace {
constexpr int kSmallSectors = 32;  // sectors of 4 blocks before the 16-block ones
constexpr int kSmallBlocks = kSmallSectors * 4;
}  // namespace

int ClassicLayout::SectorCount() const {
    switch (size_) {
    case ClassicSize::kMini: return 5;
    case ClassicSize::k1K: return 16;
    case ClassicSize::k2K: return 32;
    case ClassicSize::k4K: return 40;
    }
    return 0;
}

int ClassicLayout::BlockCount() const {
    const int sectors = SectorCount();
    return sectors <= kSmallSectors ? sectors * 4 : kSmallBlocks + (sectors - kSmallSectors) * 16;
}

int ClassicLayout::FirstBlock(int sector) const {
    return sector < kSmallSectors ? sector * 4 : kSmallBlocks + (sector - kSmallSectors) * 16;
}

int ClassicLayout::BlocksInSector(int sector) const { return sector < kSmallSectors ? 4 : 16; }

int ClassicLayout::SectorOf(int block) const {
    return block < kSmallBlocks ? block / 4 : kSmallSectors + (block - kSmallBlocks) / 16;
}

int ClassicLayout::GroupOf(int block) const {
    const int sector = SectorOf(block);
    const int index = block - FirstBlock(sector);
    return BlocksInSector(sector) == 4 ? index : (index == 15 ? 3 : index / 5);
}

}  // namespace card
