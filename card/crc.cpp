// SPDX-License-Identifier: Apache-2.0
#include "card/crc.h"

namespace card {

std::array<uint8_t, 2> CrcA(std::span<const uint8_t> data) {
    uint16_t crc = 0x6363;  // ISO/IEC 14443-3 type A initial value
    for (const uint8_t byte : data) {
        auto b = static_cast<uint8_t>(byte ^ (crc & 0xFF));
        b = static_cast<uint8_t>(b ^ (b << 4));
        crc = static_cast<uint16_t>((crc >> 8) ^ (b << 8) ^ (b << 3) ^ (b >> 4));
    }
    return {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
}

std::array<uint8_t, 4> DesfireCrc32(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
            static_cast<uint8_t>(crc >> 24)};
}

}  // namespace card
