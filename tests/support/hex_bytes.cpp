// SPDX-License-Identifier: Apache-2.0
#include "tests/support/hex_bytes.h"

#include <stdexcept>

namespace testing_support {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::vector<uint8_t> Bytes(std::string_view hex) {
    std::vector<uint8_t> out;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (high >= 0) throw std::invalid_argument("half a byte in test hex: " + std::string(hex));
            continue;
        }
        const int digit = DigitValue(c);
        if (digit < 0) throw std::invalid_argument("not hex in test data: " + std::string(hex));
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("half a byte in test hex: " + std::string(hex));
    return out;
}

std::string Hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

}  // namespace testing_support
