// SPDX-License-Identifier: Apache-2.0
#include "sim/model/desfire/desfire_card.h"

namespace sim {

DesfireCard::DesfireCard(CardIdentity identity, desfire::Storage storage, uint32_t seed)
    : Card(identity), app_(storage, identity.uid, seed) {}

}  // namespace sim
