// SPDX-License-Identifier: Apache-2.0
// The script parser on its own: what each form of line reads as, and each
// error with its line, column and message.
#include "session_script/parser.h"

#include <gtest/gtest.h>

#include "reader/reader_status.h"

namespace {

using script::Operation;

script::Call One(const std::string& line) {
    const script::Script s = script::ParseScript(line, "t");
    if (!s.errors.empty()) ADD_FAILURE() << script::FormatError(s, s.errors[0]);
    if (s.calls.size() != 1) {
        ADD_FAILURE() << s.calls.size() << " calls in: " << line;
        return {};
    }
    return s.calls[0];
}

std::vector<uint8_t> Head(const script::Value& v) { return {v.bytes.begin(), v.bytes.begin() + v.size}; }

TEST(ScriptParser, TraceLinesWithTimeAndDurationReadAsTheCall) {
    const script::Call c = One(
        "2026-12-14T08:35:07.182407Z CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4} 3 us");
    EXPECT_EQ(c.operation, Operation::CardSelect);
    EXPECT_EQ(c.source, "CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}");
    EXPECT_EQ(c.expected, "0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}");
    ASSERT_TRUE(c.expectsStatus);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(Head(c.outputs[0]), (std::vector<uint8_t>{0x5C, 0x73, 0x9E, 0xB4}));
    EXPECT_EQ(c.outputs[1].number, 0x28);
    EXPECT_EQ(c.outputs[2].number, 4);
}

struct StatusCase {
    const char* line;
    bool expects;
    int32_t status;
};

TEST(ScriptParser, StatusesByCodeNameOrBoth) {
    const StatusCase cases[] = {
        {"MifareHalt()", false, 0},
        {"MifareHalt() -> 0x02", true, BRISKOLT_WRONG_STATE},
        {"MifareHalt() -> 0x02 BRISKOLT_WRONG_STATE", true, BRISKOLT_WRONG_STATE},
        {"MifareHalt() -> BRISKOLT_NO_CARD", true, BRISKOLT_NO_CARD},
        {"MifareHalt() -> NO_CARD", true, BRISKOLT_NO_CARD},
        {"MifareHalt() -> 0x7E ? 12 us", true, 0x7E},
        {"MifareHalt() -> 0xFFFFFFFF ?", true, -1},
        {"  MifareHalt ( )->0x00   # halted", true, 0},
    };
    for (const StatusCase& c : cases) {
        const script::Call call = One(c.line);
        EXPECT_EQ(call.expectsStatus, c.expects) << c.line;
        EXPECT_EQ(call.status, c.status) << c.line;
    }
}

TEST(ScriptParser, InputsOfEachKind) {
    const script::Call login = One("MifareLogin(sector=1, keyType=0xBB, key=[ff FF 00 01 02 7F])");
    EXPECT_EQ(login.inputs[0].number, 1);
    EXPECT_EQ(login.inputs[1].number, 0xBB);
    EXPECT_EQ(Head(login.inputs[2]), (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x01, 0x02, 0x7F}));

    const script::Call hex = One(R"(ProExchangeHex(command="00 \"#\\ \x7F"))");
    EXPECT_EQ(hex.inputs[0].text, "00 \"#\\ \x7F");
    EXPECT_TRUE(One("ProExchangeHex(command=null)").inputs[0].null);
    EXPECT_TRUE(One("MifareChangeKey(sector=1, key=null)").inputs[1].null);

    const script::Call exchange = One("ProExchange(command=[00 84 00 00 04], commandLength=5)");
    EXPECT_EQ(Head(exchange.inputs[0]), (std::vector<uint8_t>{0x00, 0x84, 0x00, 0x00, 0x04}));

    const script::Call value =
        One("MifareIncrement(block=5, data=[FB FF FF FF 04 00 00 00 FB FF FF FF 05 FA 05 FA] (-5))");
    EXPECT_EQ(value.inputs[0].number, 5);
    EXPECT_EQ(value.inputs[1].bytes[0], 0xFB);

    EXPECT_EQ(One("EepromRead(address=0, length=21 (over the 20-byte buffer))").inputs[1].number, 21);
    EXPECT_EQ(One("CardWrite(block=4, data=[01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], count=17 (over the "
                  "16-byte buffer))")
                  .inputs[2]
                  .number,
              17);
    EXPECT_EQ(One("CardWrite(block=4, data=[], count=-2)").inputs[1].size, 0u);
    EXPECT_EQ(One("ReaderBeep(durationMs=-2147483648)").inputs[0].number, INT32_MIN);
}

