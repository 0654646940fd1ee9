// SPDX-License-Identifier: Apache-2.0
// Known answers for the access condition tables and the access bits, written
// out as the card datasheet prints them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "card/access_conditions.h"

namespace card {
namespace {

AccessCondition Bits(std::string_view c1c2c3) {
    return static_cast<AccessCondition>((c1c2c3[0] - '0') << 2 | (c1c2c3[1] - '0') << 1 | (c1c2c3[2] - '0'));
}

// "never", "A", "B" or "A|B".
bool Lists(std::string_view keys, KeyType key) {
    return keys.find(key == KeyType::A ? 'A' : 'B') != std::string_view::npos;
}

struct DataRow {
    const char* bits;
    const char* read;
    const char* write;
    const char* increment;
    const char* decrementTransferRestore;
};

// In the datasheet's row order.
constexpr DataRow kDataRows[] = {
    {"000", "A|B", "A|B", "A|B", "A|B"},       {"010", "A|B", "never", "never", "never"},
    {"100", "A|B", "B", "never", "never"},     {"110", "A|B", "B", "B", "A|B"},
    {"001", "A|B", "never", "never", "A|B"},   {"011", "B", "B", "never", "never"},
    {"101", "B", "never", "never", "never"},   {"111", "never", "never", "never", "never"},
};

struct TrailerRow {
    const char* bits;
    const char* readKeyA;
    const char* writeKeyA;
    const char* readAccess;
    const char* writeAccess;
    const char* readKeyB;
    const char* writeKeyB;
};

constexpr TrailerRow kTrailerRows[] = {
    {"000", "never", "A", "A", "never", "A", "A"},
    {"010", "never", "never", "A", "never", "A", "never"},
    {"100", "never", "B", "A|B", "never", "never", "B"},
    {"110", "never", "never", "A|B", "never", "never", "never"},
    {"001", "never", "A", "A", "A", "A", "A"},
    {"011", "never", "B", "A|B", "B", "never", "B"},
    {"101", "never", "never", "A|B", "B", "never", "never"},
    {"111", "never", "never", "A|B", "never", "never", "never"},
};

TEST(AccessConditionTables, DataBlockRightsMatchTheDatasheet) {
    for (const DataRow& row : kDataRows) {
        const DataBlockRights& r = DataBlockRightsFor(Bits(row.bits));
        for (KeyType key : {KeyType::A, KeyType::B}) {
            SCOPED_TRACE(std::string(row.bits) + (key == KeyType::A ? " key A" : " key B"));
            EXPECT_EQ(Accepts(r.read, key), Lists(row.read, key));
            EXPECT_EQ(Accepts(r.write, key), Lists(row.write, key));
            EXPECT_EQ(Accepts(r.increment, key), Lists(row.increment, key));
            EXPECT_EQ(Accepts(r.decrementTransferRestore, key), Lists(row.decrementTransferRestore, key));
        }
    }
}

TEST(AccessConditionTables, TrailerRightsMatchTheDatasheet) {
    for (const TrailerRow& row : kTrailerRows) {
        const TrailerRights& r = TrailerRightsFor(Bits(row.bits));
        for (KeyType key : {KeyType::A, KeyType::B}) {
            SCOPED_TRACE(std::string(row.bits) + (key == KeyType::A ? " key A" : " key B"));
            EXPECT_EQ(Accepts(r.readKeyA, key), Lists(row.readKeyA, key));
            EXPECT_EQ(Accepts(r.writeKeyA, key), Lists(row.writeKeyA, key));
            EXPECT_EQ(Accepts(r.readAccessBits, key), Lists(row.readAccess, key));
            EXPECT_EQ(Accepts(r.writeAccessBits, key), Lists(row.writeAccess, key));
            EXPECT_EQ(Accepts(r.readKeyB, key), Lists(row.readKeyB, key));
            EXPECT_EQ(Accepts(r.writeKeyB, key), Lists(row.writeKeyB, key));
        }
        EXPECT_EQ(KeyBReadable(Bits(row.bits)), std::string_view(row.readKeyB) != "never") << row.bits;
    }
}

struct BitsCase {
    std::array<uint8_t, 3> bytes;
    GroupConditions groups;
};

TEST(AccessBits, KnownEncodings) {
    const BitsCase cases[] = {
        {{0xFF, 0x07, 0x80}, {0b000, 0b000, 0b000, 0b001}},  // transport
        {{0x7F, 0x07, 0x88}, {0b000, 0b000, 0b000, 0b011}},  // keys written with key B
        {{0x08, 0x77, 0x8F}, {0b110, 0b110, 0b110, 0b011}},  // value blocks
        {{0x53, 0xC6, 0x9A}, {0b001, 0b010, 0b100, 0b111}},  // every group different
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeAccessBits(c.groups), c.bytes);
        const auto decoded = DecodeAccessBits(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.groups);
    }
}

TEST(AccessBits, EveryConditionSetRoundTripsAndAnySingleBitFlipIsRefused) {
    for (int n = 0; n < 8 * 8 * 8 * 8; ++n) {
        const GroupConditions groups{static_cast<AccessCondition>(n & 7), static_cast<AccessCondition>(n >> 3 & 7),
                                     static_cast<AccessCondition>(n >> 6 & 7), static_cast<AccessCondition>(n >> 9 & 7)};
        const auto bytes = EncodeAccessBits(groups);
        ASSERT_EQ(DecodeAccessBits(bytes), groups) << n;
        for (int bit = 0; bit < 24; ++bit) {
            auto flipped = bytes;
            flipped[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(1u << (bit % 8));
            ASSERT_FALSE(DecodeAccessBits(flipped).has_value()) << n << " bit " << bit;
        }
    }
}

}  // namespace
}  // namespace card
