// What a card offers beyond ISO/IEC 14443-3, each as an interface the card
// hands out when it has it (Card::Classic(), Card::Pages()): readers ask for
// a capability, never for the card's class. ISO/IEC 14443-4 is
// Card::SpeaksIso14443_4() with Card::Ats() and the exchanges.
#pragma once

#include <cstdint>

#include "card/classic_layout.h"
#include "reader/reader_library.h"

namespace sim {

// MIFARE Classic memory: sectors, keys, value blocks. Login, the block
// commands and the one-step value commands are Card's own members.
class ClassicMemory {
public:
    virtual const card::ClassicLayout& Layout() const = 0;

    // The value commands one step at a time, as they go over the air:
    // INCREMENT, DECREMENT and RESTORE load the card's transfer buffer from a
    // value block (RESTORE ignores the amount); TRANSFER writes the buffer to
    // a value block of the authenticated sector, with the address byte of
    // the block it was loaded from (WRONG_STATE when nothing was loaded since
    // the last selection).
    enum class ValueLoad { Increment, Decrement, Restore };
    virtual ReaderStatus LoadValue(int32_t block, ValueLoad op, int32_t amount) = 0;
    virtual ReaderStatus Transfer(int32_t block) = 0;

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
