// SPDX-License-Identifier: Apache-2.0
#include "card/uid.h"

#include <algorithm>

namespace card {

bool ValidUid(std::span<const uint8_t> uid) {
    return ValidUidLength(uid.size()) && uid[uid.size() - 4] != kCascadeTag;
}

int CascadeLevels(std::span<const uint8_t> uid) { return uid.size() == 4 ? 1 : uid.size() == 7 ? 2 : 3; }

std::array<uint8_t, 5> CascadeLevelBytes(std::span<const uint8_t> uid, int level) {
    std::array<uint8_t, 5> bytes{};
    const bool last = level == CascadeLevels(uid);
    const size_t from = static_cast<size_t>(level - 1) * 3;
    if (last) {
        std::copy_n(uid.begin() + static_cast<std::ptrdiff_t>(from), 4, bytes.begin());
    } else {
        bytes[0] = kCascadeTag;
        std::copy_n(uid.begin() + static_cast<std::ptrdiff_t>(from), 3, bytes.begin() + 1);
    }
    bytes[4] = Bcc(std::span<const uint8_t>(bytes.data(), 4));
    return bytes;
}

}  // namespace card
