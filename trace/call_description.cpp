// SPDX-License-Identifier: Apache-2.0
#include "trace/call_description.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "card/classic_layout.h"
#include "card/value_block.h"
#include "trace/trace_text.h"

namespace trace {

namespace {

using reader::ByteCount;
using reader::FieldKind;
using reader::FieldShape;

// A MIFARE Classic sector trailer, which holds key A and key B. The 4K's layout: the 1K's blocks lie where the 4K's first ones do.
bool IsClassicTrailer(int64_t block) {
    const card::ClassicLayout layout(card::ClassicSize::k4K);
    return block >= 0 && block <= 0xFFFF && layout.ValidBlock(static_cast<int>(block)) &&
           layout.IsTrailer(static_cast<int>(block));
}

std::string HexText(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string BufferNote(std::string_view what, std::size_t size) {
    return " (" + std::string(what) + " the " + std::to_string(size) + "-byte buffer)";
}

// A zero-terminated text within capacity bytes, flagged when the zero is
// missing there.
std::string BoundedText(const char* text, std::size_t capacity) {
    const void* zero = std::memchr(text, 0, capacity);
    const std::size_t length = zero != nullptr ? static_cast<const char*>(zero) - text : capacity;
    std::string value;
    AppendQuoted(value, text, length);
    if (zero == nullptr) value += " (no terminating zero in the " + std::to_string(capacity) + "-byte buffer)";
    return value;
}

// The bytes a field counted by another input holds: that input, within the
// field's buffer.
std::size_t InputCount(const FieldShape& field, std::span<const CallArgument> inputs) {
    return static_cast<std::size_t>(
        std::clamp<int64_t>(inputs[field.countField].number, 0, static_cast<int64_t>(field.capacity)));
}

template <typename T>
CallArgument ToArgument(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return {0, value};
    } else {
        return {static_cast<int64_t>(value), nullptr};
    }
}

template <typename... T>
std::array<CallArgument, sizeof...(T)> Arguments(T... values) {
    return {ToArgument(values)...};
}

}  // namespace

#define TELVORIN_TRACE_DESCRIBE(name, params, args) \
    void CallDescription::name params { Describe(reader::Operation::name, Arguments args); }
BRISKOLT_OPERATIONS(TELVORIN_TRACE_DESCRIBE)
#undef TELVORIN_TRACE_DESCRIBE

void CallDescription::Describe(reader::Operation operation, std::span<const CallArgument> arguments) {
    const reader::OperationSignature& signature = reader::SignatureOf(operation);
    const auto inputs = arguments.first(signature.inputs.size());
    const auto outputs = arguments.subspan(signature.inputs.size(), signature.outputs.size());
    for (std::size_t i = 0; i < signature.inputs.size(); ++i) {
        Field(inputs_, signature.inputs[i].name, InputValue(signature, inputs, i));
    }
    if (!succeeded_) return;
    for (std::size_t i = 0; i < signature.outputs.size(); ++i) {
        Field(outputs_, signature.outputs[i].name, OutputValue(signature, inputs, outputs, i));
    }
}

void CallDescription::Field(std::string& out, std::string_view name, std::string_view value) {
    if (!out.empty()) out += ", ";
    out += name;
    out += '=';
    out += value;
}

// Bytes with the field's masks and value note; the pointer is not null.
std::string CallDescription::ByteList(const FieldShape& field, const uint8_t* data, std::size_t size,
                                      std::span<const CallArgument> inputs) const {
    // Keys are a key's 6 bytes or a trailer's 16: the masks cover a block.
    std::array<bool, BRISKOLT_BLOCK_SIZE> masked{};
    const bool* masks = nullptr;
    if (!options_.showKeys && size <= masked.size()) {
        if (field.kind == FieldKind::kKey) {
            std::fill(masked.begin(), masked.end(), true);
            masks = masked.data();
        } else if (field.keysAtTrailer && IsClassicTrailer(inputs[0].number)) {
            for (std::size_t i = 0; i < masked.size(); ++i) {
                masked[i] = i < card::kTrailerAccessBits || i >= card::kTrailerKeyB;
            }
            masks = masked.data();
        }
    }
    std::string value;
    AppendBytes(value, data, size, masks);
    if (field.valueNote) value += " (" + std::to_string(card::ReadInt32Le(data)) + ")";
    return value;
}

std::string CallDescription::InputValue(const reader::OperationSignature& signature,
                                        std::span<const CallArgument> inputs, std::size_t index) const {
    const FieldShape& field = signature.inputs[index];
    const CallArgument& argument = inputs[index];
    switch (field.kind) {
    case FieldKind::kNumber:
    case FieldKind::kLength: {
        std::string value = std::to_string(argument.number);
        if (field.overNote != 0 && argument.number > static_cast<int64_t>(field.overNote)) {
            value += BufferNote("over", field.overNote);
        }
        if (field.outsideNote != 0 && (argument.number < 0 || argument.number > static_cast<int64_t>(field.outsideNote))) {
            value += BufferNote("outside", field.outsideNote);
        }
        return value;
    }
    case FieldKind::kHexByte:
        return HexText(static_cast<uint8_t>(argument.number));
    case FieldKind::kText: {
        const auto* text = static_cast<const char*>(argument.pointer);
        if (text == nullptr) return "null";
        // An input text is read as the library reads it: to its zero.
        if (field.capacity == 0) {
            std::string value;
            AppendQuoted(value, text, std::strlen(text));
            return value;
        }
        return BoundedText(text, field.capacity);
    }
    case FieldKind::kKey:
    case FieldKind::kBytes: {
        std::size_t size = field.capacity;
        if (field.count == ByteCount::kInputLength) {
            const int64_t count = inputs[field.countField].number;
            size = InputCount(field, inputs);
            // A count noted over the buffer is the library's to refuse: the
            // bytes stop at the buffer. Otherwise no library reads them.
            if (signature.inputs[field.countField].overNote == 0 &&
                (count < 0 || count > static_cast<int64_t>(field.capacity))) {
                return argument.pointer == nullptr ? "null" : "(not shown)";
            }
        }
        if (argument.pointer == nullptr) return "null";
        return ByteList(field, static_cast<const uint8_t*>(argument.pointer), size, inputs);
    }
    }
    return {};
}

std::string CallDescription::OutputValue(const reader::OperationSignature& signature,
                                         std::span<const CallArgument> inputs, std::span<const CallArgument> outputs,
                                         std::size_t index) const {
    const FieldShape& field = signature.outputs[index];
    const void* pointer = outputs[index].pointer;
    if (pointer == nullptr) return "null";
    switch (field.kind) {
    case FieldKind::kText:
        return BoundedText(static_cast<const char*>(pointer), field.capacity);
    case FieldKind::kHexByte:
        return HexText(*static_cast<const uint8_t*>(pointer));
    case FieldKind::kNumber:
    case FieldKind::kLength: {
        const uint8_t number = *static_cast<const uint8_t*>(pointer);
        std::string value = std::to_string(number);
        if (field.overNote != 0 && number > field.overNote) value += BufferNote("over", field.overNote);
        return value;
    }
    case FieldKind::kKey:
    case FieldKind::kBytes: {
        std::size_t size = field.capacity;
        if (field.count == ByteCount::kReportedLength) {
            const auto* length = static_cast<const uint8_t*>(outputs[field.countField].pointer);
            size = length == nullptr ? 0 : std::min<std::size_t>(*length, field.capacity);
        } else if (field.count == ByteCount::kInputLength) {
            size = InputCount(field, inputs);
        }
        return ByteList(field, static_cast<const uint8_t*>(pointer), size, inputs);
    }
    }
    return {};
}

}  // namespace trace
