// Hexadecimal byte lists: the one parser and the three ways bytes are shown.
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

// "%02X " per byte: "0A FF ".
std::string FormatHexBytes(const uint8_t* bytes, size_t count);
// "0x%02X " per byte: "0x04 ".
std::string FormatPrefixedHexBytes(const uint8_t* bytes, size_t count);
// "0x%02X": "0x3C".
std::string FormatBlockLabel(int32_t number);

}  // namespace console
