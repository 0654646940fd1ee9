// SPDX-License-Identifier: Apache-2.0
// What every command with one reader call and one report shows: its own text
// on status 0, only the status otherwise, and on failure nothing else.
#include <optional>
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

using Handler = void (console::TelvorinConsole::*)();
using C = console::TelvorinConsole;

struct OutcomeCase {
    const char* op;
    Handler handler;
    std::string successText;  // with the recording reader's default outputs
};

const OutcomeCase kOutcomes[] = {
    {"MifareRequest", &C::OnBnClickedRequest, "ATQ: 0x04 0x00"},
    {"MifareHalt", &C::OnBnClickedHalt, "Halt success"},
    {"MifareLogin", &C::OnBnClickedLogin, "Login success"},
    {"MifareChangeKey", &C::OnBnClickedChangeKey, "Change success"},
    {"CardRead", &C::OnBnClickedRead, "Read Data: " + Pieces("00 ", 16)},
    {"CardWrite", &C::OnBnClickedWrite, "Write success"},
    {"MifareReadValue", &C::OnBnClickedReadValue, "Read Value: 01 00 00 00 "},
    {"MifareWriteValue", &C::OnBnClickedWriteValue, "Write success"},
    {"MifareIncrement", &C::OnBnClickedIncrement, "Increment success"},
    {"MifareDecrement", &C::OnBnClickedDecrement, "Decrement success"},
    {"ProGetAts", &C::OnBnClickedGetAts, "ATS: 05 78 80 70 02 \nLength: 5 bytes"},
    {"ProExchangeHex", &C::OnBnClickedSend, "Response: 0102030490 00"},
    {"ProDeselect", &C::OnBnClickedDeselect, "Deselect success"},
    {"GetFirmwareVersion", &C::OnBnClickedVersion, "Firmware Version: SIM 1.0"},
    {"ReaderPowerUp", &C::OnBnClickedPowerUp, "Power up the Mifare Reader successfully."},
    {"ReaderPowerDown", &C::OnBnClickedPowerDown, "Power down the Mifare Reader successfully."},
    {"ReaderBeep", &C::OnBnClickedBeep, "Beep success"},
    {"ReaderBeepRepeat", &C::OnBnClickedRepeatBeep, "Beep success"},
    {"ReaderSetLed", &C::OnBnClickedLed, "Set LED successfully."},
    {"EepromWrite", &C::OnBnClickedEepromWrite, "Write Successfully"},
};

class OutcomeTest : public CommandTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, SuccessShowsTheCommandsTextFailureOnlyTheStatus) {
    const OutcomeCase& c = GetParam();
    reader.statuses[c.op] = {0, 0x1A3};
    (console.*c.handler)();
    form.log.clear();
    (console.*c.handler)();
    EXPECT_EQ(form.reports, (std::vector<std::string>{c.successText, "Status: 1A3"}));
    EXPECT_EQ(form.reportIcons, std::vector<console::ReportIcon>(2, console::ReportIcon::Warning));
    EXPECT_EQ(reader.Ops(), std::vector<std::string>(2, c.op));
    // A failure changes nothing else: no list, button or field is touched.
    EXPECT_EQ(form.log, std::vector<std::string>{"report:Status: 1A3"});
}

INSTANTIATE_TEST_SUITE_P(Commands, OutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.op); });

// The bytes a command shows are the ones the library counted, and never more
// than the buffer the console gave it, whatever count the library reports.
TEST_F(CommandTest, ShownBytesStopAtTheReportedCountAndTheBufferEnd) {
    struct Case {
        const char* name;
        Handler handler;
        std::vector<uint8_t> RecordingReader::*output;
        std::vector<uint8_t> bytes;
        std::optional<uint8_t> reported;  // none: the true count
        std::string text;
    };
    const Case cases[] = {
        {"read", &C::OnBnClickedRead, &RecordingReader::blockData, Bytes({0x00, 0x1A}), std::nullopt,
         "Read Data: 00 1A "},
        {"read none", &C::OnBnClickedRead, &RecordingReader::blockData, Bytes({0xAB, 0xCD}), 0, "Read Data: "},
        {"read one", &C::OnBnClickedRead, &RecordingReader::blockData, Bytes({0xAB, 0xCD, 0xEF}), 1,
         "Read Data: AB "},
        {"read overstated", &C::OnBnClickedRead, &RecordingReader::blockData, std::vector<uint8_t>(30, 0x5C), 200,
         "Read Data: " + Pieces("5C ", BRISKOLT_CARD_READ_SIZE)},
        {"ATS", &C::OnBnClickedGetAts, &RecordingReader::ats, Bytes({0x05, 0x78, 0x80, 0x70, 0x02}), std::nullopt,
         "ATS: 05 78 80 70 02 \nLength: 5 bytes"},
        {"ATS none", &C::OnBnClickedGetAts, &RecordingReader::ats, Bytes({0x05, 0x78}), 0, "ATS: \nLength: 0 bytes"},
        {"ATS longest", &C::OnBnClickedGetAts, &RecordingReader::ats, std::vector<uint8_t>(256, 0xAB), 255,
         "ATS: " + Pieces("AB ", 255) + "\nLength: 255 bytes"},
        {"serial number none", &C::OnBnClickedSelect, &RecordingReader::uid, {}, std::nullopt,
         "Serial number: \nSAK: 08"},
        {"serial number overstated", &C::OnBnClickedSelect, &RecordingReader::uid,
         std::vector<uint8_t>(BRISKOLT_CARD_UID_SIZE, 0xAB), 200,
         "Serial number: " + Pieces("0xAB ", BRISKOLT_CARD_UID_SIZE) + "\nSAK: 08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader.*c.output = c.bytes;
        reader.reportedLength = c.reported;
        form.reports.clear();
        (console.*c.handler)();
        EXPECT_EQ(form.reports, std::vector<std::string>{c.text});
    }
}

// Libraries that fill a text buffer to its end and forget the terminating
// zero: the text shown stops at the buffer's end.
TEST_F(CommandTest, AnUnterminatedTextIsReadOnlyToTheBufferEnd) {
    struct Case {
        Handler handler;
        std::string text;
    };
    reader.unterminatedFill = '#';
    const Case cases[] = {
        {&C::OnBnClickedVersion, "Firmware Version: " + std::string(BRISKOLT_VERSION_SIZE, '#')},
        {&C::OnBnClickedSend, "Response: " + std::string(BRISKOLT_HEX_RESPONSE_SIZE, '#')},
    };
    for (const auto& c : cases) {
        form.reports.clear();
        (console.*c.handler)();
        EXPECT_EQ(form.reports, std::vector<std::string>{c.text});
    }
}

}  // namespace
}  // namespace testing_support
