// SPDX-License-Identifier: Apache-2.0
#include "trace/tracing_reader.h"

#include <chrono>
#include <string_view>

#include "reader/card_note/card_note_access.h"
#include "reader/reader_status.h"
#include "trace/call_line.h"
#include "trace/trace_text.h"

namespace trace {

namespace {

using Clock = std::chrono::steady_clock;

std::string Line(std::chrono::system_clock::time_point started, const char* operation,
                 const CallDescription& description, ReaderStatus status, Clock::duration took) {
    std::string line;
    line.reserve(128 + description.Inputs().size() + description.Outputs().size());
    AppendTimestamp(line, started);
    line += ' ';
    AppendCallLine(line, operation, description, status);
    line += ' ';
    line += std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    line += " us";
    return line;
}

}  // namespace

// After a select, the family the target noted (card_note.h) ends the line as
// a comment, which a script skips; it is noted again as the trace library's
// own, for a tool that loaded the trace library in the target's place.
void TracingReader::NameSelectedCard(std::string_view operation, ReaderStatus status, std::string& line) const {
    if (!takeSelectedCard_ || (operation != "CardSelect" && operation != "MifareSelect")) return;
    const std::string family = takeSelectedCard_();  // taken after a failure too: no note outlives its select
    const bool named = status == BRISKOLT_OK && !family.empty();
    if (named) {
        line += " # card: ";
        AppendQuoted(line, family.data(), family.size());
    }
    reader::NoteSelectedCard(named ? family : std::string());
}

// The call is timed alone; the line is made after it returns, from the
// caller's buffers as the callee left them.
#define TELVORIN_TRACING_READER_CALL(name, params, args)                                   \
    ReaderStatus TracingReader::name params {                                              \
        const auto started = std::chrono::system_clock::now();                             \
        const Clock::time_point begin = Clock::now();                                      \
        const ReaderStatus status = target_.name args;                                     \
        const Clock::duration took = Clock::now() - begin;                                 \
        CallDescription description(status == BRISKOLT_OK, options_);                     \
        description.name args;                                                             \
        std::string line = Line(started, #name, description, status, took);                \
        NameSelectedCard(#name, status, line);                                             \
        sink_.WriteLine(std::move(line));                                                  \
        return status;                                                                     \
    }
BRISKOLT_OPERATIONS(TELVORIN_TRACING_READER_CALL)
#undef TELVORIN_TRACING_READER_CALL

}  // namespace trace
