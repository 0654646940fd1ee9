// SPDX-License-Identifier: Apache-2.0
// The tracer over the simulated reader and over scripted fakes: the exact
// line of each operation, what passes through, keys, over-long lengths.
#include "trace/tracing_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "reader/dynamic_library_reader.h"
#include "reader/reader_status.h"
#include "tests/trace/trace_lines.h"
#include "reader/unsupported_reader.h"

namespace {

using trace_testing::CallPart;
using trace_testing::CapturingSink;

constexpr uint8_t kTransportKey[BRISKOLT_KEY_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr ReaderStatus kUnavailable = 0x7E;

struct Step {
    std::function<ReaderStatus(reader::ReaderApi&)> call;
    const char* line;
};

// One session on the simulator's default (dual) card, each call's line
// exactly; the steps run in order, each on the state the previous left.
TEST(TracingReader, LinesOfASessionOnTheSimulatorAreExact) {
    reader::DynamicLibraryReader simulator(TELVORIN_SIM_LIBRARY, kUnavailable);
    ASSERT_TRUE(simulator.Loaded()) << simulator.Error();
    CapturingSink sink;
    trace::TracingReader traced(simulator, sink, {});

    char version[BRISKOLT_VERSION_SIZE];
    uint8_t uid[BRISKOLT_CARD_UID_SIZE], sak = 0, length = 0;
    uint8_t data[BRISKOLT_CARD_READ_SIZE], response[BRISKOLT_RESPONSE_SIZE];
    char hexResponse[BRISKOLT_HEX_RESPONSE_SIZE];
    const uint8_t block[BRISKOLT_BLOCK_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t select[] = {0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0, 0x54, 0x45, 0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E, 0x00};
    const uint8_t text[] = {'a', 'b', 'c'};

    const Step steps[] = {
        {[&](auto& r) { return r.GetFirmwareVersion(version); },
         R"(GetFirmwareVersion() -> 0x00 BRISKOLT_OK {version="Briskolt sim 1.0.0"})"},
        {[&](auto& r) { return r.MifareHalt(); }, "MifareHalt() -> 0x02 BRISKOLT_WRONG_STATE"},
        {[&](auto& r) { return r.CardSelect(uid, &sak, &length); },
         "CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}"},
        {[&](auto& r) { return r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kTransportKey); },
         "MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **]) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardWrite(4, block, 16); },
         "CardWrite(block=4, data=[01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], count=16) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardRead(4, data, &length); },
         "CardRead(block=4) -> 0x00 BRISKOLT_OK {data=[01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], length=16}"},
        {[&](auto& r) { return r.CardRead(8, data, &length); }, "CardRead(block=8) -> 0x04 BRISKOLT_NOT_AUTHENTICATED"},
        {[&](auto& r) { return r.CardRead(4, nullptr, nullptr); }, "CardRead(block=4) -> 0x06 BRISKOLT_BAD_ARGUMENT"},
        {[&](auto& r) { return r.ProExchange(select, sizeof select, response, &length); },
         "ProExchange(command=[00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00], commandLength=15) -> 0x00 BRISKOLT_OK "
         "{response=[6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00], responseLength=15}"},
        {[&](auto& r) { return r.ProExchange(select, 300, response, &length); },
         "ProExchange(command=(not shown), commandLength=300 (outside the 253-byte buffer)) -> 0x0F "
         "BRISKOLT_COMMAND_TOO_LONG"},
        {[&](auto& r) { return r.ProExchangeHex("00A4040C09F054454C564F52494E", hexResponse); },
         R"(ProExchangeHex(command="00A4040C09F054454C564F52494E") -> 0x00 BRISKOLT_OK {response="9000"})"},
        {[&](auto& r) { return r.ProExchangeHex("0\"\n", hexResponse); },
         R"(ProExchangeHex(command="0\"\x0A") -> 0x0E BRISKOLT_BAD_HEX)"},
        {[&](auto& r) { return r.ProExchangeHex(nullptr, hexResponse); },
         "ProExchangeHex(command=null) -> 0x06 BRISKOLT_BAD_ARGUMENT"},
        {[&](auto& r) { return r.EepromWrite(10, sizeof text, text); },
         "EepromWrite(address=10, length=3, data=[61 62 63]) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.EepromRead(10, 3, data); },
         "EepromRead(address=10, length=3) -> 0x00 BRISKOLT_OK {data=[61 62 63]}"},
        {[&](auto& r) { return r.ReaderBeepRepeat(2, 100, -1); },
         "ReaderBeepRepeat(count=2, onMs=100, offMs=-1) -> 0x06 BRISKOLT_BAD_ARGUMENT"},
    };
    for (const Step& step : steps) {
        sink.lines.clear();
        step.call(traced);
        ASSERT_EQ(sink.lines.size(), 1u) << step.line;
        EXPECT_EQ(CallPart(sink.lines[0]), step.line);
    }
}

// A fake that writes set outputs and answers a set status, whatever it is
// asked; it remembers what reached it.
class ScriptedReader final : public reader::UnsupportedReader {
public:
    ReaderStatus status = BRISKOLT_OK;
    uint8_t reportedLength = 4;
    const void* lastBuffer = nullptr;
    int32_t lastNumber = 0;

