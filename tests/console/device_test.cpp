// Version, Power Up, Power Down, Beep, Repeat Beep and LED against the
// recording reader.
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using DeviceTest = CommandTest;
using Handler = void (console::TelvorinConsole::*)();

TEST_F(DeviceTest, EachCommandReportsItsSentenceOrOnlyTheStatus) {
    struct Case {
        const char* op;
        Handler handler;
        const char* successText;
    };
    const Case cases[] = {
        {"ReaderPowerUp", &console::TelvorinConsole::OnBnClickedPowerUp, "Power up the Mifare Reader successfully."},
        {"ReaderPowerDown", &console::TelvorinConsole::OnBnClickedPowerDown,
         "Power down the Mifare Reader successfully."},
        {"ReaderBeep", &console::TelvorinConsole::OnBnClickedBeep, "Beep success"},
        {"ReaderBeepRepeat", &console::TelvorinConsole::OnBnClickedRepeatBeep, "Beep success"},
        {"ReaderSetLed", &console::TelvorinConsole::OnBnClickedLed, "Set LED successfully."},
        {"GetFirmwareVersion", &console::TelvorinConsole::OnBnClickedVersion, "Firmware Version: SIM 1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        form.reports.clear();
        reader.statuses[c.op] = {0, 0x08};
        (console.*c.handler)();
        (console.*c.handler)();
        EXPECT_EQ(form.reports, (std::vector<std::string>{c.successText, "Status: 08"}));
    }
}

TEST_F(DeviceTest, VersionShowsTheTextUpToItsZero) {
    for (const std::string firmware : {"", "ABCDEFGHIJKLMNOPQRSTUVWX"}) {
        reader.firmware = firmware;
        form.reports.clear();
        console.OnBnClickedVersion();
        EXPECT_EQ(form.reports, std::vector<std::string>{"Firmware Version: " + firmware});
    }
}

// A library that fills all 25 bytes and forgets the zero.
class UnterminatedVersionReader : public RecordingReader {
public:
    ReaderStatus GetFirmwareVersion(char version[25]) override {
        const ReaderStatus s = RecordingReader::GetFirmwareVersion(version);
        std::memset(version, 'V', 25);
        return s;
    }
};

TEST(DeviceUnterminatedTest, VersionReadsOnlyUpToTheBufferEnd) {
    UnterminatedVersionReader reader;
    FakeForm form;
    console::TelvorinConsole console(reader, form);
    console.OnBnClickedVersion();
    EXPECT_EQ(form.reports, std::vector<std::string>{"Firmware Version: " + std::string(25, 'V')});
}

TEST_F(DeviceTest, CommandsWithoutAPullIgnoreAFieldThatWouldFail) {
    Type(ids::kBeepMsEdit, "abc");
    console.OnBnClickedVersion();
    console.OnBnClickedPowerUp();
    console.OnBnClickedPowerDown();
    EXPECT_EQ(form.reports.size(), 3u);
    for (const auto& report : form.reports) EXPECT_NE(report, "Enter an integer.");
}

TEST_F(DeviceTest, BeepPassesTheDurationWhole) {
    for (const char* text : {"250", "-40", "100000"}) {
        Type(ids::kBeepMsEdit, text);
        console.OnBnClickedBeep();
        EXPECT_EQ(reader.Last("ReaderBeep").args, (std::vector<int64_t>{std::stoll(text)}));
    }
}

TEST_F(DeviceTest, BeepWithLettersPromptsThenBeepsWithTheHeldDuration) {
    Type(ids::kBeepMsEdit, "250");
    console.OnBnClickedBeep();
    Type(ids::kBeepMsEdit, "ms");
    form.reports.clear();
    console.OnBnClickedBeep();
    EXPECT_EQ(reader.Last("ReaderBeep").args, (std::vector<int64_t>{250}));
    EXPECT_EQ(form.reports, (std::vector<std::string>{"Enter an integer.", "Beep success"}));
}

TEST_F(DeviceTest, RepeatBeepSendsTheCountsLowByteAndBothDurationsWhole) {
    struct Case {
        const char *count, *on, *off;
        std::vector<int64_t> args;
    };
    const Case cases[] = {
        {"3", "500", "500", {3, 500, 500}},     {"256", "10", "20", {0, 10, 20}},
        {"300", "1", "2", {44, 1, 2}},          {"-1", "-5", "-6", {255, -5, -6}},
        {"255", "70000", "0", {255, 70000, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Type(ids::kBeepCountEdit, c.count);
        Type(ids::kBeepOnMsEdit, c.on);
        Type(ids::kBeepOffMsEdit, c.off);
        console.OnBnClickedRepeatBeep();
        EXPECT_EQ(reader.Last("ReaderBeepRepeat").args, c.args);
    }
}

TEST_F(DeviceTest, LedIsOnWithTheValueOnlyWhenOnIsChosen) {
    struct Case {
        int radio;
        const char* value;
        std::vector<int64_t> args;
    };
    const Case cases[] = {
        {0, "1000", {1, 1000}}, {0, "-3", {1, -3}}, {1, "1000", {0, 0}}, {-1, "1000", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        form.radios[ids::kLedOnRadio] = c.radio;
        Type(ids::kLedValueEdit, c.value);
        console.OnBnClickedLed();
        EXPECT_EQ(reader.Last("ReaderSetLed").args, c.args);
    }
}

}  // namespace
}  // namespace testing_support
