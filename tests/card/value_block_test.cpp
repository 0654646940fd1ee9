// SPDX-License-Identifier: Apache-2.0
// The value block format: known encodings and the corruptions it must refuse.
#include <gtest/gtest.h>

#include <climits>

#include "card/value_block.h"

namespace card {
namespace {

using Bytes16 = std::array<uint8_t, 16>;

TEST(ValueBlock, KnownEncodings) {
    struct Case {
        int32_t value;
        uint8_t address;
        Bytes16 block;
    };
    const Case cases[] = {
        {100, 5, {0x64, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0, 0x05, 0xFA, 0x05, 0xFA}},
        {-1, 0x42, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x42, 0xBD, 0x42, 0xBD}},
        {INT32_MIN, 255, {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80, 0xFF, 0x00, 0xFF, 0x00}},
        {0x12345678, 1, {0x78, 0x56, 0x34, 0x12, 0x87, 0xA9, 0xCB, 0xED, 0x78, 0x56, 0x34, 0x12, 0x01, 0xFE, 0x01, 0xFE}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeValueBlock(c.value, c.address), c.block) << c.value;
        const auto decoded = DecodeValueBlock(c.block);
        ASSERT_TRUE(decoded.has_value()) << c.value;
        EXPECT_EQ(decoded->value, c.value);
        EXPECT_EQ(decoded->address, c.address);
    }
}

TEST(ValueBlock, AnyCorruptedByteIsRefused) {
    const Bytes16 good = EncodeValueBlock(-123456, 9);
    for (size_t i = 0; i < good.size(); ++i) {
        Bytes16 bad = good;
        bad[i] ^= 0x10;
        EXPECT_FALSE(DecodeValueBlock(bad).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(DecodeValueBlock(Bytes16{}).has_value());  // an erased data block
}

}  // namespace
}  // namespace card
