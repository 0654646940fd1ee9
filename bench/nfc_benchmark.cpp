// The libnfc library against the virtual reader's PN532 on a pty, as
// figures:
//  1. the console's soak test (1000 logged APDU exchanges through the
//     library) against a raw loop of the same 1000 exchanges made with
//     nfc_initiator_transceive_bytes on the same kind of device, and their
//     ratio;
//  2. each operation's latency through the library.
// Each run gets its own virtual reader (one client per pty). Not a test.
#include <nfc/nfc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/control_ids.h"
#include "nfc/nfc_reader.h"
#include "console/report.h"
#include "bench/silent_form.h"
#include "console/telvorin_console.h"
#include "tests/nfc/virtual_pn532.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExchanges = 1000;
// Runs alternate between the two, and the fastest of each is compared: on a
// shared machine the slow runs measure the neighbours, not the code.
constexpr int kRuns = 15;
// SELECT of the card's application, then READ BINARY of its 16-byte info
// file: the soak test repeats the second.
const std::vector<uint8_t> kSelectApplication{0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0, 0x54,
                                              0x45, 0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E};
const std::vector<uint8_t> kReadInfo{0x00, 0xB0, 0x81, 0x00, 0x10};
constexpr const char* kReadInfoText = "00 B0 81 00 10";

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// This process's CPU time (all threads), in ms: what the client side of an
// exchange costs, whatever the neighbours on the machine do to wall time.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of the last timed loop.
double lastCpuMs = 0;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using bench::SilentForm;

// The same exchanges straight through libnfc: the chip activates the card
// (automatic RATS), then InDataExchange per APDU. Negative when it fails.
double RawLoopMs() {
    nfc_test::VirtualPn532 pn532("dual");
    nfc_context* context = nullptr;
    nfc_init(&context);
    nfc_device* device = context ? nfc_open(context, pn532.Connstring().c_str()) : nullptr;
    double ms = -1;
    nfc_target target{};
    uint8_t answer[264];
    if (device != nullptr && nfc_initiator_init(device) >= 0 &&
        nfc_device_set_property_bool(device, NP_INFINITE_SELECT, false) >= 0 &&
        nfc_initiator_select_passive_target(device, {NMT_ISO14443A, NBR_106}, nullptr, 0, &target) > 0 &&
        nfc_initiator_transceive_bytes(device, kSelectApplication.data(), kSelectApplication.size(), answer,
                                       sizeof answer, 300) >= 2) {
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        int k = 0;
        for (; k < kExchanges; ++k) {
            if (nfc_initiator_transceive_bytes(device, kReadInfo.data(), kReadInfo.size(), answer, sizeof answer,
                                               300) != 18) {
                break;
            }
        }
        if (k == kExchanges) {
            ms = Milliseconds(Clock::now() - start);
            lastCpuMs = CpuMs() - cpuStart;
        }
    }
    if (device != nullptr) {
        nfc_close(device);
    }
    if (context != nullptr) {
        nfc_exit(context);
    }
    return ms;
}

// The console's soak test through the library; negative when its log is not
// 1000 answered lines.
double SoakTestMs() {
    nfc_test::VirtualPn532 pn532("dual");
    nfc_reader::NfcReader reader(pn532.Connstring());
    SilentForm form;
    console::TelvorinConsole console(reader, form);
    console.ApplyOpenedDefaultsAndPush();
    form.SetText(console::ids::kApduEdit, kReadInfoText);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    if (reader.CardSelect(uid, &sak, &length) != BRISKOLT_OK ||
        reader.ProExchange(kSelectApplication.data(), static_cast<int32_t>(kSelectApplication.size()), response,
                           &length) != BRISKOLT_OK) {
        return -1;
    }
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    console.OnBnClickedTest();
    const double ms = Milliseconds(Clock::now() - start);
    lastCpuMs = CpuMs() - cpuStart;
    std::ifstream log(console::kSoakLogFileName, std::ios::binary);
    std::string line;
    int good = 0;
    while (std::getline(log, line)) {
        good += line.find("90 00") != std::string::npos ? 1 : 0;
    }
    return good == kExchanges ? ms : -1;
}

// The same exchanges as bare ProExchange calls on the library: what the
// library adds to libnfc, without the console's log.
double LibraryLoopMs() {
    nfc_test::VirtualPn532 pn532("dual");
    nfc_reader::NfcReader reader(pn532.Connstring());
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    if (reader.CardSelect(uid, &sak, &length) != BRISKOLT_OK ||
        reader.ProExchange(kSelectApplication.data(), static_cast<int32_t>(kSelectApplication.size()), response,
                           &length) != BRISKOLT_OK) {
        return -1;
    }
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    for (int k = 0; k < kExchanges; ++k) {
        if (reader.ProExchange(kReadInfo.data(), static_cast<int32_t>(kReadInfo.size()), response, &length) !=
                BRISKOLT_OK ||
            length != 18) {
            return -1;
        }
    }
    const double ms = Milliseconds(Clock::now() - start);
    lastCpuMs = CpuMs() - cpuStart;
    return ms;
}

struct Operation {
    const char* name;
    std::function<ReaderStatus(reader::ReaderApi&)> run;
};

