// SPDX-License-Identifier: Apache-2.0
// The card registry: every kind of card the simulated reader and the virtual
// reader can hold, with the name programs accept, one line that describes
// it, its card family, its fixed identity, and which simulated card plays
// it. The rows are card/card_kinds.txt, compiled in when CMake configures
// (card/CardKinds.cmake); ./run and the shell wiring read the same file.
// Programs list and accept their card names from here only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "card/identification.h"

namespace card {

// Which simulated card plays a kind (sim/model/card_factory.h makes it).
enum class CardModel : uint8_t {
    None,     // the empty reader
    Classic,  // MIFARE Classic of the family's size
    Type2,    // a Type 2 card of the family (Ultralight, Ultralight C, EV1, NTAG21x)
    Dual,     // Classic 1K memory and an ISO/IEC 7816-4 application behind ISO/IEC 14443-4
    Desfire,  // MIFARE DESFire EV1 of memoryBytes' storage
    Ntag424,  // NTAG 424 DNA, with its SUN messages
};

// The UID lengths a kind can have, as bits of CardKindEntry::uidLengths.
enum UidLengths : uint8_t { kUid4 = 1, kUid7 = 2, kUid10 = 4, kAnyUid = kUid4 | kUid7 | kUid10 };

struct CardKindEntry {
    std::string_view name;         // lower case, as a command line takes it (any case is accepted)
    std::string_view description;  // one line
    CardModel model = CardModel::None;
    Family family = Family::Unknown;
    // The identity every card of the kind has unless another UID is asked for.
    uint16_t atqa = 0;
    uint8_t sak = 0;
    std::span<const uint8_t> uid;
    uint8_t uidLengths = kAnyUid;
    int memoryBytes = 0;  // a DESFire's storage; 0 where the family tells the memory
};

// Every kind, in the order programs list them; the empty reader ("none") last.
std::span<const CardKindEntry> CardKinds();

// The kind of that name, in any case; nullptr when there is none.
const CardKindEntry* FindCardKind(std::string_view name);

// "classic1k, classic4k, … or none": the names for a message that lists the
// choices.
std::string CardKindChoices();

// Whether a card of the kind can have a UID of that many bytes.
bool KindTakesUidLength(const CardKindEntry& kind, size_t length);

}  // namespace card
