// SPDX-License-Identifier: Apache-2.0
#include "card/identification.h"

#include <algorithm>
#include <array>

#include "card/ats.h"
#include "card/commands.h"
#include "card/type2_family.h"

namespace card {

namespace {

// SAK bits (ISO/IEC 14443-3): 0x04 another cascade level follows (the UID is
// not complete, so this is no card's final answer), 0x20 ISO/IEC 14443-4,
// 0x02 reserved. The MIFARE type is in 0x01, 0x08 and 0x10; 0x40 (ISO/IEC
// 18092) and 0x80 (reserved, set by some Classic-compatible chips of other
// makers) do not change it.
constexpr uint8_t kSakUidIncomplete = 0x04;
constexpr uint8_t kSakReserved = 0x02;
constexpr uint8_t kSakIso14443_4 = 0x20;
constexpr uint8_t kSakMifareType = 0x19;

// The ATQA of every MIFARE DESFire (and EV1), 7-byte UID.
constexpr uint16_t kAtqaDesfire = 0x0344;
// The historical bytes of a MIFARE Plus's ATS begin with these.
constexpr std::array<uint8_t, 4> kPlusHistoricalBytes{0xC1, 0x05, 0x2F, 0x2F};

Family Iso14443_4Family(std::optional<uint16_t> atqa, std::span<const uint8_t> ats) {
    const auto historical = AtsHistoricalBytes(ats);
    if (historical.size() >= kPlusHistoricalBytes.size() &&
        std::equal(kPlusHistoricalBytes.begin(), kPlusHistoricalBytes.end(), historical.begin())) {
        return Family::PlusSl3;
    }
    if (atqa == kAtqaDesfire) {
        return Family::Desfire;
    }
    return Family::Iso14443_4;
}

CardType ClassicType(Family family, std::string_view name, ClassicSize size, int bytes) {
    return {family, name, Memory::Classic, size, 0, bytes, false};
}

// A Type 2 card, from its layout: every page 4 bytes, all of them counted
// (lock, configuration and password pages too), as its datasheet's memory
// map has them.
CardType UltralightType(Family family) {
    const Type2Layout& layout = LayoutOf(family);
    return {family, layout.name, Memory::Ultralight, ClassicSize::k1K, layout.pages, layout.pages * 4, false};
}

}  // namespace

CardType Identify(uint8_t sak, std::optional<uint16_t> atqa, std::span<const uint8_t> ats) {
    if ((sak & (kSakUidIncomplete | kSakReserved)) != 0) {
        return Describe(Family::Unknown);
    }
    const bool iso14443_4 = (sak & kSakIso14443_4) != 0;
    switch (sak & kSakMifareType) {
    case 0x08: return Describe(Family::Classic1K, iso14443_4);
    case 0x09: return Describe(Family::ClassicMini, iso14443_4);
    case 0x18: return Describe(Family::Classic4K, iso14443_4);
    case 0x19: return Describe(Family::Classic2K, iso14443_4);
    case 0x10: return Describe(Family::Plus2KSl2, iso14443_4);
    case 0x11: return Describe(Family::Plus4KSl2, iso14443_4);
    case 0x00:
        if (iso14443_4) {
            return Describe(Iso14443_4Family(atqa, ats));
        }
        // Exactly 00: a SAK with only 0x40 or 0x80 set is no Ultralight.
        return Describe(sak == 0x00 ? Family::Ultralight : Family::Unknown);
    default:
        return Describe(Family::Unknown);  // 0x01: not decoded by the SAK alone
    }
}

bool DesfireHardwareVersion(std::span<const uint8_t> firstFrame) {
    constexpr uint8_t kTypeDesfire = 0x01;
    constexpr size_t kFrameLength = 7;
    return firstFrame.size() == kFrameLength && firstFrame[0] == kVendorNxp && firstFrame[1] == kTypeDesfire;
}

CardType Describe(Family family, bool iso14443_4) {
    CardType type;
    switch (family) {
    case Family::Unknown: type = {}; break;
    case Family::ClassicMini: type = ClassicType(family, "MIFARE Mini", ClassicSize::kMini, 320); break;
    case Family::Classic1K: type = ClassicType(family, "MIFARE Classic 1K", ClassicSize::k1K, 1024); break;
    case Family::Classic2K: type = ClassicType(family, "MIFARE Classic 2K", ClassicSize::k2K, 2048); break;
    case Family::Classic4K: type = ClassicType(family, "MIFARE Classic 4K", ClassicSize::k4K, 4096); break;
    case Family::Plus2KSl2: type = {family, "MIFARE Plus 2K (security level 2)", Memory::None, ClassicSize::k2K, 0, 2048, false}; break;
    case Family::Plus4KSl2: type = {family, "MIFARE Plus 4K (security level 2)", Memory::None, ClassicSize::k4K, 0, 4096, false}; break;
    case Family::Desfire: type = {family, "MIFARE DESFire", Memory::None, ClassicSize::k1K, 0, 0, true}; break;
    case Family::PlusSl3: type = {family, "MIFARE Plus (security level 3)", Memory::None, ClassicSize::k1K, 0, 0, true}; break;
    case Family::Iso14443_4: type = {family, "ISO/IEC 14443-4 card", Memory::None, ClassicSize::k1K, 0, 0, true}; break;
    default: type = IsType2(family) ? UltralightType(family) : CardType{}; break;  // type2_family.cpp's table
    }
    type.iso14443_4 = type.iso14443_4 || iso14443_4;
    return type;
}

}  // namespace card
