// SPDX-License-Identifier: Apache-2.0
// Faults on a real pcscd: the card vanishing in the middle of the console's
// soak test, pcscd stopping and coming back, and a second client holding the
// card alone. Nothing may hang: every step here ends with a status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/control_ids.h"
#include "tests/support/fake_form.h"
#include "tests/pcsc/live/live_calls.h"
#include "tests/pcsc/live/live_readers.h"
#include "tests/pcsc/live/other_client.h"
#include "reader/reader_status.h"
#include "tests/support/status_text.h"
#include "console/telvorin_console.h"

namespace pcsc_live {
namespace {

namespace fs = std::filesystem;

// Hands every call on; the test's hook runs before a chosen exchange.
class ForwardingReader : public reader::ReaderApi {
public:
    explicit ForwardingReader(reader::ReaderApi& inner) : inner_(inner) {}
#define TELVORIN_FORWARD_OPERATION(name, params, args) \
    ReaderStatus name params override { return inner_.name args; }
    BRISKOLT_OPERATIONS(TELVORIN_FORWARD_OPERATION)
#undef TELVORIN_FORWARD_OPERATION

protected:
    reader::ReaderApi& inner_;
};

class KillAtExchange final : public ForwardingReader {
public:
    KillAtExchange(reader::ReaderApi& inner, pcsc_support::PcscFixture& fixture, int killAt)
        : ForwardingReader(inner), fixture_(fixture), killAt_(killAt) {}

    ReaderStatus ProExchange(const uint8_t* command, int32_t length, uint8_t* response,
                             uint8_t* responseLength) override {
        if (exchanges_++ == killAt_) {
            killed_ = fixture_.KillVirtualReader();
        }
        return inner_.ProExchange(command, length, response, responseLength);
    }
    bool Killed() const { return killed_; }

private:
    pcsc_support::PcscFixture& fixture_;
    int killAt_;
    int exchanges_ = 0;
    bool killed_ = false;
};

// The test's own temporary directory, for a.txt.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-pcsc-soak-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

using testing_support::StatusText;

TEST(PcscFaults, CardVanishingMidSoakStopsTheSoakWithAStatusAndKeepsEveryLineBefore) {
    LiveReaders live;
    const std::string error = live.Start({"dual", true});
    ASSERT_TRUE(error.empty()) << error;
    constexpr int kKillAt = 400;
    KillAtExchange reader(live.Pcsc(), live.Fixture(), kKillAt);
    ASSERT_EQ(Select().run(reader).status, BRISKOLT_OK);

    TemporaryDirectory folder;
    ASSERT_FALSE(folder.path.empty());
    testing_support::FakeForm form;
    console::TelvorinConsole console(reader, form, console::SteadyTickCount, folder.path);
    console.ApplyOpenedDefaultsAndPush();
    form.texts[console::ids::kApduEdit] = "00 84 00 00 04";
    console.OnBnClickedTest();
    ASSERT_TRUE(reader.Killed()) << live.Fixture().Error();

    std::ifstream log(console.SoakLogPath(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(kKillAt + 1));
    for (int k = 0; k < kKillAt; ++k) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%03d: ", k);
        ASSERT_EQ(lines[static_cast<size_t>(k)].rfind(prefix, 0), 0u) << lines[static_cast<size_t>(k)];
        // Four challenge bytes and 90 00.
        EXPECT_EQ(lines[static_cast<size_t>(k)].size(), 5u + 6 * 3 + 1) << lines[static_cast<size_t>(k)];
    }
    char failed[64];
    std::snprintf(failed, sizeof failed, "%03d: Failed. Status: %02X\r", kKillAt, BRISKOLT_PCSC_CARD_REMOVED);
    EXPECT_EQ(lines.back(), failed);
    EXPECT_EQ(form.reports.back(), "Finish testing");

    // Card back: the next Select recovers.
    ASSERT_TRUE(live.Fixture().RestartVirtualReader()) << live.Fixture().Error();
    EXPECT_EQ(Select().run(live.Pcsc()).status, BRISKOLT_OK);
}

TEST(PcscFaults, PcscdStoppedGivesAStatusWithinTwoSecondsAndAfterARestartSelectWorks) {
    LiveReaders live;
    const std::string error = live.Start({"dual", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    const Outcome selected = Select().run(pcsc);
    ASSERT_EQ(selected.status, BRISKOLT_OK);
    ASSERT_TRUE(live.Fixture().StopPcscd()) << live.Fixture().Error();

    // A bound against a hang, not a performance figure.
    for (const Call& call : {Exchange("00 84 00 00 04"), Select(), Read(4), Firmware()}) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = call.run(pcsc);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(2)) << call.name;
        EXPECT_NE(outcome.status, BRISKOLT_OK) << call.name;
    }
    EXPECT_EQ(StatusText(Select().run(pcsc).status), StatusText(BRISKOLT_PCSC_NO_SERVICE));

    ASSERT_TRUE(live.Fixture().StartPcscd()) << live.Fixture().Error();
    EXPECT_EQ(Select().run(pcsc), selected);
    EXPECT_EQ(Exchange("00 A4 00 0C 02 3F 00").run(pcsc), (Outcome{BRISKOLT_OK, "90 00"}));
}

// The operator learns why from the library's one line on stderr, not one
// line per click; and again once pcscd is back and gone again.
TEST(PcscFaults, PcscdStoppedIsToldOnceOnStderr) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
    const auto toldLines = [](const std::string& text) {
        int count = 0;
        for (size_t at = 0; (at = text.find("briskolt pcsc: ", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(live.Fixture().StopPcscd()) << live.Fixture().Error();
        ::testing::internal::CaptureStderr();
        for (const Call& call : {Select(), Read(4), Select(), Firmware(), Select()}) {
            EXPECT_NE(call.run(pcsc).status, BRISKOLT_OK) << call.name;
        }
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(toldLines(told), 1) << told;
        EXPECT_NE(told.find("briskolt pcsc: pcscd, the PC/SC service, is not running"), std::string::npos) << told;
        ASSERT_TRUE(live.Fixture().StartPcscd()) << live.Fixture().Error();
        ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
    }
}

TEST(PcscFaults, AProgramHoldingTheCardAloneGivesASharingStatus) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    OtherClient other(live.Fixture().ReaderName());
    ASSERT_TRUE(other.Established());

    // The other client holds the card: the library is refused, and
    // recovers once the card is free.
    ASSERT_EQ(other.Connect(), SCARD_S_SUCCESS);
    EXPECT_EQ(StatusText(Select().run(pcsc).status), StatusText(BRISKOLT_PCSC_SHARING_VIOLATION));
    other.Release();
    EXPECT_EQ(Select().run(pcsc).status, BRISKOLT_OK);

    // The library's connection is shared: a program asking for the card
    // alone is refused, one that shares it is let in (sharing_test.cpp).
    EXPECT_EQ(other.Connect(SCARD_SHARE_EXCLUSIVE), SCARD_E_SHARING_VIOLATION);
}

}  // namespace
}  // namespace pcsc_live
