// SPDX-License-Identifier: Apache-2.0
// The script parser: any text is read without a crash, every error names a
// line and column inside the text, and every call it reads is one the
// libraries can be given (each input of the operation, byte inputs within
// their buffers) and that reads back as itself: the call, made on a
// reader that answers nothing, written with the trace's own code and parsed
// again, is the same call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_check.h"
#include "reader/unsupported_reader.h"
#include "session_script/execution.h"
#include "session_script/parser.h"

namespace {

std::size_t LineLength(std::string_view text, std::size_t line) {
    for (std::size_t n = 1; n < line; ++n) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::string_view::npos;
        text.remove_prefix(end + 1);
    }
    return text.substr(0, text.find('\n')).size();
}

void CheckCall(const script::Call& call) {
    const script::OperationSignature& signature = script::SignatureOf(call.operation);
    FUZZ_CHECK(call.inputs.size() == signature.inputs.size(), "one value per input");
    FUZZ_CHECK(call.outputs.size() == signature.outputs.size(), "one value per output");
    for (std::size_t i = 0; i < signature.inputs.size(); ++i) {
        const script::Value& value = call.inputs[i];
        const script::FieldShape& field = signature.inputs[i];
        if (field.kind == script::FieldKind::kBytes || field.kind == script::FieldKind::kKey) {
            FUZZ_CHECK(value.bytes.size() == value.size, "the bytes read are the bytes given");
            FUZZ_CHECK(value.size <= field.capacity, "no more bytes than the buffer holds");
        } else if (field.kind != script::FieldKind::kText) {
            FUZZ_CHECK(value.number >= field.min && value.number <= field.max, "a number within its range");
        }
    }
    if (!call.expectsStatus || call.status != 0) {
        for (const script::Value& output : call.outputs) FUZZ_CHECK(!output.given, "outputs only with status 0");
    }

    reader::UnsupportedReader nothing;
    script::CallBuffers buffers;
    const ReaderStatus status = script::Execute(nothing, call, buffers);
    const std::string line = script::Describe(call, status, buffers, true);
    const script::Script again = script::ParseScript(line, "again");
    FUZZ_CHECK(again.errors.empty() && again.calls.size() == 1, "a call written back reads again");
    script::CallBuffers buffersAgain;
    const ReaderStatus statusAgain = script::Execute(nothing, again.calls[0], buffersAgain);
    FUZZ_CHECK(script::Describe(again.calls[0], statusAgain, buffersAgain, true) == line,
               "a call written back reads as the same call");
    FUZZ_CHECK(script::MeetsExpectation(again.calls[0], statusAgain, buffersAgain), "its own outcome meets it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const script::Script parsed = script::ParseScript(text, "fuzz");
    std::size_t previousLine = 0;
    for (const script::ParseError& error : parsed.errors) {
        FUZZ_CHECK(error.line > previousLine, "at most one error per line, in order");
        previousLine = error.line;
        const std::size_t length = LineLength(text, error.line);
        FUZZ_CHECK(length != std::string_view::npos, "the error's line is in the text");
        FUZZ_CHECK(error.column >= 1 && error.column <= length + 1, "the error's column is in its line");
        FUZZ_CHECK(!error.message.empty(), "every error says why");
    }
    for (const script::Call& call : parsed.calls) CheckCall(call);
    return 0;
}