void LatencyTable() {
    nfc_test::VirtualPn532 pn532("dual");
    nfc_reader::NfcReader reader(pn532.Connstring());
    uint8_t bytes[BRISKOLT_ATS_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    char version[BRISKOLT_VERSION_SIZE];
    const uint8_t key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t value[BRISKOLT_BLOCK_SIZE] = {1};
    const auto select = [&](reader::ReaderApi& r) { return r.CardSelect(bytes, &sak, &length); };
    const auto login = [&](reader::ReaderApi& r) { return r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, key); };
    // Each operation with what it needs before it, untimed.
    const struct {
        Operation op;
        std::function<void(reader::ReaderApi&)> before;
    } rows[] = {
        {{"GetFirmwareVersion", [&](reader::ReaderApi& r) { return r.GetFirmwareVersion(version); }}, {}},
        {{"MifareRequest", [&](reader::ReaderApi& r) { return r.MifareRequest(bytes); }},
         [&](reader::ReaderApi& r) { r.ReaderPowerDown(); r.ReaderPowerUp(); }},
        {{"CardSelect", select}, {}},
        {{"MifareHalt", [](reader::ReaderApi& r) { return r.MifareHalt(); }}, select},
        {{"MifareLogin", login}, select},
        {{"CardRead", [&](reader::ReaderApi& r) { return r.CardRead(4, bytes, &length); }}, {}},
        {{"CardWrite", [&](reader::ReaderApi& r) { return r.CardWrite(4, bytes, 16); }}, {}},
        {{"MifareWriteValue", [&](reader::ReaderApi& r) { return r.MifareWriteValue(5, value); }}, {}},
        {{"MifareReadValue", [&](reader::ReaderApi& r) { return r.MifareReadValue(5, bytes); }}, {}},
        {{"MifareIncrement", [&](reader::ReaderApi& r) { return r.MifareIncrement(5, value); }}, {}},
        {{"MifareChangeKey", [&](reader::ReaderApi& r) { return r.MifareChangeKey(1, key); }}, {}},
        {{"ProGetAts (RATS)", [&](reader::ReaderApi& r) { return r.ProGetAts(bytes, &length); }}, select},
        {{"ProExchange", [&](reader::ReaderApi& r) {
              return r.ProExchange(kReadInfo.data(), static_cast<int32_t>(kReadInfo.size()), bytes, &length);
          }},
         {}},
        {{"ProDeselect", [](reader::ReaderApi& r) { return r.ProDeselect(); }}, select},
        {{"ReaderPowerDown", [](reader::ReaderApi& r) { return r.ReaderPowerDown(); }}, {}},
        {{"ReaderPowerUp", [](reader::ReaderApi& r) { return r.ReaderPowerUp(); }}, {}},
    };
    reader.GetFirmwareVersion(version);  // opens the device, untimed
    std::printf("\n%-20s %12s %12s  %s\n", "operation", "median us", "max us", "status");
    bool loggedIn = false;
    for (const auto& row : rows) {
        std::vector<double> micros;
        ReaderStatus status = 0;
        for (int i = 0; i < 200; ++i) {
            if (row.before) {
                row.before(reader);
            } else if (!loggedIn && std::string(row.op.name).rfind("Card", 0) == 0) {
                select(reader);
                login(reader);
            }
            const auto start = Clock::now();
            status = row.op.run(reader);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        loggedIn = std::string(row.op.name) == "MifareLogin" || std::string(row.op.name).rfind("Card", 0) == 0 ||
                   std::string(row.op.name).rfind("Mifare", 0) == 0;
        std::printf("%-20s %12.1f %12.1f  %s\n", row.op.name, Median(micros),
                    *std::max_element(micros.begin(), micros.end()), console::StatusText(status).c_str());
    }
}

}  // namespace

int main() {
    const auto directory = std::filesystem::temp_directory_path() / ("telvorin-nfc-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);

    std::vector<double> raw;
    std::vector<double> library;
    std::vector<double> soak;
    std::vector<double> rawCpu;
    std::vector<double> libraryCpu;
    std::vector<double> soakCpu;
    for (int run = 0; run < kRuns; ++run) {
        raw.push_back(RawLoopMs());
        rawCpu.push_back(lastCpuMs);
        library.push_back(LibraryLoopMs());
        libraryCpu.push_back(lastCpuMs);
        soak.push_back(SoakTestMs());
        soakCpu.push_back(lastCpuMs);
        if (raw.back() < 0 || library.back() < 0 || soak.back() < 0) {
            std::printf("nfc benchmark: run %d failed (raw %.1f ms, library %.1f ms, soak %.1f ms)\n", run,
                        raw.back(), library.back(), soak.back());
            return 1;
        }
    }
    const double rawMs = *std::min_element(raw.begin(), raw.end());
    const double libraryMs = *std::min_element(library.begin(), library.end());
    const double soakMs = *std::min_element(soak.begin(), soak.end());
    std::printf("%d APDU exchanges (READ BINARY, 16 bytes + 90 00), fastest of %d alternated runs:\n", kExchanges,
                kRuns);
    std::printf("  %-44s %8.1f ms (%5.1f us each; median run %.1f ms)\n", "raw nfc_initiator_transceive_bytes loop:",
                rawMs, rawMs * 1000 / kExchanges, Median(raw));
    std::printf("  %-44s %8.1f ms (%5.1f us each; median run %.1f ms)\n", "bare ProExchange loop over the library:",
                libraryMs, libraryMs * 1000 / kExchanges, Median(library));
    std::printf("  %-44s %8.1f ms (%5.1f us each; median run %.1f ms)\n", "console soak test over the library:",
                soakMs, soakMs * 1000 / kExchanges, Median(soak));
    std::printf("  ratio library / raw: %.3f\n", libraryMs / rawMs);
    std::printf("  ratio soak / raw:    %.3f (goal <= 1.05)\n", soakMs / rawMs);
    std::printf("client CPU time per exchange (median of the runs): raw %.1f us, library %.1f us, soak %.1f us\n",
                Median(rawCpu), Median(libraryCpu), Median(soakCpu));

    LatencyTable();
    std::filesystem::current_path(directory.parent_path());
    std::filesystem::remove_all(directory);
    return 0;
}
