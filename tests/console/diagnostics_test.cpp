// SPDX-License-Identifier: Apache-2.0
// Vesk, Vesk 2, No Reply and the soak test against the recording reader.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"
#include "console/state_record.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using console::ReportIcon;
using Handler = void (console::TelvorinConsole::*)();

constexpr int kBlocks[12] = {12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26};

class TimedReadTest : public CommandTest {
protected:
    TimedReadTest() {
        for (int i = 0; i < 16; ++i) reader.blockData[i] = static_cast<uint8_t>(0xA0 + i);
        ticks = {0xFFFFFFF0u, 0x10u};  // the count wraps during the run
    }

    static std::string ExpectedDump() {
        std::string dump;
        for (int b : kBlocks) {
            if (!dump.empty()) dump += " \n";
            dump += "Block " + std::to_string(b) + ": A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF";
        }
        return dump;
    }

    std::vector<int64_t> Args(const std::string& op, size_t index) const {
        std::vector<int64_t> args;
        for (const auto& call : reader.calls) {
            if (call.op == op) args.push_back(call.args.at(index));
        }
        return args;
    }
};

TEST_F(TimedReadTest, BothReadTwelveDataBlocksWithALoginBeforeEachAndShowTimeThenDump) {
    struct Case {
        Handler handler;
        std::vector<std::string> reports;
        ReportIcon icon;
    };
    const Case cases[] = {
        {&console::TelvorinConsole::OnBnClickedVesk, {"Time taken: 32", ExpectedDump()}, ReportIcon::None},
        {&console::TelvorinConsole::OnBnClickedVesk2, {"Time taken: 32", ExpectedDump(), "finished"},
         ReportIcon::Warning},
    };
    for (const auto& c : cases) {
        reader.calls.clear();
        form.reports.clear();
        form.reportIcons.clear();
        ticks = {0xFFFFFFF0u, 0x10u};
        (console.*c.handler)();

        std::vector<std::string> expectedOps{"MifareSelect"};
        for (int i = 0; i < 12; ++i) {
            expectedOps.push_back("MifareLogin");
            expectedOps.push_back("MifareReadBlock");
        }
        EXPECT_EQ(reader.Ops(), expectedOps);
        EXPECT_EQ(Args("MifareLogin", 0), (std::vector<int64_t>{3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}));
        EXPECT_EQ(Args("MifareLogin", 1), std::vector<int64_t>(12, 0xAA));
        EXPECT_EQ(Args("MifareReadBlock", 0), std::vector<int64_t>(std::begin(kBlocks), std::end(kBlocks)));
        const std::vector<uint8_t> key(console::kFactoryTransportKey.begin(), console::kFactoryTransportKey.end());
        EXPECT_EQ(reader.Last("MifareLogin").bytes, key);
        EXPECT_EQ(form.reports, c.reports);
        EXPECT_EQ(form.reportIcons, std::vector<ReportIcon>(c.reports.size(), c.icon));
    }
}

TEST_F(TimedReadTest, VeskReselectsAndLogsInAgainOnceAfterAFailedLogin) {
    reader.statuses["MifareLogin"] = {0, 0x03};  // the second block's first login fails
    console.OnBnClickedVesk();
    const std::vector<std::string> ops = reader.Ops();
    ASSERT_GE(ops.size(), 8u);
    const std::vector<std::string> start(ops.begin(), ops.begin() + 8);
    EXPECT_EQ(start, (std::vector<std::string>{"MifareSelect", "MifareLogin", "MifareReadBlock", "MifareLogin",
                                               "MifareSelect", "MifareLogin", "MifareReadBlock", "MifareLogin"}));
    EXPECT_EQ(reader.Count("MifareReadBlock"), 12);
    EXPECT_EQ(form.reports, (std::vector<std::string>{"Time taken: 32", ExpectedDump()}));
}

