// SPDX-License-Identifier: Apache-2.0
#include "reader/card_facts.h"

namespace reader {

CardFacts FactsFromSak(std::span<const uint8_t> uid, uint8_t sak, std::optional<uint16_t> atqa) {
    const card::CardType type = card::Identify(sak, atqa);
    CardFacts facts;
    facts.uid.assign(uid.begin(), uid.end());
    facts.sak = sak;
    ApplyCardType(facts, type);
    return facts;
}

void ApplyCardType(CardFacts& facts, const card::CardType& type) {
    facts.type = type;
    facts.layout = card::ClassicLayout(type.classicSize);
}

}  // namespace reader