    ReaderStatus CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) override {
        std::memset(uid, 0xC5, BRISKOLT_CARD_UID_SIZE);
        *sak = 0x20;
        *uidLength = reportedLength;
        lastBuffer = uid;
        return status;
    }
    ReaderStatus MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) override {
        std::memset(uid, 0x3C, BRISKOLT_MIFARE_UID_SIZE);
        *uidLength = reportedLength;
        return status;
    }
    ReaderStatus CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) override {
        for (int i = 0; i < BRISKOLT_CARD_READ_SIZE; ++i) data[i] = static_cast<uint8_t>(i);
        *length = reportedLength;
        lastNumber = block;
        return status;
    }
    ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) override {
        std::memset(data, 0xEE, BRISKOLT_EEPROM_READ_SIZE);
        lastNumber = address + length;
        return status;
    }
    ReaderStatus GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) override {
        std::memset(version, 'v', BRISKOLT_VERSION_SIZE);  // no terminating zero
        return status;
    }
};

// Every status, known or not, and every output reach the caller as the
// callee gave them, and the arguments reach the callee as the caller gave
// them; outputs are described only after success.
TEST(TracingReader, StatusOutputsAndArgumentsPassThroughUnchanged) {
    struct Case {
        ReaderStatus status;
        const char* selectLine;
        const char* readLine;
    };
    const Case cases[] = {
        {BRISKOLT_OK, "CardSelect() -> 0x00 BRISKOLT_OK {uid=[C5 C5 C5 C5], sak=0x20, uidLength=4}",
         "CardRead(block=-7) -> 0x00 BRISKOLT_OK {data=[00 01 02 03], length=4}"},
        {BRISKOLT_ACCESS_DENIED, "CardSelect() -> 0x05 BRISKOLT_ACCESS_DENIED",
         "CardRead(block=-7) -> 0x05 BRISKOLT_ACCESS_DENIED"},
        {kUnavailable, "CardSelect() -> 0x7E ?", "CardRead(block=-7) -> 0x7E ?"},
    };
    for (const Case& c : cases) {
        ScriptedReader fake;
        fake.status = c.status;
        CapturingSink sink;
        trace::TracingReader traced(fake, sink, {});

        uint8_t tracedUid[BRISKOLT_CARD_UID_SIZE] = {}, directUid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t tracedSak = 0, directSak = 0, tracedLength = 0, directLength = 0;
        EXPECT_EQ(traced.CardSelect(tracedUid, &tracedSak, &tracedLength), c.status);
        EXPECT_EQ(fake.lastBuffer, tracedUid);
        EXPECT_EQ(fake.CardSelect(directUid, &directSak, &directLength), c.status);
        EXPECT_EQ(0, std::memcmp(tracedUid, directUid, sizeof tracedUid));
        EXPECT_EQ(tracedSak, directSak);
        EXPECT_EQ(tracedLength, directLength);

        uint8_t data[BRISKOLT_CARD_READ_SIZE];
        EXPECT_EQ(traced.CardRead(-7, data, &tracedLength), c.status);
        EXPECT_EQ(fake.lastNumber, -7);

        ASSERT_EQ(sink.lines.size(), 2u);
        EXPECT_EQ(CallPart(sink.lines[0]), c.selectLine);
        EXPECT_EQ(CallPart(sink.lines[1]), c.readLine);
    }
}

