// SPDX-License-Identifier: Apache-2.0
// ISO/IEC 14443-3 states and anticollision for every card kind, and the
// identities the reader reports for each.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "card/card_kinds.h"
#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

struct Kind {
    const char* name;
    CardKind kind;
    std::array<uint8_t, 2> atq;  // as returned: least significant byte first
    uint8_t sak;
    std::vector<uint8_t> uid;

    friend void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }
};

// The identity the card registry gives the kind.
Kind Registered(const char* name) {
    const card::CardKindEntry* row = card::FindCardKind(name);
    if (row == nullptr) {
        ADD_FAILURE() << name << " is not in the card registry";
        return {name, CardKind{name}, {}, 0, {}};
    }
    return {name, CardKind{row->name}, {static_cast<uint8_t>(row->atqa & 0xFF), static_cast<uint8_t>(row->atqa >> 8)},
            row->sak, {row->uid.begin(), row->uid.end()}};
}

class CardStates : public ::testing::TestWithParam<Kind> {
protected:
    TestReader reader{GetParam().kind};

    ReaderStatus Request(std::array<uint8_t, 2>* atq = nullptr) {
        std::array<uint8_t, 2> buffer{};
        const ReaderStatus s = reader.sim.MifareRequest(buffer.data());
        if (atq != nullptr) {
            *atq = buffer;
        }
        return s;
    }
};

TEST_P(CardStates, RequestAnswersOnlyAnIdleCard) {
    std::array<uint8_t, 2> atq{};
    ASSERT_EQ(Request(&atq), BRISKOLT_OK);
    EXPECT_EQ(atq, GetParam().atq);
    EXPECT_EQ(reader.State(), CardState::Ready);
    // A ready card takes a second REQA as an unexpected command: silent, back to idle.
    EXPECT_EQ(Request(), BRISKOLT_NO_CARD);
    EXPECT_EQ(reader.State(), CardState::Idle);
    EXPECT_EQ(Request(), BRISKOLT_OK);
}

TEST_P(CardStates, SelectReportsTheIdentityFromIdleOrReady) {
    for (bool requestFirst : {false, true}) {
        TestReader fresh(GetParam().kind);
        if (requestFirst) {
            uint8_t atq[2];
            ASSERT_EQ(fresh.sim.MifareRequest(atq), BRISKOLT_OK);
        }
        uint8_t uid[25];
        std::fill(std::begin(uid), std::end(uid), 0xCC);
        uint8_t sak = 0xCC;
        uint8_t length = 0;
        ASSERT_EQ(fresh.sim.CardSelect(uid, &sak, &length), BRISKOLT_OK);
        EXPECT_EQ(std::vector<uint8_t>(uid, uid + length), GetParam().uid);
        EXPECT_EQ(uid[length], 0xCC) << "nothing past the UID";
        EXPECT_EQ(sak, GetParam().sak);
        EXPECT_EQ(fresh.State(), CardState::Active);

        uint8_t uid32[32]{};
        uint8_t length32 = 0;
        ASSERT_EQ(fresh.sim.MifareSelect(uid32, &length32), BRISKOLT_OK);
        EXPECT_EQ(std::vector<uint8_t>(uid32, uid32 + length32), GetParam().uid);
    }
}

TEST_P(CardStates, HaltedCardIgnoresRequestUntilSelectWakesIt) {
    EXPECT_EQ(reader.sim.MifareHalt(), BRISKOLT_WRONG_STATE) << "idle card cannot be halted";
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.MifareHalt(), BRISKOLT_OK);
    EXPECT_EQ(reader.State(), CardState::Halt);
    EXPECT_EQ(Request(), BRISKOLT_NO_CARD);
    EXPECT_EQ(reader.sim.MifareHalt(), BRISKOLT_WRONG_STATE);
    Bytes16 page{};
    EXPECT_EQ(reader.Read(4, page), BRISKOLT_WRONG_STATE);
    EXPECT_EQ(reader.State(), CardState::Halt);
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    EXPECT_EQ(reader.State(), CardState::Active);
}

TEST_P(CardStates, WakeUpAnswersAHaltedCardToo) {
    Card& card = *reader.sim.CardInField();
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    ASSERT_EQ(card.Halt(), BRISKOLT_OK);
    EXPECT_EQ(card.Request(), std::nullopt);
    EXPECT_EQ(card.WakeUp(), card.Identity().atqa);
    EXPECT_EQ(reader.State(), CardState::Ready);
    EXPECT_EQ(card.WakeUp(), std::nullopt) << "a ready card takes WUPA as unexpected";
    EXPECT_EQ(reader.State(), CardState::Halt) << "and falls back to halt, where it came from";
    card.FieldReset();
    EXPECT_EQ(card.WakeUp(), card.Identity().atqa);
}

