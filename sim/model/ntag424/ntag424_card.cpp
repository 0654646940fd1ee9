// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/ntag424_card.h"

#include <random>
#include <utility>

namespace sim {

namespace {

ntag424::Application::RandomSource SeededSource(uint32_t seed) {
    return [engine = std::mt19937(seed)](std::span<uint8_t> out) mutable {
        for (uint8_t& b : out) {
            b = static_cast<uint8_t>(engine());
        }
    };
}

}  // namespace

Ntag424Card::Ntag424Card(CardIdentity identity, uint32_t seed) : Ntag424Card(std::move(identity), SeededSource(seed)) {}

Ntag424Card::Ntag424Card(CardIdentity identity, ntag424::Application::RandomSource random)
    : Card(identity), app_(identity.uid, std::move(random)) {}

std::unique_ptr<Card> MakeNtag424Card(CardIdentity identity, uint32_t seed) {
    return std::make_unique<Ntag424Card>(std::move(identity), seed);
}

}  // namespace sim
