// What a reader knows of the card it selected: its UID, its SAK, and what
// follows from them (memory, ISO/IEC 14443-4). The core checks every
// operation's card kind and ranges against these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "card/classic_layout.h"

namespace reader {

enum class Memory { None, Classic, Ultralight };

struct CardFacts {
    std::vector<uint8_t> uid;
    std::optional<uint8_t> sak;  // nothing on a reader that cannot tell it
    Memory memory = Memory::None;
    card::ClassicLayout layout{card::ClassicSize::k1K};  // Classic memory only
    int ultralightPages = 16;
    bool iso14443_4 = false;
};

// The card a SAK describes: bits 3 and 4 both set a Classic 4K, bit 3 a
// Classic 1K, bit 5 ISO/IEC 14443-4, anything else an Ultralight.
CardFacts FactsFromSak(std::span<const uint8_t> uid, uint8_t sak);

}  // namespace reader
