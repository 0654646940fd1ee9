// SPDX-License-Identifier: Apache-2.0
// What a card offers beyond ISO/IEC 14443-3, each as an interface the card
// hands out when it has it (Card::Classic(), Card::Pages()): readers ask for
// a capability, never for the card's class. ISO/IEC 14443-4 is
// Card::SpeaksIso14443_4() with Card::Ats() and the exchanges.
#pragma once

#include <cstdint>

#include "card/classic_layout.h"
#include "reader/reader_library.h"

namespace sim {

// MIFARE Classic memory: sectors, keys, value blocks, reached by the
// Classic commands through Card::Receive.
class ClassicMemory {
public:
    virtual const card::ClassicLayout& Layout() const = 0;

protected:
    ~ClassicMemory() = default;
};

// Pages of 4 bytes (the MIFARE Ultralight family), read four at a time and
// written one at a time through Card's block commands.
class PageMemory {
public:
    virtual int PageCount() const = 0;

protected:
    ~PageMemory() = default;
};

}  // namespace sim
