// SPDX-License-Identifier: Apache-2.0
// Known answers of the type A CRC and the DESFire CRC32.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "card/crc.h"

namespace {

struct CrcCase {
    std::vector<uint8_t> data;
    std::array<uint8_t, 2> crcA;
};

TEST(CrcA, KnownAnswers) {
    const CrcCase cases[] = {
        {{0x00, 0x00}, {0xA0, 0x1E}},                                // ISO/IEC 14443-3 annex
        {{0x12, 0x34}, {0x26, 0xCF}},                                // same annex
        {{0x04, 0x44, 0x0F, 0x32, 0x76, 0x31, 0x80}, {0x27, 0x98}},  // a DESFire answer
        {{0x50, 0x00}, {0x57, 0xCD}},                                // HLTA
    };
    for (const auto& c : cases) {
        EXPECT_EQ(card::CrcA(c.data), c.crcA);
    }
}

TEST(DesfireCrc32, KnownAnswerAndNoFinalXor) {
    const std::vector<uint8_t> data{0x04, 0x44, 0x0F, 0x32, 0x76, 0x31, 0x80, 0x00};
    EXPECT_EQ(card::DesfireCrc32(data), (std::array<uint8_t, 4>{0x99, 0xCE, 0x1A, 0xD4}));
    // The usual CRC-32 of "123456789" is CBF43926; without its final XOR
    // the value is the complement, 340BC6D9, least significant byte first.
    const std::vector<uint8_t> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(card::DesfireCrc32(digits), (std::array<uint8_t, 4>{0xD9, 0xC6, 0x0B, 0x34}));
}

}  // namespace
