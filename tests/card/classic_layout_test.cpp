// SPDX-License-Identifier: Apache-2.0
// Classic geometry: where the 4K's 16-block sectors start and how their
// blocks map onto the four access-bit groups.
#include <gtest/gtest.h>

#include "card/classic_layout.h"

namespace card {
namespace {

TEST(ClassicLayout, BlocksMapToSectorsGroupsAndTrailers) {
    struct Case {
        ClassicSize size;
        int block;
        int sector;
        int group;
        bool trailer;
    };
    const Case cases[] = {
        {ClassicSize::k1K, 0, 0, 0, false},    {ClassicSize::k1K, 3, 0, 3, true},
        {ClassicSize::k1K, 62, 15, 2, false},  {ClassicSize::k1K, 63, 15, 3, true},
        {ClassicSize::k4K, 127, 31, 3, true},  {ClassicSize::k4K, 128, 32, 0, false},
        {ClassicSize::k4K, 132, 32, 0, false}, {ClassicSize::k4K, 133, 32, 1, false},
        {ClassicSize::k4K, 142, 32, 2, false}, {ClassicSize::k4K, 143, 32, 3, true},
        {ClassicSize::k4K, 144, 33, 0, false}, {ClassicSize::k4K, 255, 39, 3, true},
    };
    for (const auto& c : cases) {
        const ClassicLayout layout(c.size);
        EXPECT_EQ(layout.SectorOf(c.block), c.sector) << c.block;
        EXPECT_EQ(layout.GroupOf(c.block), c.group) << c.block;
        EXPECT_EQ(layout.IsTrailer(c.block), c.trailer) << c.block;
    }
}

TEST(ClassicLayout, RangesOfEverySize) {
    struct Case {
        ClassicSize size;
        int sectors;
        int blocks;
        int lastTrailer;
    };
    const Case cases[] = {
        {ClassicSize::kMini, 5, 20, 19},
        {ClassicSize::k1K, 16, 64, 63},
        {ClassicSize::k2K, 32, 128, 127},
        {ClassicSize::k4K, 40, 256, 255},
    };
    for (const auto& c : cases) {
        const ClassicLayout layout(c.size);
        EXPECT_TRUE(layout.ValidSector(c.sectors - 1)) << c.sectors;
        EXPECT_FALSE(layout.ValidSector(c.sectors)) << c.sectors;
        EXPECT_TRUE(layout.ValidBlock(c.blocks - 1)) << c.sectors;
        EXPECT_FALSE(layout.ValidBlock(c.blocks)) << c.sectors;
        EXPECT_FALSE(layout.ValidBlock(-1)) << c.sectors;
        EXPECT_EQ(layout.TrailerBlock(c.sectors - 1), c.lastTrailer) << c.sectors;
    }
    EXPECT_EQ(ClassicLayout(ClassicSize::k4K).FirstBlock(39), 240);
}

}  // namespace
}  // namespace card
