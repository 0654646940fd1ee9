// SPDX-License-Identifier: Apache-2.0
#include "session_script/parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "card/little_endian.h"
#include "reader/reader_status.h"
#include "reader/status_names.h"

namespace script {

namespace {

// The longest byte list of any operation: EepromWrite's data.
constexpr std::size_t kLongestByteList = 1024;

constexpr std::string_view kMaskedKey =
    "the key is masked (**): record with the keys shown (telvorin --trace-keys, or \"Include keys\" in the "
    "session log's \"Save as script...\") or write the key";

// ASCII only, whatever the locale (the script format is ASCII).
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_'; }
bool IsIdentifierPart(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> StatusByName(std::string_view name) {
#define TELVORIN_SCRIPT_STATUS_BY_NAME(symbol, code, meaning) \
    if (name == "BRISKOLT_" #symbol || name == #symbol) return code;
    BRISKOLT_STATUSES(TELVORIN_SCRIPT_STATUS_BY_NAME)
#undef TELVORIN_SCRIPT_STATUS_BY_NAME
    return std::nullopt;
}

std::string FieldList(std::span<const FieldShape> fields) {
    std::string list;
    for (const FieldShape& field : fields) {
        if (!list.empty()) list += ", ";
        list += field.name;
    }
    return list;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Thrown inside one line's reading only; never leaves this file.
struct LineError {
    std::size_t column;
    std::string message;
};

class LineReader {
public:
    // One reader serves every line of a script, so that its buffers are
    // allocated once.
    void Reset(std::string_view line) {
        s_ = line;
        pos_ = 0;
    }

    // Returns false for a blank or comment-only line.
    bool Read(Call& call) {
        SkipSpaces();
        if (AtEnd()) return false;
        SkipTimestamp();
        const std::size_t callStart = pos_;
        ReadCall(call);
        std::size_t sourceEnd = pos_;
        SkipSpaces();
        if (!AtEnd()) {
            if (!Consume("->")) {
                Fail(pos_, "expected '->' and the expected outcome, or the end of the line; found " + Found());
            }
            SkipSpaces();
            const std::size_t expectedStart = pos_;
            ReadOutcome(call);
            sourceEnd = pos_;
            call.expected = std::string(s_.substr(expectedStart, pos_ - expectedStart));
            SkipSpaces();
            if (!AtEnd() && IsDigit(Peek())) {
                ReadDuration();
                SkipSpaces();
            }
            if (!AtEnd()) Fail(pos_, "unexpected " + Found() + " after the outcome");
        }
        call.source = std::string(s_.substr(callStart, sourceEnd - callStart));
        return true;
    }

private:
    [[noreturn]] void Fail(std::size_t at, std::string message) { throw LineError{at + 1, std::move(message)}; }

    // A comment ends the line wherever a token could start.
    bool AtEnd() const { return pos_ >= s_.size() || s_[pos_] == '#'; }
    char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    void SkipSpaces() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
    }
    bool Consume(std::string_view token) {
        if (s_.substr(pos_, token.size()) != token) return false;
        pos_ += token.size();
        return true;
    }
    // The message is made only when it is needed: "expected <what><name>".
    void Expect(char c, std::string_view what, std::string_view name = {}) {
        SkipSpaces();
        if (Peek() != c) Fail(pos_, "expected " + std::string(what) + std::string(name) + "; found " + Found());
        ++pos_;
    }
    std::string Found() const {
        if (pos_ >= s_.size()) return "the end of the line (is it cut short?)";
        if (s_[pos_] == '#') return "a comment (is the line cut short?)";
        return Quoted(s_.substr(pos_, 1));
    }
    std::string_view Identifier() {
        const std::size_t start = pos_;
        if (!IsIdentifierStart(Peek())) return {};
        while (pos_ < s_.size() && IsIdentifierPart(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // "2026-12-14T08:35:07.182407Z": read and ignored.
    void SkipTimestamp() {
        if (!IsDigit(Peek())) return;
        const std::size_t start = pos_;
        std::size_t end = pos_;
        while (end < s_.size() && s_[end] != ' ' && s_[end] != '\t') ++end;
        const std::string_view token = s_.substr(start, end - start);
        const auto shape = [](std::string_view t) {
            // digits where the pattern says 9, the rest literally
            constexpr std::string_view kPattern = "9999-99-99T99:99:99";
            if (t.size() < kPattern.size() + 1 || t.back() != 'Z') return false;
            for (std::size_t i = 0; i < kPattern.size(); ++i) {
                if (kPattern[i] == '9' ? !IsDigit(t[i]) : t[i] != kPattern[i]) return false;
            }
            std::string_view fraction = t.substr(kPattern.size(), t.size() - kPattern.size() - 1);
            if (fraction.empty()) return true;
            if (fraction[0] != '.' || fraction.size() == 1) return false;
            return std::all_of(fraction.begin() + 1, fraction.end(), IsDigit);
        };
        if (!shape(token)) Fail(start, "expected an operation name or a time stamp; found " + Quoted(token));
        pos_ = end;
        SkipSpaces();
    }

    void ReadCall(Call& call) {
        const std::size_t nameStart = pos_;
        const std::string_view name = Identifier();
        if (name.empty()) Fail(pos_, "expected an operation name; found " + Found());
        const std::optional<Operation> operation = FindOperation(name);
        if (!operation) Fail(nameStart, "unknown operation " + Quoted(name));
        call.operation = *operation;
        const OperationSignature& signature = SignatureOf(*operation);
        Expect('(', "'(' after ", name);
        call.inputs.assign(signature.inputs.size(), Value{});
        inputColumns_.assign(signature.inputs.size(), 0);
        for (std::size_t i = 0; i < signature.inputs.size(); ++i) {
            SkipSpaces();
            if (Peek() == ')') {
                Fail(pos_, std::string(signature.name) + " takes " + std::to_string(signature.inputs.size()) + " inputs (" +
                               FieldList(signature.inputs) + "); this line gives " + std::to_string(i));
            }
            if (i > 0) {
                if (Peek() != ',') Fail(pos_, "expected ',' before " + Quoted(signature.inputs[i].name) + "; found " + Found());
                ++pos_;
                SkipSpaces();
            }
            ReadInputName(signature, i);
            Expect('=', "'=' after ", signature.inputs[i].name);
            SkipSpaces();
            inputColumns_[i] = pos_;
            ReadValue(signature.inputs[i], call.inputs[i], /*output=*/false);
        }
        SkipSpaces();
        if (Peek() == ',' || (signature.inputs.empty() && IsIdentifierStart(Peek()))) {
            Fail(pos_, std::string(signature.name) + " takes " + std::to_string(signature.inputs.size()) + " inputs" +
                           (signature.inputs.empty() ? "" : " (" + FieldList(signature.inputs) + ")") +
                           "; this line gives more");
        }
        Expect(')', "')'");
        CheckInputCounts(signature, call);
    }

    void ReadInputName(const OperationSignature& signature, std::size_t index) {
        const std::size_t start = pos_;
        const std::string_view name = Identifier();
        if (name.empty()) Fail(pos_, "expected the input " + Quoted(signature.inputs[index].name) + "; found " + Found());
        if (name == signature.inputs[index].name) return;
        const bool known = std::any_of(signature.inputs.begin(), signature.inputs.end(),
                                       [name](const FieldShape& f) { return f.name == name; });
        if (known) {
            Fail(start, std::string(signature.name) + "'s inputs go in the order (" + FieldList(signature.inputs) +
                            "): expected " + Quoted(signature.inputs[index].name) + " here, not " + Quoted(name));
        }
        Fail(start, std::string(signature.name) + " has no input " + Quoted(name) + " (its inputs: " +
                        FieldList(signature.inputs) + ")");
    }

    // A byte list whose length another input gives must be that long, as
    // the trace writes it: the count, within 0 and the buffer's size.
    void CheckInputCounts(const OperationSignature& signature, const Call& call) {
        for (std::size_t i = 0; i < signature.inputs.size(); ++i) {
            const FieldShape& field = signature.inputs[i];
            if (field.kind != FieldKind::kBytes || field.count != ByteCount::kInputLength) continue;
            const Value& value = call.inputs[i];
            const int64_t count = call.inputs[field.countField].number;
            const std::string_view countName = signature.inputs[field.countField].name;
            // A count noted "(over the buffer)" is the library's to refuse
            // (CardWrite); the bytes stop at the buffer.
            if (count > static_cast<int64_t>(field.capacity) && signature.inputs[field.countField].overNote == 0) {
                Fail(inputColumns_[field.countField], std::string(countName) + " " + std::to_string(count) +
                                                     " is over the " + std::to_string(field.capacity) + "-byte buffer");
            }
            if (value.notShown) {
                if (count >= 0) {
                    Fail(inputColumns_[i], "the trace did not record " + Quoted(field.name) + " (" +
                                               std::string(countName) + " " + std::to_string(count) +
                                               " is outside what it shows): write the bytes");
                }
                continue;
            }
            if (value.null) continue;
            const std::size_t expected =
                static_cast<std::size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(field.capacity)));
            if (value.size != expected) {
                Fail(inputColumns_[i], Quoted(field.name) + " has " + std::to_string(value.size) + " bytes but " +
                                      std::string(countName) + " is " + std::to_string(count) +
                                      (count < 0 ? " (no bytes are read)" : ""));
            }
        }
    }

    void ReadOutcome(Call& call) {
        call.expectsStatus = true;
        const std::size_t start = pos_;
        if (Consume("0x") || Consume("0X")) {
            uint32_t code = 0;
            std::size_t digits = 0;
            for (int d; pos_ < s_.size() && (d = HexDigit(s_[pos_])) >= 0; ++pos_, ++digits) {
                if (digits == 8) Fail(start, "a status is at most 8 hexadecimal digits");
                code = code << 4 | static_cast<uint32_t>(d);
            }
            if (digits == 0) Fail(pos_, "expected the status's hexadecimal digits; found " + Found());
            call.status = static_cast<int32_t>(code);
            const std::size_t afterCode = pos_;
            SkipSpaces();
            const std::size_t nameStart = pos_;
            if (Consume("?")) {
                if (reader::IsKnownStatus(call.status)) {
                    Fail(nameStart, "status " + std::string(s_.substr(start, afterCode - start)) + " is " +
                                        std::string(reader::StatusName(call.status)) + ", not '?'");
                }
            } else if (IsIdentifierStart(Peek())) {
                const std::string_view name = Identifier();
                const std::optional<int32_t> named = StatusByName(name);
                if (!named) Fail(nameStart, "unknown status " + Quoted(name));
                if (*named != call.status) {
                    Fail(nameStart, Quoted(name) + " is status " + HexCode(*named) + ", not " +
                                        std::string(s_.substr(start, afterCode - start)));
                }
            } else {
                pos_ = afterCode;
            }
        } else if (IsIdentifierStart(Peek())) {
            const std::string_view name = Identifier();
            const std::optional<int32_t> named = StatusByName(name);
            if (!named) Fail(start, "unknown status " + Quoted(name));
            call.status = *named;
        } else {
            Fail(pos_, "expected a status (0x00 or its name) after '->'; found " + Found());
        }
        const std::size_t beforeOutputs = pos_;
        SkipSpaces();
        if (Peek() != '{') {
            pos_ = beforeOutputs;
            return;
        }
        const OperationSignature& signature = SignatureOf(call.operation);
        if (call.status != BRISKOLT_OK) Fail(pos_, "outputs are valid only with status 0x00; remove them or the status");
        if (signature.outputs.empty()) Fail(pos_, std::string(signature.name) + " has no outputs");
        ++pos_;
        ReadOutputs(signature, call);
    }

    static std::string HexCode(int32_t code) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const auto u = static_cast<uint32_t>(code);
        std::string text = "0x";
        text += kDigits[(u >> 4) & 0xF];
        text += kDigits[u & 0xF];
        return text;
    }

    void ReadOutputs(const OperationSignature& signature, Call& call) {
        call.outputs.assign(signature.outputs.size(), Value{});
        for (bool first = true;; first = false) {
            SkipSpaces();
            if (Peek() == '}' && !first) break;
            if (!first) {
                if (Peek() != ',') Fail(pos_, "expected ',' or '}'; found " + Found());
                ++pos_;
                SkipSpaces();
            }
            const std::size_t nameStart = pos_;
            const std::string_view name = Identifier();
            if (name.empty()) Fail(pos_, "expected an output's name; found " + Found());
            const auto found = std::find_if(signature.outputs.begin(), signature.outputs.end(),
                                            [name](const FieldShape& f) { return f.name == name; });
            if (found == signature.outputs.end()) {
                Fail(nameStart, std::string(signature.name) + " has no output " + Quoted(name) + " (its outputs: " +
                                    FieldList(signature.outputs) + ")");
            }
            Value& value = call.outputs[static_cast<std::size_t>(found - signature.outputs.begin())];
            if (value.given) Fail(nameStart, "the output " + Quoted(name) + " is given twice");
            Expect('=', "'=' after ", name);
            SkipSpaces();
            ReadValue(*found, value, /*output=*/true);
            value.given = true;
        }
        ++pos_;
    }

    void ReadDuration() {
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
        SkipSpaces();
        if (!Consume("us")) Fail(pos_, "expected 'us' after the duration; found " + Found());
    }

    void ReadValue(const FieldShape& field, Value& value, bool output) {
        const std::size_t start = pos_;
        if (Consume("(not shown)")) {
            // Replayable only when no byte is read: CheckInputCounts decides.
            if (output || field.count != ByteCount::kInputLength) {
                Fail(start, "unexpected '(not shown)' for " + Quoted(field.name));
            }
            value.notShown = true;
            return;
        }
        if (s_.substr(pos_, 4) == "null" && !IsIdentifierPart(pos_ + 4 < s_.size() ? s_[pos_ + 4] : ' ')) {
            if (output) Fail(start, "an output cannot be null: telvorin-run passes every buffer");
            if (!field.nullable) Fail(start, Quoted(field.name) + " is a number, not a pointer: it cannot be null");
            pos_ += 4;
            value.null = true;
            return;
        }
        switch (field.kind) {
        case FieldKind::kNumber:
        case FieldKind::kHexByte:
        case FieldKind::kLength:
            value.number = ReadNumber(field);
            ReadOverNote(field, value.number);
            return;
        case FieldKind::kBytes:
        case FieldKind::kKey:
            ReadBytes(field, value, output);
            return;
        case FieldKind::kText:
            ReadText(field, value, output);
            return;
        }
    }

    int64_t ReadNumber(const FieldShape& field) {
        const std::size_t start = pos_;
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            ++pos_;
        }
        uint64_t magnitude = 0;
        std::size_t digits = 0;
        const bool hex = Consume("0x") || Consume("0X");
        for (; pos_ < s_.size(); ++pos_, ++digits) {
            const int d = hex ? HexDigit(s_[pos_]) : (IsDigit(s_[pos_]) ? s_[pos_] - '0' : -1);
            if (d < 0) break;
            magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(d);
            if (magnitude > (uint64_t{1} << 40)) magnitude = uint64_t{1} << 40;  // far outside every range
        }
        if (digits == 0) Fail(pos_, "expected a number for " + Quoted(field.name) + "; found " + Found());
        if (IsIdentifierPart(Peek())) Fail(pos_, "unexpected " + Found() + " in the number for " + Quoted(field.name));
        const int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (number < field.min || number > field.max) {
            Fail(start, Quoted(field.name) + " must be from " + std::to_string(field.min) + " to " +
                            std::to_string(field.max) + "; found " + std::string(s_.substr(start, pos_ - start)));
        }
        return number;
    }

    // "(over the N-byte buffer)" after a number above N: optional, and when
    // written it must be true.
    void ReadOverNote(const FieldShape& field, int64_t number) {
        const std::size_t before = pos_;
        SkipSpaces();
        if (Peek() != '(') {
            pos_ = before;
            return;
        }
        const std::size_t start = pos_;
        if (field.outsideNote != 0) {
            const std::string outside = "(outside the " + std::to_string(field.outsideNote) + "-byte buffer)";
            if (!Consume(outside)) Fail(start, "unexpected " + Found() + " after " + Quoted(field.name));
            if (number >= 0 && number <= static_cast<int64_t>(field.outsideNote)) {
                Fail(start, Quoted(field.name) + " " + std::to_string(number) + " is not outside the " +
                                std::to_string(field.outsideNote) + "-byte buffer");
            }
            return;
        }
        const std::string note = "(over the " + std::to_string(field.overNote) + "-byte buffer)";
        if (field.overNote == 0 || !Consume(note)) Fail(start, "unexpected " + Found() + " after " + Quoted(field.name));
        if (number <= static_cast<int64_t>(field.overNote)) {
            Fail(start, Quoted(field.name) + " " + std::to_string(number) + " is not over the " +
                            std::to_string(field.overNote) + "-byte buffer");
        }
    }

    void ReadBytes(const FieldShape& field, Value& value, bool output) {
        const std::size_t start = pos_;
        if (Peek() != '[') Fail(pos_, "expected a byte list '[...]' for " + Quoted(field.name) + "; found " + Found());
        ++pos_;
        // Read into fixed arrays first: one allocation per list, not one per byte.
        std::array<uint8_t, kLongestByteList> bytes;
        std::array<uint8_t, kLongestByteList> wildcard;
        std::size_t count = 0;
        bool anyWildcard = false;
        for (;;) {
            SkipSpaces();
            if (Peek() == ']') break;
            if (pos_ >= s_.size()) Fail(pos_, "the byte list of " + Quoted(field.name) + " is cut short: expected ']'");
            const std::size_t byteStart = pos_;
            const std::string_view token = s_.substr(pos_, 2);
            uint8_t byte = 0;
            uint8_t wild = 0;
            if (token == "**") {
                Fail(byteStart, std::string(kMaskedKey));
            } else if (token == "??") {
                if (!output) Fail(byteStart, "'?" "?' (any value) is for expected outputs, not inputs");
                wild = 1;
                anyWildcard = true;
            } else if (token.size() == 2 && HexDigit(token[0]) >= 0 && HexDigit(token[1]) >= 0) {
                byte = static_cast<uint8_t>(HexDigit(token[0]) << 4 | HexDigit(token[1]));
            } else {
                Fail(byteStart, "a byte is two hexadecimal digits or '?" "?'; found " + Found());
            }
            pos_ += 2;
            if (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != ']') {
                Fail(pos_, "a byte is two hexadecimal digits; found " + Found() + " after " + Quoted(token));
            }
            if (count == field.capacity) {
                Fail(start, Quoted(field.name) + " holds more than " + std::to_string(field.capacity) +
                                " bytes: longer than the " + std::to_string(field.capacity) + "-byte buffer");
            }
            bytes[count] = byte;
            wildcard[count] = wild;
            ++count;
        }
        ++pos_;
        value.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        if (anyWildcard) value.wildcard.assign(wildcard.begin(), wildcard.begin() + static_cast<std::ptrdiff_t>(count));
        value.size = count;
        if (field.count == ByteCount::kFixed && value.size != field.capacity) {
            Fail(start, Quoted(field.name) + " is " + std::to_string(field.capacity) + " bytes; found " +
                            std::to_string(value.size));
        }
        if (field.valueNote) ReadValueNote(field, value);
    }

    // " (-5)": the number the first four bytes make; optional, and when
    // written it must agree with the bytes it can be checked against.
    void ReadValueNote(const FieldShape& field, const Value& value) {
        const std::size_t before = pos_;
        SkipSpaces();
        if (Peek() != '(') {
            pos_ = before;
            return;
        }
        const std::size_t start = pos_;
        ++pos_;
        const FieldShape number{field.name, FieldKind::kNumber, INT32_MIN, INT32_MAX};
        const int64_t noted = ReadNumber(number);
        if (Peek() != ')') Fail(pos_, "expected ')' after the value; found " + Found());
        ++pos_;
        const bool checkable = value.wildcard.empty() && value.size >= 4;
        if (checkable && noted != card::ReadInt32Le(value.bytes.data())) {
            Fail(start, "the bytes of " + Quoted(field.name) + " make " + std::to_string(card::ReadInt32Le(value.bytes.data())) +
                            ", not " + std::to_string(noted));
        }
    }

    void ReadText(const FieldShape& field, Value& value, bool output) {
        const std::size_t start = pos_;
        if (Peek() != '"') Fail(pos_, "expected a quoted text for " + Quoted(field.name) + "; found " + Found());
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) Fail(pos_, "the text of " + Quoted(field.name) + " is cut short: expected '\"'");
            const char c = s_[pos_];
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                Fail(pos_, "a control character in a text: write it as \\xHH");
            }
            if (c != '\\') {
                value.text += c;
                ++pos_;
                continue;
            }
            const std::size_t escape = pos_;
            ++pos_;
            if (Peek() == '"' || Peek() == '\\') {
                value.text += s_[pos_++];
            } else if (Peek() == 'x' && pos_ + 2 < s_.size() && HexDigit(s_[pos_ + 1]) >= 0 &&
                       HexDigit(s_[pos_ + 2]) >= 0) {
                const char byte = static_cast<char>(HexDigit(s_[pos_ + 1]) << 4 | HexDigit(s_[pos_ + 2]));
                if (byte == '\0') Fail(escape, "a text cannot hold \\x00: the library reads it up to its first zero");
                value.text += byte;
                pos_ += 3;
            } else {
                Fail(escape, "unknown escape in a text: write \\\", \\\\ or \\xHH");
            }
        }
        ++pos_;
        if (output && value.text.size() >= field.capacity) {
            // Only an unterminated text fills the buffer; it must say so.
            const std::size_t before = pos_;
            SkipSpaces();
            const std::string note = "(no terminating zero in the " + std::to_string(field.capacity) + "-byte buffer)";
            if (value.text.size() > field.capacity || !Consume(note)) {
                pos_ = before;
                Fail(start, Quoted(field.name) + " is longer than the " + std::to_string(field.capacity - 1) +
                                " characters its " + std::to_string(field.capacity) + "-byte buffer holds");
            }
            value.unterminated = true;
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<std::size_t> inputColumns_;  // where each input's value starts
};

// An upper bound on the calls, so that the list is allocated once.
std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (const char* p = text.data(); const void* nl = std::memchr(p, '\n', text.size() - static_cast<std::size_t>(p - text.data()));
         p = static_cast<const char*>(nl) + 1) {
        ++lines;
    }
    return lines;
}

}  // namespace

Script ParseScript(std::string_view text, std::string name) {
    Script script;
    script.name = std::move(name);
    script.calls.reserve(LineCount(text));
    LineReader reader;
    std::size_t lineNumber = 0;
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        Call call;
        try {
            reader.Reset(line);
            if (!reader.Read(call)) continue;
        } catch (const LineError& error) {
            script.errors.push_back({lineNumber, error.column, error.message});
            continue;
        }
        call.line = lineNumber;
        if (call.outputs.empty()) call.outputs.assign(SignatureOf(call.operation).outputs.size(), Value{});
        script.calls.push_back(std::move(call));
    }
    return script;
}

std::string FormatError(const Script& script, const ParseError& error) {
    return script.name + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}

}  // namespace script
