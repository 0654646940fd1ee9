// SPDX-License-Identifier: Apache-2.0
// Short command APDUs (ISO/IEC 7816-4 cases 1 to 4), as the reader's
// firmware reads the class FF commands addressed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vreader {

struct CommandApdu {
    uint8_t cla;
    uint8_t ins;
    uint8_t p1;
    uint8_t p2;
    std::span<const uint8_t> data;  // empty when there is no Lc
    std::optional<size_t> le;       // 1 to 256 (a 00 byte means 256)
};

// Nothing when the length bytes do not add up (or an extended length).
std::optional<CommandApdu> ParseCommandApdu(std::span<const uint8_t> bytes);

// data + SW1 SW2.
std::vector<uint8_t> Response(std::span<const uint8_t> data, uint16_t sw);
inline std::vector<uint8_t> Response(uint16_t sw) { return Response({}, sw); }

}  // namespace vreader
