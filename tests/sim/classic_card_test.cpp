// SPDX-License-Identifier: Apache-2.0
// MIFARE Classic: factory image, keys, access conditions on a live card,
// trailer reads and writes, and the guard against inconsistent access bits.
#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

const Key kKeyA1{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
const Key kKeyB1{0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
constexpr int kSector = 1;
constexpr int kTrailer = 7;

// Sector 1 of a fresh 1K, logged in with the transport key A.
class ClassicSector : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK); }

    // Sets sector 1's trailer from the transport configuration (key A may write all).
    void Configure(const Bytes16& trailer) {
        ASSERT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK);
        ASSERT_EQ(reader.Write(kTrailer, trailer), BRISKOLT_OK);
    }

    TestReader reader{CardKind{"classic1k"}};
};

TEST(ClassicFactoryImage, Block0AndTrailersOfEveryClassicKind) {
    struct Case {
        CardKind kind;
        Bytes16 block0;
        int lastTrailer;
    };
    const Case cases[] = {
        {CardKind{"classic1k"}, {0x3A, 0x51, 0x7C, 0x92, 0x85, 0x08, 0x04, 0x00, 'T', 'L', 'V', 'S', 'I', 'M', '0', '1'}, 63},
        {CardKind{"classic4k"}, {0x4B, 0x62, 0x8D, 0xA3, 0x07, 0x18, 0x02, 0x00, 'T', 'L', 'V', 'S', 'I', 'M', '0', '1'}, 255},
        {CardKind{"dual"}, {0x5C, 0x73, 0x9E, 0xB4, 0x05, 0x28, 0x04, 0x00, 'T', 'L', 'V', 'S', 'I', 'M', '0', '1'}, 63},
    };
    const Bytes16 transportTrailer{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                   0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const auto& c : cases) {
        TestReader reader(c.kind);
        ASSERT_EQ(reader.Open(0, kKeyA), BRISKOLT_OK);
        EXPECT_EQ(reader.ReadOk(0), c.block0);
        EXPECT_EQ(reader.ReadOk(1), Bytes16{});
        for (int sector = 0; sector < reader.Classic().Layout().SectorCount(); ++sector) {
            EXPECT_EQ(reader.Classic().RawBlock(reader.Classic().Layout().TrailerBlock(sector)), transportTrailer);
        }
        EXPECT_EQ(reader.Classic().Layout().TrailerBlock(reader.Classic().Layout().SectorCount() - 1), c.lastTrailer);
    }
}

TEST_F(ClassicSector, WrittenBlockReadsBackThroughBothReads) {
    const Bytes16 data{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    ASSERT_EQ(reader.Write(5, data), BRISKOLT_OK);
    EXPECT_EQ(reader.ReadOk(5), data);
    uint8_t block[20];
    std::fill(std::begin(block), std::end(block), 0xCC);
    ASSERT_EQ(reader.sim.MifareReadBlock(5, block), BRISKOLT_OK);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block));
    EXPECT_EQ(block[16], 0xCC) << "only 16 bytes are written";
}

TEST_F(ClassicSector, AddressingOutsideTheLoginOrTheCard) {
    Bytes16 data{};
    EXPECT_EQ(reader.Read(3, data), BRISKOLT_NOT_AUTHENTICATED);  // sector 0
    EXPECT_EQ(reader.Read(8, data), BRISKOLT_NOT_AUTHENTICATED);  // sector 2
    EXPECT_EQ(reader.Write(8, data), BRISKOLT_NOT_AUTHENTICATED);
    EXPECT_EQ(reader.Read(64, data), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.Read(-1, data), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.Login(16, kKeyA), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.sim.MifareLogin(1, 0xAB, kTransportKey.data()), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.State(), CardState::Active) << "argument errors do not silence the card";
}

