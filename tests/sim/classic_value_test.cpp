// SPDX-License-Identifier: Apache-2.0
// Value blocks on a live card: format, arithmetic, overflow, and the blocks
// that can never hold a value.
#include <gtest/gtest.h>

#include <climits>

#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

class ClassicValue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK); }

    int32_t ValueOf(int block) {
        int32_t value = 0;
        EXPECT_EQ(reader.ReadValue(block, value), BRISKOLT_OK);
        return value;
    }

    TestReader reader{CardKind{"classic1k"}};
};

TEST_F(ClassicValue, WriteFormatsTheBlockWithItsOwnAddress) {
    ASSERT_EQ(reader.WriteValue(5, 1000), BRISKOLT_OK);  // bytes 4-15 of the operand are 0xEE
    EXPECT_EQ(reader.Classic().RawBlock(5), card::EncodeValueBlock(1000, 5));
    uint8_t out[25];
    std::fill(std::begin(out), std::end(out), 0xCC);
    ASSERT_EQ(reader.sim.MifareReadValue(5, out), BRISKOLT_OK);
    EXPECT_EQ((std::array<uint8_t, 5>{out[0], out[1], out[2], out[3], out[4]}),
              (std::array<uint8_t, 5>{0xE8, 0x03, 0x00, 0x00, 0xCC}));
}

TEST_F(ClassicValue, IncrementAndDecrementWriteTheResultBack) {
    ASSERT_EQ(reader.WriteValue(4, 100), BRISKOLT_OK);
    ASSERT_EQ(reader.Increment(4, 25), BRISKOLT_OK);
    EXPECT_EQ(ValueOf(4), 125);
    ASSERT_EQ(reader.Decrement(4, 200), BRISKOLT_OK);
    EXPECT_EQ(ValueOf(4), -75);
    ASSERT_EQ(reader.Increment(4, 0), BRISKOLT_OK);
    EXPECT_EQ(ValueOf(4), -75);
}

TEST_F(ClassicValue, ArithmeticKeepsTheStoredAddressByte) {
    ASSERT_EQ(reader.Write(6, card::EncodeValueBlock(7, 0x42)), BRISKOLT_OK);
    ASSERT_EQ(reader.Increment(6, 1), BRISKOLT_OK);
    EXPECT_EQ(reader.Classic().RawBlock(6), card::EncodeValueBlock(8, 0x42));
}

TEST_F(ClassicValue, ResultOutsideSigned32BitsChangesNothing) {
    struct Case {
        int32_t start;
        bool increment;
        int32_t amount;
        ReaderStatus status;
        int32_t result;
    };
    const Case cases[] = {
        {INT32_MAX, true, 1, BRISKOLT_VALUE_OVERFLOW, INT32_MAX},
        {INT32_MAX - 1, true, 1, BRISKOLT_OK, INT32_MAX},
        {INT32_MIN, false, 1, BRISKOLT_VALUE_OVERFLOW, INT32_MIN},
        {INT32_MIN + 1, false, 1, BRISKOLT_OK, INT32_MIN},
        {-2, false, INT32_MAX, BRISKOLT_VALUE_OVERFLOW, -2},
        {-1, false, INT32_MAX, BRISKOLT_OK, INT32_MIN},
        {1, true, INT32_MAX, BRISKOLT_VALUE_OVERFLOW, 1},
        {INT32_MIN, true, INT32_MAX, BRISKOLT_OK, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << (c.increment ? " + " : " - ") << c.amount);
        ASSERT_EQ(reader.WriteValue(4, c.start), BRISKOLT_OK);
        EXPECT_EQ(c.increment ? reader.Increment(4, c.amount) : reader.Decrement(4, c.amount), c.status);
        EXPECT_EQ(ValueOf(4), c.result);
    }
}

TEST_F(ClassicValue, BlocksThatAreNotValueBlocks) {
    int32_t value = 0;
    EXPECT_EQ(reader.ReadValue(4, value), BRISKOLT_NOT_VALUE_BLOCK);  // fresh, all zero
    EXPECT_EQ(reader.Increment(4, 1), BRISKOLT_NOT_VALUE_BLOCK);
    EXPECT_EQ(reader.Decrement(4, 1), BRISKOLT_NOT_VALUE_BLOCK);
    Bytes16 almost = card::EncodeValueBlock(5, 4);
    almost[8] ^= 1;
    ASSERT_EQ(reader.Write(4, almost), BRISKOLT_OK);
    EXPECT_EQ(reader.ReadValue(4, value), BRISKOLT_NOT_VALUE_BLOCK);
    EXPECT_EQ(reader.Increment(4, 1), BRISKOLT_NOT_VALUE_BLOCK);
    EXPECT_EQ(reader.Classic().RawBlock(4), almost);

    for (int trailer : {7, 63}) {
        EXPECT_EQ(reader.WriteValue(trailer, 1), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.ReadValue(trailer, value), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.Increment(trailer, 1), BRISKOLT_BAD_ARGUMENT);
    }
    EXPECT_EQ(reader.WriteValue(8, 1), BRISKOLT_NOT_AUTHENTICATED);
    EXPECT_EQ(reader.Decrement(64, 1), BRISKOLT_BAD_ARGUMENT);
}

// The single steps the PN53x front end sends: load the transfer buffer from
// one block, transfer it to another of the sector.
TEST_F(ClassicValue, LoadThenTransferToAnotherBlock) {
    ClassicCard& card = reader.Classic();
    EXPECT_EQ(card.Transfer(5), BRISKOLT_WRONG_STATE) << "nothing loaded yet";
    ASSERT_EQ(reader.WriteValue(4, 100), BRISKOLT_OK);
    ASSERT_EQ(card.LoadValue(4, ClassicCard::ValueLoad::Increment, 5), BRISKOLT_OK);
    EXPECT_EQ(card.RawBlock(4), card::EncodeValueBlock(100, 4)) << "loading writes nothing";
    ASSERT_EQ(card.Transfer(5), BRISKOLT_OK);
    EXPECT_EQ(card.RawBlock(5), card::EncodeValueBlock(105, 4)) << "the source's address byte comes along";
    ASSERT_EQ(card.LoadValue(5, ClassicCard::ValueLoad::Restore, 999), BRISKOLT_OK);
    ASSERT_EQ(card.Transfer(6), BRISKOLT_OK);
    EXPECT_EQ(card.RawBlock(6), card::EncodeValueBlock(105, 4));
    EXPECT_EQ(card.Transfer(8), BRISKOLT_NOT_AUTHENTICATED) << "another sector";
    EXPECT_EQ(card.Transfer(0), BRISKOLT_NOT_AUTHENTICATED);
    EXPECT_EQ(card.LoadValue(4, ClassicCard::ValueLoad::Decrement, INT32_MIN), BRISKOLT_VALUE_OVERFLOW);

    ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
    EXPECT_EQ(card.Transfer(5), BRISKOLT_WRONG_STATE) << "a new selection empties the buffer";
}

}  // namespace
}  // namespace sim::test
