// SPDX-License-Identifier: Apache-2.0
// Numbers least significant byte first, as cards store them: Classic value
// blocks, Type 2 counters, DESFire parameters, the reader's value APDUs.
// The one place the project turns bytes into numbers that way and back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace card {

// The unsigned value of up to 4 bytes, least significant first.
constexpr uint32_t LittleEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// value's low count bytes, least significant first, into out or after it.
constexpr void WriteLittleEndian(uint32_t value, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
inline void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Four bytes as a signed 32-bit value (a value block's, an amount), and back.
inline int32_t ReadInt32Le(const uint8_t* bytes) {
    return static_cast<int32_t>(LittleEndian(std::span<const uint8_t>(bytes, 4)));
}
inline void WriteInt32Le(int32_t value, uint8_t* bytes) {
    WriteLittleEndian(static_cast<uint32_t>(value), std::span<uint8_t>(bytes, 4));
}

}  // namespace card
