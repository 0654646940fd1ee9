// Figures for the PC/SC library, through a private pcscd with the virtual
// reader holding the dual card (not a test: it prints, it asserts nothing):
//  1. the console's soak test (1000 logged exchanges) on the PC/SC library
//     against a raw SCardTransmit loop of the same 1000 APDUs through the
//     same pcscd and virtual reader, and their ratio;
//  2. the mean latency of each of the 25 operations over PC/SC.
//
//     build/default/bench/pcsc_benchmark [rounds]
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/control_ids.h"
#include "reader/dynamic_library_reader.h"
#include "bench/silent_form.h"
#include "tests/pcsc_support/pcsc_fixture.h"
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

// 1000 SCardTransmit calls of the soak's APDU on a connection of its own.
double RawLoop(const std::string& readerName) {
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS ||
        SCardConnect(context, readerName.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                     &protocol) != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "raw loop: cannot connect\n");
        std::exit(1);
    }
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    BYTE response[258];
    const auto start = Clock::now();
    for (int k = 0; k < kExchanges; ++k) {
        DWORD length = sizeof response;
        if (SCardTransmit(card, pci, kGetChallenge, sizeof kGetChallenge, nullptr, response, &length) !=
                SCARD_S_SUCCESS ||
            length < 2) {
            std::fprintf(stderr, "raw loop: exchange %d failed\n", k);
            std::exit(1);
        }
    }
    const double took = Seconds(Clock::now() - start);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    return took;
}

// The console's soak test on the PC/SC library, loaded for this round only:
// unloading it ends its connection, so the raw loop can have the card.
double ConsoleSoak() {
    reader::DynamicLibraryReader library(TELVORIN_PCSC_LIBRARY, -1);
    if (!library.Loaded()) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        std::exit(1);
    }
    uint8_t uid[32];
    uint8_t length = 0;
    if (library.MifareSelect(uid, &length) != 0) {
        std::fprintf(stderr, "soak: select failed\n");
        std::exit(1);
    }
    SilentForm form;
    console::TelvorinConsole console(library, form);
    console.ApplyOpenedDefaultsAndPush();
    form.SetText(console::ids::kApduEdit, "00 84 00 00 04");
    const auto start = Clock::now();
    console.OnBnClickedTest();
    const double took = Seconds(Clock::now() - start);
    if (form.lastReport != "Finish testing") {
        std::fprintf(stderr, "soak: %s\n", form.lastReport.c_str());
    }
    return took;
}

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
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = "dual";
    if (!fixture.Start(options)) {
        std::fprintf(stderr, "fixture: %s\n", fixture.Error().c_str());
        return 1;
    }
    setenv("BRISKOLT_PCSC_READER", fixture.ReaderName().c_str(), 1);
    char dir[] = "/tmp/telvorin-pcsc-bench-XXXXXX";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(mkdtemp(dir));  // the soak's a.txt

    std::vector<double> raw, soak;
    RawLoop(fixture.ReaderName());  // warm-up
    ConsoleSoak();
    for (int i = 0; i < rounds; ++i) {
        raw.push_back(RawLoop(fixture.ReaderName()));
        soak.push_back(ConsoleSoak());
    }
    std::printf("Soak test (1000 logged exchanges) over PC/SC vs a raw SCardTransmit loop, %d rounds, medians:\n",
                rounds);
    std::printf("  raw SCardTransmit loop: %8.2f ms  (%.1f us per APDU)\n", Median(raw) * 1e3, Median(raw) * 1e6 / kExchanges);
    std::printf("  console soak test:      %8.2f ms  (%.1f us per APDU)\n", Median(soak) * 1e3,
                Median(soak) * 1e6 / kExchanges);
    std::printf("  ratio soak / raw:       %8.3f  (target <= 1.05)\n", Median(soak) / Median(raw));

    LatencyTable(200);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    fixture.Stop();
    return 0;
}
