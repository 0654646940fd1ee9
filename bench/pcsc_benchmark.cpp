// SPDX-License-Identifier: Apache-2.0
// Figures for the PC/SC library, through a private pcscd with the virtual
// reader holding the dual card (not a test: it prints, it asserts nothing):
//  1. the console's soak test (1000 logged exchanges) on the PC/SC library
//     against a raw SCardTransmit loop of the same 1000 APDUs through the
//     same pcscd and virtual reader, and their ratio;
//  A run that cannot measure says why, stops what it started and exits 1.
//  2. the mean latency of each of the 25 operations over PC/SC.
//
//     build/default/bench/pcsc_benchmark [rounds]
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/control_ids.h"
#include "reader/dynamic_library_reader.h"
#include "bench/silent_form.h"
#include "testbed/pcsc_fixture.h"
#include "console/telvorin_console.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExchanges = 1000;
const uint8_t kGetChallenge[] = {0x00, 0x84, 0x00, 0x00, 0x04};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using bench::SilentForm;

// 1000 SCardTransmit calls of the soak's APDU on a connection of its own;
// nothing, with why, when it cannot measure. Exclusive: the PC/SC library of
// the previous round was unloaded with its DynamicLibraryReader, and its
// connection went with it, so nothing else holds the card.
std::optional<double> RawLoop(const std::string& readerName, std::string& why) {
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    LONG rc = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (rc != SCARD_S_SUCCESS) {
        why = std::string("raw loop: SCardEstablishContext: ") + pcsc_stringify_error(rc);
        return std::nullopt;
    }
    rc = SCardConnect(context, readerName.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                      &protocol);
    if (rc != SCARD_S_SUCCESS) {
        SCardReleaseContext(context);
        why = std::string("raw loop: SCardConnect: ") + pcsc_stringify_error(rc);
        return std::nullopt;
    }
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    BYTE response[258];
    std::optional<double> took;
    const auto start = Clock::now();
    int k = 0;
    for (; k < kExchanges; ++k) {
        DWORD length = sizeof response;
        rc = SCardTransmit(card, pci, kGetChallenge, sizeof kGetChallenge, nullptr, response, &length);
        if (rc != SCARD_S_SUCCESS || length < 2) break;
    }
    if (k == kExchanges) {
        took = Seconds(Clock::now() - start);
    } else {
        why = "raw loop: exchange " + std::to_string(k) + " failed: " + pcsc_stringify_error(rc);
    }
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    return took;
}

// The console's soak test on the PC/SC library; nothing, with why, when it
// cannot measure.
std::optional<double> ConsoleSoak(std::string& why) {
    reader::DynamicLibraryReader library(TELVORIN_PCSC_LIBRARY, -1);
    if (!library.Loaded()) {
        why = library.Error();
        return std::nullopt;
    }
    uint8_t uid[32];
    uint8_t length = 0;
    if (const ReaderStatus status = library.MifareSelect(uid, &length); status != 0) {
        why = "soak: select failed with status " + std::to_string(status);
        return std::nullopt;
    }
    SilentForm form;
    console::TelvorinConsole console(library, form);
    console.ApplyOpenedDefaultsAndPush();
    form.SetText(console::ids::kApduEdit, "00 84 00 00 04");
    const auto start = Clock::now();
    console.OnBnClickedTest();
    const double took = Seconds(Clock::now() - start);
    if (form.lastReport != "Finish testing") {
        why = "soak: " + form.lastReport;
        return std::nullopt;
    }
    return took;
}

