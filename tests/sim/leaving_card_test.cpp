// SPDX-License-Identifier: Apache-2.0
// A card taken out of the field after a chosen frame, through the
// simulated reader: the operation reports a status, never a success, and
// the card keeps what its datasheet says (a value change without its
// TRANSFER leaves the block as it was; a key change whose write never came
// leaves the trailer as it was).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

constexpr int kValueBlock = 4;
constexpr int kTrailer = 7;

TEST(CardLeavingTheField, EachCutReportsAFailureAndKeepsTheBlock) {
    struct Case {
        const char* name;
        int frames;  // frames the card takes before it leaves
        std::function<ReaderStatus(TestReader&)> operation;
        int block;  // the block that must stay as it was
    };
    const Case cases[] = {
        // Login, then any read: the card is gone after the authentication.
        {"read after the authentication", 0, [](TestReader& r) {
             Bytes16 out{};
             return r.Read(kValueBlock, out);
         }, kValueBlock},
        // The core reads the block (1), then INCREMENT (2) and its operand (3): TRANSFER never arrives.
        {"increment without its transfer", 3, [](TestReader& r) { return r.Increment(kValueBlock, 5); }, kValueBlock},
        {"decrement cut after the command", 2, [](TestReader& r) { return r.Decrement(kValueBlock, 5); }, kValueBlock},
        // Change key: the trailer read (1) goes through, its write never does.
        {"change key between the trailer's read and write", 1,
         [](TestReader& r) {
             const Key key{1, 2, 3, 4, 5, 6};
             return r.sim.MifareChangeKey(1, key.data());
         },
         kTrailer},
        // WRITE (1) acknowledged, its data never taken.
        {"write between its two frames", 1, [](TestReader& r) { return r.Write(5, Bytes16{9, 9, 9}); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader reader(CardKind{"classic1k"});
        ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
        ASSERT_EQ(reader.WriteValue(kValueBlock, 100), BRISKOLT_OK);
        const Bytes16 before = reader.Classic().RawBlock(c.block);
        reader.sim.CardInField()->LeaveAfterFrames(c.frames);
        const ReaderStatus status = c.operation(reader);
        EXPECT_NE(status, BRISKOLT_OK);
        EXPECT_EQ(reader.Classic().RawBlock(c.block), before);
        Bytes16 out{};
        EXPECT_EQ(reader.Read(kValueBlock, out), BRISKOLT_NO_CARD) << "the field is empty now";
    }
}

TEST(CardLeavingTheField, InsideAnIso14443_4Exchange) {
    TestReader reader(CardKind{"dual"});
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    reader.sim.CardInField()->LeaveAfterFrames(1);
    const std::vector<uint8_t> select{0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0, 'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N', 0x00};
    uint8_t response[BRISKOLT_RESPONSE_SIZE]{};
    uint8_t length = 0;
    EXPECT_EQ(reader.sim.ProExchange(select.data(), static_cast<int32_t>(select.size()), response, &length),
              BRISKOLT_OK);
    EXPECT_NE(reader.sim.ProExchange(select.data(), static_cast<int32_t>(select.size()), response, &length),
              BRISKOLT_OK);
}

TEST(CardLeavingTheField, Type2PageWriteIsAllOrNothing) {
    TestReader reader(CardKind{"ntag213"});
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    reader.sim.CardInField()->LeaveAfterFrames(0);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(reader.sim.CardWrite(4, data, 4), BRISKOLT_NO_CARD);
}

}  // namespace
}  // namespace sim::test
