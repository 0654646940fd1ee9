// telvorin-run --against: the simulated library against the PC/SC library
// through a private pcscd and the virtual reader holding the same card. The
// lines reported as differing are exactly the differences pcsc/README.md
// documents ("Where the PC/SC library differs from the simulator"), each
// with the outcome it documents; every other line agrees. The scripts follow
// the differential test's sequences (tests/pcsc/live/differential_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "tests/pcsc_support/pcsc_fixture.h"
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

class AgainstPcsc : public ::testing::TestWithParam<Scenario> {};

TEST_P(AgainstPcsc, ReportsExactlyTheDocumentedDifferences) {
    const Scenario& scenario = GetParam();
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = scenario.card;
    options.vendorCommands = scenario.vendorCommands;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    // telvorin-run and its libraries inherit the fixture's socket, the
    // reader's name and the simulator's card.
    setenv("BRISKOLT_PCSC_READER", fixture.ReaderName().c_str(), 1);
    setenv("BRISKOLT_SIM_CARD", scenario.card, 1);
    TempFolder dir;
    const std::string script = dir.Write(std::string(scenario.name) + ".tvs", scenario.script);
    const auto run = RunProgram({"--reader", "sim", "--against", "pcsc", "--keep-going", script});
    unsetenv("BRISKOLT_PCSC_READER");
    unsetenv("BRISKOLT_SIM_CARD");

    std::map<int, std::string> reported;
    const std::regex diff("^DIFF  .*/" + std::string(scenario.name) + R"(\.tvs:(\d+)  .*\n.*\n      pcsc: -> (.*)$)");
    std::istringstream lines(run.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    for (std::size_t i = 0; i + 2 < all.size(); ++i) {
        std::smatch match;
        const std::string block = all[i] + "\n" + all[i + 1] + "\n" + all[i + 2];
        if (all[i].rfind("DIFF", 0) == 0 && std::regex_match(block, match, diff)) {
            reported[std::stoi(match[1])] = match[2];
        }
    }
    EXPECT_EQ(reported, scenario.differences) << run.out;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("; " + std::to_string(scenario.differences.size()) + " differ between sim and pcsc\n"),
              std::string::npos)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AgainstPcsc, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
