// SPDX-License-Identifier: Apache-2.0
// The trace library itself, loaded as the console loads a reader library:
// its environment, its default target, its file, a target it cannot use.
// Each test loads its own copy of the library from a fresh folder, so each
// reads the environment anew.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/card_note/card_note.h"
#include "reader/card_note/card_note_access.h"
#include "reader/dynamic_library_reader.h"
#include "reader/reader_status.h"
#include "tests/trace/trace_lines.h"

namespace {

namespace fs = std::filesystem;
using trace_testing::CallPart;

constexpr ReaderStatus kNotLoaded = 0x7E;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TraceLibrary : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Clear(); }

    // A new folder holding a copy of the trace library, and no variables set.
    void Fresh() {
        Clear();
        std::string pattern = (fs::temp_directory_path() / "telvorin-trace-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "trace");
        fs::copy_file(TELVORIN_TRACE_LIBRARY, TraceCopy());
    }
    void Clear() {
        for (const char* name : {"BRISKOLT_TRACE_TARGET", "BRISKOLT_TRACE_FILE", "BRISKOLT_TRACE_SHOW_KEYS"}) {
            unsetenv(name);
        }
        if (!root_.empty()) fs::remove_all(root_);
        root_.clear();
    }

    fs::path TraceCopy() const { return root_ / "trace" / "libbriskolt.so.1"; }
    fs::path TraceFile() const { return root_ / "calls.log"; }
    void PlaceSimulator(const fs::path& relative) {
        fs::create_directories((root_ / relative).parent_path());
        fs::copy_file(TELVORIN_SIM_LIBRARY, root_ / relative);
    }

    fs::path root_;
};

