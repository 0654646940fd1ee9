// What the library knows about the card it selected: from the ATR alone on
// a reader that knows only the PC/SC storage-card commands, and from the
// PN53x's own anticollision answer where direct transmit works.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "card/classic_layout.h"
#include "card/identification.h"
#include "pcsc/atr.h"

namespace pcsc {

using card::Memory;

struct CardInfo {
    std::vector<uint8_t> uid;
    std::optional<uint8_t> sak;       // from the reader, else from the ATR's card name
    std::optional<uint16_t> atqa;     // only from the reader's anticollision
    std::vector<uint8_t> ats;         // from the reader's activation, TL first; may be empty
    std::vector<uint8_t> historical;  // the ATR's historical bytes
    Memory memory = Memory::None;
    card::ClassicLayout layout{card::ClassicSize::k1K};  // Classic memory only
    int ultralightPages = 16;
    bool iso14443_4 = false;
};

// SAK told by the ATR: Classic 1K 08, 4K 18, Mini 09, Ultralight (C) 00,
// any ISO/IEC 14443-4 card 20. Nothing for a card the ATR does not name.
std::optional<uint8_t> SakFromAtr(const ContactlessAtr& atr);

// Memory and protocol as card::Identify tells them from the SAK (exact when
// the reader told it); the ATR's card name tells an Ultralight C from the
// rest of its family, which share SAK 00.
CardInfo DescribeCard(const ContactlessAtr& atr, std::optional<uint8_t> sakFromReader);

}  // namespace pcsc
