// SPDX-License-Identifier: Apache-2.0
// Version, Power Up, Power Down, Beep, Repeat Beep and LED against the
// recording reader.
#include <cstring>
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using DeviceTest = CommandTest;
using Handler = void (console::TelvorinConsole::*)();

TEST_F(DeviceTest, VersionShowsTheTextUpToItsZero) {
    for (const std::string firmware : {"", "ABCDEFGHIJKLMNOPQRSTUVWX"}) {
        reader.firmware = firmware;
        form.reports.clear();
        console.OnBnClickedVersion();
        EXPECT_EQ(form.reports, std::vector<std::string>{"Firmware Version: " + firmware});
    }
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
