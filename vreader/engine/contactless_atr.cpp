#include "vreader/engine/contactless_atr.h"

#include <algorithm>

#include "card/identification.h"

namespace vreader {

namespace {

// TCK: the XOR of every byte from T0 to the last historical byte.
std::vector<uint8_t> WithCheckByte(std::vector<uint8_t> atr) {
    uint8_t tck = 0;
    for (size_t i = 1; i < atr.size(); ++i) {
        tck ^= atr[i];
    }
    atr.push_back(tck);
    return atr;
}

std::vector<uint8_t> StorageCardAtr(uint16_t code) {
    return WithCheckByte({0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06,
                          0x03,  // standard: ISO/IEC 14443-3 type A
                          static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF), 0x00, 0x00, 0x00,
                          0x00});
}

}  // namespace

std::vector<uint8_t> StorageCardAtr(StorageCardName name) { return StorageCardAtr(static_cast<uint16_t>(name)); }

std::vector<uint8_t> UnnamedStorageCardAtr(uint8_t sak) { return StorageCardAtr(static_cast<uint16_t>(0xFF00 | sak)); }

std::vector<uint8_t> Iso14443_4Atr(std::span<const uint8_t> historicalBytes) {
    const auto count = std::min<size_t>(historicalBytes.size(), 15);
    std::vector<uint8_t> atr{0x3B, static_cast<uint8_t>(0x80 | count), 0x80, 0x01};
    atr.insert(atr.end(), historicalBytes.begin(), historicalBytes.begin() + static_cast<std::ptrdiff_t>(count));
    return WithCheckByte(std::move(atr));
}

std::vector<uint8_t> AtrFor(const sim::Card& card, bool unknownCardNamesSak) {
    if (card.SpeaksIso14443_4()) {
        return Iso14443_4Atr(AtsHistoricalBytes(card.Ats()));
    }
    switch (card::Identify(card.Identity().sak, card.Identity().atqa).family) {
    case card::Family::Classic1K: return StorageCardAtr(StorageCardName::Classic1K);
    case card::Family::Classic4K: return StorageCardAtr(StorageCardName::Classic4K);
    case card::Family::Ultralight: return StorageCardAtr(StorageCardName::Ultralight);
    default: return unknownCardNamesSak ? UnnamedStorageCardAtr(card.Identity().sak) : std::vector<uint8_t>{};
    }
}

}  // namespace vreader