TEST_F(ClassicSector, WriteNeedsExactlySixteenBytesAndBlock0IsReadOnly) {
    const Bytes16 data{0x11, 0x22};
    for (int count : {-1, 0, 4, 15, 17}) {
        EXPECT_EQ(reader.Write(4, data, count), BRISKOLT_BAD_COUNT) << count;
    }
    EXPECT_EQ(reader.ReadOk(4), Bytes16{});
    ASSERT_EQ(reader.Open(0, kKeyA), BRISKOLT_OK);
    const Bytes16 block0 = reader.ReadOk(0);
    EXPECT_EQ(reader.Write(0, data), BRISKOLT_READ_ONLY);
    EXPECT_EQ(reader.WriteValue(0, 1), BRISKOLT_READ_ONLY);
    EXPECT_EQ(reader.ReadOk(0), block0);
}

// A readable key B is data, not a key: the authentication succeeds, and then
// the card refuses every memory access and leaves the active state.
TEST_F(ClassicSector, ReadableKeyBAuthenticatesButOpensNothing) {
    Bytes16 data{};
    int32_t value = 0;
    const struct {
        const char* name;
        std::function<ReaderStatus()> access;
    } accesses[] = {
        {"read", [&] { return reader.Read(4, data); }},
        {"write", [&] { return reader.Write(5, data); }},
        {"trailer read", [&] { return reader.Read(kTrailer, data); }},
        {"read value", [&] { return reader.ReadValue(4, value); }},
        {"write value", [&] { return reader.WriteValue(4, 1); }},
        {"increment", [&] { return reader.Increment(4, 1); }},
        {"decrement", [&] { return reader.Decrement(4, 1); }},
        {"change key", [&] { return reader.sim.MifareChangeKey(kSector, kKeyB1.data()); }},
    };
    for (const auto& access : accesses) {
        SCOPED_TRACE(access.name);
        // Transport trailer: key B is readable with key A.
        ASSERT_EQ(reader.Open(kSector, kKeyB), BRISKOLT_OK);
        EXPECT_EQ(access.access(), BRISKOLT_ACCESS_DENIED);
        EXPECT_EQ(reader.State(), CardState::Idle);
        EXPECT_EQ(access.access(), BRISKOLT_WRONG_STATE);
    }
    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_AUTH_FAILED) << "still checked as a key";

    // Under trailer condition 011 key B works; once key B becomes readable
    // again its running login no longer opens anything, and the next
    // authentication with it opens nothing either.
    Configure(Trailer(kTransportKey, {0, 0, 0, 0b011}, kKeyB1));
    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_OK);
    ASSERT_EQ(reader.Write(kTrailer, Trailer(kTransportKey, {0, 0, 0, 0b001}, kKeyB1)), BRISKOLT_OK);
    EXPECT_EQ(reader.Read(4, data), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.State(), CardState::Active);
    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_OK);
    EXPECT_EQ(reader.Read(4, data), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.State(), CardState::Idle);
}

// Every data-block condition, with each key: the card must apply the right
// column of the table to each operation (increment also needs the transfer).
TEST(ClassicDataConditions, EveryOperationFollowsTheTable) {
    for (card::AccessCondition c = 0; c < 8; ++c) {
        for (uint8_t keyType : {kKeyA, kKeyB}) {
            SCOPED_TRACE(::testing::Message() << "condition " << int{c} << (keyType == kKeyA ? " key A" : " key B"));
            TestReader reader(CardKind{"classic1k"});
            ASSERT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK);
            ASSERT_EQ(reader.WriteValue(4, 1000), BRISKOLT_OK);
            ASSERT_EQ(reader.WriteValue(6, 1000), BRISKOLT_OK);
            ASSERT_EQ(reader.Write(kTrailer, Trailer(kTransportKey, {c, c, c, 0b011}, kKeyB1)), BRISKOLT_OK);
            ASSERT_EQ(reader.Open(kSector, keyType, keyType == kKeyA ? kTransportKey : kKeyB1), BRISKOLT_OK);

            const card::DataBlockRights& r = card::DataBlockRightsFor(c);
            const card::KeyType key = keyType == kKeyA ? card::KeyType::A : card::KeyType::B;
            const auto expect = [&](card::Keys keys) { return card::Accepts(keys, key) ? BRISKOLT_OK : BRISKOLT_ACCESS_DENIED; };
            Bytes16 data{};
            int32_t value = 0;
            EXPECT_EQ(reader.Read(4, data), expect(r.read));
            EXPECT_EQ(reader.ReadValue(4, value), expect(r.read));
            EXPECT_EQ(reader.Write(5, Bytes16{7}), expect(r.write));
            EXPECT_EQ(reader.WriteValue(5, 7), expect(r.write));
            const bool incrementAllowed = card::Accepts(r.increment, key) && card::Accepts(r.decrementTransferRestore, key);
            EXPECT_EQ(reader.Increment(6, 5), incrementAllowed ? BRISKOLT_OK : BRISKOLT_ACCESS_DENIED);
            EXPECT_EQ(reader.Decrement(6, 2), expect(r.decrementTransferRestore));
            const int32_t expected = 1000 + (incrementAllowed ? 5 : 0) -
                                     (card::Accepts(r.decrementTransferRestore, key) ? 2 : 0);
            EXPECT_EQ(card::DecodeValueBlock(reader.Classic().RawBlock(6))->value, expected);
        }
    }
}

