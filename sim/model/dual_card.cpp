// SPDX-License-Identifier: Apache-2.0
#include "sim/model/dual_card.h"

namespace sim {

DualCard::DualCard(CardIdentity identity, const std::array<uint8_t, 8>& manufacturerData, uint32_t seed)
    : ClassicCard(std::move(identity), card::ClassicSize::k1K, manufacturerData), app_(seed) {}

void DualCard::ResetSession() {
    ClassicCard::ResetSession();
    app_.Reset();
}

}  // namespace sim
