#include "pcsc/card_info.h"

namespace pcsc {

std::optional<uint8_t> SakFromAtr(const ContactlessAtr& atr) {
    if (atr.iso14443_4) {
        return 0x20;
    }
    if (!atr.cardName) {
        return std::nullopt;
    }
    switch (*atr.cardName) {
    case kCardClassic1K: return 0x08;
    case kCardClassic4K: return 0x18;
    case kCardClassicMini: return 0x09;
    case kCardUltralight:
    case kCardUltralightC: return 0x00;
    default: return std::nullopt;
    }
}

CardInfo DescribeCard(const ContactlessAtr& atr, std::optional<uint8_t> sakFromReader) {
    CardInfo info;
    info.historical = atr.historical;
    info.sak = sakFromReader ? sakFromReader : SakFromAtr(atr);
    if (!info.sak) {
        return info;  // a card this library cannot place: only the ISO/IEC 14443-4 path is tried
    }
    const uint8_t sak = *info.sak;
    info.iso14443_4 = (sak & 0x20) != 0;
    if (sak == 0x00) {
        info.memory = Memory::Ultralight;
        info.ultralightPages = atr.cardName == kCardUltralightC ? 48 : 16;
    } else if ((sak & 0x18) == 0x18) {
        info.memory = Memory::Classic;
        info.layout = card::ClassicLayout(card::ClassicSize::k4K);
    } else if ((sak & 0x08) != 0) {
        info.memory = Memory::Classic;  // a Mini (09) too: its 5 sectors are the 1K's first five
    }
    return info;
}

}  // namespace pcsc
