// SPDX-License-Identifier: Apache-2.0
// The DESFire EV1's random UID, through the card's air entry: after
// SetConfiguration's option, anticollision answers a new 4-byte 08... ID at
// each activation with the ATQA of a single-size UID, and GetCardUID still
// gives the card's own UID. The host runs a legacy DES session (the PICC
// master key as delivered) over ISO/IEC 14443-4.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <set>

#include "card/block_cipher.h"
#include "card/crc.h"
#include "reader/reader_status.h"
#include "sim/model/card_factory.h"
#include "sim/model/simulator.h"
#include "tests/sim/desfire_hex.h"

namespace {

using desfire_test::Hex;
using Bytes = card::Cipher::Bytes;
using card::Cipher;
using card::CipherKind;

const Cipher kZeroDes(CipherKind::Des, Bytes(8, 0x00));

Bytes Frame(sim::Card& card, const Bytes& frame) {
    Bytes answer;
    EXPECT_EQ(card.Exchange(frame, answer), BRISKOLT_OK);
    return answer;
}

// Legacy authentication with the zero DES PICC master key: c1 = D(RndA),
// c2 = D(RndB' xor c1); the card proves the key with E(RndA'). The session
// key: RndA 0-3 || RndB 0-3.
std::optional<Cipher> AuthenticateLegacy(sim::Card& card) {
    const Bytes first = Frame(card, {0x0A, 0x00});
    if (first.size() != 9 || first[0] != 0xAF) {
        return std::nullopt;
    }
    const Bytes rndB = kZeroDes.DecryptEcb(Bytes(first.begin() + 1, first.end()));
    const Bytes rndA = Hex("0102030405060708");
    const Bytes c1 = kZeroDes.DecryptEcb(rndA);
    Bytes x(rndB.begin() + 1, rndB.end());
    x.push_back(rndB[0]);
    for (size_t i = 0; i < 8; ++i) {
        x[i] ^= c1[i];
    }
    Bytes token{0xAF};
    for (const Bytes& part : {c1, kZeroDes.DecryptEcb(x)}) {
        token.insert(token.end(), part.begin(), part.end());
    }
    const Bytes second = Frame(card, token);
    if (second.size() != 9 || second[0] != 0x00 ||
        kZeroDes.DecryptEcb(Bytes(second.begin() + 1, second.end())) != Hex("0203040506070801")) {
        return std::nullopt;
    }
    Bytes key(rndA.begin(), rndA.begin() + 4);
    key.insert(key.end(), rndB.begin(), rndB.begin() + 4);
    return Cipher(CipherKind::Des, key);
}

// SetConfiguration option 00 with the configuration byte: byte || CRC16,
// zero padded, deciphered by the host as the legacy scheme sends.
uint8_t SetConfiguration(sim::Card& card, const Cipher& session, uint8_t configuration) {
    Bytes plain{configuration};
    const auto crc = card::CrcA(plain);
    plain.insert(plain.end(), crc.begin(), crc.end());
    plain.resize(8, 0x00);
    Bytes command{0x5C, 0x00};
    const Bytes cryptogram = session.DecryptEcb(plain);
    command.insert(command.end(), cryptogram.begin(), cryptogram.end());
    return Frame(card, command).at(0);
}

// GetCardUID: UID || CRC16, enciphered by the card (CBC, zero IV).
Bytes CardUid(sim::Card& card, const Cipher& session) {
    const Bytes answer = Frame(card, {0x51});
    EXPECT_EQ(answer.size(), 17u);
    if (answer.size() != 17 || answer[0] != 0x00) {
        return {};
    }
    Bytes iv(8, 0x00);
    const Bytes plain = session.DecryptCbc(Bytes(answer.begin() + 1, answer.end()), iv);
    const Bytes uid(plain.begin(), plain.begin() + 7);
    const auto crc = card::CrcA(uid);
    EXPECT_TRUE(std::equal(crc.begin(), crc.end(), plain.begin() + 7)) << "GetCardUID's CRC";
    return uid;
}

struct Activation {
    uint16_t atqa = 0;
    Bytes uid;  // UID CL1 without its BCC
    uint8_t sak = 0;
};

// Power cycle, REQA, anticollision and select at level 1, as a reader runs them.
Activation ActivateAfterPowerCycle(sim::Card& card) {
    card.FieldReset();
    Activation seen;
    seen.atqa = card.Request().value_or(0);
    const auto cl1 = card.Anticollision(1, {}, 0);
    if (!cl1) {
        return seen;
    }
    seen.uid.assign(cl1->begin(), cl1->begin() + 4);
    seen.sak = card.Select(1, *cl1).value_or(0xFF);
    return seen;
}

TEST(DesfireRandomUid, AnticollisionAnswersANewRandomIdGetCardUidTheRealOne) {
    auto card = sim::MakeCard(sim::CardKind{"desfire-ev1-4k"}, {}, 7);
    ASSERT_NE(card, nullptr);
    const Bytes realUid = card->Identity().uid;
    ASSERT_EQ(realUid.size(), 7u);

    // Before the option: the fixed 7-byte UID, cascade tag first, at every activation.
    const Activation fixed = ActivateAfterPowerCycle(*card);
    EXPECT_EQ(fixed.atqa, 0x0344);
    EXPECT_EQ(fixed.uid, Bytes({0x88, realUid[0], realUid[1], realUid[2]}));
    EXPECT_EQ(fixed.sak, sim::kSakCascadeBit);
    EXPECT_EQ(ActivateAfterPowerCycle(*card).uid, fixed.uid);

    card->WakeUpAndSelect();
    const auto session = AuthenticateLegacy(*card);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(SetConfiguration(*card, *session, 0x02), 0x00);

    // After it, and across power cycles: a new 4-byte 08... ID each time,
    // single-size ATQA, the same SAK; the identity readers are told follows.
    std::set<Bytes> ids;
    for (int i = 0; i < 3; ++i) {
        const Activation random = ActivateAfterPowerCycle(*card);
        EXPECT_EQ(random.atqa, 0x0304);
        ASSERT_EQ(random.uid.size(), 4u);
        EXPECT_EQ(random.uid[0], 0x08);
        EXPECT_EQ(random.sak, 0x20) << "one cascade level";
        EXPECT_EQ(card->State(), sim::CardState::Active);
        EXPECT_EQ(card->Identity().uid, random.uid);
        EXPECT_EQ(card->Identity().atqa, 0x0304);
        ids.insert(random.uid);
    }
    EXPECT_EQ(ids.size(), 3u) << "a new ID at each activation";
    card->WakeUpAndSelect();
    EXPECT_FALSE(ids.contains(card->Identity().uid)) << "the reader's shortcut activates anew too";

    // HLTA, then WUPA: the halted card is selected again by the ID it has.
    const Bytes beforeHalt = card->Identity().uid;
    ASSERT_EQ(card->Halt(), BRISKOLT_OK);
    ASSERT_EQ(card->WakeUp(), std::optional<uint16_t>(0x0304));
    const auto cl1 = card->Anticollision(1, {}, 0);
    ASSERT_TRUE(cl1.has_value());
    EXPECT_EQ(Bytes(cl1->begin(), cl1->begin() + 4), beforeHalt);
    EXPECT_EQ(card->Select(1, *cl1), std::optional<uint8_t>(0x20));

    // The real UID: behind authentication, and hidden from GetVersion.
    EXPECT_EQ(Frame(*card, {0x51}), Bytes{0xAE});
    const auto again = AuthenticateLegacy(*card);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(CardUid(*card, *again), realUid);
}

// The same seed draws the same IDs: a test bench replays a run.
TEST(DesfireRandomUid, TheSeedDecidesTheIds) {
    std::array<Bytes, 2> first;
    for (auto& id : first) {
        auto card = sim::MakeCard(sim::CardKind{"desfire-ev1-2k"}, {}, 11);
        card->WakeUpAndSelect();
        const auto session = AuthenticateLegacy(*card);
        ASSERT_TRUE(session.has_value());
        ASSERT_EQ(SetConfiguration(*card, *session, 0x02), 0x00);
        id = ActivateAfterPowerCycle(*card).uid;
    }
    EXPECT_EQ(first[0], first[1]);
}

// The simulator library's select reports the ID of each activation.
TEST(DesfireRandomUid, TheLibrarySelectReportsEachNewId) {
    auto card = sim::MakeCard(sim::CardKind{"desfire-ev1-8k"}, {}, 3);
    card->WakeUpAndSelect();
    const auto session = AuthenticateLegacy(*card);
    ASSERT_TRUE(session.has_value());
    ASSERT_EQ(SetConfiguration(*card, *session, 0x02), 0x00);
    sim::Simulator reader(std::move(card));
    std::set<Bytes> ids;
    for (int i = 0; i < 2; ++i) {
        uint8_t uid[BRISKOLT_CARD_UID_SIZE]{};
        uint8_t sak = 0;
        uint8_t length = 0;
        ASSERT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_OK);
        EXPECT_EQ(length, 4);
        EXPECT_EQ(uid[0], 0x08);
        EXPECT_EQ(sak, 0x20);
        ids.insert(Bytes(uid, uid + length));
    }
    EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
