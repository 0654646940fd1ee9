// SPDX-License-Identifier: Apache-2.0
// The ATR a PC/SC reader makes up for a contactless card, which has none:
// storage cards get the PC/SC workgroup's ATR naming the card, ISO/IEC
// 14443-4 cards one built from the historical bytes of their ATS.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "card/ats.h"
#include "reader/pcsc_storage/contactless_atr.h"
#include "sim/model/card.h"

namespace vreader {

// Card names in the storage-card ATR (bytes C0 C1). The bytes are the
// shared codec's (reader/pcsc_storage/contactless_atr.h), which the PC/SC
// library parses.
enum class StorageCardName : uint16_t {
    Classic1K = pcsc_storage::kCardClassic1K,
    Classic4K = pcsc_storage::kCardClassic4K,
    Ultralight = pcsc_storage::kCardUltralight,
    ClassicMini = pcsc_storage::kCardClassicMini,
};

// 3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 C0 C1 00 00 00 00 TCK.
std::vector<uint8_t> StorageCardAtr(StorageCardName name);
// 3B 8n 80 01 <n historical bytes> TCK.
std::vector<uint8_t> Iso14443_4Atr(std::span<const uint8_t> historicalBytes);
// The historical bytes of an ATS (TL T0 [TA] [TB] [TC] historical bytes).
using card::AtsHistoricalBytes;
// The storage-card ATR of a card the reader cannot name: C0 C1 = FF SAK.
std::vector<uint8_t> UnnamedStorageCardAtr(uint8_t sak);
// The ATR for this card; for a card this reader cannot name, empty, or with
// unknownCardNamesSak the SAK in the card name. A Type 2 card is named by
// its family (its page count tells it): the Ultralight C ultralightCName
// (00 3A by the PC/SC card names; 00 03 on a reader that does not tell it
// apart), every other family 00 03, the Ultralight's: no reader here is
// known to name NTAG21x or Ultralight EV1 otherwise.
std::vector<uint8_t> AtrFor(const sim::Card& card, bool unknownCardNamesSak = false,
                            uint16_t ultralightCName = pcsc_storage::kCardUltralightC);

}  // namespace vreader
