// SPDX-License-Identifier: Apache-2.0
// MIFARE Ultralight: factory pages, READ rollover, write counts, the
// one-time-programmable page, lock and block-lock bits.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_reader.h"
#include "sim/model/type2_card.h"

namespace sim::test {
namespace {

class Ultralight : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reader.Select(), BRISKOLT_OK); }

    ReaderStatus WritePage(int page, std::array<uint8_t, 4> bytes, int count = 4) {
        if (count == 4) {
            return reader.sim.CardWrite(page, bytes.data(), 4);  // a 4-byte buffer is enough
        }
        Bytes16 data{};
        std::copy(bytes.begin(), bytes.end(), data.begin());
        return reader.Write(page, data, count);
    }
    Page PageAt(int page) { return dynamic_cast<Type2Card&>(*reader.sim.CardInField()).RawPage(page); }

    TestReader reader{CardKind{"ultralight"}};
};

TEST_F(Ultralight, FactoryPagesHoldUidCheckBytesAndZeroes) {
    EXPECT_EQ(reader.ReadOk(0), (Bytes16{0x04, 0x2F, 0x6A, 0xC9,     // UID0-2, BCC0 = 88^UID0^UID1^UID2
                                         0x81, 0xC5, 0x3D, 0x90,     // UID3-6
                                         0xE9, 0x48, 0x00, 0x00,     // BCC1, internal, lock bytes
                                         0x00, 0x00, 0x00, 0x00}));  // OTP
    EXPECT_EQ(reader.ReadOk(4), Bytes16{});
}

TEST_F(Ultralight, ReadRollsOverFromPage15ToPage0) {
    for (int page = 4; page < 16; ++page) {
        ASSERT_EQ(WritePage(page, {uint8_t(page), uint8_t(page), uint8_t(page), uint8_t(page)}), BRISKOLT_OK);
    }
    EXPECT_EQ(reader.ReadOk(14), (Bytes16{14, 14, 14, 14, 15, 15, 15, 15, 0x04, 0x2F, 0x6A, 0xC9, 0x81, 0xC5, 0x3D, 0x90}));
    Bytes16 data{};
    EXPECT_EQ(reader.Read(16, data), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.Read(-1, data), BRISKOLT_BAD_ARGUMENT);
}

