// SPDX-License-Identifier: Apache-2.0
#include "session_script/recording_reader.h"

#include <string_view>

#include "reader/reader_status.h"
#include "trace/call_description.h"
#include "trace/call_line.h"

namespace script {

void RecordingReader::Record(const char* operation, const trace::CallDescription& masked,
                             const trace::CallDescription* shown, ReaderStatus status) {
    if (status == BRISKOLT_OK) {
        const std::string_view name(operation);
        if (name == "GetFirmwareVersion") header_.firmware = masked.Outputs();
        if (name == "CardSelect") header_.selected = masked.Outputs();
    }
    RecordedCall call;
    trace::AppendCallLine(call.masked, operation, masked, status);
    if (shown != nullptr) {
        trace::AppendCallLine(call.withKeys, operation, *shown, status);
    } else {
        call.withKeys = call.masked;
    }
    calls_.push_back(std::move(call));
    if (listener_) listener_(calls_.back());
}

std::string RecordingReader::ScriptText(bool withKeys) const {
    std::string text = withKeys ? "# Telvorin session log, keys included: keep this file private\n"
                                : "# Telvorin session log, keys masked: write them in before replaying\n";
    text += HeaderText(header_);
    for (const RecordedCall& call : calls_) {
        text += withKeys ? call.withKeys : call.masked;
        text += '\n';
    }
    return text;
}

// The keys are described a second time only when the masked line hides some.
#define TELVORIN_RECORDING_READER_CALL(name, params, args)                                     \
    ReaderStatus RecordingReader::name params {                                                \
        const ReaderStatus status = target_.name args;                                         \
        trace::CallDescription masked(status == BRISKOLT_OK, trace::TraceOptions{false});      \
        masked.name args;                                                                      \
        if (masked.Inputs().find("**") == std::string::npos) {                                 \
            Record(#name, masked, nullptr, status);                                            \
        } else {                                                                               \
            trace::CallDescription shown(status == BRISKOLT_OK, trace::TraceOptions{true});    \
            shown.name args;                                                                   \
            Record(#name, masked, &shown, status);                                             \
        }                                                                                      \
        return status;                                                                         \
    }
BRISKOLT_OPERATIONS(TELVORIN_RECORDING_READER_CALL)
#undef TELVORIN_RECORDING_READER_CALL

}  // namespace script