// Amounts are magnitudes: under every condition, with either key, an amount
// with bit 31 set is refused and the block keeps its bytes, so no key can
// recharge a block through a decrement (001, 110) or drain it through an
// increment.
TEST(ClassicDataConditions, NegativeAmountsNeverMoveAValue) {
    for (card::AccessCondition c = 0; c < 8; ++c) {
        for (uint8_t keyType : {kKeyA, kKeyB}) {
            SCOPED_TRACE(::testing::Message() << "condition " << int{c} << (keyType == kKeyA ? " key A" : " key B"));
            TestReader reader(CardKind{"classic1k"});
            ASSERT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK);
            ASSERT_EQ(reader.WriteValue(6, 100), BRISKOLT_OK);
            ASSERT_EQ(reader.Write(kTrailer, Trailer(kTransportKey, {c, c, c, 0b011}, kKeyB1)), BRISKOLT_OK);
            ASSERT_EQ(reader.Open(kSector, keyType, keyType == kKeyA ? kTransportKey : kKeyB1), BRISKOLT_OK);
            const Bytes16 before = reader.Classic().RawBlock(6);
            for (int32_t amount : {-5, -1, INT32_MIN}) {
                SCOPED_TRACE(::testing::Message() << "amount " << amount);
                EXPECT_EQ(reader.Decrement(6, amount), BRISKOLT_BAD_ARGUMENT);
                EXPECT_EQ(reader.Increment(6, amount), BRISKOLT_BAD_ARGUMENT);
                EXPECT_EQ(reader.Classic().RawBlock(6), before);
            }
            EXPECT_EQ(reader.State(), CardState::Active) << "a refused argument keeps the login";
        }
    }
}

// The amount does not depend on the card: it is refused before the field,
// the card and what the card offers are looked at.
TEST(ValueCommandOrder, NegativeAmountIsRefusedFirst) {
    const auto negative = TestReader::Operand(-5);
    for (CardKind kind : {CardKind{"classic1k"}, CardKind{"ultralight"}, CardKind{"none"}}) {
        for (bool fieldOn : {true, false}) {
            SCOPED_TRACE(::testing::Message() << CardKindName(kind) << (fieldOn ? ", field on" : ", field off"));
            TestReader reader(kind);
            if (!fieldOn) {
                ASSERT_EQ(reader.sim.ReaderPowerDown(), BRISKOLT_OK);
            }
            EXPECT_EQ(reader.sim.MifareIncrement(4, negative.data()), BRISKOLT_BAD_ARGUMENT);
            EXPECT_EQ(reader.sim.MifareDecrement(4, negative.data()), BRISKOLT_BAD_ARGUMENT);
        }
    }
}

