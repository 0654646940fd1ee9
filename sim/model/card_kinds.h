// SPDX-License-Identifier: Apache-2.0
// The registry of card kinds: every kind of card the simulated reader and the
// virtual reader can hold, with the name programs accept, one line that
// describes it, its fixed identity, and the factory that makes a
// factory-fresh card of it. Programs list and accept their card names from
// here only (telvorin-vreader --list-cards prints it for shell scripts).
//
// To add a kind, add one row to the table in card_kinds.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sim/model/card.h"

namespace sim {

// The UID lengths a kind can have, as bits of CardKindEntry::uidLengths.
enum UidLengths : uint8_t { kUid4 = 1, kUid7 = 2, kUid10 = 4, kAnyUid = kUid4 | kUid7 | kUid10 };

struct CardKindEntry {
    std::string_view name;         // lower case, as a command line takes it (any case is accepted)
    std::string_view description;  // one line
    // The identity every card of the kind has unless another UID is asked for.
    uint16_t atqa = 0;
    uint8_t sak = 0;
    std::span<const uint8_t> uid;
    uint8_t uidLengths = kAnyUid;
    // A factory-fresh card with that identity; seed seeds the card's random
    // source where it has one. nullptr for the empty reader.
    std::unique_ptr<Card> (*make)(CardIdentity identity, uint32_t seed) = nullptr;
};

// Every kind, in the order programs list them; the empty reader ("none") last.
std::span<const CardKindEntry> CardKinds();

// The kind of that name, in any case; nullptr when there is none.
const CardKindEntry* FindCardKind(std::string_view name);

// "classic1k, classic4k, … or none": the names for a message that lists the
// choices.
std::string CardKindChoices();

}  // namespace sim
