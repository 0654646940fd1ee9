// SPDX-License-Identifier: Apache-2.0
// Times the soak test (Test: 1000 APDU exchanges, each logged to a.txt)
// against the reader library, next to the same 1000 exchanges made bare, and
// prints both and the console's overhead.
//
// Runs in a fresh temporary directory, so the log lands there. The card is
// selected once at start; when the exchange fails the benchmark says so and
// stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/control_ids.h"
#include "console/hex_bytes.h"
#include "reader/library_reader.h"
#include "bench/recording_reporter.h"
#include "console/report.h"
#include "bench/silent_form.h"
#include "console/telvorin_console.h"
#include "reader/unsupported_reader.h"

namespace {

using bench::RecordingReporter;
using bench::SilentForm;

// GET CHALLENGE for four bytes, as the soak test reads the field: one
// space-separated byte per token.
constexpr const char* kApduText = "00 84 00 00 04";
constexpr int kExchanges = 1000;

// A reader whose every exchange answers the same six bytes at once: the soak
// test against it costs what the console itself costs. It offers nothing
// else.
class InstantReader final : public reader::UnsupportedReader {
public:
    ReaderStatus ProExchange(const uint8_t*, int32_t, uint8_t response[BRISKOLT_RESPONSE_SIZE],
                             uint8_t* responseLength) override {
        static constexpr uint8_t kAnswer[6] = {0x1F, 0x2E, 0x3D, 0x4C, 0x90, 0x00};
        std::memcpy(response, kAnswer, sizeof kAnswer);
        *responseLength = sizeof kAnswer;
        return 0;
    }
};

struct Bench {
    reader::LibraryReader reader;
    SilentForm form;
    console::TelvorinConsole console{reader, form};
    uint8_t command[BRISKOLT_COMMAND_SIZE] = {};
    int32_t commandLength = 0;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_BareExchanges(benchmark::State& state) {
    Bench& b = TheBench();
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t responseLength = 0;
    for (auto _ : state) {
        for (int k = 0; k < kExchanges; ++k) {
            const ReaderStatus status = b.reader.ProExchange(b.command, b.commandLength, response, &responseLength);
            if (status != 0) {
                state.SkipWithError(("exchange failed: " + console::StatusText(status)).c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(responseLength);
    }
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

void BM_SoakTest(benchmark::State& state) {
    Bench& b = TheBench();
    for (auto _ : state) b.console.OnBnClickedTest();
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

void BM_SoakTestOnInstantReader(benchmark::State& state) {
    InstantReader instant;
    SilentForm form;
    console::TelvorinConsole console(instant, form);
    console.ApplyOpenedDefaultsAndPush();
    form.SetText(console::ids::kApduEdit, kApduText);
    for (auto _ : state) console.OnBnClickedTest();
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

BENCHMARK(BM_BareExchanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoakTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoakTestOnInstantReader)->Unit(benchmark::kMillisecond);

// Selects the card and makes one exchange; prints why when it cannot.
bool CardAnswers(Bench& b) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t uidLength = 0;
    if (const ReaderStatus status = b.reader.CardSelect(uid, &sak, &uidLength); status != 0) {
        std::printf("soak benchmark: CardSelect failed (%s); no card to exchange with.\n",
                    console::StatusText(status).c_str());
        return false;
    }
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t responseLength = 0;
    if (const ReaderStatus status = b.reader.ProExchange(b.command, b.commandLength, response, &responseLength);
        status != 0) {
        std::printf("soak benchmark: ProExchange failed (%s); the reader library cannot exchange APDUs yet.\n",
                    console::StatusText(status).c_str());
        return false;
    }
    return true;
}

// Runs the soak test once and checks that its log holds 1000 answered lines.
bool SoakLogComplete(Bench& b) {
    b.console.OnBnClickedTest();
    std::ifstream log(console::kSoakLogFileName, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        if (line.find("Failed") != std::string::npos) {
            std::printf("soak benchmark: the soak test logged a failure: %s\n", line.c_str());
            return false;
        }
        ++lines;
    }
    if (lines != kExchanges || b.form.lastReport != "Finish testing") {
        std::printf("soak benchmark: the soak test logged %d lines and reported \"%s\".\n", lines,
                    b.form.lastReport.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::filesystem::path previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-soak-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("soak benchmark: mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = pattern;
    std::filesystem::current_path(directory);

    Bench& b = TheBench();
    // The form holds the record as opened, with the APDU field set, so that
    // every pull reads every field back.
    b.console.ApplyOpenedDefaultsAndPush();
    b.form.SetText(console::ids::kApduEdit, kApduText);
    b.commandLength = console::ParseHexBytes(kApduText, BRISKOLT_COMMAND_SIZE, b.command, sizeof b.command);

    int result = 1;
    if (CardAnswers(b) && SoakLogComplete(b)) {
        RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto bare = reporter.PerIteration("BM_BareExchanges");
        const auto soak = reporter.PerIteration("BM_SoakTest");
        if (bare.real > 0 && bare.cpu > 0 && soak.real > 0) {
            const double ratio = soak.real / bare.real;
            const double cpuRatio = soak.cpu / bare.cpu;
            std::printf("1000 bare exchanges: %.3f ms; soak test (1000 exchanges, logged): %.3f ms; "
                        "ratio %.3f (console overhead %+.1f%%); CPU time ratio %.3f (%+.1f%%)\n",
                        bare.real * 1e3, soak.real * 1e3, ratio, (ratio - 1.0) * 100.0, cpuRatio,
                        (cpuRatio - 1.0) * 100.0);
            result = 0;
        } else {
            std::printf("soak benchmark: no figures for both benchmarks; nothing to compare.\n");
        }
    }
    benchmark::Shutdown();

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
    return result;
}