// A reader that answers every call with success and writes nothing: what
// the line shows is the caller's own arguments and buffers.
class SucceedingReader final : public reader::ReaderApi {
public:
#define TELVORIN_TRACE_TEST_SUCCEED(name, params, args) \
    ReaderStatus name params override { return BRISKOLT_OK; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    BRISKOLT_OPERATIONS(TELVORIN_TRACE_TEST_SUCCEED)
#pragma GCC diagnostic pop
#undef TELVORIN_TRACE_TEST_SUCCEED
};

// The edges of what a line shows: counts outside their buffer (bytes not
// shown where no library reads them, cut at the buffer where the count is
// noted), null pointers among inputs and outputs, value notes, trailer keys.
TEST(TracingReader, CountsOutsideTheirBufferAndNullPointers) {
    SucceedingReader fake;
    uint8_t bytes[BRISKOLT_EEPROM_SIZE];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i);
    uint8_t value[BRISKOLT_VALUE_SIZE] = {0xFB, 0xFF, 0xFF, 0xFF};
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {0x04, 0x13};
    uint8_t length = 2;
    const std::string first16 = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
    const std::string trailer = "** ** ** ** ** ** 06 07 08 09 ** ** ** ** ** **";
    const std::pair<std::function<ReaderStatus(reader::ReaderApi&)>, std::string> steps[] = {
        {[&](auto& r) { return r.EepromWrite(7, -1, bytes); },
         "EepromWrite(address=7, length=-1, data=(not shown)) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.EepromWrite(7, BRISKOLT_EEPROM_SIZE + 1, nullptr); },
         "EepromWrite(address=7, length=1025, data=null) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.EepromWrite(7, 0, bytes); }, "EepromWrite(address=7, length=0, data=[]) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.ProExchange(bytes, -2, nullptr, nullptr); },
         "ProExchange(command=(not shown), commandLength=-2 (outside the 253-byte buffer)) -> 0x00 BRISKOLT_OK "
         "{response=null, responseLength=null}"},
        {[&](auto& r) { return r.CardWrite(5, bytes, -3); }, "CardWrite(block=5, data=[], count=-3) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardWrite(5, bytes, 40); },
         "CardWrite(block=5, data=[" + first16 + "], count=40 (over the 16-byte buffer)) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardWrite(7, bytes, 16); },
         "CardWrite(block=7, data=[" + trailer + "], count=16) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardWrite(255, bytes, 4); },
         "CardWrite(block=255, data=[** ** ** **], count=4) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardWrite(256, bytes, 4); },
         "CardWrite(block=256, data=[00 01 02 03], count=4) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.MifareReadValue(6, value); },
         "MifareReadValue(block=6) -> 0x00 BRISKOLT_OK {value=[FB FF FF FF] (-5)}"},
        {[&](auto& r) { return r.MifareReadValue(6, nullptr); }, "MifareReadValue(block=6) -> 0x00 BRISKOLT_OK {value=null}"},
        {[&](auto& r) { return r.MifareIncrement(6, nullptr); }, "MifareIncrement(block=6, data=null) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.MifareLogin(2, BRISKOLT_KEY_TYPE_B, nullptr); },
         "MifareLogin(sector=2, keyType=0xBB, key=null) -> 0x00 BRISKOLT_OK"},
        {[&](auto& r) { return r.CardSelect(uid, nullptr, &length); },
         "CardSelect() -> 0x00 BRISKOLT_OK {uid=[04 13], sak=null, uidLength=2}"},
        {[&](auto& r) { return r.CardSelect(uid, nullptr, nullptr); },
         "CardSelect() -> 0x00 BRISKOLT_OK {uid=[], sak=null, uidLength=null}"},
        {[&](auto& r) { return r.EepromRead(0, 0, bytes); }, "EepromRead(address=0, length=0) -> 0x00 BRISKOLT_OK {data=[]}"},
    };
    for (const auto& [call, line] : steps) {
        CapturingSink sink;
        trace::TracingReader traced(fake, sink, {});
        call(traced);
        ASSERT_EQ(sink.lines.size(), 1u) << line;
        EXPECT_EQ(CallPart(sink.lines[0]), line);
    }
}

