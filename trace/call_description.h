// SPDX-License-Identifier: Apache-2.0
// The text of one traced call: its inputs, and its outputs as the callee
// reported them. One member per operation, with the operation's own
// parameters; each reads the caller's buffers only within their documented
// sizes (a reported length above a buffer is shown and flagged, never
// followed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/reader_library.h"

namespace trace {

struct TraceOptions {
    bool showKeys = false;  // keys are masked unless asked for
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

private:
    enum class Side { kInput, kOutput };

    void Field(Side side, std::string_view name, std::string_view value);
    void Decimal(Side side, std::string_view name, int64_t value);
    void Hex(Side side, std::string_view name, uint8_t value);
    // size bytes of data, or "null".
    void Bytes(Side side, std::string_view name, const uint8_t* data, std::size_t size);
    // A key: masked unless showKeys.
    void Key(std::string_view name, const uint8_t* key);
    // A zero-terminated text within capacity bytes; flagged when the zero is
    // missing there.
    void Text(Side side, std::string_view name, const char* text, std::size_t capacity);
    // An output buffer and its reported length: at most capacity bytes are
    // read, and a length above capacity is flagged. Outputs only.
    void ReportedData(std::string_view name, const uint8_t* data, std::size_t capacity, const uint8_t* length);
    void ReportedLength(std::string_view name, const uint8_t* length, std::size_t capacity);
    void ReportedBytes(std::string_view dataName, const uint8_t* data, std::size_t capacity,
                       std::string_view lengthName, const uint8_t* length);

    bool succeeded_;
    TraceOptions options_;
    std::string inputs_;
    std::string outputs_;
};

}  // namespace trace
