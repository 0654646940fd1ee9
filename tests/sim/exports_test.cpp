// SPDX-License-Identifier: Apache-2.0
// End to end through the shared library's exported C functions. The card in
// the field comes from the environment, once per process, so ctest runs this
// program once per card kind and passes the kind it expects as argument.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card/card_kinds.h"
#include "reader/reader_library.h"
#include "reader/reader_status.h"

namespace {

// Set once in main before RUN_ALL_TESTS and read by every test. It must name the kind the
// environment put in the field, or each expectation checks the wrong card.
std::string gKind;  // the card kind this run expects

// The kind this run expects, from the registry; nullptr for the empty
// reader (and for a name the registry lacks, which leaves the field empty).
const card::CardKindEntry* ExpectedCard() {
    // FindCardKind returns nullptr for an unknown name, and an entry whose model is None is the
    // empty reader. Both map to nullptr, and the tests then expect NO_CARD.
    const card::CardKindEntry* kind = card::FindCardKind(gKind);
    return kind != nullptr && kind->model != card::CardModel::None ? kind : nullptr;
}

std::vector<uint8_t> ExpectedUid() {
    // Dereferences ExpectedCard unchecked; call it only once a card is known to be present.
    const auto uid = ExpectedCard()->uid;
    return {uid.begin(), uid.end()};
}

// Decided by the family's memory layout rather than the kind name, so every kind whose family
// describes Classic memory runs the Classic tests.
bool IsClassic() {
    return ExpectedCard() != nullptr && card::Describe(ExpectedCard()->family).memory == card::Memory::Classic;
}

// Six 0xFF bytes: the key the Classic logins present, and the new key in the empty-field ChangeKey
// call.
const uint8_t kTransportKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(Exports, AnticollisionFindsTheCardOfThisRun) {
    uint8_t atq[2]{};
    uint8_t uid[25]{};
    uint8_t sak = 0;
    uint8_t length = 0;
    const card::CardKindEntry* card = ExpectedCard();
    if (card == nullptr) {
        EXPECT_EQ(MifareRequest(atq), BRISKOLT_NO_CARD);
        EXPECT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_NO_CARD);
        return;
    }
    ASSERT_EQ(MifareRequest(atq), BRISKOLT_OK);
    // ATQA arrives low byte first; bytes 44 00 would assemble to 0x0044.
    EXPECT_EQ(atq[0] | atq[1] << 8, card->atqa);
    ASSERT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_OK);
    EXPECT_EQ(std::vector<uint8_t>(uid, uid + length), ExpectedUid());
    EXPECT_EQ(sak, card->sak);
    // A halted card ignores the plain REQUEST, yet MifareSelect still reaches it and reports the
    // same UID.
    ASSERT_EQ(MifareHalt(), BRISKOLT_OK);
    EXPECT_EQ(MifareRequest(atq), BRISKOLT_NO_CARD);
    uint8_t uid32[32]{};
    ASSERT_EQ(MifareSelect(uid32, &length), BRISKOLT_OK);
    EXPECT_EQ(std::vector<uint8_t>(uid32, uid32 + length), ExpectedUid());
}

TEST(Exports, ClassicLoginWriteAndReadBack) {
    if (!IsClassic()) {
        GTEST_SKIP() << "not a Classic card";
    }
    uint8_t uid[32];
    uint8_t length = 0;
    ASSERT_EQ(MifareSelect(uid, &length), BRISKOLT_OK);
    // Sector 1 of a Classic card holds blocks 4 to 7, so this one login covers data block 4 and
    // value block 5.
    ASSERT_EQ(MifareLogin(1, 0xAA, kTransportKey), BRISKOLT_OK);
    const uint8_t data[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(CardWrite(4, data, 16), BRISKOLT_OK);
    uint8_t out[25]{};
    // CardRead reports 16 bytes for a Classic block; MifareReadBlock reads the same block by a
    // second export.
    ASSERT_EQ(CardRead(4, out, &length), BRISKOLT_OK);
    ASSERT_EQ(length, 16);
    EXPECT_EQ(std::memcmp(out, data, 16), 0);
    uint8_t block[20]{};
    ASSERT_EQ(MifareReadBlock(4, block), BRISKOLT_OK);
    EXPECT_EQ(std::memcmp(block, data, 16), 0);
}

TEST(Exports, ClassicValueBlockArithmetic) {
    if (!IsClassic()) {
        GTEST_SKIP() << "not a Classic card";
    }
    uint8_t uid[32];
    uint8_t length = 0;
    ASSERT_EQ(MifareSelect(uid, &length), BRISKOLT_OK);
    ASSERT_EQ(MifareLogin(1, 0xAA, kTransportKey), BRISKOLT_OK);
    // Values are little-endian 32-bit, so E8 03 is 1000; 1000 + 234 - 34 = 1200 is what the
    // read-back must give.
    const uint8_t start[16] = {0xE8, 0x03};  // 1000
    const uint8_t plus[16] = {0xEA};         // 234
    const uint8_t minus[16] = {0x22};        // 34
    ASSERT_EQ(MifareWriteValue(5, start), BRISKOLT_OK);
    ASSERT_EQ(MifareIncrement(5, plus), BRISKOLT_OK);
    ASSERT_EQ(MifareDecrement(5, minus), BRISKOLT_OK);
    uint8_t value[25]{};
    ASSERT_EQ(MifareReadValue(5, value), BRISKOLT_OK);
    EXPECT_EQ(value[0] | value[1] << 8 | value[2] << 16 | value[3] << 24, 1200);
}

TEST(Exports, UltralightPageWriteAndReadBack) {
    // Chosen by kind name, not family, so only the ultralight run takes this test.
    if (gKind != "ultralight") {
        GTEST_SKIP() << "not an Ultralight";
    }
    uint8_t uid[25];
    uint8_t sak = 0;
    uint8_t length = 0;
    ASSERT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_OK);
    // The Ultralight has no sector keys, so a login is refused as not supported rather than
    // failing authentication.
    EXPECT_EQ(MifareLogin(0, 0xAA, kTransportKey), BRISKOLT_NOT_SUPPORTED);
    const uint8_t page[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(CardWrite(4, page, 4), BRISKOLT_OK);
    uint8_t out[25]{};
    ASSERT_EQ(CardRead(4, out, &length), BRISKOLT_OK);
    // A read of page 4 returns four consecutive pages, 16 bytes, though only the first 4 were
    // written here, so only those are compared.
    ASSERT_EQ(length, 16);
    EXPECT_EQ(std::memcmp(out, page, 4), 0);
}

TEST(Exports, DualCardAnswersAtsAndApdus) {
    uint8_t uid[25];
    uint8_t sak = 0;
    uint8_t length = 0;
    uint8_t ats[256]{};
    char response[508];
    if (gKind != "dual") {
        // Another card has no ISO/IEC 14443-4; an empty field has no card.
        const ReaderStatus expected = ExpectedCard() != nullptr ? BRISKOLT_NOT_ISO14443_4 : BRISKOLT_NO_CARD;
        // A present card is selected first, so the refusal comes from the missing protocol and not
        // from a missing selection.
        if (ExpectedCard() != nullptr) {
            ASSERT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_OK);
        }
        EXPECT_EQ(ProGetAts(ats, &length), expected);
        EXPECT_EQ(ProExchangeHex("00 84 00 00 08", response), expected);
        return;
    }
    ASSERT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_OK);
    ASSERT_EQ(ProGetAts(ats, &length), BRISKOLT_OK);
    // The ATS's first byte is its own length, and the export counts that byte in length.
    EXPECT_EQ(length, 13);
    EXPECT_EQ(ats[0], length);
    ASSERT_EQ(ProExchangeHex("00A4040009F054454C564F52494E00", response), BRISKOLT_OK);
    EXPECT_STREQ(response, "6F0B8409F054454C564F52494E9000");
    ASSERT_EQ(ProDeselect(), BRISKOLT_OK);
    // After ProDeselect the card no longer speaks the protocol, so the exchange is refused.
    EXPECT_EQ(ProExchangeHex("0084000004", response), BRISKOLT_NOT_ISO14443_4);
}

