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
    facts.memory = type.memory;
    facts.layout = card::ClassicLayout(type.classicSize);
    facts.ultralightPages = type.ultralightPages;
    facts.iso14443_4 = type.iso14443_4;
    facts.type = type;
}

}  // namespace reader
