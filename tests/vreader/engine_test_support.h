// SPDX-License-Identifier: Apache-2.0
// Hex in, hex out: the engine tests compare whole answers as text so that a
// failure shows every byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/hex_bytes.h"

namespace vreader::test {

inline std::vector<uint8_t> FromHex(const char* text) { return testing_support::Bytes(text); }

inline std::string ToHex(std::span<const uint8_t> bytes) { return testing_support::Hex(bytes); }

// The same spelling as ToHex, so that expected answers may be written loosely.
// An empty text is no answer at all.
inline std::string Normalised(const char* text) { return *text == '\0' ? std::string() : ToHex(FromHex(text)); }

}  // namespace vreader::test
