// SPDX-License-Identifier: Apache-2.0
// Frames as they go over the air at ISO/IEC 14443 type A 106 kbit/s: bits
// least significant first, the last byte possibly short; CRC_A; and the
// parity bits a host sends and receives itself when the chip's parity is off.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vreader {

struct AirBits {
    std::vector<uint8_t> bytes;
    int lastBits = 8;  // bits used of the last byte, 1 to 8
};

// ISO/IEC 14443-3 CRC_A (initial value 6363), least significant byte first.
std::array<uint8_t, 2> CrcA(std::span<const uint8_t> data);
void AppendCrcA(std::vector<uint8_t>& data);
// Whether the last two bytes are the CRC_A of those before them.
bool EndsWithCrcA(std::span<const uint8_t> data);

// Each 9 bits are a byte and its odd parity bit; bits left over (fewer than
// 9) are data. Nothing when a parity bit is wrong.
std::optional<AirBits> StripParity(const AirBits& bits);
// Every whole byte followed by its odd parity bit; a short last byte as it is.
AirBits AddParity(const AirBits& bits);

}  // namespace vreader
