// SPDX-License-Identifier: Apache-2.0
// MIFARE Classic value blocks: a signed 32-bit value stored three times
// (value, inverted value, value; least significant byte first) followed by an
// address byte stored four times (addr, ~addr, addr, ~addr).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "card/little_endian.h"

namespace card {

struct ValueBlock {
    int32_t value;
    uint8_t address;
};

std::array<uint8_t, 16> EncodeValueBlock(int32_t value, uint8_t address);
// Nothing when any copy disagrees with the others.
std::optional<ValueBlock> DecodeValueBlock(std::span<const uint8_t, 16> block);

}  // namespace card
