// What the library knows about the card it selected: from the ATR alone on
// a reader that knows only the PC/SC storage-card commands, and from the
// PN53x's own anticollision answer where direct transmit works.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pcsc/atr.h"
#include "reader/card_facts.h"

namespace pcsc {

using reader::Memory;

// What the core checks against (UID, SAK, memory, ISO/IEC 14443-4), and what
// only this library uses.
struct CardInfo : reader::CardFacts {
    std::optional<uint16_t> atqa;     // only from the reader's anticollision
    std::vector<uint8_t> ats;         // from the reader's activation, TL first; may be empty
    std::vector<uint8_t> historical;  // the ATR's historical bytes
};

// SAK told by the ATR: Classic 1K 08, 4K 18, Mini 09, Ultralight (C) 00,
// any ISO/IEC 14443-4 card 20. Nothing for a card the ATR does not name.
std::optional<uint8_t> SakFromAtr(const ContactlessAtr& atr);

// Memory and protocol as card::Identify tells them from the SAK (exact when
// the reader told it); the ATR's card name tells an Ultralight C from the
// rest of its family, which share SAK 00.
CardInfo DescribeCard(const ContactlessAtr& atr, std::optional<uint8_t> sakFromReader);

}  // namespace pcsc
