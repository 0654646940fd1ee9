// SPDX-License-Identifier: Apache-2.0
#include "runner/run_scripts.h"

#include "reader/reader_status.h"

namespace runner {

namespace {

// The family the library noted at a select, read after every select so that
// no note outlives its call; kept only when the select succeeded.
std::string SelectedCard(const script::Call& call, ReaderStatus status, const TakeSelectedCard& take) {
    const bool select = call.operation == script::Operation::CardSelect ||
                        call.operation == script::Operation::MifareSelect;
    if (!take || !select) return {};
    std::string family = take();
    return status == BRISKOLT_OK ? family : std::string();
}

}  // namespace

Totals RunScripts(const std::vector<script::Script>& scripts, reader::ReaderApi& reader, OtherReader* other,
                  Reporter& reporter, bool keepGoing, const TakeSelectedCard& takeSelectedCard) {
    Totals totals;
    script::CallBuffers buffers;
    script::CallBuffers otherBuffers;
    bool stopped = false;
    for (std::size_t s = 0; s < scripts.size(); ++s) {
        const script::Script& scriptFile = scripts[s];
        for (std::size_t c = 0; c < scriptFile.calls.size(); ++c) {
            const script::Call& call = scriptFile.calls[c];
            if (stopped) {
                ++totals.notRun;
                reporter.NotRun(scriptFile, call);
                continue;
            }
            const ReaderStatus status = script::Execute(reader, call, buffers);
            CallResult result{scriptFile, call, status, buffers, script::MeetsExpectation(call, status, buffers)};
            result.card = SelectedCard(call, status, takeSelectedCard);
            if (other != nullptr) {
                ReaderStatus otherStatus = 0;
                if (!other->Run(s, c, otherStatus, otherBuffers, totals.error)) {
                    ++totals.notRun;
                    stopped = true;
                    continue;
                }
                result.compared = true;
                result.otherStatus = otherStatus;
                result.otherBuffers = &otherBuffers;
                result.same = script::SameOutcome(call, status, buffers, otherStatus, otherBuffers);
            }
            ++totals.calls;
            if (!call.expectsStatus) {
                ++totals.unchecked;
            } else if (result.passed) {
                ++totals.passed;
            } else {
                ++totals.failed;
            }
            if (!result.same) ++totals.differ;
            reporter.Called(result);
            if (!result.passed && !keepGoing) stopped = true;
        }
    }
    return totals;
}

}  // namespace runner
