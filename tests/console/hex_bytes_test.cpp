#include "hex_bytes.h"

#include <gtest/gtest.h>

#include <vector>

#include "report.h"
#include "state_record.h"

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

TEST(ParseHexBytesTest, NeverChangesTheText) {
    const std::string text = "0A 0B";
    uint8_t dest[6];
    ParseHexBytes(text, 6, dest, sizeof dest);
    EXPECT_EQ(text, "0A 0B");
}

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

TEST(StatusTextTest, WholeValueAsUnsignedHexWithAtLeastTwoDigits) {
    EXPECT_EQ(StatusText(1), "Status: 01");
    EXPECT_EQ(StatusText(5), "Status: 05");
    EXPECT_EQ(StatusText(0x1A3), "Status: 1A3");
    EXPECT_EQ(StatusText(-1), "Status: FFFFFFFF");
}

TEST(StateRecordTest, OpenedDefaultsAndTransportKeyText) {
    StateRecord record;
    record.m_nSector = 9;
    record.m_strKey = "x";
    ApplyOpenedDefaults(record);
    EXPECT_EQ(record.m_nSector, 0);
    EXPECT_EQ(record.m_strKey, "FF FF FF FF FF FF");
    EXPECT_EQ(record.m_strKey.size(), 17u);
    EXPECT_EQ(record.m_strWriteData, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(record.m_strApdu, "0084000004");
    EXPECT_FALSE(record.m_bUltralight);
}

TEST(ClampTest, ReportedLengthNeverExceedsTheBuffer) {
    EXPECT_EQ(ClampReportedLength(255, 25), 25u);
    EXPECT_EQ(ClampReportedLength(7, 25), 7u);
}

}  // namespace
}  // namespace console