TEST_P(CardStates, PowerDownDropsTheCardToIdle) {
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.ReaderPowerDown(), BRISKOLT_OK);
    EXPECT_EQ(reader.Select(), BRISKOLT_POWERED_DOWN);
    EXPECT_EQ(Request(), BRISKOLT_POWERED_DOWN);
    ASSERT_EQ(reader.sim.ReaderPowerUp(), BRISKOLT_OK);
    EXPECT_EQ(reader.State(), CardState::Idle);
    Bytes16 data{};
    EXPECT_EQ(reader.Read(4, data), BRISKOLT_WRONG_STATE);
    EXPECT_EQ(Request(), BRISKOLT_OK);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, CardStates,
    ::testing::Values(Registered("classic1k"), Registered("classic4k"), Registered("ultralight"), Registered("dual")),
    [](const auto& info) { return std::string(info.param.name); });

// A failed authentication silences the card: it falls back to idle, or to
// halt when a select had woken it from halt, and only a select revives it.
TEST(FailedAuthentication, CardMustBeSelectedAgain) {
    const Key wrong{1, 2, 3, 4, 5, 6};
    for (bool wokenFromHalt : {false, true}) {
        SCOPED_TRACE(wokenFromHalt ? "woken from halt" : "from idle");
        TestReader reader(CardKind{"classic1k"});
        ASSERT_EQ(reader.Select(), BRISKOLT_OK);
        if (wokenFromHalt) {
            ASSERT_EQ(reader.sim.MifareHalt(), BRISKOLT_OK);
            ASSERT_EQ(reader.Select(), BRISKOLT_OK);
        }
        ASSERT_EQ(reader.Login(1, kKeyA), BRISKOLT_OK);
        EXPECT_EQ(reader.Login(1, kKeyA, wrong), BRISKOLT_AUTH_FAILED);
        EXPECT_EQ(reader.State(), wokenFromHalt ? CardState::Halt : CardState::Idle);
        Bytes16 data{};
        EXPECT_EQ(reader.Read(4, data), BRISKOLT_WRONG_STATE) << "the earlier login is gone";
        EXPECT_EQ(reader.Login(1, kKeyA), BRISKOLT_WRONG_STATE);
        ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
        EXPECT_EQ(reader.Read(4, data), BRISKOLT_OK);
    }
}

// A reader that wakes the card with a WUPA of its own and then selects it
// (as a PN53x does) leaves it in the same state as the one-step select: a
// card woken from halt goes back to halt when it falls silent.
TEST(FailedAuthentication, AfterWupaThenSelectFallsBackAsAfterSelect) {
    for (bool fromHalt : {false, true}) {
        SCOPED_TRACE(fromHalt ? "woken from halt" : "from idle");
        TestReader reader(CardKind{"classic1k"});
        Card& card = *reader.sim.CardInField();
        if (fromHalt) {
            ASSERT_EQ(reader.Select(), BRISKOLT_OK);
            ASSERT_EQ(reader.sim.MifareHalt(), BRISKOLT_OK);
        }
        // The card alone, as the PN53x engine drives it: the reader in front
        // of it did not select it.
        ASSERT_TRUE(card.WakeUp().has_value());
        card.WakeUpAndSelect();
        // AUTH for block 4 with a wrong key: the card does not answer.
        const std::vector<uint8_t> auth{0x60, 0x04, 1, 2, 3, 4, 5, 6, 0x3A, 0x51, 0x7C, 0x92};
        EXPECT_EQ(card.Receive(auth).kind, CardReply::Kind::Silence);
        EXPECT_EQ(reader.State(), fromHalt ? CardState::Halt : CardState::Idle);
    }
}

TEST(Selection, ReselectingForgetsTheLogin) {
    TestReader reader(CardKind{"classic1k"});
    ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    Bytes16 data{};
    EXPECT_EQ(reader.Read(4, data), BRISKOLT_NOT_AUTHENTICATED);
}

TEST(CardWithUid, TakesTheUidAndItsSizeBits) {
    const std::vector<uint8_t> uid4{0x01, 0x02, 0x03, 0x04};
    const std::vector<uint8_t> uid7{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    struct Case {
        CardKind kind;
        const std::vector<uint8_t>& uid;
        std::optional<uint16_t> atqa;  // nothing: refused
    };
    const Case cases[] = {
        {CardKind{"classic1k"}, uid4, 0x0004}, {CardKind{"classic1k"}, uid7, 0x0044},
        {CardKind{"classic4k"}, uid7, 0x0042}, {CardKind{"dual"}, uid4, 0x0004},
        {CardKind{"ultralight"}, uid7, 0x0044}, {CardKind{"ultralight"}, uid4, std::nullopt},
        {CardKind{"none"}, uid4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << CardKindName(c.kind) << " UID of " << c.uid.size());
        const auto card = MakeCard(c.kind, c.uid);
        ASSERT_EQ(card != nullptr, c.atqa.has_value());
        if (card) {
            EXPECT_EQ(card->Identity().uid, c.uid);
            EXPECT_EQ(card->Identity().atqa, *c.atqa);
            EXPECT_EQ(card->Identity().sak, MakeCard(c.kind)->Identity().sak);
        }
    }
    const auto custom = MakeCard(CardKind{"classic1k"}, uid4);
    const auto& block0 = dynamic_cast<ClassicCard&>(*custom).RawBlock(0);
    EXPECT_EQ(std::vector<uint8_t>(block0.begin(), block0.begin() + 5),
              (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x04})) << "UID and BCC in block 0";
}

}  // namespace
}  // namespace sim::test
