// SPDX-License-Identifier: Apache-2.0
// A script as the parser reads it: one call per line with its inputs, and
// what the line expects of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/operation_fields.h"

namespace script {

// The operations' fields are the interface's one table, shared with the
// trace library's writer.
using reader::ByteCount;
using reader::FieldKind;
using reader::FieldShape;
using reader::FindOperation;
using reader::kOperationCount;
using reader::Operation;
using reader::OperationSignature;
using reader::SignatureOf;

// One input or expected output, as its FieldShape describes it.
struct Value {
    bool given = false;  // outputs: the line expects this one
    bool null = false;   // inputs: a null pointer
    bool notShown = false;  // inputs: "(not shown)", the trace's bytes for a negative length
    int64_t number = 0;
    // Byte lists: the bytes given (`size` of them). A call hands the library
    // a buffer of the full documented size, these bytes first, then zeros.
    std::vector<uint8_t> bytes;
    std::size_t size = 0;
    // Expected outputs: 1 where the line says "??" (any value).
    std::vector<uint8_t> wildcard;
    std::string text;           // texts, unescaped
    bool unterminated = false;  // an output text noted "(no terminating zero ...)"
};

struct Call {
    Operation operation{};
    std::size_t line = 0;   // 1-based
    std::string source;     // the call and its expectation as written, without time, duration or comment
    std::string expected;   // the expectation as written ("0x00 BRISKOLT_OK {data=[...]}"); empty when none
    std::vector<Value> inputs;   // one per input of the operation
    bool expectsStatus = false;  // the line has "-> status"
    int32_t status = 0;
    std::vector<Value> outputs;  // one per output of the operation; `given` marks those expected
};

struct ParseError {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based, in bytes
    std::string message;
};

struct Script {
    std::string name;  // the file's name, for messages
    std::vector<Call> calls;
    std::vector<ParseError> errors;  // at most one per line; the script is unusable when any
};

}  // namespace script