// An empty field: every card operation, whatever the card kind would be,
// answers that no card is there (and none crashes for want of a card).
TEST(Exports, AnEmptyFieldAnswersNoCardToEveryCardOperation) {
    if (ExpectedCard() != nullptr) {
        GTEST_SKIP() << "a card is in the field";
    }
    uint8_t data[25]{};
    uint8_t length = 0;
    const uint8_t block[16]{};
    EXPECT_EQ(MifareLogin(1, BRISKOLT_KEY_TYPE_A, kTransportKey), BRISKOLT_NO_CARD);
    EXPECT_EQ(CardRead(4, data, &length), BRISKOLT_NO_CARD);
    EXPECT_EQ(CardWrite(4, block, 16), BRISKOLT_NO_CARD);
    EXPECT_EQ(MifareReadValue(4, data), BRISKOLT_NO_CARD);
    EXPECT_EQ(MifareIncrement(4, block), BRISKOLT_NO_CARD);
    EXPECT_EQ(MifareChangeKey(1, kTransportKey), BRISKOLT_NO_CARD);
    // Even HALT and DESELECT, which carry no data, report NO_CARD.
    EXPECT_EQ(MifareHalt(), BRISKOLT_NO_CARD);
    EXPECT_EQ(ProDeselect(), BRISKOLT_NO_CARD);
}

TEST(Exports, ReaderOperationsWorkWithAnyCard) {
    char version[25];
    // The 25-byte buffer holds the expected 18-character string and its terminator.
    ASSERT_EQ(GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_STREQ(version, "Briskolt sim 1.0.0");
    const uint8_t text[] = "abc";
    // Writes 4 bytes at address 10, the three letters and the literal's terminator, so the
    // read-back compares as a C string.
    ASSERT_EQ(EepromWrite(10, 4, text), BRISKOLT_OK);
    uint8_t out[20]{};
    ASSERT_EQ(EepromRead(10, 4, out), BRISKOLT_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "abc");
    // 21 bytes from address 0 and a negative beep length are both refused as bad arguments.
    EXPECT_EQ(EepromRead(0, 21, out), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(ReaderSetLed(1, 1), BRISKOLT_OK);
    EXPECT_EQ(ReaderBeep(-5), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(ReaderBeepRepeat(2, 100, 100), BRISKOLT_OK);
    // Power-down blocks card access with its own status. After power-up, the select result again
    // depends on whether this run has a card.
    ASSERT_EQ(ReaderPowerDown(), BRISKOLT_OK);
    uint8_t uid[25];
    uint8_t sak = 0;
    uint8_t length = 0;
    EXPECT_EQ(CardSelect(uid, &sak, &length), BRISKOLT_POWERED_DOWN);
    ASSERT_EQ(ReaderPowerUp(), BRISKOLT_OK);
    EXPECT_EQ(CardSelect(uid, &sak, &length), ExpectedCard() ? BRISKOLT_OK : BRISKOLT_NO_CARD);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest first removes the flags it knows, so exactly the card kind must remain.
    // Otherwise the program exits with 2 before any test runs.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KIND (of the card registry)\n", argv[0]);
        return 2;
    }
    gKind = argv[1];
    return RUN_ALL_TESTS();
}
