// SPDX-License-Identifier: Apache-2.0
// The session header: the lines the session log writes above the calls, the
// card kind read back from them (and only from the comments above the first
// call), and the recorder filling in the firmware and the selected card from
// the calls that succeeded.
#include <gtest/gtest.h>

#include <string>

#include "session_script/parser.h"
#include "session_script/recording_reader.h"
#include "session_script/session_header.h"
#include "tests/session_script/filling_reader.h"

namespace {

TEST(SessionHeader, WritesEachKnownFieldOnItsOwnLine) {
    script::SessionHeader header;
    header.library = "/lib/telvorin/sim/libbriskolt.so.1";
    header.card = "ntag213";
    EXPECT_EQ(script::HeaderText(header),
              "# reader library: /lib/telvorin/sim/libbriskolt.so.1\n"
              "# card: ntag213\n");
    header.reader = "Reader\nCardSelect() -> 0x00\t";
    header.firmware = "version=\"1.0\"";
    header.selected = "uid=[04 01], sak=0x00, uidLength=7";
    EXPECT_EQ(script::HeaderText(header),
              "# reader library: /lib/telvorin/sim/libbriskolt.so.1\n"
              "# reader: Reader?CardSelect() -> 0x00?\n"
              "# firmware: version=\"1.0\"\n"
              "# card: ntag213\n"
              "# selected: uid=[04 01], sak=0x00, uidLength=7\n");
    EXPECT_EQ(script::HeaderText({}), "");
}

TEST(SessionHeader, TheCardIsReadFromTheCommentsAboveTheFirstCall) {
    struct Case {
        const char* name;
        const char* script;
        const char* card;
        std::size_t line;
    };
    const Case cases[] = {
        {"written by the log", "# Telvorin session log\n# reader library: x\n# card: ntag213\nCardSelect()\n", "ntag213", 3},
        {"spaces and blank lines", "\n  #card:\tclassic1k  \r\n\nCardSelect()\n", "classic1k", 2},
        {"the first of two", "# card: ultralight\n# card: dual\n", "ultralight", 1},
        {"after a call: not the header", "CardSelect()\n# card: ntag213\n", "", 0},
        {"no card line", "# MIFARE Classic 1K: a card\nCardSelect()\n", "", 0},
        {"a word that only starts so", "# cards: ntag213\n# cardinal: dual\n", "", 0},
        {"empty", "", "", 0},
        {"no value", "# card:\nCardSelect()\n", "", 1},
    };
    for (const Case& c : cases) {
        const script::HeaderCard read = script::ReadHeaderCard(c.script);
        EXPECT_EQ(read.card, c.card) << c.name;
        EXPECT_EQ(read.line, c.line) << c.name;
    }
}

// The recorder's script: the header between the first comment and the calls,
// read back by the parser as the same calls and by the header reader as the
// same card.
TEST(SessionHeader, TheRecorderFillsInTheFirmwareAndTheSelectedCard) {
    script_testing::FillingReader target;
    script::RecordingReader recorder(target);
    script::SessionHeader origin;
    origin.library = "/l/libbriskolt.so.1";
    origin.card = "dual";
    recorder.SetOrigin(origin);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    char version[BRISKOLT_VERSION_SIZE];

    // A failing call tells nothing.
    target.status = BRISKOLT_NO_CARD;
    recorder.CardSelect(uid, &sak, &length);
    recorder.GetFirmwareVersion(version);
    EXPECT_EQ(recorder.Header().selected, "");
    EXPECT_EQ(recorder.Header().firmware, "");

    target.status = BRISKOLT_OK;
    recorder.CardSelect(uid, &sak, &length);
    recorder.GetFirmwareVersion(version);
    EXPECT_EQ(recorder.Header().selected, "uid=[A0 A1 A2 A3], sak=0x28, uidLength=4");
    EXPECT_EQ(recorder.Header().firmware.rfind("version=\"Fake ", 0), 0u) << recorder.Header().firmware;

    const std::string text = recorder.ScriptText(false);
    EXPECT_EQ(text.rfind("# Telvorin session log, keys masked: write them in before replaying\n"
                         "# reader library: /l/libbriskolt.so.1\n"
                         "# firmware: version=\"Fake ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n# card: dual\n# selected: uid=[A0 A1 A2 A3], sak=0x28, uidLength=4\nCardSelect() -> 0x01"),
              std::string::npos)
        << text;
    const script::Script parsed = script::ParseScript(text, "session.tvs");
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.calls.size(), 4u);
    EXPECT_EQ(script::ReadHeaderCard(text).card, "dual");

    // Clearing the calls keeps what they told of the reader and the card.
    recorder.Clear();
    EXPECT_EQ(recorder.Header().selected, "uid=[A0 A1 A2 A3], sak=0x28, uidLength=4");
    EXPECT_EQ(script::ParseScript(recorder.ScriptText(true), "s").calls.size(), 0u);
}

}  // namespace
