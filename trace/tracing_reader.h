// SPDX-License-Identifier: Apache-2.0
// A ReaderApi that forwards every call to another one and writes one line
// per call to a sink: time stamp, operation, inputs, status, outputs and the
// call's duration; after a select, the card family when the target names
// it. The line format is in trace/README.md.
#pragma once

#include "reader/optional_exports.h"
#include "reader/reader_api.h"
#include "trace/call_description.h"
#include "trace/trace_sink.h"

namespace trace {

class TracingReader final : public reader::ReaderApi {
public:
    // The target's SelectedCardName (reader/optional_exports.h); null when
    // it has none.
    using CardName = ReaderStatus (*)(char name[BRISKOLT_CARD_NAME_SIZE]);

    TracingReader(reader::ReaderApi& target, TraceSink& sink, TraceOptions options, CardName cardName = nullptr)
        : target_(target), sink_(sink), options_(options), cardName_(cardName) {}

#define TELVORIN_TRACING_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_TRACING_READER_OPERATION)
#undef TELVORIN_TRACING_READER_OPERATION

private:
    reader::ReaderApi& target_;
    TraceSink& sink_;
    TraceOptions options_;
    CardName cardName_;
};

}  // namespace trace
