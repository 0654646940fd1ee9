// SPDX-License-Identifier: Apache-2.0
// DESFire parameters are least significant byte first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim::desfire {

inline uint32_t LittleEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

inline void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

}  // namespace sim::desfire
