// SPDX-License-Identifier: Apache-2.0
#include "card/ats.h"

#include <algorithm>

namespace card {

std::span<const uint8_t> AtsHistoricalBytes(std::span<const uint8_t> ats) {
    if (ats.size() < 2) {
        return {};
    }
    const size_t length = std::min<size_t>(ats[0], ats.size());
    const uint8_t t0 = ats[1];
    size_t start = 2;
    for (const uint8_t present : {0x10, 0x20, 0x40}) {  // TA, TB, TC
        if ((t0 & present) != 0) {
            ++start;
        }
    }
    return start < length ? ats.subspan(start, length - start) : std::span<const uint8_t>{};
}

}  // namespace card