// A trailer write checks the access bits it carries before the access
// conditions: the guard against a sector blocked for good answers whatever
// the key, after the block's range, the card's state and the login.
TEST(TrailerWriteOrder, InconsistentBitsComeBeforeAccessConditions) {
    struct Case {
        const char* what;
        card::AccessCondition trailerCondition;
        uint8_t keyType;
        int loginSector;
        ReaderStatus badBits;      // a trailer with inconsistent access bits
        ReaderStatus changedKeyB;  // a consistent trailer that changes key B
    };
    const Case cases[] = {
        {"key A may write every part", 0b001, kKeyA, kSector, BRISKOLT_INVALID_ACCESS_BITS, BRISKOLT_OK},
        {"key A may write no part", 0b011, kKeyA, kSector, BRISKOLT_INVALID_ACCESS_BITS, BRISKOLT_ACCESS_DENIED},
        {"trailer locked for good", 0b111, kKeyB, kSector, BRISKOLT_INVALID_ACCESS_BITS, BRISKOLT_ACCESS_DENIED},
        {"another sector logged in", 0b011, kKeyA, 2, BRISKOLT_NOT_AUTHENTICATED, BRISKOLT_NOT_AUTHENTICATED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestReader reader(CardKind{"classic1k"});
        const Bytes16 configured = Trailer(kKeyA1, {0, 0, 0, c.trailerCondition}, kKeyB1);
        ASSERT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK);
        ASSERT_EQ(reader.Write(kTrailer, configured), BRISKOLT_OK);
        const Key& key = c.loginSector != kSector ? kTransportKey : c.keyType == kKeyA ? kKeyA1 : kKeyB1;
        ASSERT_EQ(reader.Open(c.loginSector, c.keyType, key), BRISKOLT_OK);

        Bytes16 badBits = configured;
        badBits[8] ^= 0x01;  // one bit of a group no longer matches its inverted copy
        EXPECT_EQ(reader.Write(kTrailer, badBits), c.badBits);
        EXPECT_EQ(reader.Classic().RawBlock(kTrailer), configured);
        EXPECT_EQ(reader.Write(kTrailer, Trailer(kKeyA1, {0, 0, 0, c.trailerCondition}, kKeyA1)), c.changedKeyB);
    }
}

