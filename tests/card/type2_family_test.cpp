// SPDX-License-Identifier: Apache-2.0
// The Type 2 rules on their own: the lock bytes' OR
// and freeze rules, and the Ultralight C's cipher with a DES known answer.
#include <gtest/gtest.h>

#include <vector>

#include "card/type2_family.h"
#include "card/ultralight_c_crypto.h"

namespace card {
namespace {

TEST(Type2Locks, StaticLockBytesOrAndFreeze) {
    const struct {
        std::array<uint8_t, 2> current, data, result;
    } cases[] = {
        {{0x00, 0x00}, {0xF8, 0xFF}, {0xF8, 0xFF}},
        {{0x10, 0x01}, {0x00, 0x00}, {0x10, 0x01}},  // bits are never cleared
        {{0x01, 0x00}, {0x08, 0x00}, {0x01, 0x00}},  // BL_CC freezes L_CC
        {{0x02, 0x00}, {0xF0, 0xFF}, {0x02, 0xFC}},  // BL 9-4 freezes L4-L9
        {{0x04, 0x00}, {0xF0, 0xFF}, {0xF4, 0x03}},  // BL 15-10 freezes L10-L15
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaticLockWrite(c.current, c.data), c.result);
    }
    const std::array<uint8_t, 2> lock{0x18, 0x81};
    for (int page = 3; page < 16; ++page) {
        EXPECT_EQ(StaticLockLocks(lock, page), page == 3 || page == 4 || page == 8 || page == 15) << page;
    }
}

TEST(Type2Locks, DynamicLockBitsGranularityAndBlockLocks) {
    const std::array<uint8_t, 3> lock{0x01, 0x80, 0x00};
    EXPECT_TRUE(DynamicLockLocks(lock, 2, 16));
    EXPECT_TRUE(DynamicLockLocks(lock, 2, 17));
    EXPECT_FALSE(DynamicLockLocks(lock, 2, 18));
    EXPECT_TRUE(DynamicLockLocks(lock, 2, 16 + 15 * 2));  // bit 15
    EXPECT_TRUE(DynamicLockLocks(lock, 16, 31));
    EXPECT_FALSE(DynamicLockLocks(lock, 16, 32));
    EXPECT_FALSE(DynamicLockLocks(lock, 2, 15)) << "below page 16: the static lock bytes' pages";
    // Block-lock bit j freezes lock bits 2j and 2j+1.
    EXPECT_EQ(DynamicLockWrite(std::array<uint8_t, 3>{0x00, 0x00, 0x02}, std::array<uint8_t, 3>{0xFF, 0xFF, 0x00}),
              (std::array<uint8_t, 3>{0xF3, 0xFF, 0x02}));
}

TEST(UltralightCLocks, PagesAndTheirFreezes) {
    const std::array<uint8_t, 2> lock{0x22, 0x80};  // pages 16-19 and 28-31, the key
    EXPECT_TRUE(UltralightCLockLocks(lock, 19));
    EXPECT_FALSE(UltralightCLockLocks(lock, 20));
    EXPECT_TRUE(UltralightCLockLocks(lock, 31));
    EXPECT_TRUE(UltralightCLockLocks(lock, 0x2F));
    EXPECT_FALSE(UltralightCLockLocks(lock, 0x2A));
    EXPECT_EQ(UltralightCLockWrite(std::array<uint8_t, 2>{0x01, 0x08}, std::array<uint8_t, 2>{0xFE, 0xF0}),
              (std::array<uint8_t, 2>{0xF1, 0x78}));
}

// DES known answer (key 01..01 twice: triple DES with equal halves is DES).
TEST(UltralightCCrypto, DesKnownAnswerAndKeyFromPages) {
    UltralightCKey key{};
    key.fill(0x01);
    const std::vector<uint8_t> plain{0xd6, 0x59, 0xe1, 0x70, 0x43, 0xa8, 0x40, 0x68};
    const std::vector<uint8_t> cipher{0x73, 0x0d, 0xdf, 0xad, 0xa4, 0xd2, 0x07, 0x89};
    EXPECT_EQ(TripleDesEncrypt(key, {}, plain), cipher);
    EXPECT_EQ(TripleDesDecrypt(key, {}, cipher), plain);
    const std::array<uint8_t, 16> pages{'B', 'R', 'E', 'A', 'K', 'M', 'E', 'I', 'F', 'Y', 'O', 'U', 'C', 'A', 'N', '!'};
    const UltralightCKey host{'I', 'E', 'M', 'K', 'A', 'E', 'R', 'B', '!', 'N', 'A', 'C', 'U', 'O', 'Y', 'F'};
    EXPECT_EQ(UltralightCKeyFromPages(pages), host);
    EXPECT_EQ(RotateLeft(DesBlock{1, 2, 3, 4, 5, 6, 7, 8}), (DesBlock{2, 3, 4, 5, 6, 7, 8, 1}));
}

}  // namespace
}  // namespace card
