// SPDX-License-Identifier: Apache-2.0
// One call as a line of text, without time stamp or duration:
//   MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **]) -> 0x00 BRISKOLT_OK
// The trace library's lines are this text between their time stamp and
// duration; the console's session log and telvorin-run write it as it is,
// and the script parser (session_script/) reads it back.
#pragma once

#include <string>
#include <string_view>

#include "trace/call_description.h"
#include "reader/reader_library.h"

namespace trace {

// Appends "<operation>(<inputs>) -> <status> [{<outputs>}]" to line.
void AppendCallLine(std::string& line, std::string_view operation, const CallDescription& description,
                    ReaderStatus status);

}  // namespace trace
