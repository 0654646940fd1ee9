// SPDX-License-Identifier: Apache-2.0
#include "trace/call_line.h"

#include "trace/trace_text.h"

namespace trace {

void AppendCallLine(std::string& line, std::string_view operation, const CallDescription& description,
                    ReaderStatus status) {
    line += operation;
    line += '(';
    line += description.Inputs();
    line += ") -> ";
    AppendStatus(line, status);
    if (!description.Outputs().empty()) {
        line += " {";
        line += description.Outputs();
        line += '}';
    }
}

}  // namespace trace
