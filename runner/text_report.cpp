// SPDX-License-Identifier: Apache-2.0
#include "runner/text_report.h"

#include <algorithm>

namespace runner {

namespace {

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::string Where(const script::Script& script, const script::Call& call) {
    return script.name + ":" + std::to_string(call.line);
}

void TextReport::Called(const CallResult& r) {
    const std::string where = Where(r.script, r.call);
    const char* verdict = !r.passed ? "FAIL" : r.compared ? (r.same ? "SAME" : "DIFF")
                                                          : (r.call.expectsStatus ? "PASS" : "RUN ");
    // The call as made, keys masked, with what the library answered.
    std::fprintf(out_, "%s  %s  %s\n", verdict, where.c_str(),
                 script::Describe(r.call, r.status, r.buffers, false).c_str());
    if (!r.passed) {
        std::fprintf(out_, "      expected: -> %s\n", r.call.expected.c_str());
        std::fprintf(out_, "      actual:   -> %s\n", script::DescribeOutcome(r.call, r.status, r.buffers).c_str());
        std::fprintf(out_, "      differs:  %s\n", script::ExpectationDifference(r.call, r.status, r.buffers).c_str());
    }
    if (r.compared && !r.same) {
        const std::size_t width = std::max(readerName_.size(), otherName_.size()) + 1;
        std::fprintf(out_, "      %s -> %s\n", Padded(readerName_ + ":", width).c_str(),
                     script::DescribeOutcome(r.call, r.status, r.buffers).c_str());
        std::fprintf(out_, "      %s -> %s\n", Padded(otherName_ + ":", width).c_str(),
                     script::DescribeOutcome(r.call, r.otherStatus, *r.otherBuffers).c_str());
    }
    // Last, so that the call's verdict and its details stay together.
    if (!r.card.empty()) std::fprintf(out_, "      card: %s\n", r.card.c_str());
}

void TextReport::Summary(const Totals& t, std::size_t scripts) {
    std::string line = std::to_string(scripts) + (scripts == 1 ? " script, " : " scripts, ") +
                       std::to_string(t.calls) + (t.calls == 1 ? " call: " : " calls: ") + std::to_string(t.passed) +
                       " passed, " + std::to_string(t.failed) + " failed";
    if (t.unchecked > 0) line += ", " + std::to_string(t.unchecked) + " without expectation";
    if (!otherName_.empty()) {
        line += "; " + std::to_string(t.differ) + (t.differ == 1 ? " differs" : " differ") + " between " +
                readerName_ + " and " + otherName_;
    }
    if (t.notRun > 0) {
        line += "; " + std::to_string(t.notRun) + " not run" +
                (t.error.empty() ? " (stopped at the first failure; --keep-going runs on)" : "");
    }
    std::fprintf(out_, "%s\n", line.c_str());
    if (!t.error.empty()) std::fprintf(out_, "stopped: %s: %s\n", otherName_.c_str(), t.error.c_str());
}

}  // namespace runner
