// SPDX-License-Identifier: Apache-2.0
// A ReaderApi that forwards every call to another one and writes one line
// per call to a sink: time stamp, operation, inputs, status, outputs and the
// call's duration. The line format is in trace/README.md.
#pragma once

#include "trace/call_description.h"
#include "reader/reader_api.h"
#include "trace/trace_sink.h"

namespace trace {

class TracingReader final : public reader::ReaderApi {
public:
    TracingReader(reader::ReaderApi& target, TraceSink& sink, TraceOptions options)
        : target_(target), sink_(sink), options_(options) {}

#define TELVORIN_TRACING_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_TRACING_READER_OPERATION)
#undef TELVORIN_TRACING_READER_OPERATION

private:
    reader::ReaderApi& target_;
    TraceSink& sink_;
    TraceOptions options_;
};

}  // namespace trace
