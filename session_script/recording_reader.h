// SPDX-License-Identifier: Apache-2.0
// A ReaderApi that forwards every call to another one and keeps each call,
// with its outcome, as a script line: the window's session log. The lines are
// written by the trace library's own code (trace/call_description,
// trace/call_line), without time stamp or duration, once with the keys
// masked and once with them shown, so that a saved session replays with
// telvorin-run when the keys are included.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "reader/reader_api.h"
#include "session_script/session_header.h"

namespace trace {
class CallDescription;
}

namespace script {

struct RecordedCall {
    std::string masked;    // keys as "**"
    std::string withKeys;  // keys in the clear
};

class RecordingReader final : public reader::ReaderApi {
public:
    using Listener = std::function<void(const RecordedCall&)>;

    explicit RecordingReader(reader::ReaderApi& target) : target_(target) {}

    // Told of each call as it returns.
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }

    // Where the session runs: the library, the reader and the card kind, as
    // far as the caller knows them. The firmware and the selected card are
    // filled in from the calls (GetFirmwareVersion, CardSelect) as they
    // succeed, and kept when the calls are cleared: they still describe the
    // reader and the card.
    void SetOrigin(SessionHeader origin) { header_ = std::move(origin); }
    const SessionHeader& Header() const { return header_; }

    // The session as a script: a comment line, the header, then one line per
    // call.
    std::string ScriptText(bool withKeys) const;

#define TELVORIN_RECORDING_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_RECORDING_READER_OPERATION)
#undef TELVORIN_RECORDING_READER_OPERATION

private:
    void Record(const char* operation, const trace::CallDescription& masked, const trace::CallDescription* shown,
                ReaderStatus status);

    reader::ReaderApi& target_;
    Listener listener_;
    std::vector<RecordedCall> calls_;
    SessionHeader header_;
};

}  // namespace script