// Vesk retries a failed login once and shows one box without icon; Vesk 2
// stops at the first failure, with warning boxes, and always says
// "finished". Either way the dump and the time are not shown.
TEST_F(TimedReadTest, FailuresShowOnlyTheFailure) {
    struct Case {
        const char* name;
        Handler handler;
        std::map<std::string, std::deque<ReaderStatus>> statuses;
        std::vector<std::string> reports;
        int selects, reads;
    };
    const Handler vesk = &console::TelvorinConsole::OnBnClickedVesk;
    const Handler vesk2 = &console::TelvorinConsole::OnBnClickedVesk2;
    const Case cases[] = {
        {"first select", vesk, {{"MifareSelect", {0x01}}}, {"Fail to select 1"}, 1, 0},
        {"reselect", vesk, {{"MifareLogin", {0x03}}, {"MifareSelect", {0, 0x01}}}, {"Failed to select 2"}, 2, 0},
        {"second login", vesk, {{"MifareLogin", {0, 0, 0, 0x03, 0x03}}}, {"Fail to login"}, 2, 3},
        // The position in the sequence, not the block number.
        {"read at position 0", vesk, {{"MifareReadBlock", {0x1A}}}, {"0: Read Error: 1A"}, 1, 1},
        {"read at position 4", vesk, {{"MifareReadBlock", {0, 0, 0, 0, 0x1A3}}}, {"4: Read Error: 1A3"}, 1, 5},
        {"read with status -1", vesk, {{"MifareReadBlock", {-1}}}, {"0: Read Error: FFFFFFFF"}, 1, 1},
        {"select", vesk2, {{"MifareSelect", {0x01}}}, {"Fail to select 1", "finished"}, 1, 0},
        {"login, no retry", vesk2, {{"MifareLogin", {0, 0x03}}}, {"login error", "finished"}, 1, 1},
        {"read", vesk2, {{"MifareReadBlock", {0, 0, 0x1A}}}, {"Read error", "finished"}, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader.calls.clear();
        reader.statuses = c.statuses;
        form.reports.clear();
        form.reportIcons.clear();
        (console.*c.handler)();
        EXPECT_EQ(form.reports, c.reports);
        const ReportIcon icon = c.handler == vesk ? ReportIcon::None : ReportIcon::Warning;
        EXPECT_EQ(form.reportIcons, std::vector<ReportIcon>(c.reports.size(), icon));
        EXPECT_EQ(reader.Count("MifareSelect"), c.selects);
        EXPECT_EQ(reader.Count("MifareReadBlock"), c.reads);
    }
}

TEST_F(TimedReadTest, NoReplyDoesNothing) {
    console.OnBnClickedNoReply();
    EXPECT_TRUE(reader.calls.empty());
    EXPECT_TRUE(form.reports.empty());
    EXPECT_TRUE(form.log.empty());
}

// A library whose answer to each exchange is chosen by its position; the
// exchanges not listed answer nothing (length 0), or, with longAnswers, 255
// bytes of the position's low byte.
class ScriptedExchangeReader : public RecordingReader {
public:
    std::map<int, std::vector<uint8_t>> answers;
    bool longAnswers = false;

    ReaderStatus ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                             uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) override {
        const int k = Count("ProExchange");
        const ReaderStatus s = RecordingReader::ProExchange(command, commandLength, response, responseLength);
        if (s != 0) return s;
        const auto it = answers.find(k);
        const std::vector<uint8_t> answer = it != answers.end() ? it->second
                                            : longAnswers   ? std::vector<uint8_t>(255, static_cast<uint8_t>(k))
                                                            : std::vector<uint8_t>{};
        if (!answer.empty()) std::memcpy(response, answer.data(), answer.size());
        *responseLength = static_cast<uint8_t>(answer.size());
        return s;
    }
};

// A fresh empty folder, removed with everything in it.
struct TemporaryFolder {
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-soak-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Each test logs into a fresh empty folder of its own.
class SoakTest : public ::testing::Test {
protected:
    void SetUp() override { console.ApplyOpenedDefaultsAndPush(); }

