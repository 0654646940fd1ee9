// SPDX-License-Identifier: Apache-2.0
// The one reader of the script language (session_script/README.md): a trace line,
// a session log line or a hand-written line is one call, with or without an
// expected outcome. Blank lines and "#" comments are skipped; time stamps
// and durations are read and ignored.
#pragma once

#include <string>
#include <string_view>

#include "session_script/script.h"

namespace script {

// Reads every line; an unreadable line gives one error (line, column,
// message) and the others are still read.
Script ParseScript(std::string_view text, std::string name);

// "name:line:column: message".
std::string FormatError(const Script& script, const ParseError& error);

}  // namespace script
