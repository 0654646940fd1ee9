// SPDX-License-Identifier: Apache-2.0
// What the library knows about the card it selected: from the ATR alone on
// a reader that knows only the PC/SC storage-card commands, from GET DATA
// where the reader tells the SAK, and from the PN53x's own anticollision
// answer where direct transmit works.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "reader/card_facts.h"
#include "reader/pcsc_storage/contactless_atr.h"

namespace pcsc {

using pcsc_storage::ContactlessAtr;
using pcsc_storage::ParseContactlessAtr;
using reader::Memory;

// What only this library uses of the selected card; the card's facts (UID,
// SAK, memory) are the reader core's (ReaderCore::SelectedCard).
struct CardExtras {
    std::optional<uint16_t> atqa;     // only from the reader's anticollision
    std::vector<uint8_t> ats;         // from the reader's activation, TL first; may be empty
    std::vector<uint8_t> historical;  // the ATR's historical bytes
};

// A selection's result: the facts handed to the core, and the extras kept here.
struct CardInfo : reader::CardFacts, CardExtras {};

// SAK told by the ATR: Classic 1K 08, 4K 18, Mini 09, Ultralight (C, EV1) 00,
// any ISO/IEC 14443-4 card 20, FF <SAK> as one vendor names a card it does
// not know. Nothing for a card the ATR does not name.
std::optional<uint8_t> SakFromAtr(const ContactlessAtr& atr);

// Memory and protocol as card::Identify tells them from the SAK (exact when
// the reader told it); the ATR's card name tells an Ultralight C from the
// rest of its family, which share SAK 00.
// With the reader's anticollision (direct transmit) the ATQA and the ATS
// tell the rest as card::Identify does everywhere (a DESFire by its ATQA).
CardInfo DescribeCard(const ContactlessAtr& atr, std::optional<uint8_t> sakFromReader,
                      std::optional<uint16_t> atqa = std::nullopt, std::span<const uint8_t> ats = {});

}  // namespace pcsc
