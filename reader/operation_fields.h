// SPDX-License-Identifier: Apache-2.0
// The one table of the 25 operations' fields: each operation's inputs and
// outputs by name, in the parameter order of reader_library.h (inputs first,
// then outputs, as every operation lists them), with their kinds, ranges,
// the sizes of the caller's buffers and the notes written beside them. The
// trace library writes a call from it (trace/call_description.cpp) and the
// script parser reads a line back with it (session_script/), so the two
// cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "reader/reader_library.h"

namespace reader {

enum class Operation : uint8_t {
#define TELVORIN_OPERATION_ENUMERATOR(name, params, args) name,
    BRISKOLT_OPERATIONS(TELVORIN_OPERATION_ENUMERATOR)
#undef TELVORIN_OPERATION_ENUMERATOR
};

inline constexpr std::size_t kOperationCount = 0
#define TELVORIN_OPERATION_COUNT(name, params, args) +1
    BRISKOLT_OPERATIONS(TELVORIN_OPERATION_COUNT)
#undef TELVORIN_OPERATION_COUNT
    ;

enum class FieldKind : uint8_t {
    kNumber,   // decimal ("block=-7"); 0x hexadecimal is read too
    kHexByte,  // written in hexadecimal ("keyType=0xAA", "sak=0x28"); decimal is read too
    kBytes,    // "[5C 73 9E B4]"
    kKey,      // six bytes, masked in a trace written without keys
    kText,     // a quoted text, or null
    kLength,   // an output: a length the library reported
};

// How many bytes a byte list holds.
enum class ByteCount : uint8_t {
    kFixed,           // always capacity bytes
    kReportedLength,  // the output `countField`, at most capacity
    // The input `countField`. When that count carries an over-the-buffer
    // note, the bytes stop at the buffer (0 for a negative count); otherwise
    // a count outside 0..capacity leaves the bytes "(not shown)": no library
    // reads them.
    kInputLength,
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
    // Byte lists: at a MIFARE Classic sector trailer's block (the operation's
    // first input), the key A and key B bytes are keys, masked like one.
    bool keysAtTrailer = false;
};

// An operation's signature: its name and its fields, in order.
struct OperationSignature {
    std::string_view name;
    std::span<const FieldShape> inputs;
    std::span<const FieldShape> outputs;
};

const OperationSignature& SignatureOf(Operation operation);
std::optional<Operation> FindOperation(std::string_view name);

}  // namespace reader