// A reported length above the caller's buffer is shown and flagged, and the
// bytes shown stop at the buffer's end. The buffers are heap blocks of
// exactly their documented size, so that the sanitizer build catches any
// read past them.
TEST(TracingReader, OverLongReportedLengthsAreFlaggedAndNotFollowed) {
    ScriptedReader fake;
    fake.reportedLength = 200;
    CapturingSink sink;
    trace::TracingReader traced(fake, sink, {});
    const auto uid = std::make_unique<uint8_t[]>(BRISKOLT_CARD_UID_SIZE);
    const auto mifareUid = std::make_unique<uint8_t[]>(BRISKOLT_MIFARE_UID_SIZE);
    const auto data = std::make_unique<uint8_t[]>(BRISKOLT_CARD_READ_SIZE);
    const auto eeprom = std::make_unique<uint8_t[]>(BRISKOLT_EEPROM_READ_SIZE);
    const auto version = std::make_unique<char[]>(BRISKOLT_VERSION_SIZE);
    uint8_t sak = 0, length = 0;

    const std::string c5x25 = "C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5";
    const std::string x3cx32 = "3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C 3C "
                               "3C 3C 3C";
    const Step steps[] = {
        {[&](auto& r) { return r.CardSelect(uid.get(), &sak, &length); }, nullptr},
        {[&](auto& r) { return r.MifareSelect(mifareUid.get(), &length); }, nullptr},
        {[&](auto& r) { return r.CardRead(1, data.get(), &length); }, nullptr},
        {[&](auto& r) { return r.EepromRead(0, 21, eeprom.get()); }, nullptr},
        {[&](auto& r) { return r.GetFirmwareVersion(version.get()); }, nullptr},
    };
    const std::string expected[] = {
        "CardSelect() -> 0x00 BRISKOLT_OK {uid=[" + c5x25 + "], sak=0x20, uidLength=200 (over the 25-byte buffer)}",
        "MifareSelect() -> 0x00 BRISKOLT_OK {uid=[" + x3cx32 + "], uidLength=200 (over the 32-byte buffer)}",
        "CardRead(block=1) -> 0x00 BRISKOLT_OK {data=[00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 "
        "15 16 17 18], length=200 (over the 25-byte buffer)}",
        "EepromRead(address=0, length=21 (over the 20-byte buffer)) -> 0x00 BRISKOLT_OK {data=[EE EE EE EE EE EE EE "
        "EE EE EE EE EE EE EE EE EE EE EE EE EE]}",
        R"(GetFirmwareVersion() -> 0x00 BRISKOLT_OK {version="vvvvvvvvvvvvvvvvvvvvvvvvv" (no terminating zero in )"
        "the 25-byte buffer)}",
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        sink.lines.clear();
        EXPECT_EQ(steps[i].call(traced), BRISKOLT_OK);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(CallPart(sink.lines[0]), expected[i]);
    }
}

// Keys are masked unless asked for: login and key change keys, and the key
// bytes of a write to a sector trailer's place (1K/4K small sectors, 4K big
// sectors); other blocks show whole.
TEST(TracingReader, KeysAreMaskedUnlessShown) {
    const uint8_t key[BRISKOLT_KEY_SIZE] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    const uint8_t trailer[BRISKOLT_BLOCK_SIZE] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xFF, 0x07,
                                                  0x80, 0x69, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    struct Case {
        std::function<ReaderStatus(reader::ReaderApi&)> call;
        const char* masked;
        const char* shown;
    };
    const Case cases[] = {
        {[&](auto& r) { return r.MifareLogin(3, BRISKOLT_KEY_TYPE_B, key); },
         "MifareLogin(sector=3, keyType=0xBB, key=[** ** ** ** ** **])",
         "MifareLogin(sector=3, keyType=0xBB, key=[A0 A1 A2 A3 A4 A5])"},
        {[&](auto& r) { return r.MifareChangeKey(3, key); }, "MifareChangeKey(sector=3, key=[** ** ** ** ** **])",
         "MifareChangeKey(sector=3, key=[A0 A1 A2 A3 A4 A5])"},
        {[&](auto& r) { return r.CardWrite(7, trailer, 16); },
         "CardWrite(block=7, data=[** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **], count=16)",
         "CardWrite(block=7, data=[A0 A1 A2 A3 A4 A5 FF 07 80 69 B0 B1 B2 B3 B4 B5], count=16)"},
        {[&](auto& r) { return r.CardWrite(143, trailer, 16); },
         "CardWrite(block=143, data=[** ** ** ** ** ** FF 07 80 69 ** ** ** ** ** **], count=16)",
         "CardWrite(block=143, data=[A0 A1 A2 A3 A4 A5 FF 07 80 69 B0 B1 B2 B3 B4 B5], count=16)"},
        {[&](auto& r) { return r.CardWrite(131, trailer, 4); }, "CardWrite(block=131, data=[A0 A1 A2 A3], count=4)",
         "CardWrite(block=131, data=[A0 A1 A2 A3], count=4)"},
    };
    for (const bool showKeys : {false, true}) {
        for (const Case& c : cases) {
            ScriptedReader fake;
            CapturingSink sink;
            trace::TracingReader traced(fake, sink, {.showKeys = showKeys});
            c.call(traced);
            ASSERT_EQ(sink.lines.size(), 1u);
            EXPECT_EQ(CallPart(sink.lines[0]),
                      std::string(showKeys ? c.shown : c.masked) + " -> 0x07 BRISKOLT_NOT_SUPPORTED");
        }
    }
}

}  // namespace
