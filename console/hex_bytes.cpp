// SPDX-License-Identifier: Apache-2.0
#include "console/hex_bytes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "console/c_space.h"

namespace console {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a token as "%X" does and returns its value modulo 256, or 0 when it
// holds no number. Only the last two digits matter, so any length is safe.
uint8_t TokenByte(std::string_view token) {
    bool negative = false;
    size_t i = SkipSpaceAndSign(token, negative);
    // "0x" is a prefix only when a hex digit follows; otherwise the 0 is the number.
    if (i + 2 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X') &&
        HexDigitValue(token[i + 2]) >= 0) {
        i += 2;
    }
    unsigned value = 0;
    bool any = false;
    for (; i < token.size(); ++i) {
        const int digit = HexDigitValue(token[i]);
        if (digit < 0) break;
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
        any = true;
    }
    if (!any) return 0;
    return static_cast<uint8_t>(negative ? (0x100u - value) & 0xFFu : value);
}

}  // namespace

int32_t ParseHexBytes(std::string_view text, int32_t maxTokens, uint8_t* dest, size_t destSize) {
    std::memset(dest, 0, destSize);
    const size_t limit = maxTokens < 0 ? 0 : std::min(static_cast<size_t>(maxTokens), destSize);
    size_t taken = 0;
    size_t pos = 0;
    while (taken < limit) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) break;
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        dest[taken++] = TokenByte(text.substr(pos, end - pos));
        pos = end;
    }
    return static_cast<int32_t>(taken);
}

namespace {

// "%02X " of every byte value, padded to four characters so that one
// four-byte copy places a piece (its fourth character is overwritten next).
constexpr std::array<std::array<char, 4>, 256> kHexPieces = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> pieces{};
    for (size_t b = 0; b < pieces.size(); ++b) pieces[b] = {kDigits[b >> 4], kDigits[b & 0x0F], ' ', ' '};
    return pieces;
}();

}  // namespace

char* WriteHexBytes(char* out, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, out += 3) std::memcpy(out, kHexPieces[bytes[i]].data(), 4);
    return out;
}

std::string FormatHexBytes(const uint8_t* bytes, size_t count) {
    std::string text(3 * count + 1, '\0');
    text.resize(static_cast<size_t>(WriteHexBytes(text.data(), bytes, count) - text.data()));
    return text;
}

std::string FormatPrefixedHexBytes(const uint8_t* bytes, size_t count) {
    std::string text(5 * count + 1, '\0');
    char* out = text.data();
    for (size_t i = 0; i < count; ++i) {
        *out++ = '0';
        *out++ = 'x';
        out = WriteHexBytes(out, bytes + i, 1);
    }
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

std::string FormatBlockLabel(int32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(number));
    return buffer;
}

}  // namespace console
