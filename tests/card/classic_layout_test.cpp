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

TEST(ClassicLayout, RangesOfBothSizes) {
    const ClassicLayout k1(ClassicSize::k1K);
    const ClassicLayout k4(ClassicSize::k4K);
    EXPECT_TRUE(k1.ValidBlock(63));
    EXPECT_FALSE(k1.ValidBlock(64));
    EXPECT_FALSE(k1.ValidSector(16));
    EXPECT_TRUE(k4.ValidBlock(255));
    EXPECT_FALSE(k4.ValidBlock(256));
    EXPECT_FALSE(k4.ValidBlock(-1));
    EXPECT_TRUE(k4.ValidSector(39));
    EXPECT_FALSE(k4.ValidSector(40));
    EXPECT_EQ(k4.FirstBlock(39), 240);
}

}  // namespace
}  // namespace card
