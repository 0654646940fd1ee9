// SPDX-License-Identifier: Apache-2.0
// The text of one traced call: its inputs, and its outputs as the callee
// reported them. One member per operation, with the operation's own
// parameters; all of them are written from the one table of the operations'
// fields (reader/operation_fields.h), which the script parser reads too.
// The caller's buffers are read only within their documented sizes (a
// reported length above a buffer is shown and flagged, never followed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reader/operation_fields.h"
#include "reader/reader_library.h"

namespace trace {

struct TraceOptions {
    bool showKeys = false;  // keys are masked unless asked for
};

// One parameter of a call as the table reads it: a number, or a pointer to
// the caller's buffer (or text).
struct CallArgument {
    int64_t number = 0;
    const void* pointer = nullptr;
};

class CallDescription {
public:
    // Outputs are described only when the call succeeded: on any other
    // status the library's outputs are not valid.
    CallDescription(bool succeeded, TraceOptions options) : succeeded_(succeeded), options_(options) {}

    // "sector=1, keyType=0xAA, key=[** ** ** ** ** **]"
    const std::string& Inputs() const { return inputs_; }
    // "uid=[5C 73 9E B4], sak=0x28, uidLength=4"; empty when none.
    const std::string& Outputs() const { return outputs_; }

#define TELVORIN_TRACE_DESCRIBE(name, params, args) void name params;
    BRISKOLT_OPERATIONS(TELVORIN_TRACE_DESCRIBE)
#undef TELVORIN_TRACE_DESCRIBE

    // The call's parameters in the order of reader_library.h: its inputs,
    // then its outputs.
    void Describe(reader::Operation operation, std::span<const CallArgument> arguments);

private:
    static void Field(std::string& out, std::string_view name, std::string_view value);
    std::string InputValue(const reader::OperationSignature& signature, std::span<const CallArgument> inputs,
                           std::size_t index) const;
    std::string OutputValue(const reader::OperationSignature& signature, std::span<const CallArgument> inputs,
                            std::span<const CallArgument> outputs, std::size_t index) const;
    std::string ByteList(const reader::FieldShape& field, const uint8_t* data, std::size_t size,
                         std::span<const CallArgument> inputs) const;

    bool succeeded_;
    TraceOptions options_;
    std::string inputs_;
    std::string outputs_;
};

}  // namespace trace
