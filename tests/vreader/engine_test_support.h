// Hex in, hex out: the engine tests compare whole answers as text so that a
// failure shows every byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/hex_text.h"

namespace vreader::test {

inline std::vector<uint8_t> FromHex(const char* text) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(reader::ParseApduHex(text, bytes), BRISKOLT_OK) << "test data: " << text;
    return bytes;
}

inline std::string ToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// The same spelling as ToHex, so that expected answers may be written loosely.
// An empty text is no answer at all.
inline std::string Normalised(const char* text) { return *text == '\0' ? std::string() : ToHex(FromHex(text)); }

// One exchange of a script: what the host sends, and the whole answer.
struct Step {
    const char* send;
    const char* expect;
};

}  // namespace vreader::test