// With no target named, the simulator beside the trace library: in its own
// sim/ folder as installed, or one folder up as in the build tree.
TEST_F(TraceLibrary, DefaultTargetIsTheSimulatorBesideIt) {
    for (const char* layout : {"sim/libbriskolt.so.1", "libbriskolt.so.1"}) {
        SCOPED_TRACE(layout);
        Fresh();
        PlaceSimulator(layout);
        setenv("BRISKOLT_TRACE_FILE", TraceFile().c_str(), 1);
        {
            reader::DynamicLibraryReader traced(TraceCopy(), kNotLoaded);
            ASSERT_TRUE(traced.Loaded()) << traced.Error();
            char version[BRISKOLT_VERSION_SIZE] = {};
            EXPECT_EQ(traced.GetFirmwareVersion(version), BRISKOLT_OK);
            EXPECT_STREQ(version, "Briskolt sim 1.0.0");
        }
        const auto lines = Lines(ReadFile(TraceFile()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(CallPart(lines[0]), R"(GetFirmwareVersion() -> 0x00 BRISKOLT_OK {version="Briskolt sim 1.0.0"})");
    }
}

// The file is appended to, never truncated; created private (0600); each
// line is in it as soon as its call returns.
TEST_F(TraceLibrary, TraceFileIsAppendedPrivateAndWrittenLineByLine) {
    PlaceSimulator("sim/libbriskolt.so.1");
    setenv("BRISKOLT_TRACE_FILE", TraceFile().c_str(), 1);
    reader::DynamicLibraryReader traced(TraceCopy(), kNotLoaded);
    ASSERT_TRUE(traced.Loaded()) << traced.Error();

    EXPECT_EQ(traced.ReaderBeep(5), BRISKOLT_OK);
    struct stat status{};
    ASSERT_EQ(stat(TraceFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    auto lines = Lines(ReadFile(TraceFile()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(CallPart(lines[0]), "ReaderBeep(durationMs=5) -> 0x00 BRISKOLT_OK");

    EXPECT_EQ(traced.ReaderSetLed(1, -3), BRISKOLT_BAD_ARGUMENT);
    lines = Lines(ReadFile(TraceFile()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(CallPart(lines[1]), "ReaderSetLed(on=1, value=-3) -> 0x06 BRISKOLT_BAD_ARGUMENT");

    // A second process's trace (another copy of the library) adds to the file.
    fs::copy_file(TraceCopy(), root_ / "trace" / "second.so");
    reader::DynamicLibraryReader second(root_ / "trace" / "second.so", kNotLoaded);
    ASSERT_TRUE(second.Loaded()) << second.Error();
    EXPECT_EQ(second.ReaderPowerUp(), BRISKOLT_OK);
    lines = Lines(ReadFile(TraceFile()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(CallPart(lines[0]), "ReaderBeep(durationMs=5) -> 0x00 BRISKOLT_OK");
    EXPECT_EQ(CallPart(lines[2]), "ReaderPowerUp() -> 0x00 BRISKOLT_OK");
}

// After a select that succeeds, the line ends with a comment naming the card
// family the target noted in the card note, which lies beside the library
// folders; the trace notes it again as its own, for a tool that loaded it in
// the target's place. A failed select names none, and without the card note
// the lines are as before.
TEST_F(TraceLibrary, SelectLinesNameTheCardFamily) {
    struct Case {
        const char* card;
        const char* uid;
        const char* family;  // null: no card note beside the trace library
    };
    for (const Case c : {Case{"ntag215", "04 15 21 5A 6B 7C 81", "NTAG215"},
                         Case{"ultralight-c", "04 C0 01 3C 4D 5E 85", "MIFARE Ultralight C"},
                         Case{"ntag215", "04 15 21 5A 6B 7C 81", nullptr}}) {
        SCOPED_TRACE(std::string(c.card) + (c.family ? "" : ", no card note"));
        Fresh();
        PlaceSimulator("sim/libbriskolt.so.1");  // a fresh copy: its card is chosen at its first call
        if (c.family != nullptr) fs::copy_file(TELVORIN_CARD_NOTE_LIBRARY, root_ / TELVORIN_CARD_NOTE_SONAME);
        setenv("BRISKOLT_SIM_CARD", c.card, 1);
        setenv("BRISKOLT_TRACE_FILE", TraceFile().c_str(), 1);
        {
            reader::DynamicLibraryReader traced(TraceCopy(), kNotLoaded);
            ASSERT_TRUE(traced.Loaded()) << traced.Error();
            const reader::CardNote note(c.family != nullptr ? (root_ / TELVORIN_CARD_NOTE_SONAME).string() : "");
            uint8_t uid[BRISKOLT_MIFARE_UID_SIZE];
            uint8_t sak = 0, length = 0;
            EXPECT_EQ(traced.CardSelect(uid, &sak, &length), BRISKOLT_OK);
            EXPECT_EQ(note.TakeSelectedCard(traced.InLibrary()), c.family != nullptr ? c.family : "");
            EXPECT_EQ(traced.MifareSelect(uid, &length), BRISKOLT_OK);
            EXPECT_EQ(traced.ReaderPowerDown(), BRISKOLT_OK);
            EXPECT_EQ(traced.CardSelect(uid, &sak, &length), BRISKOLT_POWERED_DOWN);
            EXPECT_EQ(note.TakeSelectedCard(traced.InLibrary()), "") << "no card noted after a failure";
        }
        unsetenv("BRISKOLT_SIM_CARD");
        const auto lines = Lines(ReadFile(TraceFile()));
        ASSERT_EQ(lines.size(), 4u);
        const std::string comment = c.family != nullptr ? std::string(" # card: \"") + c.family + "\"" : "";
        const std::string selects[] = {
            std::string("CardSelect() -> 0x00 BRISKOLT_OK {uid=[") + c.uid + "], sak=0x00, uidLength=7}",
            std::string("MifareSelect() -> 0x00 BRISKOLT_OK {uid=[") + c.uid + "], uidLength=7}"};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(lines[i].find('#') == std::string::npos, c.family == nullptr) << lines[i];
            const std::size_t at = lines[i].size() - std::min(lines[i].size(), comment.size());
            ASSERT_EQ(lines[i].substr(at), comment) << lines[i];
            EXPECT_EQ(CallPart(lines[i].substr(0, at)), selects[i]);
        }
        EXPECT_EQ(CallPart(lines[3]), "CardSelect() -> 0x08 BRISKOLT_POWERED_DOWN") << "no card named after a failure";
    }
}

// stderr of this process, caught in a file while alive.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    std::string Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        return ReadFile(file_);
    }

private:
    fs::path file_;
    int saved_ = -1;
};

// A target that cannot be loaded, one that lacks operations, and the trace
// library itself: said once on stderr; every call answers
// TRACE_TARGET_UNAVAILABLE and is still traced.
TEST_F(TraceLibrary, UnusableTargetIsReportedOnceAndEveryCallAnswersUnavailable) {
    struct Case {
        std::string target;
        std::string complaint;
    };
    for (const Case& c : {Case{"/nonexistent/libbriskolt.so.1", "/nonexistent/libbriskolt.so.1: cannot open"},
                          Case{TELVORIN_PARTIAL_LIBRARY, "lacks MifareSelect"},
                          Case{"SELF", "is the trace library itself"}}) {
        SCOPED_TRACE(c.target);
        Fresh();
        setenv("BRISKOLT_TRACE_TARGET", c.target == "SELF" ? TraceCopy().c_str() : c.target.c_str(), 1);
        setenv("BRISKOLT_TRACE_FILE", TraceFile().c_str(), 1);
        std::string complaints;
        {
            reader::DynamicLibraryReader traced(TraceCopy(), kNotLoaded);
            ASSERT_TRUE(traced.Loaded()) << traced.Error();
            StderrCapture capture(root_ / "stderr.txt");
            char version[BRISKOLT_VERSION_SIZE] = {};
            EXPECT_EQ(traced.GetFirmwareVersion(version), BRISKOLT_TRACE_TARGET_UNAVAILABLE);
            EXPECT_EQ(traced.ProDeselect(), BRISKOLT_TRACE_TARGET_UNAVAILABLE);
            complaints = capture.Restore();
        }
        const auto stderrLines = Lines(complaints);
        ASSERT_EQ(stderrLines.size(), 1u) << complaints;
        EXPECT_NE(stderrLines[0].find(c.complaint), std::string::npos) << stderrLines[0];
        const auto lines = Lines(ReadFile(TraceFile()));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(CallPart(lines[0]), "GetFirmwareVersion() -> 0x1B BRISKOLT_TRACE_TARGET_UNAVAILABLE");
        EXPECT_EQ(CallPart(lines[1]), "ProDeselect() -> 0x1B BRISKOLT_TRACE_TARGET_UNAVAILABLE");
    }
}

// Keys shown only for BRISKOLT_TRACE_SHOW_KEYS=1; lines go to stderr
// without BRISKOLT_TRACE_FILE.
TEST_F(TraceLibrary, ShowKeysVariableAndStderrOutput) {
    struct Case {
        const char* showKeys;  // null: unset
        const char* key;
    };
    for (const Case& c : {Case{nullptr, "[** ** ** ** ** **]"}, Case{"1", "[FF FF FF FF FF FF]"},
                          Case{"yes", "[** ** ** ** ** **]"}}) {
        SCOPED_TRACE(c.showKeys ? c.showKeys : "unset");
        Fresh();
        PlaceSimulator("sim/libbriskolt.so.1");
        if (c.showKeys != nullptr) setenv("BRISKOLT_TRACE_SHOW_KEYS", c.showKeys, 1);
        std::string output;
        {
            reader::DynamicLibraryReader traced(TraceCopy(), kNotLoaded);
            ASSERT_TRUE(traced.Loaded()) << traced.Error();
            StderrCapture capture(root_ / "stderr.txt");
            const uint8_t key[BRISKOLT_KEY_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(traced.MifareChangeKey(2, key), BRISKOLT_WRONG_STATE);
            output = capture.Restore();
        }
        const auto lines = Lines(output);
        ASSERT_EQ(lines.size(), 1u) << output;
        EXPECT_EQ(CallPart(lines[0]),
                  "MifareChangeKey(sector=2, key=" + std::string(c.key) + ") -> 0x02 BRISKOLT_WRONG_STATE");
    }
}

}  // namespace
