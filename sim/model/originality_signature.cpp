// SPDX-License-Identifier: Apache-2.0
#include "sim/model/originality_signature.h"

#include <algorithm>

#include "sim/model/test_signature.h"

namespace sim {

std::array<uint8_t, 32> OriginalitySignature(std::span<const uint8_t> uid) {
    std::array<uint8_t, 32> out{};
    const auto signature = SignUnhashed(kSecp128r1, kSignatureTestKey, uid);
    std::copy_n(signature.begin(), std::min(signature.size(), out.size()), out.begin());
    return out;
}

}  // namespace sim
