// SPDX-License-Identifier: Apache-2.0
// The libnfc library against a PN532 on a pty, the PN53x engine answering it
// from a thread of this process (testbed/pn532_on_pty.h), as figures:
//  1. the console's soak test (1000 logged APDU exchanges through the
//     library) against a raw loop of the same 1000 exchanges made with
//     nfc_initiator_transceive_bytes on the same kind of device, and their
//     ratio;
//  2. each operation's latency through the library.
// Each run gets its own chip and card (one client per pty). Not a test.
#include <nfc/nfc.h>
#include <sched.h>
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
#include "bench/spread.h"
#include "console/telvorin_console.h"
#include "sim/model/card_factory.h"
#include "testbed/pn532_on_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExchanges = 1000;
// Rounds of the three loops, back to back, the order turning each round; the
// ratios are taken within a round (neighbours in time share the machine's
// load) and their median and quartiles reported, so that one slow run moves
// neither.
constexpr int kRounds = 31;
// SELECT of the card's application, then READ BINARY of its 16-byte info
// file: the soak test repeats the second.
const std::vector<uint8_t> kSelectApplication{0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0, 0x54,
                                              0x45, 0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E};
const std::vector<uint8_t> kReadInfo{0x00, 0xB0, 0x81, 0x00, 0x10};
constexpr const char* kReadInfoText = "00 B0 81 00 10";

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The calling thread's CPU time, in ms: what the client side of an exchange
// costs, whatever the neighbours on the machine do to wall time. The library
// runs each call on its caller's thread; the chip's thread is not counted.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of the last timed loop.
double lastCpuMs = 0;

using bench::Median;
using bench::Ratios;
using bench::Spread;
using bench::SpreadOf;

using bench::SilentForm;

// The same exchanges straight through libnfc: the chip activates the card
// (automatic RATS), then InDataExchange per APDU. Negative when it fails.
double RawLoopMs() {
    testbed::Pn532OnPty pn532(sim::MakeCard(sim::CardKind{"dual"}));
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
    testbed::Pn532OnPty pn532(sim::MakeCard(sim::CardKind{"dual"}));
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
    testbed::Pn532OnPty pn532(sim::MakeCard(sim::CardKind{"dual"}));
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
    testbed::Pn532OnPty pn532(sim::MakeCard(sim::CardKind{"dual"}));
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

// Every exchange is a ping-pong between this thread and the PN532's: on one
// CPU each hand-over is a plain switch, where across two it is a wake-up of
// another CPU whose cost swings with the machine's load. Threads made later
// (the PN532's, libnfc's, the library's watchdog) inherit the mask.
void PinToOneCpu() {
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
        std::printf("pinned to CPU %d, with the PN532's and the library's threads\n", cpu < 0 ? 0 : cpu);
    } else {
        std::perror("nfc benchmark: sched_setaffinity (running unpinned)");
    }
}

int main() {
    PinToOneCpu();
    std::string directory = (std::filesystem::temp_directory_path() / "telvorin-nfc-bench-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) {
        std::perror("nfc benchmark: mkdtemp");
        return 1;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);  // the soak's a.txt

    struct Loop {
        const char* name;
        double (*run)();
        std::vector<double> ms, cpuMs;
    };
    Loop loops[] = {{"raw nfc_initiator_transceive_bytes loop:", RawLoopMs, {}, {}},
                    {"bare ProExchange loop over the library:", LibraryLoopMs, {}, {}},
                    {"console soak test over the library:", SoakTestMs, {}, {}}};
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        for (int i = 0; i < 3; ++i) {
            Loop& loop = loops[(round + i) % 3];
            const double ms = loop.run();
            if (ms < 0) {
                std::printf("nfc benchmark: round %d: %s failed\n", round, loop.name);
                failed = true;
                break;
            }
            loop.ms.push_back(ms);
            loop.cpuMs.push_back(lastCpuMs);
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
    if (failed) {
        return 1;
    }

    std::printf("%d APDU exchanges (READ BINARY, 16 bytes + 90 00), %d rounds of the three loops, order turning:\n",
                kExchanges, kRounds);
    std::printf("  %-42s %9s %9s %17s\n", "", "median ms", "fastest", "quartiles");
    for (const Loop& loop : loops) {
        const Spread s = SpreadOf(loop.ms);
        std::printf("  %-42s %9.1f %9.1f %8.1f-%-8.1f\n", loop.name, s.median, s.min, s.q1, s.q3);
    }
    const Spread library = SpreadOf(Ratios(loops[1].ms, loops[0].ms));
    const Spread soak = SpreadOf(Ratios(loops[2].ms, loops[0].ms));
    const Spread soakCpu = SpreadOf(Ratios(loops[2].cpuMs, loops[0].cpuMs));
    std::printf("ratios within each round: median (quartiles; least-most)\n");
    std::printf("  library / raw:  %.3f (%.3f-%.3f; %.3f-%.3f)\n", library.median, library.q1, library.q3,
                library.min, library.max);
    std::printf("  soak / raw:     %.3f (%.3f-%.3f; %.3f-%.3f)   goal <= 1.05\n", soak.median, soak.q1, soak.q3,
                soak.min, soak.max);
    std::printf("  soak / raw, client CPU time: %.3f (%.3f-%.3f)\n", soakCpu.median, soakCpu.q1, soakCpu.q3);
    const char* verdict = soak.q3 <= 1.05   ? "meets the goal (even the upper quartile is within 1.05)"
                          : soak.q1 > 1.05 ? "misses the goal (even the lower quartile is above 1.05)"
                                           : "cannot tell: the quartiles straddle 1.05 (the machine is too busy)";
    std::printf("  soak / raw %s\n", verdict);
    std::printf("client CPU time per exchange (median): raw %.1f us, library %.1f us, soak %.1f us\n",
                Median(loops[0].cpuMs) * 1000 / kExchanges, Median(loops[1].cpuMs) * 1000 / kExchanges,
                Median(loops[2].cpuMs) * 1000 / kExchanges);

    LatencyTable();
    return 0;
}
