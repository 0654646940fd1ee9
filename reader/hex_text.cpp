// SPDX-License-Identifier: Apache-2.0
#include "reader/hex_text.h"

#include <utility>

namespace reader {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ReaderStatus ParseApduHex(const char* text, std::vector<uint8_t>& out) {
    out.clear();
    if (text == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(kMaxCommandBytes);
    size_t count = 0;
    const char* p = text;
    while (*p != '\0') {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        const int high = HexValue(*p);
        if (high < 0) {
            return BRISKOLT_BAD_HEX;
        }
        ++p;  // the second digit may be the terminating zero: HexValue refuses it
        const int low = HexValue(*p);
        if (low < 0) {
            return BRISKOLT_BAD_HEX;
        }
        ++p;
        if (count < kMaxCommandBytes) {
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        ++count;
    }
    if (count == 0) {
        return BRISKOLT_BAD_HEX;
    }
    if (count > kMaxCommandBytes) {
        return BRISKOLT_COMMAND_TOO_LONG;
    }
    out = std::move(bytes);
    return BRISKOLT_OK;
}

ReaderStatus FormatResponseHex(std::span<const uint8_t> bytes, char* out, size_t outSize) {
    if (out == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    // Written as a division so that no size can overflow the comparison.
    if (outSize == 0 || bytes.size() > (outSize - 1) / 2) {
        if (outSize > 0) {
            out[0] = '\0';
        }
        return BRISKOLT_RESPONSE_TOO_LONG;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char* q = out;
    for (const uint8_t b : bytes) {
        *q++ = kDigits[b >> 4];
        *q++ = kDigits[b & 0x0F];
    }
    *q = '\0';
    return BRISKOLT_OK;
}

}  // namespace reader
