// SPDX-License-Identifier: Apache-2.0
// Where this session runs, for the session log's header: the reader library
// the console loaded, the reader it was pointed at and the card kind, as far
// as the start-up environment tells. The console reads these variables for
// the header only; the libraries read their own.
#pragma once

#include <functional>
#include <string>

#include "session_script/session_header.h"

// A variable's value; null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The variables the launcher and ./run set for --virtual CARD: the card the
// virtual reader holds (empty: its default).
inline constexpr const char* kVirtualCardVariable = "TELVORIN_VIRTUAL_CARD";

// library is the loaded reader library's file. The card kind is the
// virtual reader's (--virtual) when one was started; otherwise, unless the
// library (or the trace library's target) is the PC/SC or libnfc one, the
// simulator's: BRISKOLT_SIM_CARD, or its default. The reader is the PC/SC
// reader's name or the libnfc device, when one was chosen.
script::SessionHeader SessionOrigin(const std::string& library, const EnvironmentLookup& environment);

// The same for this process: the library that provides the reader
// functions, and the process's environment.
script::SessionHeader ThisSessionOrigin();
