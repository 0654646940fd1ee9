// SPDX-License-Identifier: Apache-2.0
// telvorin-run --against: the simulated library against the PC/SC library
// through a private pcscd and the virtual reader holding the same card. The
// lines reported as differing are exactly the differences pcsc/README.md
// documents ("Where the PC/SC library differs from the simulator"), each
// with the outcome it documents; every other line agrees. The scripts follow
// the differential test's sequences (tests/pcsc/live/differential_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "testbed/pcsc_fixture.h"
#include "tests/runner/run_program.h"

namespace {

using runner_testing::RunProgram;
using runner_testing::TempFolder;

struct Scenario {
    const char* name;
    const char* card;
    bool vendorCommands;
    const char* script;
    // Line -> the PC/SC library's outcome there (what follows "pcsc: -> ").
    std::map<int, std::string> differences;
};

const Scenario kScenarios[] = {
    {"vendor_reader_classic1k", "classic1k", true,
     "MifareRequest()\n"                                  // 1
     "CardSelect()\n"                                     // 2
     "MifareRequest()\n"                                  // 3: difference 1
     "MifareHalt()\n"                                     // 4
     "CardRead(block=4)\n"                                // 5
     "GetFirmwareVersion()\n"                             // 6: difference 2
     "ReaderBeep(durationMs=100)\n"                       // 7
     "ReaderBeepRepeat(count=3, onMs=100, offMs=100)\n"   // 8
     "ReaderSetLed(on=1, value=3)\n"                      // 9
     "EepromWrite(address=0, length=2, data=[41 42])\n"   // 10: difference 3
     "EepromRead(address=0, length=2)\n"                  // 11: difference 3
     "CardSelect()\n"                                     // 12
     "MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF])\n"
     "CardWrite(block=4, data=[00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF], count=16)\n"
     "CardRead(block=4)\n"
     "MifareWriteValue(block=5, data=[64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00])\n"
     "MifareIncrement(block=5, data=[19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00])\n"
     "MifareReadValue(block=5)\n",
     {{3, "0x00 BRISKOLT_OK {atq=[04 00]}"},
      {6, "0x00 BRISKOLT_OK {version=\"Telvorin VR 1.0\"}"},
      {10, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {11, "0x07 BRISKOLT_NOT_SUPPORTED"}}},
    {"basic_reader_classic1k", "classic1k", false,
     "MifareRequest()\n"                                  // 1: difference 1 (basic reader)
     "CardSelect()\n"
     "MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF])\n"
     "MifareWriteValue(block=5, data=[64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00])\n"
     "MifareReadValue(block=5)\n"
     "MifareIncrement(block=5, data=[01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00])\n"  // 6: difference 4
     "MifareDecrement(block=5, data=[01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00])\n"  // 7: difference 4
     "MifareHalt()\n"                                     // 8: difference 6, same outcome
     "CardSelect()\n"
     "GetFirmwareVersion()\n"                             // 10: difference 4
     "ReaderBeep(durationMs=100)\n"                       // 11: difference 4
     "ReaderBeepRepeat(count=2, onMs=100, offMs=100)\n"   // 12: difference 4
     "ReaderSetLed(on=1, value=1)\n"                      // 13: difference 4
     "ReaderPowerDown()\n"                                // 14: difference 6, same outcome
     "CardRead(block=4)\n",
     {{1, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {6, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {7, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {10, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {11, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {12, "0x07 BRISKOLT_NOT_SUPPORTED"},
      {13, "0x07 BRISKOLT_NOT_SUPPORTED"}}},
    {"basic_reader_dual", "dual", false,
     "CardSelect()\n"                                     // 1: difference 5
     "ProGetAts()\n"                                      // 2: difference 5
     "ProExchange(command=[00 A4 00 0C 02 3F 00], commandLength=7)\n"
     "MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF])\n"  // 4: difference 5
     "ProDeselect()\n"                                    // 5: difference 6, same outcome
     "ProExchange(command=[00 84 00 00 04], commandLength=5)\n",
     {{1, "0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x20, uidLength=4}"},
      {2, "0x00 BRISKOLT_OK {ats=[54 45 4C 56 4F 52 49 4E], atsLength=8}"},
      {4, "0x07 BRISKOLT_NOT_SUPPORTED"}}},
};

// Runs script with telvorin-run --against pcsc on a fixture already
// started; the lines reported as differing, each with the PC/SC library's
// outcome there, and the run.
struct Reported {
    std::map<int, std::string> differences;
    runner_testing::Finished run;
};

Reported RunAgainst(const pcsc_support::PcscFixture& fixture, const char* card, const std::string& script,
                    const std::string& name) {
    // telvorin-run and its libraries inherit the fixture's socket, the
    // reader's name and the simulator's card.
    setenv("BRISKOLT_PCSC_READER", fixture.ReaderName().c_str(), 1);
    setenv("BRISKOLT_SIM_CARD", card, 1);
    Reported reported{{}, RunProgram({"--reader", "sim", "--against", "pcsc", "--keep-going", script})};
    unsetenv("BRISKOLT_PCSC_READER");
    unsetenv("BRISKOLT_SIM_CARD");

    const std::regex diff("^DIFF  .*/" + name + R"(\.tvs:(\d+)  .*\n.*\n      pcsc: -> (.*)$)");
    std::istringstream lines(reported.run.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    for (std::size_t i = 0; i + 2 < all.size(); ++i) {
        std::smatch match;
        const std::string block = all[i] + "\n" + all[i + 1] + "\n" + all[i + 2];
        if (all[i].rfind("DIFF", 0) == 0 && std::regex_match(block, match, diff)) {
            reported.differences[std::stoi(match[1])] = match[2];
        }
    }
    return reported;
}

// Where the PC/SC library's outcome on a reader differs from the simulator's
// in an example script: "profile/example" -> line -> outcome. Why, by line:
// - classic1k 8: the PN53x's anticollision answers a selected card too (a
//   reader without a PN53x: no anticollision at all, 6 and 8); 30 (Feitian):
//   the maker names no word for a failed authentication (69 00 here); 21-24
//   (OMNIKEY): no value command documented, the value stays as written.
// - classic4k 4: no anticollision without a PN53x; 17-18: after an access the
//   access bits refuse, each reader's word (69 82, 63 00, 69 00) read in the
//   state the library knows, where the simulator's card has left the active
//   state; 24-27 (OMNIKEY): no value command.
// - ultralight 4, iso14443_4 24: no anticollision, or no Classic memory
//   behind SAK 20; iso14443_4 5-6: the SAK and historical bytes from the ATR.
// - reader 3: each reader's firmware text, or none without escape; 4-8: no
//   buzzer or LED command without escape; 11-14: no user EEPROM on a PC/SC
//   reader; 20: the SAK from the ATR.
std::map<std::string, std::map<int, std::string>> ExampleDifferences() {
    const std::string kUnsupported = "0x07 BRISKOLT_NOT_SUPPORTED";
    const std::string kNotAuthenticated = "0x04 BRISKOLT_NOT_AUTHENTICATED";
    const std::string kAccessDenied = "0x05 BRISKOLT_ACCESS_DENIED";
    const std::string kSakFromAtr = "0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x20, uidLength=4}";
    const std::string kHistoricalBytes = "0x00 BRISKOLT_OK {ats=[54 45 4C 56 4F 52 49 4E], atsLength=8}";
    const std::string kAtqOfASelectedCard = "0x00 BRISKOLT_OK {atq=[04 00]}";
    return {
        {"vendor/classic1k", {{8, kAtqOfASelectedCard}}},
        {"vendor/classic4k", {{18, kNotAuthenticated}}},
        {"vendor/reader", {
             {3, "0x00 BRISKOLT_OK {version=\"Telvorin VR 1.0\"}"},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported}}},
        {"acr122u/classic1k", {{8, kAtqOfASelectedCard}}},
        {"acr122u/classic4k", {{18, kAccessDenied}}},
        {"acr122u/reader", {
             {3, "0x00 BRISKOLT_OK {version=\"ACR122U201\"}"},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported}}},
        {"acr122u-fw1/classic1k", {{8, kAtqOfASelectedCard}}},
        {"acr122u-fw1/classic4k", {{18, kAccessDenied}}},
        {"acr122u-fw1/reader", {
             {3, "0x00 BRISKOLT_OK {version=\"ACR122U101\"}"},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported}}},
        {"part3-strict/classic1k", {{6, kUnsupported}, {8, kUnsupported}}},
        {"part3-strict/classic4k", {{4, kUnsupported}, {17, kNotAuthenticated}, {18, kNotAuthenticated}}},
        {"part3-strict/ultralight", {{4, kUnsupported}}},
        {"part3-strict/iso14443_4", {{5, kSakFromAtr}, {6, kHistoricalBytes}, {24, kUnsupported}}},
        {"part3-strict/reader", {
             {3, kUnsupported},
             {4, kUnsupported},
             {6, kUnsupported},
             {7, kUnsupported},
             {8, kUnsupported},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported},
             {20, kSakFromAtr}}},
        {"acr1252u/classic1k", {{6, kUnsupported}, {8, kUnsupported}}},
        {"acr1252u/classic4k", {{4, kUnsupported}, {18, kAccessDenied}}},
        {"acr1252u/ultralight", {{4, kUnsupported}}},
        {"acr1252u/iso14443_4", {{5, kSakFromAtr}, {6, kHistoricalBytes}, {24, kUnsupported}}},
        {"acr1252u/reader", {
             {3, kUnsupported},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported},
             {20, kSakFromAtr}}},
        {"feitian-r502/classic1k", {{6, kUnsupported}, {8, kUnsupported}, {30, kUnsupported}}},
        {"feitian-r502/classic4k", {{4, kUnsupported}, {17, kUnsupported}, {18, kUnsupported}}},
        {"feitian-r502/ultralight", {{4, kUnsupported}}},
        {"feitian-r502/iso14443_4", {{6, kHistoricalBytes}}},
        {"feitian-r502/reader", {
             {3, kUnsupported},
             {4, kUnsupported},
             {6, kUnsupported},
             {7, kUnsupported},
             {8, kUnsupported},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported}}},
        {"omnikey-5422/classic1k", {
             {6, kUnsupported},
             {8, kUnsupported},
             {21, kUnsupported},
             {22, kUnsupported},
             {23, "0x00 BRISKOLT_OK {value=[64 00 00 00] (100)}"},
             {24, "0x00 BRISKOLT_OK {data=[64 00 00 00 9B FF FF FF 64 00 00 00 05 FA 05 FA], length=16}"}}},
        {"omnikey-5422/classic4k", {
             {4, kUnsupported},
             {18, kNotAuthenticated},
             {24, kUnsupported},
             {25, "0x00 BRISKOLT_OK {value=[07 00 00 00] (7)}"},
             {26, kUnsupported},
             {27, "0x00 BRISKOLT_OK {value=[07 00 00 00] (7)}"}}},
        {"omnikey-5422/ultralight", {{4, kUnsupported}}},
        {"omnikey-5422/iso14443_4", {{5, kSakFromAtr}, {6, kHistoricalBytes}, {24, kUnsupported}}},
        {"omnikey-5422/reader", {
             {3, kUnsupported},
             {4, kUnsupported},
             {6, kUnsupported},
             {7, kUnsupported},
             {8, kUnsupported},
             {11, kUnsupported},
             {12, kUnsupported},
             {13, kUnsupported},
             {14, kUnsupported},
             {20, kSakFromAtr}}},
    };
}

class AgainstPcsc : public ::testing::TestWithParam<Scenario> {};

TEST_P(AgainstPcsc, ReportsExactlyTheDocumentedDifferences) {
    const Scenario& scenario = GetParam();
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = scenario.card;
    options.vendorCommands = scenario.vendorCommands;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    TempFolder dir;
    const std::string script = dir.Write(std::string(scenario.name) + ".tvs", scenario.script);
    const auto [reported, run] = RunAgainst(fixture, scenario.card, script, scenario.name);
    EXPECT_EQ(reported, scenario.differences) << run.out;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("; " + std::to_string(scenario.differences.size()) + " differ between sim and pcsc\n"),
              std::string::npos)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AgainstPcsc, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// The example scripts (runner/examples), each on every reader profile the
// virtual reader plays: the lines telvorin-run reports as differing are
// exactly the ones listed for that reader and script, with those outcomes
// (vreader/README.md, "Reader profiles", says why for each).
struct ExampleRun {
    const char* profile;
    const char* example;
    const char* card;
    std::map<int, std::string> differences;
};

void PrintTo(const ExampleRun& r, std::ostream* os) { *os << r.profile << "/" << r.example; }

std::vector<ExampleRun> ExampleRuns() {
    const struct {
        const char* example;
        const char* card;
    } examples[] = {{"classic1k", "classic1k"}, {"classic4k", "classic4k"}, {"ultralight", "ultralight"},
                    {"iso14443_4", "dual"}, {"reader", "dual"}};
    const char* profiles[] = {"vendor", "acr122u", "acr122u-fw1", "part3-strict", "acr1252u", "feitian-r502",
                              "omnikey-5422"};
    const std::map<std::string, std::map<int, std::string>> documented = ExampleDifferences();
    std::vector<ExampleRun> runs;
    for (const char* profile : profiles) {
        for (const auto& e : examples) {
            const auto it = documented.find(std::string(profile) + "/" + e.example);
            const auto listed = it == documented.end() ? std::map<int, std::string>{} : it->second;
            runs.push_back({profile, e.example, e.card, listed});
        }
    }
    return runs;
}

class ExamplesAgainstPcsc : public ::testing::TestWithParam<ExampleRun> {};

TEST_P(ExamplesAgainstPcsc, ReportsExactlyTheReadersDifferences) {
    const ExampleRun& example = GetParam();
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = example.card;
    options.profile = example.profile;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    const std::string script = std::string(TELVORIN_SOURCE_DIR) + "/runner/examples/" + example.example + ".tvs";
    const auto [reported, run] = RunAgainst(fixture, example.card, script, example.example);
    EXPECT_EQ(reported, example.differences) << run.out;
    EXPECT_EQ(run.status, example.differences.empty() ? 0 : 1) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesAgainstPcsc, ::testing::ValuesIn(ExampleRuns()), [](const auto& info) {
    std::string name = std::string(info.param.profile) + "_" + info.param.example;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
