// SPDX-License-Identifier: Apache-2.0
// The console between a hostile form and a lying reader: each input runs a
// sequence of the form's handlers, with every text, index, status, output
// byte and reported length chosen by the input. The console must neither
// crash nor read or write past any buffer (AddressSanitizer, UBSan), and the
// soak test's log must show every exchange made.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <utility>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/console/hostile_form.h"
#include "fuzz/console/lying_reader.h"
#include "console/telvorin_console.h"

namespace {

using console::TelvorinConsole;

constexpr int kMaxHandlers = 24;

constexpr void (TelvorinConsole::*kHandlers[])() = {
    &TelvorinConsole::OnBnClickedRequest,     &TelvorinConsole::OnBnClickedSelect,
    &TelvorinConsole::OnBnClickedHalt,        &TelvorinConsole::OnCbnSelchangeSector,
    &TelvorinConsole::OnBnClickedLogin,       &TelvorinConsole::OnBnClickedChangeKey,
    &TelvorinConsole::OnBnClickedRead,        &TelvorinConsole::OnBnClickedWrite,
    &TelvorinConsole::OnBnClickedReadValue,   &TelvorinConsole::OnBnClickedWriteValue,
    &TelvorinConsole::OnBnClickedIncrement,   &TelvorinConsole::OnBnClickedDecrement,
    &TelvorinConsole::OnBnClickedGetAts,      &TelvorinConsole::OnBnClickedSend,
    &TelvorinConsole::OnBnClickedDeselect,    &TelvorinConsole::OnBnClickedVersion,
    &TelvorinConsole::OnBnClickedPowerUp,     &TelvorinConsole::OnBnClickedPowerDown,
    &TelvorinConsole::OnBnClickedBeep,        &TelvorinConsole::OnBnClickedRepeatBeep,
    &TelvorinConsole::OnBnClickedLed,         &TelvorinConsole::OnBnClickedEepromRead,
    &TelvorinConsole::OnBnClickedEepromWrite, &TelvorinConsole::OnBnClickedVesk,
    &TelvorinConsole::OnBnClickedVesk2,       &TelvorinConsole::OnBnClickedNoReply,
    &TelvorinConsole::OnBnClickedTest,
};
constexpr size_t kSoakHandler = std::size(kHandlers) - 1;
// Beyond the handlers: pull the form, push the record, open the form afresh.
constexpr size_t kChoices = std::size(kHandlers) + 3;

// The soak test's log: one CR LF line per exchange, numbered from 000, the
// last one a failure line when an exchange failed.
void CheckSoakLog(const std::filesystem::path& path, const fuzz::LyingReader& reader) {
    std::ifstream in(path, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int lines = 0;
    bool lastFailed = false;
    for (size_t start = 0; start < log.size(); ++lines) {
        const size_t end = log.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos, "every line ends in CR LF");
        char number[16];
        std::snprintf(number, sizeof number, "%03d: ", lines);
        FUZZ_CHECK(log.compare(start, 5, number) == 0, "lines numbered in order");
        lastFailed = log.compare(start + 5, 15, "Failed. Status:") == 0;
        start = end + 2;
    }
    FUZZ_CHECK(lines == reader.exchanges, "one line per exchange");
    FUZZ_CHECK(lastFailed == reader.lastExchangeFailed, "a failed exchange ends the log with its status");
}

// A folder of this process's own for the soak log, made at first use and
// removed at exit.
const std::filesystem::path& LogFolder() {
    static char name[] = "/tmp/telvorin-fuzz-console-XXXXXX";
    static const std::filesystem::path folder = [] {
        if (mkdtemp(name) == nullptr) {
            std::perror("console fuzz target: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        });
        return std::filesystem::path(name);
    }();
    return folder;
}

void RunSoakTest(TelvorinConsole& console, const fuzz::LyingReader& reader) {
    std::filesystem::remove(console.SoakLogPath());
    console.OnBnClickedTest();
    CheckSoakLog(console.SoakLogPath(), reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    fuzz::HostileForm form(input);
    fuzz::LyingReader reader(input);
    TelvorinConsole console(reader, form, [&input] { return input.Uint32(); }, LogFolder());
    bool soaked = false;  // one soak run per input: it makes a thousand exchanges
    for (int i = 0; i < kMaxHandlers && !input.Empty(); ++i) {
        const size_t choice = input.Byte() % kChoices;
        if (choice < std::size(kHandlers)) {
            if (choice != kSoakHandler) {
                (console.*kHandlers[choice])();
            } else if (!std::exchange(soaked, true)) {
                reader.exchanges = 0;
                reader.lastExchangeFailed = false;
                RunSoakTest(console, reader);
            }
        } else if (choice == std::size(kHandlers)) {
            console.UpdateData(true);
        } else if (choice == std::size(kHandlers) + 1) {
            console.UpdateData(false);
        } else {
            console.ApplyOpenedDefaultsAndPush();
        }
    }
    return 0;
}