    std::string Log() const {
        std::ifstream in(folder.path / console::kSoakLogFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Lines(int from, int to, const std::string& body = "") {
        std::string text;
        char number[16];
        for (int k = from; k < to; ++k) {
            std::snprintf(number, sizeof number, "%03d: ", k);
            text += number + body + "\r\n";
        }
        return text;
    }

    TemporaryFolder folder;
    ScriptedExchangeReader reader;
    FakeForm form;
    console::TelvorinConsole console{reader, form, console::SteadyTickCount, folder.path};
};

TEST(SoakLogTest, WithoutAFolderTheLogGoesToTheWorkingDirectory) {
    RecordingReader reader;
    FakeForm form;
    EXPECT_EQ(console::TelvorinConsole(reader, form).SoakLogPath(), std::filesystem::path("a.txt"));
    EXPECT_EQ(console::TelvorinConsole(reader, form, console::SteadyTickCount, "soak-logs").SoakLogPath(),
              std::filesystem::path("soak-logs/a.txt"));
}

TEST_F(SoakTest, LogsOneLinePerExchangeWithTheResponseBytes) {
    reader.answers = {{7, Bytes({0x90, 0x00})}, {8, Bytes({0x01, 0xAB, 0x90, 0x00})}};
    console.OnBnClickedTest();
    EXPECT_EQ(reader.Count("ProExchange"), 1000);
    EXPECT_EQ(Log(), Lines(0, 7) + "007: 90 00 \r\n" + "008: 01 AB 90 00 \r\n" + Lines(9, 1000));
    EXPECT_EQ(form.reports, std::vector<std::string>{"Finish testing"});
}

TEST_F(SoakTest, LongAnswersAreLoggedWholeAcrossTheWholeRun) {
    // 1000 lines of 772 bytes: far more than the log is written at once.
    reader.longAnswers = true;
    std::string expected;
    char piece[8];
    for (int k = 0; k < 1000; ++k) {
        std::snprintf(piece, sizeof piece, "%02X ", k % 256);
        expected += Lines(k, k + 1, Pieces(piece, 255));
    }
    console.OnBnClickedTest();
    EXPECT_EQ(Log(), expected);

    reader.calls.clear();
    reader.statuses["ProExchange"] = std::deque<ReaderStatus>(500, 0);
    reader.statuses["ProExchange"].push_back(0x0F);
    console.OnBnClickedTest();
    EXPECT_EQ(Log(), expected.substr(0, 500 * 772) + "500: Failed. Status: 0F\r\n");
}

TEST_F(SoakTest, SendsTheApduParsedOnceAsSpaceSeparatedBytes) {
    struct Case {
        std::string apdu;
        std::vector<uint8_t> command;
    };
    std::string many;
    for (int i = 0; i < 260; ++i) many += (i ? " " : "") + std::to_string(i % 10);
    std::vector<uint8_t> first253;
    for (int i = 0; i < 253; ++i) first253.push_back(static_cast<uint8_t>(i % 10));
    const Case cases[] = {
        {"0084000004", Bytes({0x04})},
        {"00 84 00 00 04", Bytes({0x00, 0x84, 0x00, 0x00, 0x04})},
        {"", {}},
        {many, first253},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apdu.substr(0, 20));
        reader.calls.clear();
        form.texts[ids::kApduEdit] = c.apdu;
        console.OnBnClickedTest();
        ASSERT_EQ(reader.Count("ProExchange"), 1000);
        for (const auto& call : reader.calls) {
            ASSERT_EQ(call.args, (std::vector<int64_t>{static_cast<int64_t>(c.command.size())}));
            ASSERT_EQ(call.bytes, c.command);
        }
    }
}

TEST_F(SoakTest, TheFirstFailureIsTheLastLine) {
    struct Case {
        std::deque<ReaderStatus> statuses;
        std::string log;
    };
    const Case cases[] = {
        {{0x0D}, "000: Failed. Status: 0D\r\n"},
        {{0, 0, 0, 0x1A3}, Lines(0, 3) + "003: Failed. Status: 1A3\r\n"},
    };
    for (const auto& c : cases) {
        reader.calls.clear();
        reader.statuses["ProExchange"] = c.statuses;
        form.reports.clear();
        console.OnBnClickedTest();
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(reader.Count("ProExchange"), static_cast<int>(c.statuses.size()));
        EXPECT_EQ(form.reports, std::vector<std::string>{"Finish testing"});
    }
}

TEST_F(SoakTest, ASecondRunLeavesOnlyItsOwnLines) {
    console.OnBnClickedTest();
    ASSERT_EQ(Log(), Lines(0, 1000));
    reader.statuses["ProExchange"] = {0, -1};
    console.OnBnClickedTest();
    EXPECT_EQ(Log(), "000: \r\n001: Failed. Status: FFFFFFFF\r\n");
}

TEST_F(SoakTest, AnUnopenableLogMakesNoExchange) {
    std::filesystem::create_directory(folder.path / console::kSoakLogFileName);
    console.OnBnClickedTest();
    EXPECT_EQ(form.reports, std::vector<std::string>{"Cannot open a.txt for writing."});
    EXPECT_EQ(form.reportIcons, std::vector<ReportIcon>{ReportIcon::Warning});
    EXPECT_TRUE(reader.calls.empty());
}

}  // namespace
}  // namespace testing_support
