// SPDX-License-Identifier: Apache-2.0
// What a reader knows of the card it selected: its UID, its SAK, and what
// follows from them (memory, ISO/IEC 14443-4). The core checks every
// operation's card kind and ranges against these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "card/classic_layout.h"
#include "card/identification.h"

namespace reader {

using card::Memory;

struct CardFacts {
    std::vector<uint8_t> uid;
    std::optional<uint8_t> sak;  // nothing on a reader that cannot tell it
    // The family as the reader identified it, with its memory (Classic
    // size or Ultralight pages) and whether it speaks ISO/IEC 14443-4.
    card::CardType type;
    card::ClassicLayout layout{card::ClassicSize::k1K};  // type's Classic size, ready to use
};

// The card a SAK (and the ATQA, when the reader told it) describes, as
// card::Identify tells it.
CardFacts FactsFromSak(std::span<const uint8_t> uid, uint8_t sak, std::optional<uint16_t> atqa = std::nullopt);

// What an identified card type says about memory and protocol, written into facts.
void ApplyCardType(CardFacts& facts, const card::CardType& type);

}  // namespace reader
