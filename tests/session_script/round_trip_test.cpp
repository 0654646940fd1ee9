// SPDX-License-Identifier: Apache-2.0
// Every operation's trace line reads back as the same call: the tracer
// writes a call on a reader that fills every output, the parser reads the
// line (time stamp and duration included), and the call made again from
// what it read is described with the same words and meets the line's
// expectation. This is what keeps the trace's writer and the script's reader
// one language.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "session_script/execution.h"
#include "tests/session_script/filling_reader.h"
#include "session_script/parser.h"
#include "tests/trace/trace_lines.h"
#include "trace/tracing_reader.h"

namespace {

using script_testing::FillingReader;

struct Case {
    const char* operation;
    std::function<ReaderStatus(reader::ReaderApi&)> call;
};

const uint8_t kKey[BRISKOLT_KEY_SIZE] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const uint8_t kBlock[BRISKOLT_BLOCK_SIZE] = {0x05, 0, 0, 0x80, 0xFA, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0x80, 1, 0xFE, 1, 0xFE};
const uint8_t kTrailer[BRISKOLT_BLOCK_SIZE] = {1, 2, 3, 4, 5, 6, 0xFF, 0x07, 0x80, 0x69, 7, 8, 9, 10, 11, 12};
const uint8_t kCommand[BRISKOLT_COMMAND_SIZE] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
const uint8_t kEeprom[3] = {0x41, 0x00, 0xFF};

std::vector<Case> Cases() {
    static uint8_t out[512];
    static char text[BRISKOLT_HEX_RESPONSE_SIZE];
    static uint8_t length;
    static uint8_t sak;
    return {
        {"GetFirmwareVersion", [](auto& r) { return r.GetFirmwareVersion(text); }},
        {"MifareSelect", [](auto& r) { return r.MifareSelect(out, &length); }},
        {"MifareLogin", [](auto& r) { return r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kKey); }},
        {"MifareLogin", [](auto& r) { return r.MifareLogin(255, 0x11, nullptr); }},
        {"MifareReadBlock", [](auto& r) { return r.MifareReadBlock(200, out); }},
        {"MifareReadValue", [](auto& r) { return r.MifareReadValue(-7, out); }},
        {"MifareWriteValue", [](auto& r) { return r.MifareWriteValue(5, kBlock); }},
        {"MifareIncrement", [](auto& r) { return r.MifareIncrement(2147483647, kBlock); }},
        {"MifareDecrement", [](auto& r) { return r.MifareDecrement(-2147483647 - 1, kBlock); }},
        {"MifareDecrement", [](auto& r) { return r.MifareDecrement(5, nullptr); }},
        {"MifareChangeKey", [](auto& r) { return r.MifareChangeKey(-1, kKey); }},
        {"MifareHalt", [](auto& r) { return r.MifareHalt(); }},
        {"MifareRequest", [](auto& r) { return r.MifareRequest(out); }},
        {"ReaderBeep", [](auto& r) { return r.ReaderBeep(-100); }},
        {"ReaderBeepRepeat", [](auto& r) { return r.ReaderBeepRepeat(3, 100, 50); }},
        {"ProGetAts", [](auto& r) { return r.ProGetAts(out, &length); }},
        {"ProDeselect", [](auto& r) { return r.ProDeselect(); }},
        {"ProExchange", [](auto& r) { return r.ProExchange(kCommand, 7, out, &length); }},
        {"ProExchange", [](auto& r) { return r.ProExchange(kCommand, 0, out, &length); }},
        {"ProExchange", [](auto& r) { return r.ProExchange(nullptr, 0, out, &length); }},
        {"ProExchange", [](auto& r) { return r.ProExchange(kCommand, -1, out, &length); }},
        {"ProExchangeHex", [](auto& r) { return r.ProExchangeHex("00 a4 \"#\" \\ \x01", text); }},
        {"ProExchangeHex", [](auto& r) { return r.ProExchangeHex(nullptr, text); }},
        {"EepromWrite", [](auto& r) { return r.EepromWrite(65535, 3, kEeprom); }},
        {"EepromWrite", [](auto& r) { return r.EepromWrite(0, -1, kEeprom); }},
        {"EepromRead", [](auto& r) { return r.EepromRead(1000, 19, out); }},
        {"EepromRead", [](auto& r) { return r.EepromRead(0, 200, out); }},
        {"ReaderPowerUp", [](auto& r) { return r.ReaderPowerUp(); }},
        {"ReaderPowerDown", [](auto& r) { return r.ReaderPowerDown(); }},
        {"ReaderSetLed", [](auto& r) { return r.ReaderSetLed(1, -3); }},
        {"CardSelect", [](auto& r) { return r.CardSelect(out, &sak, &length); }},
        {"CardRead", [](auto& r) { return r.CardRead(4, out, &length); }},
        {"CardWrite", [](auto& r) { return r.CardWrite(4, kBlock, 16); }},
        {"CardWrite", [](auto& r) { return r.CardWrite(7, kTrailer, 16); }},
        {"CardWrite", [](auto& r) { return r.CardWrite(4, kBlock, 4); }},
        {"CardWrite", [](auto& r) { return r.CardWrite(4, kBlock, 17); }},
        {"CardWrite", [](auto& r) { return r.CardWrite(4, kBlock, -2); }},
    };
}

