// SPDX-License-Identifier: Apache-2.0
#include "card/value_block.h"

namespace card {

std::array<uint8_t, 16> EncodeValueBlock(int32_t value, uint8_t address) {
    std::array<uint8_t, 16> block{};
    WriteInt32Le(value, &block[0]);
    WriteInt32Le(static_cast<int32_t>(~static_cast<uint32_t>(value)), &block[4]);
    WriteInt32Le(value, &block[8]);
    const auto notAddress = static_cast<uint8_t>(~address);
    block[12] = address;
    block[13] = notAddress;
    block[14] = address;
    block[15] = notAddress;
    return block;
}

std::optional<ValueBlock> DecodeValueBlock(std::span<const uint8_t, 16> block) {
    for (int i = 0; i < 4; ++i) {
        if (block[i] != block[8 + i] || block[i] != static_cast<uint8_t>(~block[4 + i])) {
            return std::nullopt;
        }
    }
    if (block[12] != block[14] || block[13] != block[15] ||
        block[12] != static_cast<uint8_t>(~block[13])) {
        return std::nullopt;
    }
    return ValueBlock{ReadInt32Le(&block[0]), block[12]};
}

}  // namespace card
