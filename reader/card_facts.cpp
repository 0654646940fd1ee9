#include "reader/card_facts.h"

namespace reader {

CardFacts FactsFromSak(std::span<const uint8_t> uid, uint8_t sak) {
    CardFacts facts;
    facts.uid.assign(uid.begin(), uid.end());
    facts.sak = sak;
    facts.iso14443_4 = (sak & 0x20) != 0;
    if ((sak & 0x18) == 0x18) {
        facts.memory = Memory::Classic;
        facts.layout = card::ClassicLayout(card::ClassicSize::k4K);
    } else if ((sak & 0x08) != 0) {
        facts.memory = Memory::Classic;
    } else if (!facts.iso14443_4) {
        facts.memory = Memory::Ultralight;
    }
    return facts;
}

}  // namespace reader