TEST_F(Ultralight, WriteTakesFourOrSixteenBytesAndStoresFour) {
    ASSERT_EQ(WritePage(5, {1, 2, 3, 4}), BRISKOLT_OK);
    EXPECT_EQ(PageAt(5), (Page{1, 2, 3, 4}));
    Bytes16 compatibility{5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(reader.Write(6, compatibility, 16), BRISKOLT_OK);
    EXPECT_EQ(PageAt(6), (Page{5, 6, 7, 8}));
    EXPECT_EQ(PageAt(7), (Page{})) << "only one page is written";
    for (int count : {-1, 0, 3, 5, 15, 17}) {
        EXPECT_EQ(WritePage(8, {1, 1, 1, 1}, count), BRISKOLT_BAD_COUNT) << count;
    }
    EXPECT_EQ(WritePage(16, {1, 1, 1, 1}), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(PageAt(8), (Page{}));
}

TEST_F(Ultralight, UidPagesAreReadOnlyAndPage2KeepsItsFirstTwoBytes) {
    EXPECT_EQ(WritePage(0, {0, 0, 0, 0}), BRISKOLT_READ_ONLY);
    EXPECT_EQ(WritePage(1, {0, 0, 0, 0}), BRISKOLT_READ_ONLY);
    ASSERT_EQ(WritePage(2, {0xAA, 0xBB, 0x00, 0x00}), BRISKOLT_OK);
    EXPECT_EQ(PageAt(2), (Page{0xE9, 0x48, 0x00, 0x00}));
    EXPECT_EQ(PageAt(0), (Page{0x04, 0x2F, 0x6A, 0xC9}));
}

TEST_F(Ultralight, OtpBitsAreOredAndNeverCleared) {
    ASSERT_EQ(WritePage(3, {0x0F, 0x00, 0x81, 0x00}), BRISKOLT_OK);
    ASSERT_EQ(WritePage(3, {0xF0, 0x00, 0x00, 0x01}), BRISKOLT_OK);
    ASSERT_EQ(WritePage(3, {0x00, 0x00, 0x00, 0x00}), BRISKOLT_OK);
    EXPECT_EQ(PageAt(3), (Page{0xFF, 0x00, 0x81, 0x01}));
}

TEST_F(Ultralight, LockBitsLockTheirPagesForGood) {
    struct Case {
        uint8_t lock0;
        uint8_t lock1;
        int lockedPage;
        int stillWritable;
    };
    const Case cases[] = {
        {0x08, 0x00, 3, 4},    // L-OTP
        {0x10, 0x00, 4, 5},    // L4
        {0x80, 0x00, 7, 8},    // L7
        {0x00, 0x01, 8, 9},    // L8
        {0x00, 0x80, 15, 14},  // L15
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "page " << c.lockedPage);
        TestReader fresh(CardKind{"ultralight"});
        ASSERT_EQ(fresh.Select(), BRISKOLT_OK);
        const uint8_t lockPage[4] = {0, 0, c.lock0, c.lock1};
        ASSERT_EQ(fresh.sim.CardWrite(2, lockPage, 4), BRISKOLT_OK);
        const uint8_t clear[4] = {0, 0, 0, 0};
        ASSERT_EQ(fresh.sim.CardWrite(2, clear, 4), BRISKOLT_OK);  // lock bits are OR-ed: no effect
        const uint8_t data[4] = {1, 2, 3, 4};
        EXPECT_EQ(fresh.sim.CardWrite(c.lockedPage, data, 4), BRISKOLT_READ_ONLY);
        // The NAK sent the card back to idle; the reader selected it again.
        EXPECT_EQ(fresh.State(), CardState::Active);
        EXPECT_EQ(fresh.sim.CardWrite(c.stillWritable, data, 4), BRISKOLT_OK);
        EXPECT_EQ(fresh.sim.CardWrite(c.lockedPage, data, 4), BRISKOLT_READ_ONLY) << "locked for good";
    }
}

TEST_F(Ultralight, BlockLockBitsFreezeTheirLockBits) {
    struct Case {
        uint8_t blockLock;  // lock byte 0, bits 0-2
        Page attempt;       // then an attempt to set every lock bit
        Page result;
    };
    const Case cases[] = {
        {0x01, {0, 0, 0xF8, 0xFF}, {0xE9, 0x48, 0xF1, 0xFF}},  // BL-OTP freezes L-OTP
        {0x02, {0, 0, 0xF8, 0xFF}, {0xE9, 0x48, 0x0A, 0xFC}},  // BL 9-4 freezes L4-L9
        {0x04, {0, 0, 0xF8, 0xFF}, {0xE9, 0x48, 0xFC, 0x03}},  // BL 15-10 freezes L10-L15
    };
    for (const auto& c : cases) {
        TestReader fresh(CardKind{"ultralight"});
        ASSERT_EQ(fresh.Select(), BRISKOLT_OK);
        const uint8_t blockLock[4] = {0, 0, c.blockLock, 0};
        ASSERT_EQ(fresh.sim.CardWrite(2, blockLock, 4), BRISKOLT_OK);
        ASSERT_EQ(fresh.sim.CardWrite(2, c.attempt.data(), 4), BRISKOLT_OK);
        EXPECT_EQ(dynamic_cast<Type2Card&>(*fresh.sim.CardInField()).RawPage(2), c.result)
            << "block lock " << int{c.blockLock};
    }
}

TEST_F(Ultralight, ClassicCommandsAreNotSupportedAndSelectionIsRequired) {
    int32_t value = 0;
    EXPECT_EQ(reader.Login(0, kKeyA), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(reader.WriteValue(4, 1), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(reader.ReadValue(4, value), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(reader.Increment(4, 1), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(reader.Decrement(4, 1), BRISKOLT_NOT_SUPPORTED);
    EXPECT_EQ(reader.sim.MifareChangeKey(0, kTransportKey.data()), BRISKOLT_NOT_SUPPORTED);
    ASSERT_EQ(reader.sim.MifareHalt(), BRISKOLT_OK);
    EXPECT_EQ(WritePage(4, {1, 2, 3, 4}), BRISKOLT_WRONG_STATE);
    EXPECT_EQ(PageAt(4), (Page{}));
}

}  // namespace
}  // namespace sim::test