struct Form {
    const char* name;
    ReaderStatus status;
    bool overLong;
};

TEST(ScriptRoundTrip, EveryTracedCallReadsBackAsTheSameCall) {
    const Form forms[] = {{"outputs", BRISKOLT_OK, false},
                          {"over-long lengths and unterminated texts", BRISKOLT_OK, true},
                          {"a failing status", BRISKOLT_ACCESS_DENIED, false},
                          {"a status not in the list", 0x7E, false}};
    std::set<std::string> covered;
    for (const Form& form : forms) {
        for (const Case& c : Cases()) {
            FillingReader filler;
            filler.status = form.status;
            filler.overLong = form.overLong;
            trace_testing::CapturingSink sink;
            trace::TracingReader traced(filler, sink, trace::TraceOptions{true});
            c.call(traced);
            ASSERT_EQ(sink.lines.size(), 1u);
            const std::string& line = sink.lines[0];
            SCOPED_TRACE(std::string(form.name) + ": " + line);

            const script::Script parsed = script::ParseScript(line, "traced");
            ASSERT_TRUE(parsed.errors.empty()) << script::FormatError(parsed, parsed.errors[0]);
            ASSERT_EQ(parsed.calls.size(), 1u);
            const script::Call& call = parsed.calls[0];
            EXPECT_EQ(script::SignatureOf(call.operation).name, c.operation);

            script::CallBuffers buffers;
            const ReaderStatus status = script::Execute(filler, call, buffers);
            EXPECT_EQ(script::Describe(call, status, buffers, true), trace_testing::CallPart(line));
            EXPECT_TRUE(script::MeetsExpectation(call, status, buffers))
                << script::ExpectationDifference(call, status, buffers);
            covered.insert(c.operation);
        }
    }
    EXPECT_EQ(covered.size(), script::kOperationCount);
}

// The trace names the card family after a select in a comment at the end of
// the line: a script reads the call and its expectation, and skips the name.
TEST(ScriptRoundTrip, ASelectLineNamingTheCardReadsAsItsCall) {
    const std::string line =
        "2026-12-14T08:35:07.182407Z CardSelect() -> 0x00 BRISKOLT_OK {uid=[04 15 21 5A 6B 7C 81], sak=0x00, "
        "uidLength=7} 3 us # card: \"NTAG215\"";
    const script::Script parsed = script::ParseScript(line, "traced");
    ASSERT_TRUE(parsed.errors.empty()) << script::FormatError(parsed, parsed.errors[0]);
    ASSERT_EQ(parsed.calls.size(), 1u);
    EXPECT_EQ(parsed.calls[0].operation, script::Operation::CardSelect);
    EXPECT_EQ(parsed.calls[0].expected, "0x00 BRISKOLT_OK {uid=[04 15 21 5A 6B 7C 81], sak=0x00, uidLength=7}");
}

}  // namespace