// A folder of its own as the working directory (the soak writes a.txt
// there), removed and left again however main ends.
class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "telvorin-pcsc-bench-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) {
            path_ = name;
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Made() const { return !path_.empty(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

struct OperationTiming {
    const char* name;
    std::function<void(reader::ReaderApi&)> setup;  // not timed
    std::function<ReaderStatus(reader::ReaderApi&)> run;
};

void LatencyTable(int iterations) {
    reader::DynamicLibraryReader r(TELVORIN_PCSC_LIBRARY, -1);
    uint8_t uid[32], sak = 0, n = 0, buf[256], atq[2];
    char version[25], hex[508];
    const uint8_t ff[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t one[16] = {1};
    const uint8_t block[16] = {0xDE, 0xAD, 0xBE, 0xEF};
    const auto select = [&](reader::ReaderApi& a) { a.CardSelect(uid, &sak, &n); };
    const auto login = [&](reader::ReaderApi& a) {
        select(a);
        a.MifareLogin(1, 0xAA, ff);
    };
    const auto nothing = [](reader::ReaderApi&) {};
    const std::vector<OperationTiming> ops = {
        {"GetFirmwareVersion", nothing, [&](auto& a) { return a.GetFirmwareVersion(version); }},
        {"MifareSelect", nothing, [&](auto& a) { return a.MifareSelect(uid, &n); }},
        {"CardSelect", nothing, [&](auto& a) { return a.CardSelect(uid, &sak, &n); }},
        {"MifareRequest", nothing, [&](auto& a) { return a.MifareRequest(atq); }},
        {"MifareLogin", select, [&](auto& a) { return a.MifareLogin(1, 0xAA, ff); }},
        {"MifareReadBlock", login, [&](auto& a) { return a.MifareReadBlock(4, buf); }},
        {"CardRead", login, [&](auto& a) { return a.CardRead(4, buf, &n); }},
        {"CardWrite", login, [&](auto& a) { return a.CardWrite(4, block, 16); }},
        {"MifareWriteValue", login, [&](auto& a) { return a.MifareWriteValue(5, one); }},
        {"MifareReadValue", login, [&](auto& a) { return a.MifareReadValue(5, buf); }},
        {"MifareIncrement", login, [&](auto& a) { return a.MifareIncrement(5, one); }},
        {"MifareDecrement", login, [&](auto& a) { return a.MifareDecrement(5, one); }},
        {"MifareChangeKey", login, [&](auto& a) { return a.MifareChangeKey(1, ff); }},
        {"MifareHalt", select, [&](auto& a) { return a.MifareHalt(); }},
        {"ProGetAts", select, [&](auto& a) { return a.ProGetAts(buf, &n); }},
        {"ProExchange", nothing, [&](auto& a) { return a.ProExchange(kGetChallenge, 5, buf, &n); }},
        {"ProExchangeHex", nothing, [&](auto& a) { return a.ProExchangeHex("0084000004", hex); }},
        {"ProDeselect", select, [&](auto& a) { return a.ProDeselect(); }},
        {"ReaderBeep", nothing, [&](auto& a) { return a.ReaderBeep(0); }},
        {"ReaderBeepRepeat", nothing, [&](auto& a) { return a.ReaderBeepRepeat(0, 0, 0); }},
        {"ReaderSetLed", nothing, [&](auto& a) { return a.ReaderSetLed(1, 2); }},
        {"ReaderPowerDown", nothing, [&](auto& a) { return a.ReaderPowerDown(); }},
        {"ReaderPowerUp", [](auto& a) { a.ReaderPowerDown(); }, [&](auto& a) { return a.ReaderPowerUp(); }},
        {"EepromRead", nothing, [&](auto& a) { return a.EepromRead(0, 4, buf); }},
        {"EepromWrite", nothing, [&](auto& a) { return a.EepromWrite(0, 4, block); }},
    };
    std::printf("\nMean latency over PC/SC, %d calls each (dual card, vendor reader):\n", iterations);
    std::printf("| Operation | mean (us) | last status |\n|---|---|---|\n");
    for (const OperationTiming& op : ops) {
        // ProExchange needs a selected card; the others set up their own state.
        r.ReaderPowerUp();
        select(r);
        Clock::duration total{};
        ReaderStatus status = 0;
        for (int i = 0; i < iterations; ++i) {
            op.setup(r);
            const auto start = Clock::now();
            status = op.run(r);
            total += Clock::now() - start;
        }
        std::printf("| `%s` | %.1f | 0x%02X |\n", op.name, Seconds(total) * 1e6 / iterations,
                    static_cast<unsigned>(status));
    }
    r.ReaderPowerUp();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Output piped into a reader that stops early (head) must not end the
    // run before it has stopped its pcscd and virtual reader.
    std::signal(SIGPIPE, SIG_IGN);
    // Declared first: ended last, after every library call.
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = "dual";
    if (!fixture.Start(options)) {
        std::fprintf(stderr, "pcsc_benchmark: cannot measure: fixture: %s\n", fixture.Error().c_str());
        return 1;
    }
    setenv("BRISKOLT_PCSC_READER", fixture.ReaderName().c_str(), 1);
    ScratchFolder scratch;
    if (!scratch.Made()) {
        std::fprintf(stderr, "pcsc_benchmark: cannot measure: no folder in %s\n",
                     std::filesystem::temp_directory_path().c_str());
        return 1;
    }

    std::vector<double> raw, soak;
    std::string why;
    // The first round warms up and is not counted.
    for (int i = 0; i <= rounds && why.empty(); ++i) {
        const auto r = RawLoop(fixture.ReaderName(), why);
        const auto s = r ? ConsoleSoak(why) : std::nullopt;
        if (r && s && i > 0) {
            raw.push_back(*r);
            soak.push_back(*s);
        }
    }
    if (!why.empty()) {
        // The fixture and the folder are cleaned up on the way out.
        std::fprintf(stderr, "pcsc_benchmark: cannot measure: %s\n", why.c_str());
        return 1;
    }
    std::printf("Soak test (1000 logged exchanges) over PC/SC vs a raw SCardTransmit loop, %d rounds, medians:\n",
                rounds);
    std::printf("  raw SCardTransmit loop: %8.2f ms  (%.1f us per APDU)\n", Median(raw) * 1e3, Median(raw) * 1e6 / kExchanges);
    std::printf("  console soak test:      %8.2f ms  (%.1f us per APDU)\n", Median(soak) * 1e3,
                Median(soak) * 1e6 / kExchanges);
    std::printf("  ratio soak / raw:       %8.3f  (target <= 1.05)\n", Median(soak) / Median(raw));

    LatencyTable(200);
    return 0;
}
