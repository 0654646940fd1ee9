// SPDX-License-Identifier: Apache-2.0
// The console, through the PC/SC library and a real (private) pcscd, on the
// virtual reader in its hostile mode: honest for a while, then only malformed
// answers. The console must show a status for each failure and go on, and
// the soak test's log must keep every line written before the fault.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "console/control_ids.h"
#include "reader/dynamic_library_reader.h"
#include "tests/support/fake_form.h"
#include "testbed/pcsc_fixture.h"
#include "reader/reader_status.h"
#include "console/telvorin_console.h"

namespace {

namespace ids = console::ids;
using console::TelvorinConsole;

// Enough honest answers for the library to connect and select the card and
// for the soak test to log some exchanges before the first malformed one.
constexpr int kHonestAnswers = 40;

// A folder of its own for the soak log, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "telvorin-hostile-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~TempFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The PC/SC library, loaded once and never unloaded: it keeps its reader for
// the life of the process, which unloading would leave unreachable.
reader::DynamicLibraryReader& PcscLibrary() {
    static auto* library = new reader::DynamicLibraryReader(TELVORIN_PCSC_LIBRARY_PATH, BRISKOLT_NOT_SUPPORTED);
    return *library;
}

std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, log.size()) << "the log ends with a whole line";
    return lines;
}

TEST(ConsoleOnHostileReader, ShowsStatusesAndTheSoakLogKeepsEveryLineBeforeTheFault) {
    TempFolder logFolder;
    ASSERT_FALSE(logFolder.Path().empty());
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = "dual";
    options.hostileAfter = kHonestAnswers;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();

    reader::DynamicLibraryReader& library = PcscLibrary();
    ASSERT_TRUE(library.Loaded()) << library.Error();
    testing_support::FakeForm form;
    TelvorinConsole console(library, form, console::SteadyTickCount, logFolder.Path());
    console.ApplyOpenedDefaultsAndPush();

    console.OnBnClickedSelect();
    ASSERT_EQ(form.reports.size(), 1u);
    ASSERT_EQ(form.reports.back().rfind("Serial number: 0x5C 0x73 0x9E 0xB4", 0), 0u) << form.reports.back();

    // GET CHALLENGE for 8 bytes: 8 bytes and 90 00 per honest exchange.
    form.texts[ids::kApduEdit] = "00 84 00 00 08";
    console.OnBnClickedTest();
    EXPECT_EQ(form.reports.back(), "Finish testing");
    std::ifstream in(console.SoakLogPath(), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_GE(lines.size(), 2u) << log;
    ASSERT_LT(lines.size(), 1000u) << "the fault ends the run";
    const std::regex exchanged(R"(\d{3}: ([0-9A-F]{2} ){8}90 00 )");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%03zu: ", i);
        EXPECT_EQ(lines[i].rfind(number, 0), 0u) << lines[i];
        EXPECT_TRUE(std::regex_match(lines[i], exchanged)) << lines[i];
    }
    char failed[48];
    std::snprintf(failed, sizeof failed, "%03zu: Failed. Status: ", lines.size() - 1);
    EXPECT_EQ(lines.back().rfind(failed, 0), 0u) << lines.back();

    // Every answer is malformed from now on (the soak met a short one; the
    // two Selects meet an over-long one and a wrong status word): each
    // command shows a status.
    const std::regex status(R"(Status: [0-9A-F]{2,8})");
    const std::pair<const char*, void (TelvorinConsole::*)()> commands[] = {
        {"Send", &TelvorinConsole::OnBnClickedSend},       {"Get ATS", &TelvorinConsole::OnBnClickedGetAts},
        {"Select", &TelvorinConsole::OnBnClickedSelect},   {"Login", &TelvorinConsole::OnBnClickedLogin},
        {"Read", &TelvorinConsole::OnBnClickedRead},       {"Read value", &TelvorinConsole::OnBnClickedReadValue},
        {"Select again", &TelvorinConsole::OnBnClickedSelect},
    };
    for (const auto& [name, handler] : commands) {
        const size_t before = form.reports.size();
        (console.*handler)();
        ASSERT_EQ(form.reports.size(), before + 1) << name;
        EXPECT_TRUE(std::regex_match(form.reports.back(), status)) << name << ": " << form.reports.back();
    }
}

}  // namespace
