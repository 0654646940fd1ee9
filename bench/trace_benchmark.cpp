// SPDX-License-Identifier: Apache-2.0
// The trace library's cost per call: the soak test (1000 logged APDU
// exchanges) and 1000 bare exchanges, each through the trace library over the
// simulated reader and on the simulated reader directly. Both libraries are
// loaded by path, as the console's launcher chooses them; the trace goes to a
// file, as an engineer would keep it.
//
// Runs in a fresh temporary directory (the soak log and the trace land
// there). Before timing, one traced soak test must leave 1000 exchanges in
// the trace, else the benchmark says so and stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/control_ids.h"
#include "reader/dynamic_library_reader.h"
#include "console/hex_bytes.h"
#include "bench/recording_reporter.h"
#include "reader/reader_status.h"
#include "console/report.h"
#include "bench/silent_form.h"
#include "bench/spread.h"
#include "console/telvorin_console.h"

namespace {

constexpr const char* kApduText = "00 84 00 00 04";
constexpr int kExchanges = 1000;
constexpr ReaderStatus kNotLoaded = 0x7E;

// One reader library under the console, loaded by path.
struct Side {
    explicit Side(const char* path) : reader(path, kNotLoaded) {}
    reader::DynamicLibraryReader reader;
    bench::SilentForm form;
    console::TelvorinConsole console{reader, form};
};

struct Bench {
    Side direct{TELVORIN_SIM_LIBRARY};
    Side traced{TELVORIN_TRACE_LIBRARY};
    uint8_t command[BRISKOLT_COMMAND_SIZE] = {};
    int32_t commandLength = 0;
};

Bench* theBench = nullptr;

void Soak(benchmark::State& state, Side& side) {
    for (auto _ : state) side.console.OnBnClickedTest();
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

void Exchanges(benchmark::State& state, Side& side) {
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t responseLength = 0;
    for (auto _ : state) {
        for (int k = 0; k < kExchanges; ++k) {
            const ReaderStatus status =
                side.reader.ProExchange(theBench->command, theBench->commandLength, response, &responseLength);
            if (status != BRISKOLT_OK) {
                state.SkipWithError(("exchange failed: " + console::StatusText(status)).c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(responseLength);
    }
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

void BM_SoakDirect(benchmark::State& state) { Soak(state, theBench->direct); }
void BM_SoakTraced(benchmark::State& state) { Soak(state, theBench->traced); }
void BM_ExchangesDirect(benchmark::State& state) { Exchanges(state, theBench->direct); }
void BM_ExchangesTraced(benchmark::State& state) { Exchanges(state, theBench->traced); }

BENCHMARK(BM_SoakDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoakTraced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangesTraced)->Unit(benchmark::kMillisecond);

void SetUpSide(Side& side) {
    side.console.ApplyOpenedDefaultsAndPush();
    side.form.SetText(console::ids::kApduEdit, kApduText);
}

// The card selected (both sides share the one simulator), and one traced
// soak test leaving its 1000 exchanges, answered, in the trace file.
bool TraceRecordsTheSoak(Bench& b, const std::filesystem::path& traceFile) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0, uidLength = 0;
    if (const ReaderStatus status = b.traced.reader.CardSelect(uid, &sak, &uidLength); status != BRISKOLT_OK) {
        std::printf("trace benchmark: CardSelect through the trace failed (%s).\n",
                    console::StatusText(status).c_str());
        return false;
    }
    b.traced.console.OnBnClickedTest();
    std::ifstream trace(traceFile);
    int exchanges = 0;
    for (std::string line; std::getline(trace, line);) {
        const bool answered = line.find(" ProExchange(") != std::string::npos &&
                              line.find("-> 0x00 BRISKOLT_OK {") != std::string::npos;
        if (answered) ++exchanges;
    }
    if (exchanges != kExchanges || b.traced.form.lastReport != "Finish testing") {
        std::printf("trace benchmark: the traced soak test left %d answered exchanges in the trace and reported "
                    "\"%s\".\n",
                    exchanges, b.traced.form.lastReport.c_str());
        return false;
    }
    return true;
}

// Wall and CPU time of one call of f, in seconds.
template <typename F>
std::pair<double, double> Timed(F f) {
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpu();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu() - cpuStart};
}

// Direct and traced, back to back in each round (the order turning), the
// cost and ratio taken within the round: neighbours in time share the
// machine's load, so a busy moment moves one round, not the figure.
void InterleavedRounds(const char* what, int rounds, void (*run)(Side&)) {
    std::vector<double> cost, cpuCost, ratio;
    for (int round = 0; round < rounds; ++round) {
        Side& first = round % 2 == 0 ? theBench->direct : theBench->traced;
        Side& second = round % 2 == 0 ? theBench->traced : theBench->direct;
        const auto a = Timed([&] { run(first); });
        const auto b = Timed([&] { run(second); });
        const auto& direct = round % 2 == 0 ? a : b;
        const auto& traced = round % 2 == 0 ? b : a;
        cost.push_back((traced.first - direct.first) / kExchanges * 1e6);
        cpuCost.push_back((traced.second - direct.second) / kExchanges * 1e6);
        ratio.push_back(traced.first / direct.first);
    }
    const bench::Spread c = bench::SpreadOf(cost);
    const bench::Spread u = bench::SpreadOf(cpuCost);
    const bench::Spread r = bench::SpreadOf(ratio);
    std::printf("%s, %d interleaved rounds: trace cost %.2f us per call (quartiles %.2f-%.2f), CPU %.2f us "
                "(%.2f-%.2f); ratio traced / direct %.2f (%.2f-%.2f; least-most %.2f-%.2f)\n",
                what, rounds, c.median, c.q1, c.q3, u.median, u.q1, u.q3, r.median, r.q1, r.q3, r.min, r.max);
}

void RunSoak(Side& side) { side.console.OnBnClickedTest(); }

void RunExchanges(Side& side) {
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t responseLength = 0;
    for (int k = 0; k < kExchanges; ++k) {
        side.reader.ProExchange(theBench->command, theBench->commandLength, response, &responseLength);
    }
}

void PrintCost(const bench::RecordingReporter& reporter, const char* what, const char* direct, const char* traced) {
    const auto d = reporter.PerIteration(direct);
    const auto t = reporter.PerIteration(traced);
    if (d.real <= 0 || t.real <= 0) {
        std::printf("%s: no figures for both sides.\n", what);
        return;
    }
    std::printf("%s: direct %.3f ms, traced %.3f ms per 1000 calls; ratio %.2f; trace cost %.2f us per call "
                "(CPU %.2f us)\n",
                what, d.real * 1e3, t.real * 1e3, t.real / d.real, (t.real - d.real) / kExchanges * 1e6,
                (t.cpu - d.cpu) / kExchanges * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::filesystem::path previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-trace-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("trace benchmark: mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = pattern;
    std::filesystem::current_path(directory);
    const std::filesystem::path traceFile = directory / "trace.log";
    // Read by the trace library at its first call.
    setenv("BRISKOLT_TRACE_TARGET", TELVORIN_SIM_LIBRARY, 1);
    setenv("BRISKOLT_TRACE_FILE", traceFile.c_str(), 1);

    int result = 1;
    {
        Bench b;
        theBench = &b;
        b.commandLength = console::ParseHexBytes(kApduText, BRISKOLT_COMMAND_SIZE, b.command, sizeof b.command);
        if (!b.direct.reader.Loaded() || !b.traced.reader.Loaded()) {
            std::printf("trace benchmark: cannot load the libraries: %s %s\n", b.direct.reader.Error().c_str(),
                        b.traced.reader.Error().c_str());
        } else {
            SetUpSide(b.direct);
            SetUpSide(b.traced);
            if (TraceRecordsTheSoak(b, traceFile)) {
                bench::RecordingReporter reporter;
                benchmark::RunSpecifiedBenchmarks(&reporter);
                std::printf("trace file: %.1f MB\n",
                            static_cast<double>(std::filesystem::file_size(traceFile)) / 1e6);
                PrintCost(reporter, "soak test", "BM_SoakDirect", "BM_SoakTraced");
                PrintCost(reporter, "bare ProExchange", "BM_ExchangesDirect", "BM_ExchangesTraced");
                InterleavedRounds("soak test", 41, RunSoak);
                InterleavedRounds("bare ProExchange", 41, RunExchanges);
                result = 0;
            }
        }
        theBench = nullptr;
    }
    benchmark::Shutdown();

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
    return result;
}
