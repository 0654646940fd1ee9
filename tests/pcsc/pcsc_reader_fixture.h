// SPDX-License-Identifier: Apache-2.0
// A PcscReader over a scripted transport, and the checks every table uses.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pcsc/pcsc_reader.h"
#include "tests/pcsc/pcsc_test_cards.h"
#include "tests/support/status_text.h"

namespace pcsc_test {

using testing_support::StatusText;


class PcscReaderTest : public ::testing::Test {
protected:
    ScriptedTransport transport;
    pcsc::PcscReader reader{transport, pcsc::PcscConfig{}};

    ReaderStatus Select(ReaderKind kind, CardKind card) {
        transport.atr = AtrOf(card);
        transport.Play(SelectSteps(kind, card));
        uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t sak = 0;
        uint8_t length = 0;
        return reader.CardSelect(uid, &sak, &length);
    }

    // Every scripted APDU was sent, in order, and nothing else.
    void ExpectScriptPlayed() {
        EXPECT_TRUE(transport.offScript.empty()) << "sent off script: " << transport.offScript.front();
        EXPECT_TRUE(transport.script.empty()) << "not sent: " << Hex(transport.script.front().command);
    }
};

}  // namespace pcsc_test
