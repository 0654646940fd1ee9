// SPDX-License-Identifier: Apache-2.0
// Hexadecimal byte lists: the one parser and the three ways bytes are shown,
// and the rule for counts the library reports about the buffers it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Splits text at spaces (0x20 only) into tokens; token i sets dest[i] to its
// value read as by "%X", modulo 256 (0 when it holds no number). Zero-fills
// all destSize bytes first, takes at most maxTokens tokens (never more than
// destSize), and returns how many it took.
int32_t ParseHexBytes(std::string_view text, int32_t maxTokens, uint8_t* dest, size_t destSize);

// A count reported by the library is never trusted past the buffer the
// console gave it.
inline size_t ClampReportedLength(size_t reported, size_t bufferSize) {
    return reported > bufferSize ? bufferSize : reported;
}

// "%02X " per byte: "0A FF ".
std::string FormatHexBytes(const uint8_t* bytes, size_t count);
// The same text written into out, which holds at least 3 * count + 1 bytes
// (the last one is scratch); returns the end of the text. For long logs.
char* WriteHexBytes(char* out, const uint8_t* bytes, size_t count);
// "0x%02X " per byte: "0x04 ".
std::string FormatPrefixedHexBytes(const uint8_t* bytes, size_t count);
// "0x%02X": "0x3C".
std::string FormatBlockLabel(int32_t number);

}  // namespace console
