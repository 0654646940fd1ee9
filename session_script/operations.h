// SPDX-License-Identifier: Apache-2.0
// What a script line may say about each of the 25 operations: its inputs and
// outputs by name, in the order of reader_library.h, with their kinds and
// the sizes of the caller's buffers. The names and kinds are the ones the
// trace library writes (trace/call_description.cpp); the script tests check
// that every line it writes reads back through this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "reader/reader_library.h"

namespace script {

enum class Operation : uint8_t {
#define TELVORIN_SCRIPT_OPERATION_ENUMERATOR(name, params, args) name,
    BRISKOLT_OPERATIONS(TELVORIN_SCRIPT_OPERATION_ENUMERATOR)
#undef TELVORIN_SCRIPT_OPERATION_ENUMERATOR
};

inline constexpr std::size_t kOperationCount = 0
#define TELVORIN_SCRIPT_OPERATION_COUNT(name, params, args) +1
    BRISKOLT_OPERATIONS(TELVORIN_SCRIPT_OPERATION_COUNT)
#undef TELVORIN_SCRIPT_OPERATION_COUNT
    ;

enum class FieldKind : uint8_t {
    kNumber,   // decimal ("block=-7"); 0x hexadecimal is read too
    kHexByte,  // written in hexadecimal ("keyType=0xAA", "sak=0x28"); decimal is read too
    kBytes,    // "[5C 73 9E B4]"
    kKey,      // six bytes, masked in a trace written without keys
    kText,     // a quoted text, or null
    kLength,   // an output: a length the library reported
};

// How many bytes an output byte list holds.
enum class ByteCount : uint8_t {
    kFixed,           // always capacity bytes
    kReportedLength,  // the output `countField`, at most capacity
    kInputLength,     // the input `countField`, at most capacity
    kAny,             // inputs: 0 to capacity bytes
};

// The shape of one input or output: its name, kind, range or buffer size.
struct FieldShape {
    std::string_view name;
    FieldKind kind;
    int64_t min = 0;  // numbers
    int64_t max = 0;
    std::size_t capacity = 0;  // byte lists, texts and lengths: the buffer's size
    ByteCount count = ByteCount::kAny;
    std::size_t countField = 0;
    bool valueNote = false;  // followed by " (N)": the number of the first four bytes, least significant first
    bool nullable = false;   // an input the caller may pass as a null pointer
    std::size_t overNote = 0;  // a number above this is noted "(over the N-byte buffer)"
    std::size_t outsideNote = 0;  // a number outside 0..N is noted "(outside the N-byte buffer)"
};

// An operation's signature: its name and its fields, in order.
struct OperationSignature {
    std::string_view name;
    std::span<const FieldShape> inputs;
    std::span<const FieldShape> outputs;
};

const OperationSignature& SignatureOf(Operation operation);
std::optional<Operation> FindOperation(std::string_view name);

}  // namespace script
