// SPDX-License-Identifier: Apache-2.0
// The text readers: the APDU hex text of ProExchangeHex (and its writer), the
// console's hexadecimal byte lists and its decimal fields. Each is checked
// against what its header promises, and against the C library's own number
// conversions where the console promises to read as they do.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_exchange.h"
#include "fuzz/support/exact_buffer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_input.h"
#include "console/hex_bytes.h"
#include "reader/hex_text.h"

namespace {

using fuzz::ExactBuffer;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether text (up to its first NUL) is pairs of hex digits with blanks
// between or around the pairs: the digits, blanks removed, are an even
// number, and no blank stands between the two digits of a pair.
bool WellFormedHex(std::string_view text, std::string& digits) {
    digits.clear();
    bool blankInsidePair = false;
    for (char c : text) {
        if (c == '\0') break;
        if (c == ' ' || c == '\t') {
            blankInsidePair = blankInsidePair || digits.size() % 2 == 1;
            continue;
        }
        if (!IsHexDigit(c)) return false;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return !digits.empty() && digits.size() % 2 == 0 && !blankInsidePair;
}

void CheckApduHex(const std::string& text) {
    std::vector<uint8_t> bytes{1, 2, 3};
    const ReaderStatus status = reader::ParseApduHex(text.c_str(), bytes);
    std::string digits;
    const bool wellFormed = WellFormedHex(text, digits);
    if (status == BRISKOLT_OK) {
        FUZZ_CHECK(wellFormed, "a malformed text was read");
        FUZZ_CHECK(!bytes.empty() && bytes.size() <= reader::kMaxCommandBytes, "byte count");
        ExactBuffer<char> hex(2 * bytes.size() + 1);
        FUZZ_CHECK(reader::FormatResponseHex(bytes, hex.get(), hex.size()) == BRISKOLT_OK, "round trip fits");
        FUZZ_CHECK(digits == hex.get(), "the bytes written back are the digits read");
        return;
    }
    FUZZ_CHECK(bytes.empty(), "a refused text leaves no bytes");
    if (status == BRISKOLT_COMMAND_TOO_LONG) {
        FUZZ_CHECK(wellFormed && digits.size() > 2 * reader::kMaxCommandBytes, "too long only when well formed");
    } else {
        FUZZ_CHECK(status == BRISKOLT_BAD_HEX, "status is OK, BAD_HEX or COMMAND_TOO_LONG");
        FUZZ_CHECK(!wellFormed, "a well formed text was refused");
    }
}



void CheckFormatResponseHex(fuzz::FuzzInput& input) {
    std::vector<uint8_t> bytes(input.Uint16() % 400);
    input.Fill(bytes.data(), bytes.size());
    ExactBuffer<char> out(input.Uint16() % 1024, 'x');
    const ReaderStatus status = reader::FormatResponseHex(bytes, out.get(), out.size());
    const bool fits = 2 * bytes.size() + 1 <= out.size();
    FUZZ_CHECK(status == (fits ? BRISKOLT_OK : BRISKOLT_RESPONSE_TOO_LONG), "fits exactly when 2n+1 <= size");
    if (out.size() > 0) {
        const size_t length = strnlen(out.get(), out.size());
        FUZZ_CHECK(length < out.size(), "terminated");
        FUZZ_CHECK(length == (fits ? 2 * bytes.size() : 0), "whole text, or empty");
    }
}

// A token's byte as sscanf("%X") reads it, modulo 256; 0 when it reads none.
uint8_t ScanfByte(std::string_view token) {
    const std::string copy(token);
    unsigned value = 0;
    return std::sscanf(copy.c_str(), "%X", &value) == 1 ? static_cast<uint8_t>(value & 0xFF) : 0;
}

void CheckParseHexBytes(fuzz::FuzzInput& input) {
    const int32_t maxTokens = input.Int32();
    ExactBuffer<uint8_t> dest(input.Byte() % 40, 0xA5);
    const std::string text = input.Text(4096);
    const int32_t taken = console::ParseHexBytes(text, maxTokens, dest.get(), dest.size());

    std::vector<std::string_view> tokens;
    const std::string_view view(text);
    for (size_t pos = view.find_first_not_of(' '); pos != std::string_view::npos;
         pos = view.find_first_not_of(' ', pos)) {
        const size_t end = std::min(view.find(' ', pos), view.size());
        tokens.push_back(view.substr(pos, end - pos));
        pos = end;
    }
    const size_t limit = std::min<size_t>({static_cast<size_t>(std::max(maxTokens, 0)), dest.size(), tokens.size()});
    FUZZ_CHECK(taken == static_cast<int32_t>(limit), "takes every token up to the limit");
    for (size_t i = 0; i < dest.size(); ++i) {
        if (i >= limit) {
            FUZZ_CHECK(dest[i] == 0, "bytes past the tokens are zero");
            continue;
        }
        // sscanf saturates what does not fit; the console keeps the last two
        // digits. They agree on tokens short enough not to overflow.
        const std::string_view token = tokens[i];
        if (token.size() <= 8 && token.find('\0') == std::string_view::npos) {
            FUZZ_CHECK(dest[i] == ScanfByte(token), "token read as %X does");
        }
    }
}

void CheckDecimal(const std::string& text) {
    const auto integer = console::ParseDecimalInteger(text);
    const auto byte = console::ParseDecimalByte(text);
    const std::string first63(text.substr(0, 63).c_str());  // what the C library sees
    char* end = nullptr;
    errno = 0;
    const long long reference = std::strtoll(first63.c_str(), &end, 10);
    const bool anyDigit = end != first63.c_str();
    FUZZ_CHECK(integer.has_value() == anyDigit, "a number exactly when strtoll reads one");
    if (!integer) {
        FUZZ_CHECK(!byte, "no byte without a number");
        return;
    }
    FUZZ_CHECK(*integer == std::clamp<long long>(reference, INT32_MIN, INT32_MAX), "saturated as strtoll reads it");
    const bool inByteRange = reference >= 0 && reference <= 255;
    FUZZ_CHECK(byte.has_value() == inByteRange, "a byte exactly for 0 to 255");
    FUZZ_CHECK(!byte || *byte == reference, "the byte's value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    switch (input.Byte() % 4) {
    case 0: CheckApduHex(input.Text(SIZE_MAX)); break;
    case 1: CheckFormatResponseHex(input); break;
    case 2: CheckParseHexBytes(input); break;
    default: CheckDecimal(input.Text(SIZE_MAX)); break;
    }
    return 0;
}
