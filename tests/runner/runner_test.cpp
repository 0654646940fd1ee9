// SPDX-License-Identifier: Apache-2.0
// telvorin-run as a program, on the simulated library: exit statuses, what
// it prints for passing, failing and unusable scripts, --keep-going, --junit,
// and --against with two copies of the simulator.
#include <gtest/gtest.h>

#include "tests/runner/run_program.h"

namespace {

using runner_testing::RunProgram;
using runner_testing::TempFolder;

const char* kSession =
    "# the default card\n"
    "2026-12-14T08:35:07.182407Z CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4} 3 us\n"
    "MifareLogin(sector=1, keyType=0xAA, key=[FF FF FF FF FF FF]) -> 0x00\n"
    "CardWrite(block=4, data=[01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], count=16) -> BRISKOLT_OK\n"
    "CardRead(block=4) -> 0x00 {data=[01 02 03 04 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? 10], length=16}\n"
    "ProExchange(command=[00 84 00 00 04], commandLength=5) -> 0x00 {response=[?? ?? ?? ?? 90 00]}\n"
    "MifareRequest()\n";

TEST(TelvorinRun, APassingSessionExitsZero) {
    TempFolder dir;
    const std::string script = dir.Write("session.tvs", kSession);
    const auto run = RunProgram({"--reader", "sim", script});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("PASS  " + script + ":2  CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4]"),
              std::string::npos)
        << run.out;
    // Keys are masked in what is printed, even when the script holds them.
    EXPECT_NE(run.out.find(":3  MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **]) -> 0x00 BRISKOLT_OK"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("RUN   " + script + ":7  MifareRequest() -> 0x01 BRISKOLT_NO_CARD"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 script, 6 calls: 5 passed, 0 failed, 1 without expectation\n"), std::string::npos)
        << run.out;
}

TEST(TelvorinRun, AFailedExpectationStopsUnlessKeepGoing) {
    TempFolder dir;
    const std::string script = dir.Write("failing.tvs",
                                         "CardSelect() -> 0x00 {sak=0x08}\n"
                                         "ReaderPowerUp() -> 0x00\n"
                                         "ReaderBeep(durationMs=10) -> 0x06\n");
    const auto stopped = RunProgram({script});
    EXPECT_EQ(stopped.status, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("FAIL  " + script +
                               ":1  CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}\n"
                               "      expected: -> 0x00 {sak=0x08}\n"
                               "      actual:   -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}\n"
                               "      differs:  sak: 0x28, expected 0x08\n"),
              std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("1 call: 0 passed, 1 failed; 2 not run (stopped at the first failure"), std::string::npos)
        << stopped.out;

    const auto all = RunProgram({"--keep-going", script});
    EXPECT_EQ(all.status, 1) << all.out;
    EXPECT_NE(all.out.find("3 calls: 1 passed, 2 failed\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("differs:  status: 0x00 BRISKOLT_OK, expected 0x06 BRISKOLT_BAD_ARGUMENT"), std::string::npos)
        << all.out;
}

struct Unusable {
    const char* what;
    const char* line;
    const char* message;  // after "<script>:2:"
};

// Every unusable script: exit 2, the file, line and column, and nothing run.
TEST(TelvorinRun, UnusableScriptsExitTwoWithTheLineAndColumn) {
    const Unusable cases[] = {
        {"unknown operation", "MifareSelectCard()", "1: unknown operation 'MifareSelectCard'"},
        {"too few arguments", "ReaderBeepRepeat(count=3, onMs=100)",
         "35: ReaderBeepRepeat takes 3 inputs (count, onMs, offMs); this line gives 2"},
        {"wrong argument name", "ReaderBeep(duration=100)", "12: ReaderBeep has no input 'duration' (its inputs: durationMs)"},
        {"byte list longer than the buffer",
         "CardWrite(block=4, data=[00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10], count=16)",
         "25: 'data' holds more than 16 bytes: longer than the 16-byte buffer"},
        {"masked key", "MifareChangeKey(sector=1, key=[** ** ** ** ** **])", "32: the key is masked (**)"},
        {"line cut short", "CardRead(block=4) -> 0x00 {data=[00 11", "39: the byte list of 'data' is cut short"},
    };
    for (const Unusable& c : cases) {
        TempFolder dir;
        const std::string script = dir.Write("bad.tvs", std::string("ReaderPowerUp()\n") + c.line + "\n");
        const std::string junit = (dir.Path() / "results.xml").string();
        const auto run = RunProgram({"--junit", junit, script});
        EXPECT_EQ(run.status, 2) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find(script + ":2:" + c.message), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("nothing was run"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_EQ(run.out.find("PASS"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(runner_testing::ReadFile(junit).find("<error message=\"" + script + ":2:"), std::string::npos)
            << c.what;
    }
}

TEST(TelvorinRun, UnusableLibrariesAndCommandLines) {
    TempFolder dir;
    const std::string script = dir.Write("s.tvs", "ReaderPowerUp() -> 0x00\n");
    const std::string notALibrary = dir.Write("libnot.so", "not a library");
    const auto missing = RunProgram({"--reader", notALibrary, script});
    EXPECT_EQ(missing.status, 2) << missing.out;
    EXPECT_NE(missing.out.find("telvorin-run: cannot use the library " + notALibrary + ": "), std::string::npos)
        << missing.out;
    const auto against = RunProgram({"--against", notALibrary, script});
    EXPECT_EQ(against.status, 2) << against.out;
    EXPECT_NE(against.out.find("cannot use the library " + notALibrary), std::string::npos) << against.out;
    EXPECT_EQ(RunProgram({"--bogus", script}).status, 2);
    EXPECT_EQ(RunProgram({}).status, 2);
    EXPECT_EQ(RunProgram({(dir.Path() / "absent.tvs").string()}).status, 2);
    // An unknown card is refused before any virtual reader starts.
    const auto card = RunProgram({"--reader", "nfc", "--virtual", "classic2k", script});
    EXPECT_EQ(card.status, 2) << card.out;
    EXPECT_NE(card.out.find("--virtual: unknown card 'classic2k' (choose classic1k, "), std::string::npos) << card.out;
    const auto help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: telvorin-run"), std::string::npos);
}

// The card a script's header names is the simulator's, unless the user chose
// one (BRISKOLT_SIM_CARD); only the comments above the first call are the
// header; a card not in the registry, or scripts naming two cards, cannot be
// used.
TEST(TelvorinRun, TheSimulatorHoldsTheCardTheHeaderNames) {
    TempFolder dir;
    const std::string classic = "CardSelect() -> 0x00 {uid=[3A 51 7C 92], sak=0x08}\n";
    const std::string named = dir.Write("named.tvs", "# Telvorin session log\n# card: classic1k\n" + classic);
    const std::string anyCase = dir.Write("any_case.tvs", "# card: Classic1K\n" + classic);
    const std::string late = dir.Write("late.tvs", classic + "# card: classic1k\n");
    const std::string unknown = dir.Write("unknown.tvs", "\n# card: classic2k\n" + classic);
    const std::string other = dir.Write("other.tvs", "# card: ultralight\nMifareRequest()\n");
    struct Case {
        const char* simCard;  // BRISKOLT_SIM_CARD; null: unset
        std::vector<std::string> scripts;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {nullptr, {named}, 0, "telvorin-run: the simulator's card: classic1k (" + named + ":2)\n"},
        {nullptr, {anyCase}, 0, "telvorin-run: the simulator's card: classic1k (" + anyCase + ":1)\n"},
        {"", {named}, 0, "1 call: 1 passed"},
        {"dual", {named}, 1, "differs:  uid:"},
        {nullptr, {late}, 1, "differs:  uid:"},
        {nullptr, {unknown}, 2, "telvorin-run: " + unknown + ":2: unknown card 'classic2k' (choose classic1k, "},
        {"classic1k", {unknown}, 0, "1 call: 1 passed"},
        {nullptr, {named, other}, 2, other + ":1: the card 'ultralight' differs from 'classic1k' named at " + named + ":2"},
        {nullptr, {named, late}, 0, "2 scripts, 2 calls: 2 passed, 0 failed\n"},
    };
    for (const Case& c : cases) {
        if (c.simCard != nullptr) setenv("BRISKOLT_SIM_CARD", c.simCard, 1);
        const auto run = RunProgram(c.scripts);
        unsetenv("BRISKOLT_SIM_CARD");
        EXPECT_EQ(run.status, c.status) << c.scripts.front() << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        if (c.status == 2) {
            EXPECT_EQ(run.out.find("PASS"), std::string::npos) << "nothing was run: " << run.out;
        }
    }
}

// Two copies of the simulator, and the trace library over a simulator of its
// own: each library keeps its own state in its own process, so every line
// agrees (a shared card would answer the second Request differently).
TEST(TelvorinRun, AgainstACopyOfTheLibraryEveryLineAgrees) {
    TempFolder dir;
    const std::string script = dir.Write("session.tvs", std::string(kSession) + "MifareRequest()\n");
    const std::string trace = (dir.Path() / "trace.log").string();
    setenv("BRISKOLT_TRACE_FILE", trace.c_str(), 1);
    for (const std::string& other : {std::string("sim"), std::string(TELVORIN_TRACE_LIBRARY)}) {
        const auto run = RunProgram({"--reader", "sim", "--against", other, script});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("SAME  " + script + ":7  MifareRequest() -> 0x01 BRISKOLT_NO_CARD"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("; 0 differ between sim and " + other + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("DIFF"), std::string::npos) << run.out;
    }
    unsetenv("BRISKOLT_TRACE_FILE");
    EXPECT_NE(runner_testing::ReadFile(trace).find(" MifareRequest() -> 0x01 BRISKOLT_NO_CARD "), std::string::npos);
}

// The PC/SC library with no pcscd to talk to (a socket that does not
// exist): every line differs, and each is reported with both outcomes.
TEST(TelvorinRun, AgainstALibraryThatAnswersOtherwiseEachLineIsReported) {
    TempFolder dir;
    const std::string script = dir.Write("s.tvs", "CardSelect() -> 0x00\nMifareHalt()\n");
    setenv("PCSCLITE_CSOCK_NAME", (dir.Path() / "no-pcscd.comm").c_str(), 1);
    const auto run = RunProgram({"--against", TELVORIN_PCSC_LIBRARY, script});
    unsetenv("PCSCLITE_CSOCK_NAME");
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string other = TELVORIN_PCSC_LIBRARY;
    EXPECT_NE(run.out.find("DIFF  " + script + ":1  CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, "
                           "uidLength=4}\n"
                           "      sim:" + std::string(other.size() - 3, ' ') +
                           " -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}\n"
                           "      " + other + ": -> 0x13 BRISKOLT_PCSC_NO_SERVICE\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("DIFF  " + script + ":2  MifareHalt() -> 0x00 BRISKOLT_OK"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 calls: 1 passed, 0 failed, 1 without expectation; 2 differ between sim and " + other),
              std::string::npos)
        << run.out;
}

// --virtual: the libnfc library on the virtual reader's PN532, and the PC/SC
// library on its card behind a private pcscd, each started for the run and
// stopped at the end; the Classic 1K example passes on libnfc, and compared
// with the simulator every line agrees. A card name is checked first.
TEST(TelvorinRun, VirtualReaderServesBothDeviceLibraries) {
    const std::string example = std::string(TELVORIN_SOURCE_DIR) + "/runner/examples/classic1k.tvs";
    const auto nfc = RunProgram({"--reader", "nfc", "--virtual", "classic1k", example});
    EXPECT_EQ(nfc.status, 0) << nfc.out;
    EXPECT_NE(nfc.out.find("1 script, 26 calls: 26 passed, 0 failed\n"), std::string::npos) << nfc.out;
    // Every kind of the registry: the DESFire example passes there as on the simulator.
    const auto desfire = RunProgram({"--reader", "nfc", "--virtual", "desfire-ev1-4k",
                                     std::string(TELVORIN_SOURCE_DIR) + "/runner/examples/desfire_ev1.tvs"});
    EXPECT_EQ(desfire.status, 0) << desfire.out;
    // Each library names the family it selected, as the simulator does.
    EXPECT_NE(desfire.out.find("\n      card: MIFARE DESFire\n"), std::string::npos) << desfire.out;
    // PC/SC reaches the card; the example's halted card is not PC/SC's to
    // give (a reader keeps its card selected), so the run stops there.
    const auto pcsc = RunProgram({"--reader", "pcsc", "--virtual", "classic1k", example});
    EXPECT_NE(pcsc.out.find("telvorin: started a private pcscd"), std::string::npos) << pcsc.out;
    EXPECT_NE(pcsc.out.find(":7  CardSelect() -> 0x00 BRISKOLT_OK {uid=[3A 51 7C 92], sak=0x08, uidLength=4}\n"
                            "      card: MIFARE Classic 1K\n"),
              std::string::npos)
        << pcsc.out;
    // The virtual reader's card is the simulator's too.
    const auto compared = RunProgram({"--reader", "sim", "--against", "nfc", "--virtual=classic1k", example});
    EXPECT_EQ(compared.status, 0) << compared.out;
    EXPECT_NE(compared.out.find("; 0 differ between sim and nfc\n"), std::string::npos) << compared.out;

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    };
    const Refused refused[] = {
        {{"--reader", "pcsc", "--virtual", "clasic1k", example},
         "telvorin-run: --virtual: unknown card 'clasic1k' (choose classic1k, classic4k, ultralight, "},
        {{"--reader", "sim", "--virtual", "dual", example}, "--virtual needs --reader pcsc|nfc or --against pcsc|nfc"},
    };
    for (const Refused& r : refused) {
        const auto run = RunProgram(r.args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find(r.says), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("telvorin: "), std::string::npos) << "nothing was started: " << run.out;
    }
}

// Nothing to run is unusable (exit 2), never a pass: a lost recording, an
// empty script, a folder, a file that cannot be read (with the system's
// reason), a library name taken for a script.
TEST(TelvorinRun, NothingToRunIsUnusable) {
    TempFolder dir;
    const std::string empty = dir.Write("empty.tvs", "");
    const std::string comments = dir.Write("comments.tvs", "# recorded on 14 December\n\n# nothing else\n");
    const std::string missing = (dir.Path() / "missing.tvs").string();
    const std::string folder = dir.Path().string();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{empty}, empty + " holds no call (it is empty or only comments)"},
        {{comments}, comments + " holds no call (it is empty or only comments)"},
        {{folder}, "cannot read " + folder + ": it is a folder; name the scripts in it"},
        {{missing}, "cannot read " + missing + ": No such file or directory"},
        {{"--against", "sim", "nfc"},
         "cannot read nfc: No such file or directory; a library is named after --reader or --against, one each"},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(" passed"), std::string::npos) << "nothing may be reported as run: " << run.out;
    }
}

TEST(TelvorinRun, JunitHoldsEveryCall) {
    TempFolder dir;
    const std::string script = dir.Write("j.tvs",
                                         "CardSelect() -> 0x00\n"
                                         "MifareLogin(sector=1, keyType=0xAA, key=[A0 A1 A2 A3 A4 A5]) -> 0x00\n"
                                         "ReaderPowerUp()\n");
    const std::string junit = (dir.Path() / "results.xml").string();
    const auto run = RunProgram({"--junit", junit, script});
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string xml = runner_testing::ReadFile(junit);
    EXPECT_NE(xml.find("<testsuites name=\"telvorin-run\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<failure message=\"status: 0x03 BRISKOLT_AUTH_FAILED, expected 0x00 BRISKOLT_OK\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"line 2: MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **])\""),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("A0 A1"), std::string::npos) << "a key in the JUnit file";
    EXPECT_NE(xml.find("<skipped message=\"not run: the run stopped at an earlier failure\"/>"), std::string::npos)
        << xml;
}

// After each select that succeeds (below its line and any details), the
// family the library noted in the card note, in the text and in the JUnit
// file; a select that fails names none. Through the trace library too,
// which passes its target's note on.
TEST(TelvorinRun, TheSelectedCardsFamilyIsReported) {
    TempFolder dir;
    const std::string script = dir.Write("family.tvs",
                                         "CardSelect() -> 0x00\n"
                                         "MifareSelect()\n"
                                         "ReaderPowerDown()\n"
                                         "CardSelect() -> BRISKOLT_POWERED_DOWN\n");
    const std::string junit = (dir.Path() / "family.xml").string();
    struct Case {
        const char* card;
        const char* family;
        const char* reader;
    };
    for (const Case c : {Case{"ntag215", "NTAG215", "sim"}, Case{"ultralight-c", "MIFARE Ultralight C", "sim"},
                         Case{"classic1k", "MIFARE Classic 1K", TELVORIN_TRACE_LIBRARY}}) {
        SCOPED_TRACE(c.card);
        setenv("BRISKOLT_SIM_CARD", c.card, 1);
        const auto run = RunProgram({"--reader", c.reader, "--junit", junit, script});
        unsetenv("BRISKOLT_SIM_CARD");
        EXPECT_EQ(run.status, 0) << run.out;
        const std::string card = std::string("\n      card: ") + c.family + "\n";
        const std::size_t first = run.out.find(card);
        ASSERT_NE(first, std::string::npos) << run.out;
        EXPECT_EQ(run.out.rfind("\nPASS  " + script + ":1  CardSelect() -> 0x00 BRISKOLT_OK {", first),
                  run.out.rfind("\n", first - 1))
            << "the family follows the select's line\n" << run.out;
        const std::size_t second = run.out.find(card, first + 1);
        ASSERT_NE(second, std::string::npos) << run.out;
        EXPECT_NE(run.out.rfind(":2  MifareSelect() -> 0x00 BRISKOLT_OK", second), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("card: ", second + card.size()), std::string::npos) << "the failed select names no card\n"
                                                                          << run.out;
        const std::string xml = runner_testing::ReadFile(junit);
        EXPECT_NE(xml.find(std::string("<system-out>card: ") + c.family + "</system-out>"), std::string::npos) << xml;
    }
}

// --capabilities prints what this project's libraries declare, and says so
// where a library (a third party's, or the trace library, which only passes
// calls on) declares nothing: a library exports the 25 operations alone.
TEST(TelvorinRun, CapabilitiesOfEachLibrary) {
    struct Case {
        const char* reader;
        const char* target;  // the trace library's
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"sim", nullptr,
         {"capabilities:\n  firmware version: yes\n  beep: yes\n  LED: yes\n  EEPROM: yes\n"
          "  value increment and decrement: yes\n"}},
        {TELVORIN_NFC_LIBRARY, nullptr,
         {"  firmware version: yes\n  beep: no\n  LED: no\n  EEPROM: no\n  value increment and decrement: yes\n"}},
        {TELVORIN_PCSC_LIBRARY, nullptr,
         {"  firmware version: yes\n  beep: on some readers", "  EEPROM: no\n",
          "  value increment and decrement: on some readers"}},
        {TELVORIN_SUBSTITUTE_LIBRARY, nullptr, {"capabilities: not declared\n"}},
        {TELVORIN_TRACE_LIBRARY, TELVORIN_NFC_LIBRARY, {"capabilities: not declared\n"}},
        {TELVORIN_TRACE_LIBRARY, TELVORIN_SUBSTITUTE_LIBRARY, {"capabilities: not declared\n"}},
    };
    for (const Case& c : cases) {
        if (c.target != nullptr) setenv("BRISKOLT_TRACE_TARGET", c.target, 1);
        const auto run = RunProgram({"--capabilities", "--reader", c.reader});
        unsetenv("BRISKOLT_TRACE_TARGET");
        EXPECT_EQ(run.status, 0) << c.reader << "\n" << run.out;
        for (const std::string& says : c.says) EXPECT_NE(run.out.find(says), std::string::npos) << says << "\n" << run.out;
    }
    const auto unusable = RunProgram({"--capabilities", "--reader", "/nonexistent/libbriskolt.so.1"});
    EXPECT_EQ(unusable.status, 2) << unusable.out;
}

}  // namespace
