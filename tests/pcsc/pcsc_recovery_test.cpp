// SPDX-License-Identifier: Apache-2.0
// What the library does when PC/SC fails between or during calls: the card
// pulled, pcscd gone and back, the honest fallbacks that end a connection,
// and the checks made before any card was selected.
#include <gtest/gtest.h>

#include "tests/pcsc/pcsc_reader_fixture.h"
#include "reader/reader_status.h"

namespace pcsc_test {
namespace {

using pcsc::Disposition;
using pcsc::PcscResult;

TEST_F(PcscReaderTest, CardPulledMidCallGivesAStatusAndTheNextSelectRecovers) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Dual), BRISKOLT_OK);
    transport.Play({S("00 84 00 00 04", "", PcscResult::CardRemoved)});
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t length = 0;
    const auto apdu = Bytes("00 84 00 00 04");
    EXPECT_EQ(StatusText(reader.ProExchange(apdu.data(), 5, response, &length)),
              StatusText(BRISKOLT_PCSC_CARD_REMOVED));
    // The card is gone from the reader's view: no further APDU until a Select.
    transport.cardPresent = false;
    EXPECT_EQ(StatusText(reader.ProExchange(apdu.data(), 5, response, &length)), StatusText(BRISKOLT_NO_CARD));
    transport.cardPresent = true;
    EXPECT_EQ(StatusText(reader.ProExchange(apdu.data(), 5, response, &length)),
              StatusText(BRISKOLT_NOT_ISO14443_4));
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Dual)), StatusText(BRISKOLT_OK));
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, PcscdGoneGivesNoServiceAndTheNextSelectMakesANewContext) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    transport.Play({S("FF 82 00 00 06 FF FF FF FF FF FF", "", PcscResult::NoService)});
    const uint8_t key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(StatusText(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, key)), StatusText(BRISKOLT_PCSC_NO_SERVICE));
    transport.establishResult = PcscResult::NoService;  // still down
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_PCSC_NO_SERVICE));
    transport.script.clear();
    transport.establishResult = PcscResult::Ok;  // back
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_OK));
    EXPECT_EQ(transport.establishCount, 3);
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, StaleContextAfterAPcscdRestartIsReplacedOnce) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    transport.Release();  // pcscd restarted: the old context is unknown to it
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_OK));
    EXPECT_EQ(transport.establishCount, 2);
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, WithoutDirectTransmitHaltEndsTheConnectionAndSelectWakesTheCard) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    EXPECT_EQ(reader.MifareHalt(), BRISKOLT_OK);
    ASSERT_EQ(transport.disconnects.size(), 1u);
    EXPECT_EQ(transport.disconnects.back(), Disposition::Leave);
    EXPECT_EQ(StatusText(reader.MifareHalt()), StatusText(BRISKOLT_WRONG_STATE));
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_OK));
    EXPECT_EQ(transport.connectedTo.size(), 2u);
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, WithoutDirectTransmitPowerDownUnpowersTheCardUntilPowerUpAndSelect) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    EXPECT_EQ(reader.ReaderPowerDown(), BRISKOLT_OK);
    ASSERT_EQ(transport.disconnects.size(), 1u);
    EXPECT_EQ(transport.disconnects.back(), Disposition::Unpower);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_POWERED_DOWN));
    EXPECT_EQ(StatusText(reader.ReaderBeep(10)), StatusText(BRISKOLT_POWERED_DOWN));
    EXPECT_EQ(reader.ReaderPowerUp(), BRISKOLT_OK);
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_OK));
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, SelectResetsTheCardOfAnOpenConnection) {
    ASSERT_EQ(Select(ReaderKind::Vendor, CardKind::Classic1K), BRISKOLT_OK);
    ASSERT_EQ(Select(ReaderKind::Vendor, CardKind::Classic1K), BRISKOLT_OK);
    ASSERT_EQ(transport.disconnects.size(), 1u);
    EXPECT_EQ(transport.disconnects.back(), Disposition::Reset);
    ExpectScriptPlayed();
}

TEST_F(PcscReaderTest, WithoutTheVendorTextFirmwareIsTheReadersVendorNameAndVersion) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    transport.attribResult = PcscResult::Ok;
    transport.vendorName = Bytes("41 43 4D 45 20 55 53 42 00");  // "ACME USB"
    // The CCID driver's bcdDevice << 16: 3.47 in BCD, as one reader has it.
    transport.vendorVersion = Bytes("00 00 47 03");
    char version[BRISKOLT_VERSION_SIZE];
    ASSERT_EQ(reader.GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_STREQ(version, "ACME USB 3.47");
    // A build number is kept; the text is cut to the 24 characters the buffer holds.
    transport.vendorName = Bytes("41 43 4D 45 20 43 6F 6E 74 61 63 74 6C 65 73 73 20 55 53 42 00");  // "ACME Contactless USB"
    transport.vendorVersion = Bytes("05 00 02 01");
    ASSERT_EQ(reader.GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_STREQ(version, "ACME Contactless USB 1.0");
    ExpectScriptPlayed();
}

TEST(PcscReaderChoice, ThePatternPicksAReaderByAnyCaseOfPartOfItsName) {
    struct Case {
        std::string pattern;
        bool cardInFirst;
        std::string chosen;  // empty: NO_READER
    };
    const Case cases[] = {
        {"", true, "Beta Contactless 00 00"},  // both hold a card: the contactless one
        {"", false, "Alpha 00 00"},  // no card anywhere: NO_CARD
        {"beta", true, "Beta Contactless 00 00"},
        {"CONTACTLESS", true, "Beta Contactless 00 00"},
        {"gamma", true, ""},
    };
    for (const Case& c : cases) {
        ScriptedTransport transport;
        transport.readers = {"Alpha 00 00", "Beta Contactless 00 00"};
        transport.cardPresent = c.cardInFirst;
        transport.atr = AtrOf(CardKind::Classic1K);
        transport.Play(SelectSteps(ReaderKind::Basic, CardKind::Classic1K));
        pcsc::PcscReader reader(transport, pcsc::PcscConfig{c.pattern, 0, 0});
        uint8_t uid[BRISKOLT_MIFARE_UID_SIZE];
        uint8_t length = 0;
        const ReaderStatus s = reader.MifareSelect(uid, &length);
        if (c.chosen.empty()) {
            EXPECT_EQ(StatusText(s), StatusText(BRISKOLT_PCSC_NO_READER)) << c.pattern;
            EXPECT_TRUE(transport.connectedTo.empty());
        } else if (c.cardInFirst) {
            ASSERT_EQ(transport.connectedTo.size(), 1u) << c.pattern;
            EXPECT_EQ(transport.connectedTo[0], c.chosen) << c.pattern;
        } else {
            EXPECT_EQ(StatusText(s), StatusText(BRISKOLT_NO_CARD)) << c.pattern;
        }
    }
}

}  // namespace
}  // namespace pcsc_test
