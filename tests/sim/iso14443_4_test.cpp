// SPDX-License-Identifier: Apache-2.0
// ISO/IEC 14443-4 on the dual card: ATS, exchanges with and without a prior
// RATS, deselection, the length limits and the hex form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

class Iso14443_4 : public ::testing::Test {
protected:
    // Each test starts with the dual card selected but sent no RATS, so it can choose between
    // ProGetAts and a direct exchange.
    void SetUp() override { ASSERT_EQ(reader.Select(), BRISKOLT_OK); }

    // Wraps ProExchange so that on failure response is emptied instead of taking unset bytes from
    // out.
    ReaderStatus Exchange(const std::vector<uint8_t>& apdu, std::vector<uint8_t>& response) {
        uint8_t out[256];
        uint8_t length = 0;
        const ReaderStatus s =
            reader.sim.ProExchange(apdu.data(), static_cast<int32_t>(apdu.size()), out, &length);
        response.assign(out, out + (s == BRISKOLT_OK ? length : 0));
        return s;
    }
    // Fills the buffer with 'x' first so the terminator check catches text left unterminated. The
    // cases below expect empty text on each failing status.
    std::string Hex(const char* apdu, ReaderStatus expected = BRISKOLT_OK) {
        char response[508];
        std::memset(response, 'x', sizeof response);
        EXPECT_EQ(reader.sim.ProExchangeHex(apdu, response), expected) << apdu;
        EXPECT_NE(std::memchr(response, '\0', sizeof response), nullptr) << "always terminated";
        return response;
    }
    // GET CHALLENGE asking for le random bytes; the answer is le bytes plus SW1 SW2.
    static std::vector<uint8_t> GetChallenge(uint8_t le) { return {0x00, 0x84, 0x00, 0x00, le}; }

    TestReader reader{CardKind{"dual"}};
};

TEST_F(Iso14443_4, AtsComesWithItsLengthByteAndEndsClassicAccess) {
    uint8_t ats[256];
    uint8_t length = 0;
    ASSERT_EQ(reader.sim.ProGetAts(ats, &length), BRISKOLT_OK);
    // 0x0D is the ATS length byte, and it counts itself.
    const std::vector<uint8_t> expected{0x0D, 0x78, 0x80, 0x81, 0x02, 'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N'};
    EXPECT_EQ(std::vector<uint8_t>(ats, ats + length), expected);
    EXPECT_EQ(reader.State(), CardState::Protocol);
    // In the protocol state, Classic commands such as login and HALT are refused as the wrong
    // state.
    EXPECT_EQ(reader.Login(1, kKeyA), BRISKOLT_WRONG_STATE);
    EXPECT_EQ(reader.sim.MifareHalt(), BRISKOLT_WRONG_STATE);
    ASSERT_EQ(reader.sim.ProGetAts(ats, &length), BRISKOLT_OK) << "asked again: the same ATS";
    EXPECT_EQ(std::vector<uint8_t>(ats, ats + length), expected);
    ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK) << "a new selection brings Classic access back";
}

TEST_F(Iso14443_4, ExchangeAfterSelectAloneActivatesTheProtocol) {
    std::vector<uint8_t> response;
    // No ProGetAts first: the exchange performs the activation itself.
    ASSERT_EQ(Exchange(GetChallenge(4), response), BRISKOLT_OK);
    ASSERT_EQ(response.size(), 6u);
    EXPECT_EQ(response[4], 0x90);
    EXPECT_EQ(response[5], 0x00);
    EXPECT_EQ(reader.State(), CardState::Protocol);
}

TEST_F(Iso14443_4, HexExchangeSelectsAndReadsTheApplication) {
    EXPECT_EQ(Hex("00 A4 04 00 09 F054454C564F52494E 00"), "6F0B8409F054454C564F52494E9000");
    EXPECT_EQ(Hex("00B0810010"), "54454C564F52494E2053494D20312E309000");
    // A non-hex digit fails the call, and the text buffer is still left terminated and empty.
    EXPECT_EQ(Hex("0G", BRISKOLT_BAD_HEX), "");
}

