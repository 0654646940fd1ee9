// SPDX-License-Identifier: Apache-2.0
#include "session_script/execution.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "trace/call_description.h"
#include "trace/call_line.h"
#include "reader/reader_status.h"
#include "trace/trace_text.h"

namespace script {

namespace {

uint8_t U8(const Value& v) { return static_cast<uint8_t>(v.number); }
uint16_t U16(const Value& v) { return static_cast<uint16_t>(v.number); }
int32_t I32(const Value& v) { return static_cast<int32_t>(v.number); }
// What a byte input hands the library when the call is only described: the
// line's bytes, or a zero buffer for none (never null unless the line says so).
constexpr uint8_t kNoBytes[1] = {};
const uint8_t* Bytes(const Value& v) { return v.null ? nullptr : v.bytes.empty() ? kNoBytes : v.bytes.data(); }
const char* Text(const Value& v) { return v.null ? nullptr : v.text.c_str(); }

// What a call of each operation needs prepared, worked out once from the
// table: its one byte input (a key, a block, a command, data; at most one
// per operation) and how much of each output buffer it can write.
struct Plan {
    int byteInput = -1;
    std::size_t inputCapacity = 0;
    std::size_t dataBytes = 0;  // of CallBuffers::data
    std::size_t textBytes = 0;  // of CallBuffers::text
};

std::array<Plan, kOperationCount> MakePlans() {
    std::array<Plan, kOperationCount> plans{};
    for (std::size_t op = 0; op < kOperationCount; ++op) {
        const OperationSignature& signature = SignatureOf(static_cast<Operation>(op));
        Plan& plan = plans[op];
        for (std::size_t i = 0; i < signature.inputs.size(); ++i) {
            if (signature.inputs[i].kind == FieldKind::kBytes || signature.inputs[i].kind == FieldKind::kKey) {
                plan.byteInput = static_cast<int>(i);
                plan.inputCapacity = signature.inputs[i].capacity;
            }
        }
        for (const FieldShape& output : signature.outputs) {
            if (output.kind == FieldKind::kBytes) plan.dataBytes = sizeof(CallBuffers::data);
            if (output.kind == FieldKind::kText) plan.textBytes = output.capacity;
        }
    }
    return plans;
}

const Plan& PlanOf(Operation operation) {
    static const std::array<Plan, kOperationCount> kPlans = MakePlans();
    return kPlans[static_cast<std::size_t>(operation)];
}

// The call with its inputs and buffers, on a reader or on a description:
// the one place that knows which value goes to which parameter.
// input: the operation's byte input, as the call hands it over.
template <class Target>
ReaderStatus Apply(Target& t, const Call& call, const uint8_t* input, CallBuffers& b) {
    const std::vector<Value>& in = call.inputs;
    switch (call.operation) {
    case Operation::GetFirmwareVersion: return t.GetFirmwareVersion(b.text);
    case Operation::MifareSelect: return t.MifareSelect(b.data, &b.length);
    case Operation::MifareLogin: return t.MifareLogin(U8(in[0]), U8(in[1]), input);
    case Operation::MifareReadBlock: return t.MifareReadBlock(U8(in[0]), b.data);
    case Operation::MifareReadValue: return t.MifareReadValue(I32(in[0]), b.data);
    case Operation::MifareWriteValue: return t.MifareWriteValue(I32(in[0]), input);
    case Operation::MifareIncrement: return t.MifareIncrement(I32(in[0]), input);
    case Operation::MifareDecrement: return t.MifareDecrement(I32(in[0]), input);
    case Operation::MifareChangeKey: return t.MifareChangeKey(I32(in[0]), input);
    case Operation::MifareHalt: return t.MifareHalt();
    case Operation::MifareRequest: return t.MifareRequest(b.data);
    case Operation::ReaderBeep: return t.ReaderBeep(I32(in[0]));
    case Operation::ReaderBeepRepeat: return t.ReaderBeepRepeat(U8(in[0]), I32(in[1]), I32(in[2]));
    case Operation::ProGetAts: return t.ProGetAts(b.data, &b.length);
    case Operation::ProDeselect: return t.ProDeselect();
    case Operation::ProExchange: return t.ProExchange(input, I32(in[1]), b.data, &b.length);
    case Operation::ProExchangeHex: return t.ProExchangeHex(Text(in[0]), b.text);
    case Operation::EepromWrite: return t.EepromWrite(U16(in[0]), I32(in[1]), input);
    case Operation::EepromRead: return t.EepromRead(U16(in[0]), U8(in[1]), b.data);
    case Operation::ReaderPowerUp: return t.ReaderPowerUp();
    case Operation::ReaderPowerDown: return t.ReaderPowerDown();
    case Operation::ReaderSetLed: return t.ReaderSetLed(U8(in[0]), I32(in[1]));
    case Operation::CardSelect: return t.CardSelect(b.data, &b.sak, &b.length);
    case Operation::CardRead: return t.CardRead(I32(in[0]), b.data, &b.length);
    case Operation::CardWrite: return t.CardWrite(I32(in[0]), input, I32(in[2]));
    }
    return BRISKOLT_BAD_ARGUMENT;
}

// The longest byte input: EepromWrite's data, up to the EEPROM's size.
constexpr std::size_t kLongestInput = 1024;

// The trace's description of a call, with the reader's signatures.
class Describer {
public:
    explicit Describer(trace::CallDescription& description) : d_(description) {}
#define TELVORIN_SCRIPT_DESCRIBE(name, params, args) \
    ReaderStatus name params {                        \
        d_.name args;                                 \
        return BRISKOLT_OK;                           \
    }
    BRISKOLT_OPERATIONS(TELVORIN_SCRIPT_DESCRIBE)
#undef TELVORIN_SCRIPT_DESCRIBE
private:
    trace::CallDescription& d_;
};

trace::CallDescription DescriptionOf(const Call& call, ReaderStatus status, const CallBuffers& buffers,
                                     bool showKeys) {
    trace::CallDescription description(status == BRISKOLT_OK, trace::TraceOptions{showKeys});
    Describer describer(description);
    // Describing reads the buffers only.
    const int byteInput = PlanOf(call.operation).byteInput;
    Apply(describer, call, byteInput < 0 ? nullptr : Bytes(call.inputs[static_cast<std::size_t>(byteInput)]),
          const_cast<CallBuffers&>(buffers));
    return description;
}

// One output as the library left it, read within the buffer's documented size.
struct FieldView {
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
    int64_t number = 0;
    std::string_view text;
    bool unterminated = false;
};

FieldView Actual(const Call& call, const FieldShape& field, const CallBuffers& b) {
    FieldView view;
    switch (field.kind) {
    case FieldKind::kText: {
        const void* zero = std::memchr(b.text, 0, field.capacity);
        view.unterminated = zero == nullptr;
        view.text = std::string_view(b.text, zero ? static_cast<const char*>(zero) - b.text : field.capacity);
        break;
    }
    case FieldKind::kBytes:
    case FieldKind::kKey: {
        view.bytes = b.data;
        int64_t size = static_cast<int64_t>(field.capacity);
        if (field.count == ByteCount::kReportedLength) size = b.length;
        if (field.count == ByteCount::kInputLength) size = call.inputs[field.countField].number;
        view.size = static_cast<std::size_t>(std::clamp<int64_t>(size, 0, static_cast<int64_t>(field.capacity)));
        break;
    }
    case FieldKind::kLength: view.number = b.length; break;
    case FieldKind::kHexByte: view.number = b.sak; break;
    case FieldKind::kNumber: break;  // no operation has a plain number output
    }
    return view;
}

bool BytesMatch(const FieldView& a, const uint8_t* b, std::size_t size, const std::vector<uint8_t>& wildcard) {
    if (a.size != size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (a.bytes[i] != b[i] && (wildcard.empty() || !wildcard[i])) return false;
    }
    return true;
}

bool Matches(const FieldShape& field, const Value& expected, const FieldView& actual) {
    switch (field.kind) {
    case FieldKind::kBytes:
    case FieldKind::kKey: return BytesMatch(actual, expected.bytes.data(), expected.size, expected.wildcard);
    case FieldKind::kText: return actual.text == expected.text && actual.unterminated == expected.unterminated;
    default: return actual.number == expected.number;
    }
}

bool Same(const FieldShape& field, const FieldView& a, const FieldView& b, const Value& expected) {
    switch (field.kind) {
    case FieldKind::kBytes:
    case FieldKind::kKey:
        return BytesMatch(a, b.bytes, b.size, expected.given ? expected.wildcard : std::vector<uint8_t>{});
    case FieldKind::kText: return a.text == b.text && a.unterminated == b.unterminated;
    default: return a.number == b.number;
    }
}

std::string StatusText(ReaderStatus status) {
    std::string text;
    trace::AppendStatus(text, status);
    return text;
}

std::string ByteText(uint8_t byte) {
    std::string text;
    trace::AppendBytes(text, &byte, 1);
    return text.substr(1, 2);
}

}  // namespace

// The library gets a byte input's whole documented buffer: the line's bytes,
// then zeros.
// The outputs the call can write start as zeros, so that a library that
// writes less than it reports is seen the same way on every run.
ReaderStatus Execute(reader::ReaderApi& reader, const Call& call, CallBuffers& buffers) {
    const Plan& plan = PlanOf(call.operation);
    std::memset(buffers.data, 0, plan.dataBytes);
    std::memset(buffers.text, 0, plan.textBytes);
    buffers.length = 0;
    buffers.sak = 0;
    if (plan.byteInput < 0) return Apply(reader, call, nullptr, buffers);
    const Value& value = call.inputs[static_cast<std::size_t>(plan.byteInput)];
    if (value.null) return Apply(reader, call, nullptr, buffers);
    thread_local uint8_t input[kLongestInput];
    if (!value.bytes.empty()) std::memcpy(input, value.bytes.data(), value.bytes.size());
    std::memset(input + value.bytes.size(), 0, plan.inputCapacity - value.bytes.size());
    return Apply(reader, call, input, buffers);
}

std::string Describe(const Call& call, ReaderStatus status, const CallBuffers& buffers, bool showKeys) {
    std::string line;
    trace::AppendCallLine(line, SignatureOf(call.operation).name, DescriptionOf(call, status, buffers, showKeys), status);
    return line;
}

std::string DescribeCall(const Call& call) {
    CallBuffers none{};
    const trace::CallDescription description = DescriptionOf(call, BRISKOLT_NOT_SUPPORTED, none, false);
    return std::string(SignatureOf(call.operation).name) + "(" + description.Inputs() + ")";
}

std::string DescribeOutcome(const Call& call, ReaderStatus status, const CallBuffers& buffers) {
    const trace::CallDescription description = DescriptionOf(call, status, buffers, false);
    std::string text = StatusText(status);
    if (!description.Outputs().empty()) text += " {" + description.Outputs() + "}";
    return text;
}

bool MeetsExpectation(const Call& call, ReaderStatus status, const CallBuffers& buffers) {
    if (!call.expectsStatus) return true;
    if (status != call.status) return false;
    const OperationSignature& signature = SignatureOf(call.operation);
    for (std::size_t i = 0; i < signature.outputs.size(); ++i) {
        const Value& expected = call.outputs[i];
        if (expected.given && !Matches(signature.outputs[i], expected, Actual(call, signature.outputs[i], buffers))) {
            return false;
        }
    }
    return true;
}

std::string ExpectationDifference(const Call& call, ReaderStatus status, const CallBuffers& buffers) {
    if (!call.expectsStatus) return {};
    if (status != call.status) return "status: " + StatusText(status) + ", expected " + StatusText(call.status);
    const OperationSignature& signature = SignatureOf(call.operation);
    std::string difference;
    for (std::size_t i = 0; i < signature.outputs.size(); ++i) {
        const FieldShape& field = signature.outputs[i];
        const Value& expected = call.outputs[i];
        const FieldView actual = Actual(call, field, buffers);
        if (!expected.given || Matches(field, expected, actual)) continue;
        if (!difference.empty()) difference += "; ";
        difference += std::string(field.name) + ": ";
        if (field.kind == FieldKind::kBytes || field.kind == FieldKind::kKey) {
            if (actual.size != expected.size) {
                difference += std::to_string(actual.size) + " bytes, expected " + std::to_string(expected.size);
                continue;
            }
            for (std::size_t b = 0; b < actual.size; ++b) {
                const bool wild = !expected.wildcard.empty() && expected.wildcard[b];
                if (actual.bytes[b] == expected.bytes[b] || wild) continue;
                difference += "byte " + std::to_string(b) + " is " + ByteText(actual.bytes[b]) + ", expected " +
                              ByteText(expected.bytes[b]);
                break;
            }
        } else if (field.kind == FieldKind::kText) {
            std::string got;
            std::string want;
            trace::AppendQuoted(got, actual.text.data(), actual.text.size());
            trace::AppendQuoted(want, expected.text.data(), expected.text.size());
            difference += got + ", expected " + want;
        } else if (field.kind == FieldKind::kHexByte) {
            difference += "0x" + ByteText(static_cast<uint8_t>(actual.number)) + ", expected 0x" +
                          ByteText(static_cast<uint8_t>(expected.number));
        } else {
            difference += std::to_string(actual.number) + ", expected " + std::to_string(expected.number);
        }
    }
    return difference;
}

bool SameOutcome(const Call& call, ReaderStatus a, const CallBuffers& aBuffers, ReaderStatus b,
                 const CallBuffers& bBuffers) {
    if (a != b) return false;
    if (a != BRISKOLT_OK) return true;  // outputs are valid only on success
    const OperationSignature& signature = SignatureOf(call.operation);
    for (std::size_t i = 0; i < signature.outputs.size(); ++i) {
        const FieldShape& field = signature.outputs[i];
        if (!Same(field, Actual(call, field, aBuffers), Actual(call, field, bBuffers), call.outputs[i])) return false;
    }
    return true;
}

}  // namespace script
