// SPDX-License-Identifier: Apache-2.0
#include "pcsc/card_info.h"

namespace pcsc {

using namespace pcsc_storage;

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
    case kCardUltralightC:
    case kCardUltralightEv1: return 0x00;
    default: return SakOfUnknownCardName(*atr.cardName);
    }
}

CardInfo DescribeCard(const ContactlessAtr& atr, std::optional<uint8_t> sakFromReader, std::optional<uint16_t> atqa,
                      std::span<const uint8_t> ats) {
    CardInfo info;
    info.historical = atr.historical;
    info.sak = sakFromReader ? sakFromReader : SakFromAtr(atr);
    if (!info.sak) {
        return info;  // a card this library cannot place: only the ISO/IEC 14443-4 path is tried
    }
    card::CardType type = card::Identify(*info.sak, atqa, ats);
    if (type.family == card::Family::Ultralight && atr.cardName == kCardUltralightC) {
        type = card::Describe(card::Family::UltralightC);
    }
    reader::ApplyCardType(info, type);
    return info;
}

}  // namespace pcsc
