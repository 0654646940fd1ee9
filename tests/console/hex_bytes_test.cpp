// SPDX-License-Identifier: Apache-2.0
#include "console/hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>


namespace console {
namespace {

struct ParseCase {
    const char* text;
    int32_t maxTokens;
    int32_t count;
    std::vector<uint8_t> bytes;  // the leading bytes; the rest must be zero
};

class ParseHexBytesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHexBytesTest, FillsOneBytePerTokenAndZeroesTheRest) {
    const ParseCase& c = GetParam();
    uint8_t dest[24];
    std::fill(std::begin(dest), std::end(dest), 0xEE);
    EXPECT_EQ(ParseHexBytes(c.text, c.maxTokens, dest, 20), c.count);
    for (size_t i = 0; i < 20; ++i) {
        const uint8_t expected = i < c.bytes.size() ? c.bytes[i] : 0;
        EXPECT_EQ(dest[i], expected) << "byte " << i;
    }
    for (size_t i = 20; i < 24; ++i) EXPECT_EQ(dest[i], 0xEE) << "wrote past destSize at " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ParseHexBytesTest,
    ::testing::Values(ParseCase{"", 6, 0, {}}, ParseCase{"     ", 6, 0, {}},
                      ParseCase{" 0a   0B ", 6, 2, {0x0A, 0x0B}}, ParseCase{"0x1f 20", 6, 2, {0x1F, 0x20}},
                      ParseCase{"1FF", 6, 1, {0xFF}}, ParseCase{"-1", 6, 1, {0xFF}},
                      ParseCase{"G1 02", 6, 2, {0x00, 0x02}}, ParseCase{"12\t34", 6, 1, {0x12}},
                      ParseCase{"01 02 03 04 05 06 07", 6, 6, {1, 2, 3, 4, 5, 6}},
                      ParseCase{"01 00 00 00 05", 4, 4, {1, 0, 0, 0}},
                      ParseCase{"0x", 6, 1, {0x00}}, ParseCase{"0xZZ 7", 6, 2, {0x00, 0x07}},
                      ParseCase{"-0x10", 6, 1, {0xF0}}, ParseCase{"+7f", 6, 1, {0x7F}},
                      ParseCase{"123456789ABCDEF0123", 6, 1, {0x23}},
                      // More tokens allowed than the buffer holds: the buffer wins.
                      ParseCase{"1 2 3 4 5 6 7 8 9 A B C D E F 10 11 12 13 14 15 16", 253, 20,
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}));

TEST(FormatTest, BytesAndLabels) {
    const uint8_t bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(FormatHexBytes(bytes, 2), "0A FF ");
    EXPECT_EQ(FormatHexBytes(bytes, 0), "");
    const uint8_t four[] = {0x04};
    EXPECT_EQ(FormatPrefixedHexBytes(four, 1), "0x04 ");
    EXPECT_EQ(FormatPrefixedHexBytes(four, 0), "");
    EXPECT_EQ(FormatBlockLabel(60), "0x3C");
    EXPECT_EQ(FormatBlockLabel(5), "0x05");
    EXPECT_EQ(FormatBlockLabel(256), "0x100");
}

// Every byte value, alone and in one long run, reads as printf writes it:
// the table behind the formatters cannot drift from "%02X ".
TEST(FormatTest, EveryByteValueAsPrintfWritesIt) {
    uint8_t all[256];
    std::string plain;
    std::string prefixed;
    for (int b = 0; b < 256; ++b) {
        all[b] = static_cast<uint8_t>(b);
        char piece[8];
        std::snprintf(piece, sizeof piece, "%02X ", static_cast<unsigned>(b));
        EXPECT_EQ(FormatHexBytes(&all[b], 1), piece);
        plain += piece;
        std::snprintf(piece, sizeof piece, "0x%02X ", static_cast<unsigned>(b));
        prefixed += piece;
    }
    EXPECT_EQ(FormatHexBytes(all, 256), plain);
    EXPECT_EQ(FormatPrefixedHexBytes(all, 256), prefixed);

    char line[3 * 256 + 1];
    std::memset(line, '#', sizeof line);
    char* end = WriteHexBytes(line, all + 16, 3);
    EXPECT_EQ(std::string(line, static_cast<size_t>(end - line)), "10 11 12 ");
    EXPECT_EQ(line[9], ' ') << "the scratch byte after the text";
    EXPECT_EQ(line[10], '#') << "nothing written past it";
}

}  // namespace
}  // namespace console
