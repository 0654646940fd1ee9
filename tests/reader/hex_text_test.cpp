// SPDX-License-Identifier: Apache-2.0
#include "reader/hex_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using reader::FormatResponseHex;
using reader::ParseApduHex;

// The text in a heap block of exactly its size, terminator included, so that
// the address sanitizer reports any read past the terminating zero.
ReaderStatus ParseExact(const std::string& text, std::vector<uint8_t>& out) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return ParseApduHex(copy.get(), out);
}

TEST(ParseApduHex, ReadsDigitsOfEitherCaseAndSkipsBlanksBetweenPairs) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0084000004", {0x00, 0x84, 0x00, 0x00, 0x04}},
        {"00 84 00 00 04", {0x00, 0x84, 0x00, 0x00, 0x04}},
        {"\t 00\t84 \t0000  04 \t", {0x00, 0x84, 0x00, 0x00, 0x04}},
        {"aBcDeF", {0xAB, 0xCD, 0xEF}},
        {"FF", {0xFF}},
        {"19a0", {0x19, 0xA0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(ParseExact(c.text, out), BRISKOLT_OK) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(ParseApduHex, RefusesMalformedTextAndLeavesNothingBehind) {
    const char* const cases[] = {
        "", " ", " \t  ", "0", "008", "0G", "G0", "00 8", "0 0", "0084 0 0",
        "0x00", "00,84", "00-84", "00\n84", "00\r", "0084000004.", "\xC3\xA9",
    };
    for (const char* text : cases) {
        std::vector<uint8_t> out{0xAA, 0xBB};
        EXPECT_EQ(ParseExact(text, out), BRISKOLT_BAD_HEX) << '"' << text << '"';
        EXPECT_TRUE(out.empty()) << '"' << text << '"';
    }
}

TEST(ParseApduHex, NullTextIsABadArgument) {
    std::vector<uint8_t> out{0x01};
    EXPECT_EQ(ParseApduHex(nullptr, out), BRISKOLT_BAD_ARGUMENT);
    EXPECT_TRUE(out.empty());
}

std::string HexOfLength(size_t bytes, const std::string& separator = "") {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        if (i > 0) {
            text += separator;
        }
        text += kDigits[(i >> 4) & 0x0F];
        text += kDigits[i & 0x0F];
    }
    return text;
}

TEST(ParseApduHex, AcceptsUpTo253BytesAndCountsLongerTextsWithoutStoringThem) {
    struct Case {
        std::string text;
        ReaderStatus status;
        size_t bytes;
    };
    const Case cases[] = {
        {HexOfLength(253), BRISKOLT_OK, 253},
        {HexOfLength(253, " "), BRISKOLT_OK, 253},
        {"  " + HexOfLength(253) + "\t\t", BRISKOLT_OK, 253},
        {HexOfLength(254), BRISKOLT_COMMAND_TOO_LONG, 0},
        {HexOfLength(254, " "), BRISKOLT_COMMAND_TOO_LONG, 0},
        {std::string(100000, 'A'), BRISKOLT_COMMAND_TOO_LONG, 0},
        // The whole text is checked before its length is judged.
        {std::string(100000, 'A') + "Z", BRISKOLT_BAD_HEX, 0},
        {std::string(99999, 'A'), BRISKOLT_BAD_HEX, 0},
        {std::string(100000, ' '), BRISKOLT_BAD_HEX, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(ParseExact(c.text, out), c.status) << c.text.size() << " characters";
        ASSERT_EQ(out.size(), c.bytes) << c.text.size() << " characters";
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], static_cast<uint8_t>(i));
        }
    }
}

TEST(FormatResponseHex, WritesUpperCaseDigitsThatParseBackToEveryByteValue) {
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    std::array<char, 2 * 256 + 1> text{};
    ASSERT_EQ(FormatResponseHex(all, text.data(), text.size()), BRISKOLT_OK);
    const std::string written(text.data());
    ASSERT_EQ(written.size(), 512u);
    EXPECT_EQ(written.substr(0, 8), "00010203");
    EXPECT_EQ(written.substr(0x9A * 2, 4), "9A9B");
    EXPECT_EQ(written.find_first_of("abcdef"), std::string::npos);

    // Parse back in chunks the command parser accepts.
    for (size_t from = 0; from < all.size(); from += 128) {
        std::vector<uint8_t> back;
        ASSERT_EQ(ParseApduHex(written.substr(2 * from, 256).c_str(), back), BRISKOLT_OK);
        EXPECT_EQ(back, std::vector<uint8_t>(all.begin() + from, all.begin() + from + 128));
    }
}

TEST(FormatResponseHex, FitsOrRefusesAtTheBufferBoundary) {
    // The exported function formats into a 508-byte buffer: 253 bytes fit.
    struct Case {
        size_t bytes;
        size_t outSize;
        ReaderStatus status;
    };
    const Case cases[] = {
        {253, 508, BRISKOLT_OK},
        {254, 508, BRISKOLT_RESPONSE_TOO_LONG},
        {256, 508, BRISKOLT_RESPONSE_TOO_LONG},
        {2, 5, BRISKOLT_OK},
        {2, 4, BRISKOLT_RESPONSE_TOO_LONG},
        {0, 1, BRISKOLT_OK},
        {1, 1, BRISKOLT_RESPONSE_TOO_LONG},
    };
    constexpr char kGuard = '#';
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(c.bytes, 0x5A);
        // One guard byte past the declared size catches an overrun.
        std::vector<char> out(c.outSize + 1, kGuard);
        EXPECT_EQ(FormatResponseHex(bytes, out.data(), c.outSize), c.status)
            << c.bytes << " bytes into " << c.outSize;
        EXPECT_EQ(out[c.outSize], kGuard) << c.bytes << " bytes into " << c.outSize;
        std::string expected;
        for (size_t i = 0; c.status == BRISKOLT_OK && i < c.bytes; ++i) {
            expected += "5A";
        }
        EXPECT_EQ(std::string(out.data()), expected) << c.bytes << " bytes into " << c.outSize;
    }
}

TEST(FormatResponseHex, BadBuffers) {
    const std::array<uint8_t, 2> sw{0x90, 0x00};
    EXPECT_EQ(FormatResponseHex(sw, nullptr, 508), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(FormatResponseHex({}, nullptr, 0), BRISKOLT_BAD_ARGUMENT);
    char untouched = '#';
    EXPECT_EQ(FormatResponseHex({}, &untouched, 0), BRISKOLT_RESPONSE_TOO_LONG);
    EXPECT_EQ(untouched, '#');
}

}  // namespace
