// SPDX-License-Identifier: Apache-2.0
// Replaying a script against calling the C interface directly: a session of
// 20 calls on the simulated reader's default card, repeated to 10,000 calls,
// made (a) by calling the library's exported functions directly, (b) by
// telvorin-run's replay of the parsed script (each call made through the
// loaded library and checked against its line's expected status and
// outputs), and (c) the same with the script's text parsed first. The script
// is recorded from one run of the session with the session log's recorder,
// so every line carries its expected outcome. Interleaved rounds, medians.
//
//   build/default/bench/replay_benchmark [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reader/library_reader.h"
#include "reader/reader_library.h"
#include "bench/spread.h"
#include "runner/run_scripts.h"
#include "session_script/parser.h"
#include "session_script/recording_reader.h"

namespace {

constexpr int kCalls = 10000;

// The C interface itself, with the reader's member names, so that one
// session function serves it and any ReaderApi.
struct CInterface {
#define TELVORIN_BENCH_DIRECT(name, params, args) \
    ReaderStatus name params { return ::name args; }
    BRISKOLT_OPERATIONS(TELVORIN_BENCH_DIRECT)
#undef TELVORIN_BENCH_DIRECT
};

// 20 calls that leave the card as they found it (each begins with Select).
template <class Reader>
int Session(Reader& r) {
    static const uint8_t kKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const uint8_t kBlock[16] = {0x54, 0x45, 0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E, 1, 2, 3, 4, 5, 6, 7, 8};
    static const uint8_t kAmount[16] = {100};
    static const uint8_t kOne[16] = {1};
    static const uint8_t kSelectAid[] = {0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0, 0x54, 0x45, 0x4C,
                                         0x56, 0x4F, 0x52, 0x49, 0x4E, 0x00};
    static const uint8_t kReadBinary[] = {0x00, 0xB0, 0x81, 0x00, 0x00};
    uint8_t data[BRISKOLT_ATS_SIZE];
    char text[BRISKOLT_VERSION_SIZE];
    uint8_t length = 0;
    uint8_t sak = 0;
    int failures = 0;
    const auto ok = [&](ReaderStatus s) { failures += s != 0; };
    ok(r.CardSelect(data, &sak, &length));
    ok(r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kKey));
    ok(r.CardWrite(4, kBlock, 16));
    ok(r.CardRead(4, data, &length));
    ok(r.MifareReadBlock(4, data));
    ok(r.MifareWriteValue(5, kAmount));
    ok(r.MifareIncrement(5, kOne));
    ok(r.MifareDecrement(5, kOne));
    ok(r.MifareReadValue(5, data));
    ok(r.CardRead(5, data, &length));
    ok(r.GetFirmwareVersion(text));
    ok(r.ReaderSetLed(1, 1));
    ok(r.EepromWrite(0, 8, kBlock));
    ok(r.EepromRead(0, 8, data));
    ok(r.CardSelect(data, &sak, &length));
    ok(r.ProGetAts(data, &length));
    ok(r.ProExchange(kSelectAid, sizeof kSelectAid, data, &length));
    ok(r.ProExchange(kReadBinary, sizeof kReadBinary, data, &length));
    ok(r.ProDeselect());
    ok(r.ReaderPowerUp());
    return failures;
}
constexpr int kSessionCalls = 20;

class Quiet final : public runner::Reporter {
public:
    void Called(const runner::CallResult&) override {}
};

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // The session's script, recorded with the keys, repeated to 10,000 calls.
    reader::LibraryReader library;
    script::RecordingReader recorder(library);
    if (Session(recorder) != 0) {
        std::fprintf(stderr, "the session fails on this card: run it on the default (dual) card\n");
        return 1;
    }
    std::string once;
    for (const script::RecordedCall& call : recorder.Calls()) once += call.withKeys + "\n";
    std::string text;
    for (int i = 0; i < kCalls / kSessionCalls; ++i) text += once;
    std::vector<script::Script> parsed;
    parsed.push_back(script::ParseScript(text, "session"));
    if (!parsed[0].errors.empty() || parsed[0].calls.size() != kCalls) {
        std::fprintf(stderr, "the recorded script does not read back\n");
        return 1;
    }

    CInterface direct;
    Quiet quiet;
    std::vector<double> directMs, replayMs, parseReplayMs;
    for (int round = 0; round < rounds; ++round) {
        auto begin = Clock::now();
        int failures = 0;
        for (int i = 0; i < kCalls / kSessionCalls; ++i) failures += Session(direct);
        directMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());

        begin = Clock::now();
        const runner::Totals totals = runner::RunScripts(parsed, library, nullptr, quiet, false);
        replayMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());

        begin = Clock::now();
        std::vector<script::Script> fresh;  // moved in: an initializer list would copy every call
        fresh.push_back(script::ParseScript(text, "session"));
        const runner::Totals again = runner::RunScripts(fresh, library, nullptr, quiet, false);
        parseReplayMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());

        if (failures != 0 || totals.passed != kCalls || again.passed != kCalls) {
            std::fprintf(stderr, "round %d: not every call passed (direct failures %d, replay %zu, %zu)\n", round,
                         failures, totals.passed, again.passed);
            return 1;
        }
    }
    // What a replay adds to each call, round by round (the rounds
    // interleave, so each difference compares like with like).
    std::vector<double> addedUs, parseUs;
    for (int round = 0; round < rounds; ++round) {
        addedUs.push_back((replayMs[round] - directMs[round]) * 1000 / kCalls);
        parseUs.push_back((parseReplayMs[round] - replayMs[round]) * 1000 / kCalls);
    }
    const bench::Spread added = bench::SpreadOf(addedUs);
    const bench::Spread parse = bench::SpreadOf(parseUs);
    const double d = Median(directMs);
    std::printf("%d calls on the simulated reader, %d interleaved rounds\n", kCalls, rounds);
    std::printf("  a direct C call:             %6.3f us (median)\n", d * 1000 / kCalls);
    std::printf("  a replay adds per call:      %6.3f us (median; quartiles %.3f to %.3f, range %.3f to %.3f)\n",
                added.median, added.q1, added.q3, added.min, added.max);
    std::printf("  parsing adds per line:       %6.3f us (median; quartiles %.3f to %.3f)\n", parse.median, parse.q1,
                parse.q3);
    std::printf("  a real reader's call takes at least 1000 us (one USB round trip), so a replay\n"
                "  changes a session's timing by %.4f%% of that or less\n",
                added.q3 / 1000 * 100);
    return 0;
}