TEST(ScriptParser, ExpectedOutputsWildcardsAndNotes) {
    const script::Call exchange = One("ProExchange(command=[00 84 00 00 04], commandLength=5) -> 0x00 "
                                      "{response=[?? ?? ?? ?? 90 00]}");
    const script::Value& response = exchange.outputs[0];
    EXPECT_TRUE(response.given);
    EXPECT_FALSE(exchange.outputs[1].given);  // a line may expect some outputs only
    EXPECT_EQ(response.wildcard, (std::vector<uint8_t>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(response.bytes[4], 0x90);

    EXPECT_EQ(One("MifareReadValue(block=5) -> 0x00 BRISKOLT_OK {value=[FB FF FF FF] (-5)}").outputs[0].bytes[0], 0xFB);
    EXPECT_TRUE(One("MifareReadValue(block=5) -> 0x00 {value=[?? FF FF FF] (-5)}").outputs[0].given);

    const script::Call over = One("CardRead(block=4) -> 0x00 {length=40 (over the 25-byte buffer)}");
    EXPECT_EQ(over.outputs[1].number, 40);
    const std::string full(BRISKOLT_VERSION_SIZE, 'x');
    const script::Call unterminated = One("GetFirmwareVersion() -> 0x00 {version=\"" + full +
                                          "\" (no terminating zero in the 25-byte buffer)}");
    EXPECT_TRUE(unterminated.outputs[0].unterminated);
    EXPECT_EQ(unterminated.outputs[0].text, full);
}

TEST(ScriptParser, CommentsAndBlankLinesKeepLineNumbers) {
    const script::Script s = script::ParseScript(
        "# a session\n\n   \t\nCardSelect()\r\n# MifareHalt(\nMifareHalt() # halt it\nReaderPowerUp()", "t");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.calls.size(), 3u);
    EXPECT_EQ(s.calls[0].line, 4u);
    EXPECT_EQ(s.calls[1].line, 6u);
    EXPECT_EQ(s.calls[1].source, "MifareHalt()");
    EXPECT_EQ(s.calls[2].line, 7u);
    EXPECT_TRUE(script::ParseScript("", "empty").calls.empty());
}

struct ErrorCase {
    const char* line;
    std::size_t column;
    const char* message;  // a part of the message
};

// Each unusable line: where the parser stops, and what it says.
TEST(ScriptParser, EachErrorHasItsColumnAndAClearMessage) {
    const ErrorCase cases[] = {
        {"MifareLogon(sector=1)", 1, "unknown operation 'MifareLogon'"},
        {"  42 CardSelect()", 3, "expected an operation name or a time stamp"},
        {"CardSelect", 11, "expected '(' after CardSelect; found the end of the line (is it cut short?)"},
        {"MifareLogin(sector=1, keyType=0xAA)", 35, "MifareLogin takes 3 inputs (sector, keyType, key); this line gives 2"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF], x=1)", 60, "takes 3 inputs"},
        {"MifareHalt(block=1)", 12, "MifareHalt takes 0 inputs; this line gives more"},
        {"MifareLogin(sector=1, keytype=0xAA, key=[FF FF FF FF FF FF])", 23, "MifareLogin has no input 'keytype' (its inputs: sector, keyType, key)"},
        {"MifareLogin(keyType=0xAA, sector=1, key=[FF FF FF FF FF FF])", 13, "expected 'sector' here, not 'keyType'"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **])", 42, "the key is masked (**)"},
        {"CardWrite(block=7, data=[** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **], count=16)", 26, "the key is masked"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF])", 41, "'key' is 6 bytes; found 5"},
        {"CardWrite(block=4, data=[00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], count=17)", 25, "longer than the 16-byte buffer"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF]", 60, "expected ')'; found the end of the line (is it cut short?)"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF", 50, "cut short: expected ']'"},
        {"ProExchangeHex(command=\"00 84", 30, "the text of 'command' is cut short"},
        {"CardRead(block=4) ->", 21, "expected a status (0x00 or its name) after '->'; found the end of the line"},
        {"CardRead(block=4) -> 0x00 {data=[00 11]", 40, "expected ',' or '}'; found the end of the line"},
        {"MifareLogin(sector=256, keyType=0xAA, key=[FF FF FF FF FF FF])", 20, "'sector' must be from 0 to 255; found 256"},
        {"ReaderBeep(durationMs=2147483648)", 23, "'durationMs' must be from -2147483648 to 2147483647"},
        {"ReaderBeep(durationMs=12ms)", 25, "unexpected 'm' in the number"},
        {"ReaderBeep(durationMs=)", 23, "expected a number for 'durationMs'"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF F])", 57, "a byte is two hexadecimal digits"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[FFF FF FF FF FF FF])", 44, "a byte is two hexadecimal digits; found 'F'"},
        {"MifareLogin(sector=1, keyType=0xAA, key=[?? FF FF FF FF FF])", 42, "'?\?' (any value) is for expected outputs"},
        {"ReaderBeep(durationMs=null)", 23, "'durationMs' is a number, not a pointer"},
        {"CardRead(block=4) -> 0x00 {data=null}", 33, "an output cannot be null"},
        {"ProExchange(command=(not shown), commandLength=300 (outside the 253-byte buffer))", 48, "commandLength 300 is over the 253-byte buffer"},
        {"EepromWrite(address=0, length=3, data=(not shown))", 39, "the trace did not record 'data' (length 3 is outside what it shows)"},
        {"ProExchange(command=(not shown), commandLength=3 (outside the 253-byte buffer))", 50, "'commandLength' 3 is not outside the 253-byte buffer"},
        {"CardRead(block=(not shown))", 16, "unexpected '(not shown)' for 'block'"},
        {"ProExchange(command=[00 84], commandLength=3)", 21, "'command' has 2 bytes but commandLength is 3"},
        {"ProExchange(command=[], commandLength=300)", 39, "commandLength 300 is over the 253-byte buffer"},
        {"EepromRead(address=0, length=20 (over the 20-byte buffer))", 33, "'length' 20 is not over the 20-byte buffer"},
        {"ReaderBeep(durationMs=1 (over the 16-byte buffer))", 25, "unexpected '(' after 'durationMs'"},
        {"MifareHalt() -> 0x01 BRISKOLT_OK", 22, "'BRISKOLT_OK' is status 0x00, not 0x01"},
        {"MifareHalt() -> 0x00 ?", 22, "status 0x00 is BRISKOLT_OK, not '?'"},
        {"MifareHalt() -> BRISKOLT_NOPE", 17, "unknown status 'BRISKOLT_NOPE'"},
        {"MifareHalt() -> 0x123456789", 17, "at most 8 hexadecimal digits"},
        {"MifareHalt() -> 0x00 {x=1}", 22, "MifareHalt has no outputs"},
        {"CardRead(block=4) -> 0x04 {length=16}", 27, "outputs are valid only with status 0x00"},
        {"CardRead(block=4) -> 0x00 {size=16}", 28, "CardRead has no output 'size' (its outputs: data, length)"},
        {"CardRead(block=4) -> 0x00 {length=16, length=16}", 39, "the output 'length' is given twice"},
        {"MifareReadBlock(block=4) -> 0x00 {data=[00 11]}", 40, "'data' is 16 bytes; found 2"},
        {"MifareReadValue(block=4) -> 0x00 {value=[05 00 00 00] (6)}", 55, "the bytes of 'value' make 5, not 6"},
        {"GetFirmwareVersion() -> 0x00 {version=\"a\\qb\"}", 41, "unknown escape"},
        {"ProExchangeHex(command=\"00\\x00\")", 27, "cannot hold \\x00"},
        {"CardSelect() -> 0x00 3 ms", 24, "expected 'us' after the duration"},
        {"CardSelect() -> 0x00 BRISKOLT_OK extra", 34, "unexpected 'e' after the outcome"},
        {"CardSelect() 0x00", 14, "expected '->' and the expected outcome, or the end of the line"},
        {"2026-12-14T08:35:07.182407 CardSelect()", 1, "expected an operation name or a time stamp"},
    };
    for (const ErrorCase& c : cases) {
        const script::Script s = script::ParseScript(std::string("\n") + c.line, "bad.tvs");
        ASSERT_EQ(s.errors.size(), 1u) << c.line;
        EXPECT_TRUE(s.calls.empty()) << c.line;
        const script::ParseError& e = s.errors[0];
        EXPECT_EQ(e.line, 2u) << c.line;
        EXPECT_EQ(e.column, c.column) << c.line << "\n" << e.message;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.line << "\n" << e.message;
    }
}

TEST(ScriptParser, EveryBadLineIsReportedAndTheGoodOnesStillRead) {
    const script::Script s = script::ParseScript("CardSelect()\nNope()\nMifareHalt(\nReaderPowerUp()\n", "s.tvs");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(script::FormatError(s, s.errors[0]), "s.tvs:2:1: unknown operation 'Nope'");
    EXPECT_EQ(s.errors[1].line, 3u);
    EXPECT_EQ(s.calls.size(), 2u);
}

}  // namespace