TEST_F(Iso14443_4, DeselectHaltsTheCardAndEndsTheApplicationSession) {
    ASSERT_EQ(Hex("00A4040009F054454C564F52494E"), "9000");  // no Le: no response data
    ASSERT_EQ(reader.sim.ProDeselect(), BRISKOLT_OK);
    EXPECT_EQ(reader.State(), CardState::Halt);
    uint8_t atq[2];
    // The halted card ignores REQUEST, so the field looks empty, though reader.Select() still
    // reaches it.
    EXPECT_EQ(reader.sim.MifareRequest(atq), BRISKOLT_NO_CARD);
    std::vector<uint8_t> response;
    EXPECT_EQ(Exchange(GetChallenge(4), response), BRISKOLT_NOT_ISO14443_4);
    EXPECT_EQ(reader.sim.ProDeselect(), BRISKOLT_NOT_ISO14443_4);
    ASSERT_EQ(reader.Select(), BRISKOLT_OK);
    EXPECT_EQ(Hex("00B0810010"), "6A82") << "the application is no longer selected";
}

TEST_F(Iso14443_4, CommandAndResponseLengthLimits) {
    std::vector<uint8_t> response;
    uint8_t out[256];
    uint8_t length = 0;
    const std::vector<uint8_t> longest(254, 0x00);
    // A negative length is a bad argument; 254 bytes exceed the command limit while 253 are
    // accepted.
    EXPECT_EQ(reader.sim.ProExchange(longest.data(), -1, out, &length), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(reader.sim.ProExchange(longest.data(), 254, out, &length), BRISKOLT_COMMAND_TOO_LONG);
    EXPECT_EQ(Exchange(std::vector<uint8_t>(253, 0x00), response), BRISKOLT_OK);
    // 253 bytes plus SW1 SW2 make 255, the most the one-byte length can report.
    EXPECT_EQ(Exchange(GetChallenge(253), response), BRISKOLT_OK);
    EXPECT_EQ(response.size(), 255u);
    // 254 bytes and SW1 SW2 would need a length of 256: the card refuses them
    // itself, so no answer is lost to RESPONSE_TOO_LONG.
    EXPECT_EQ(Exchange(GetChallenge(254), response), BRISKOLT_OK);
    EXPECT_EQ(response, (std::vector<uint8_t>{0x67, 0x00}));

    EXPECT_EQ(Hex("00840000FB").size(), 506u);  // 253 bytes fill the 508-byte text buffer
    // Le FC asks for 252 bytes; with SW1 SW2 that is 254 bytes, or 508 hex characters plus a
    // terminator, one more than the buffer holds.
    EXPECT_EQ(Hex("00840000FC", BRISKOLT_RESPONSE_TOO_LONG), "");
    // 508 hex characters decode to 254 bytes, one over the command limit.
    std::string tooLong(2 * 254, '0');
    EXPECT_EQ(Hex(tooLong.c_str(), BRISKOLT_COMMAND_TOO_LONG), "");
}

TEST(Iso14443_4Cards, OnlyASelectedDualCardSpeaksIt) {
    for (CardKind kind : {CardKind{"classic1k"}, CardKind{"classic4k"}, CardKind{"ultralight"}, CardKind{"dual"}}) {
        SCOPED_TRACE(std::string(CardKindName(kind)));
        TestReader reader(kind);
        // The dual card is left unselected, so even it refuses. The other kinds are selected to
        // show that a selection alone does not bring the protocol.
        if (kind != CardKind{"dual"}) {
            ASSERT_EQ(reader.Select(), BRISKOLT_OK);
        }
        uint8_t ats[256];
        uint8_t length = 0;
        const uint8_t apdu[] = {0x00, 0x84, 0x00, 0x00, 0x04};
        char hex[508];
        EXPECT_EQ(reader.sim.ProGetAts(ats, &length), BRISKOLT_NOT_ISO14443_4);
        EXPECT_EQ(reader.sim.ProExchange(apdu, 5, ats, &length), BRISKOLT_NOT_ISO14443_4);
        EXPECT_EQ(reader.sim.ProExchangeHex("0084000004", hex), BRISKOLT_NOT_ISO14443_4);
        EXPECT_EQ(reader.sim.ProDeselect(), BRISKOLT_NOT_ISO14443_4);
    }
}

}  // namespace
}  // namespace sim::test
