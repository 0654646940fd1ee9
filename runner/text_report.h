// SPDX-License-Identifier: Apache-2.0
// What telvorin-run prints: one line per call, PASS or FAIL (with the
// expected and the actual outcome one above the other), SAME or DIFF when
// two libraries are compared, and the summary.
#pragma once

#include <cstdio>
#include <string>

#include "runner/run_scripts.h"

namespace runner {

class TextReport final : public Reporter {
public:
    // readerName and otherName label the two libraries in a comparison.
    TextReport(std::FILE* out, std::string readerName, std::string otherName)
        : out_(out), readerName_(std::move(readerName)), otherName_(std::move(otherName)) {}

    void Called(const CallResult& result) override;
    void Summary(const Totals& totals, std::size_t scripts);

private:
    std::FILE* out_;
    std::string readerName_;
    std::string otherName_;
};

// "<script>:<line>".
std::string Where(const script::Script& script, const script::Call& call);

}  // namespace runner