TEST_F(ClassicSector, TrailerReadsHideKeyAAndUnreadableKeyB) {
    EXPECT_EQ(reader.ReadOk(kTrailer), (Bytes16{0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    Configure(Trailer(kKeyA1, {0, 0, 0, 0b011}, kKeyB1));
    const Bytes16 masked{0, 0, 0, 0, 0, 0, 0x7F, 0x07, 0x88, 0x69, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(reader.Open(kSector, kKeyA, kKeyA1), BRISKOLT_OK);
    EXPECT_EQ(reader.ReadOk(kTrailer), masked);
    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_OK);
    EXPECT_EQ(reader.ReadOk(kTrailer), masked);
}

TEST_F(ClassicSector, InconsistentAccessBitsAreNeverWritten) {
    const Bytes16 before = reader.Classic().RawBlock(kTrailer);
    const std::array<uint8_t, 3> badBits[] = {{0xFF, 0x07, 0x81}, {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};
    for (const auto& bits : badBits) {
        Bytes16 trailer = Trailer(kKeyA1, {0, 0, 0, 1}, kKeyB1);
        std::copy(bits.begin(), bits.end(), trailer.begin() + 6);
        EXPECT_EQ(reader.Write(kTrailer, trailer), BRISKOLT_INVALID_ACCESS_BITS);
        EXPECT_EQ(reader.Classic().RawBlock(kTrailer), before);
    }
}

TEST_F(ClassicSector, PermittedTrailerWriteCanLockTheTrailerForGood) {
    const Bytes16 locked = Trailer(kKeyA1, {0, 0, 0, 0b111}, kKeyB1, 0x12);
    ASSERT_EQ(reader.Write(kTrailer, locked), BRISKOLT_OK);
    EXPECT_EQ(reader.Classic().RawBlock(kTrailer), locked);
    for (uint8_t keyType : {kKeyA, kKeyB}) {
        ASSERT_EQ(reader.Open(kSector, keyType, keyType == kKeyA ? kKeyA1 : kKeyB1), BRISKOLT_OK);
        Bytes16 changedGpb = locked;
        changedGpb[9] = 0x13;
        EXPECT_EQ(reader.Write(kTrailer, changedGpb), BRISKOLT_ACCESS_DENIED);
        EXPECT_EQ(reader.sim.MifareChangeKey(kSector, kTransportKey.data()), BRISKOLT_ACCESS_DENIED);
        EXPECT_EQ(reader.Write(4, Bytes16{1}), BRISKOLT_OK) << "data blocks keep their own condition";
    }
    EXPECT_EQ(reader.Classic().RawBlock(kTrailer), locked);
}

// Condition 011: key A may write no part of the trailer, key B every part.
TEST_F(ClassicSector, TrailerWriteIsRefusedWholeIfAnyChangedPartIsNotWritable) {
    const Bytes16 configured = Trailer(kKeyA1, {0, 0, 0, 0b011}, kKeyB1);
    Configure(configured);
    ASSERT_EQ(reader.Open(kSector, kKeyA, kKeyA1), BRISKOLT_OK);
    EXPECT_EQ(reader.Write(kTrailer, Trailer(kKeyA1, {0, 0, 0, 0b011}, kTransportKey)), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.Write(kTrailer, Trailer(kTransportKey, {0, 0, 0, 0b011}, kKeyB1)), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.Classic().RawBlock(kTrailer), configured);
    EXPECT_EQ(reader.Write(kTrailer, configured), BRISKOLT_OK) << "nothing changes, nothing refused";

    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_OK);
    const Bytes16 reset = Trailer(kTransportKey, {0, 0, 0, 0b001}, kTransportKey);
    ASSERT_EQ(reader.Write(kTrailer, reset), BRISKOLT_OK);
    EXPECT_EQ(reader.Classic().RawBlock(kTrailer), reset);
}

TEST_F(ClassicSector, ChangeKeyReplacesKeyAOnly) {
    EXPECT_EQ(reader.sim.MifareChangeKey(2, kKeyA1.data()), BRISKOLT_NOT_AUTHENTICATED);
    EXPECT_EQ(reader.sim.MifareChangeKey(16, kKeyA1.data()), BRISKOLT_BAD_ARGUMENT);
    ASSERT_EQ(reader.sim.MifareChangeKey(kSector, kKeyA1.data()), BRISKOLT_OK);
    EXPECT_EQ(reader.Classic().RawBlock(kTrailer),
              Trailer(kKeyA1, {0, 0, 0, 1}, kTransportKey)) << "access bits, GPB and key B kept";
    EXPECT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_AUTH_FAILED);
    EXPECT_EQ(reader.Open(kSector, kKeyA, kKeyA1), BRISKOLT_OK);

    // Under 011 only key B may write key A.
    ASSERT_EQ(reader.Write(kTrailer, Trailer(kKeyA1, {0, 0, 0, 0b011}, kKeyB1)), BRISKOLT_OK);
    ASSERT_EQ(reader.Open(kSector, kKeyA, kKeyA1), BRISKOLT_OK);
    EXPECT_EQ(reader.sim.MifareChangeKey(kSector, kTransportKey.data()), BRISKOLT_ACCESS_DENIED);
    ASSERT_EQ(reader.Open(kSector, kKeyB, kKeyB1), BRISKOLT_OK);
    EXPECT_EQ(reader.sim.MifareChangeKey(kSector, kTransportKey.data()), BRISKOLT_OK);
    EXPECT_EQ(reader.Open(kSector, kKeyA), BRISKOLT_OK);
}

TEST(Classic4K, SixteenBlockSectorsUseFiveBlockGroups) {
    TestReader reader(CardKind{"classic4k"});
    ASSERT_EQ(reader.Open(32, kKeyA), BRISKOLT_OK);
    ASSERT_EQ(reader.Write(143, Trailer(kTransportKey, {0b000, 0b010, 0b111, 0b001}, kTransportKey)), BRISKOLT_OK);
    Bytes16 data{};
    EXPECT_EQ(reader.Write(132, Bytes16{1}), BRISKOLT_OK);
    EXPECT_EQ(reader.Write(133, Bytes16{1}), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.Read(137, data), BRISKOLT_OK);
    EXPECT_EQ(reader.Read(138, data), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.Read(142, data), BRISKOLT_ACCESS_DENIED);
    EXPECT_EQ(reader.Read(144, data), BRISKOLT_NOT_AUTHENTICATED);
    ASSERT_EQ(reader.Login(39, kKeyA), BRISKOLT_OK);
    EXPECT_EQ(reader.Read(255, data), BRISKOLT_OK);
    EXPECT_EQ(reader.Login(40, kKeyA), BRISKOLT_BAD_ARGUMENT);
}

}  // namespace
}  // namespace sim::test
