// SPDX-License-Identifier: Apache-2.0
// Running parsed calls: an expectation met or not (wildcards, a subset of
// outputs), the difference in words, and two libraries' outcomes compared.
#include "session_script/execution.h"

#include <gtest/gtest.h>

#include "tests/session_script/filling_reader.h"
#include "session_script/parser.h"

namespace {

using script_testing::FillingReader;

script::Call Parse(const std::string& line) {
    const script::Script s = script::ParseScript(line, "t");
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0].message);
    return s.calls.empty() ? script::Call{} : s.calls[0];
}

struct ExpectationCase {
    const char* line;
    const char* difference;  // empty: met
};

// FillingReader answers CardRead with A0..AF and length 16, CardSelect with
// A0 A1 A2 A3 and SAK 28.
TEST(ScriptExecution, ExpectationsAndTheirDifferences) {
    const ExpectationCase cases[] = {
        {"CardRead(block=4)", ""},
        {"CardRead(block=4) -> 0x00", ""},
        {"CardRead(block=4) -> 0x04", "status: 0x00 BRISKOLT_OK, expected 0x04 BRISKOLT_NOT_AUTHENTICATED"},
        {"CardRead(block=4) -> 0x00 {length=16}", ""},
        {"CardRead(block=4) -> 0x00 {length=15}", "length: 16, expected 15"},
        {"CardRead(block=4) -> 0x00 {data=[A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF], length=16}", ""},
        {"CardRead(block=4) -> 0x00 {data=[A0 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? AF]}", ""},
        {"CardRead(block=4) -> 0x00 {data=[A0 A1 A2 00 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? AF]}",
         "data: byte 3 is A3, expected 00"},
        {"CardRead(block=4) -> 0x00 {data=[A0 A1]}", "data: 16 bytes, expected 2"},
        {"CardSelect() -> 0x00 {sak=0x08, uidLength=3}", "sak: 0x28, expected 0x08; uidLength: 4, expected 3"},
        {"GetFirmwareVersion() -> 0x00 {version=\"Fake \\\"2\\\" \\\\ \\xC3\\xA9\"}", ""},
        {"GetFirmwareVersion() -> 0x00 {version=\"Fake\"}",
         "version: \"Fake \\\"2\\\" \\\\ \\xC3\\xA9\", expected \"Fake\""},
    };
    FillingReader filler;
    for (const ExpectationCase& c : cases) {
        const script::Call call = Parse(c.line);
        script::CallBuffers buffers;
        const ReaderStatus status = script::Execute(filler, call, buffers);
        EXPECT_EQ(script::MeetsExpectation(call, status, buffers), *c.difference == '\0') << c.line;
        EXPECT_EQ(script::ExpectationDifference(call, status, buffers), c.difference) << c.line;
    }
}

// The inputs reach the library as the line gives them.
TEST(ScriptExecution, InputsReachTheLibrary) {
    struct Seen : FillingReader {
        std::vector<uint8_t> key;
        uint8_t sector = 0;
        uint8_t keyType = 0;
        const char* text = "unset";
        ReaderStatus MifareLogin(uint8_t s, uint8_t t, const uint8_t* k) override {
            sector = s;
            keyType = t;
            key.assign(k, k + BRISKOLT_KEY_SIZE);
            return BRISKOLT_OK;
        }
        std::vector<uint8_t> command;
        ReaderStatus ProExchange(const uint8_t* c, int32_t, uint8_t*, uint8_t*) override {
            command.assign(c, c + BRISKOLT_COMMAND_SIZE);  // the whole documented buffer
            return BRISKOLT_OK;
        }
        ReaderStatus ProExchangeHex(const char* command, char*) override {
            text = command;
            return BRISKOLT_OK;
        }
    } seen;
    script::CallBuffers buffers;
    script::Execute(seen, Parse("MifareLogin(sector=15, keyType=0xBB, key=[01 02 03 04 05 06])"), buffers);
    EXPECT_EQ(seen.sector, 15);
    EXPECT_EQ(seen.keyType, 0xBB);
    EXPECT_EQ(seen.key, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    script::Execute(seen, Parse("ProExchangeHex(command=null)"), buffers);
    EXPECT_EQ(seen.text, nullptr);
    // A byte input arrives in a buffer of its full size: the line's bytes, then zeros.
    script::Execute(seen, Parse("ProExchange(command=[00 B0 81 00 00 00 00 00 00 00 00 00 00 00 00 AA], commandLength=16)"), buffers);
    script::Execute(seen, Parse("ProExchange(command=[00 84], commandLength=2)"), buffers);
    std::vector<uint8_t> expected(BRISKOLT_COMMAND_SIZE, 0);
    expected[1] = 0x84;
    EXPECT_EQ(seen.command, expected);
}

// Two libraries compared: statuses, outputs on success only, and the bytes
// the line does not care about.
TEST(ScriptExecution, TwoOutcomesComparedAsTheLineSeesThem) {
    FillingReader a;
    FillingReader b;
    script::CallBuffers aBuffers;
    script::CallBuffers bBuffers;
    const auto same = [&](const std::string& line) {
        const script::Call call = Parse(line);
        const ReaderStatus sa = script::Execute(a, call, aBuffers);
        const ReaderStatus sb = script::Execute(b, call, bBuffers);
        return script::SameOutcome(call, sa, aBuffers, sb, bBuffers);
    };
    EXPECT_TRUE(same("CardRead(block=4)"));
    b.overLong = true;  // length 28 where a says 16
    EXPECT_FALSE(same("CardRead(block=4)"));
    EXPECT_FALSE(same("GetFirmwareVersion()"));
    EXPECT_TRUE(same("MifareHalt()"));
    b.status = BRISKOLT_NOT_SUPPORTED;
    EXPECT_FALSE(same("MifareHalt()"));
    a.status = BRISKOLT_NOT_SUPPORTED;
    EXPECT_TRUE(same("CardRead(block=4)"));  // outputs of a failed call do not count

    // A random challenge: only the status word is compared.
    struct Random : FillingReader {
        uint8_t next = 0;
        ReaderStatus ProExchange(const uint8_t*, int32_t, uint8_t* response, uint8_t* length) override {
            const uint8_t r[] = {++next, ++next, 0x90, 0x00};
            std::copy(std::begin(r), std::end(r), response);
            *length = 4;
            return BRISKOLT_OK;
        }
    } r1, r2;
    r2.next = 50;
    const script::Call wild = Parse("ProExchange(command=[00 84 00 00 02], commandLength=5) -> 0x00 "
                                    "{response=[?? ?? 90 00], responseLength=4}");
    const script::Call exact = Parse("ProExchange(command=[00 84 00 00 02], commandLength=5)");
    EXPECT_TRUE(script::SameOutcome(wild, script::Execute(r1, wild, aBuffers), aBuffers,
                                    script::Execute(r2, wild, bBuffers), bBuffers));
    EXPECT_FALSE(script::SameOutcome(exact, script::Execute(r1, exact, aBuffers), aBuffers,
                                     script::Execute(r2, exact, bBuffers), bBuffers));
}

}  // namespace
