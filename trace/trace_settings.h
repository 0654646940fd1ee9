// SPDX-License-Identifier: Apache-2.0
// What the trace library is told by its environment, read once, here only:
//
//   BRISKOLT_TRACE_TARGET     the reader library to trace (a path); by default
//                             the simulated reader installed beside the trace
//                             library (see DefaultTarget)
//   BRISKOLT_TRACE_FILE       append the lines to this file instead of stderr
//   BRISKOLT_TRACE_SHOW_KEYS  "1" shows keys in the clear; anything else masks
#pragma once

#include <string>

#include "trace/call_description.h"

namespace trace {

struct TraceSettings {
    std::string target;
    std::string file;  // empty: stderr
    TraceOptions options;
};

TraceSettings ReadTraceSettings();

// The path of the trace library itself (dladdr), or empty when unknown.
std::string OwnLibraryPath();

// The simulated reader beside the trace library at ownPath (<dir>/libbriskolt.so.1):
// <dir>/../sim/libbriskolt.so.1 when that file exists (the installed layout,
// one folder per library), else <dir>/../libbriskolt.so.1 (the build tree,
// where the simulator sits in lib/ and the trace library in lib/trace/).
std::string DefaultTarget(const std::string& ownPath);

// The card note (reader/card_note/card_note.h) beside the trace library at
// ownPath: <dir>/../libtelvorin-card-note.so.1, installed and in the build
// tree alike.
std::string CardNotePath(const std::string& ownPath);

}  // namespace trace
