// SPDX-License-Identifier: Apache-2.0
// Reading trace lines back in tests: the part between the time stamp and
// the duration, which is the same on every run.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "trace/trace_sink.h"

namespace trace_testing {

// "<operation>(<inputs>) -> <status> [{<outputs>}]" of a whole line, or the
// line itself with a failure when the time stamp or duration is malformed.
inline std::string CallPart(const std::string& line) {
    static const std::regex kLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (.*) \d+ us$)");
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
        ADD_FAILURE() << "not a trace line: " << line;
        return line;
    }
    return match[1];
}

class CapturingSink final : public trace::TraceSink {
public:
    std::vector<std::string> lines;
    void WriteLine(std::string line) override { lines.push_back(std::move(line)); }
};

}  // namespace trace_testing
