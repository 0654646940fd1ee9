// The console between a hostile form and a lying reader: each input runs a
// sequence of the form's handlers, with every text, index, status, output
// byte and reported length chosen by the input. The console must neither
// crash nor read or write past any buffer (AddressSanitizer, UBSan). Runs in
// a directory of its own: the soak test writes its log file into the working
// directory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "fuzz_input.h"
#include "hostile_form.h"
#include "lying_reader.h"
#include "telvorin_console.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char directory[] = "/tmp/telvorin-fuzz-console-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
        std::perror("console fuzz target: working directory");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    fuzz::HostileForm form(input);
    fuzz::LyingReader reader(input);
    TelvorinConsole console(reader, form, [&input] { return input.Uint32(); });
    bool soaked = false;  // one soak run per input: it makes a thousand exchanges
    for (int i = 0; i < kMaxHandlers && !input.Empty(); ++i) {
        const size_t choice = input.Byte() % kChoices;
        if (choice < std::size(kHandlers)) {
            if (choice == kSoakHandler && std::exchange(soaked, true)) continue;
            (console.*kHandlers[choice])();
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
