// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/contactless_atr.h"

#include "card/identification.h"
#include "card/type2_identification.h"
#include "reader/pcsc_storage/contactless_atr.h"

namespace vreader {

std::vector<uint8_t> StorageCardAtr(StorageCardName name) {
    return pcsc_storage::StorageCardAtr(static_cast<uint16_t>(name));
}

std::vector<uint8_t> UnnamedStorageCardAtr(uint8_t sak) {
    return pcsc_storage::StorageCardAtr(pcsc_storage::UnknownCardName(sak));
}

std::vector<uint8_t> Iso14443_4Atr(std::span<const uint8_t> historicalBytes) {
    return pcsc_storage::Iso14443_4Atr(historicalBytes);
}

std::vector<uint8_t> AtrFor(const sim::Card& card, bool unknownCardNamesSak, uint16_t ultralightCName) {
    if (card.SpeaksIso14443_4()) {
        return Iso14443_4Atr(AtsHistoricalBytes(card.Ats()));
    }
    switch (card::Identify(card.Identity().sak, card.Identity().atqa).family) {
    case card::Family::Classic1K: return StorageCardAtr(StorageCardName::Classic1K);
    case card::Family::Classic4K: return StorageCardAtr(StorageCardName::Classic4K);
    case card::Family::ClassicMini: return StorageCardAtr(StorageCardName::ClassicMini);
    case card::Family::Ultralight: {
        // The reader's firmware tells the family as a reader does (by asking
        // the card); here the card's pages tell it.
        const bool ultralightC = card.Pages() != nullptr &&
                                 card::Type2FamilyWithPages(card.Pages()->PageCount()) == card::Family::UltralightC;
        return ultralightC ? pcsc_storage::StorageCardAtr(ultralightCName) : StorageCardAtr(StorageCardName::Ultralight);
    }
    default: return unknownCardNamesSak ? UnnamedStorageCardAtr(card.Identity().sak) : std::vector<uint8_t>{};
    }
}

}  // namespace vreader
