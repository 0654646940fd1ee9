// SPDX-License-Identifier: Apache-2.0
// A ReaderApi that forwards every call to another one and writes one line
// per call to a sink: time stamp, operation, inputs, status, outputs and the
// call's duration; after a select, the card family the target noted. The
// line format is in trace/README.md.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "reader/reader_api.h"
#include "trace/call_description.h"
#include "trace/trace_sink.h"

namespace trace {

class TracingReader final : public reader::ReaderApi {
public:
    // takeSelectedCard: after each select, the family the target noted in
    // the card note (reader/card_note/card_note.h), empty for none; unset
    // for a target that is no library.
    using TakeSelectedCard = std::function<std::string()>;

    TracingReader(reader::ReaderApi& target, TraceSink& sink, TraceOptions options,
                  TakeSelectedCard takeSelectedCard = {})
        : target_(target), sink_(sink), options_(options), takeSelectedCard_(std::move(takeSelectedCard)) {}

#define TELVORIN_TRACING_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_TRACING_READER_OPERATION)
#undef TELVORIN_TRACING_READER_OPERATION

private:
    void NameSelectedCard(std::string_view operation, ReaderStatus status, std::string& line) const;

    reader::ReaderApi& target_;
    TraceSink& sink_;
    TraceOptions options_;
    TakeSelectedCard takeSelectedCard_;
};

}  // namespace trace
