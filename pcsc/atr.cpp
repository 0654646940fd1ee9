#include "pcsc/atr.h"

#include <algorithm>
#include <array>

namespace pcsc {
namespace {

// Historical bytes of a storage card: category 80, then the application
// identifier tag 4F, length 0C, RID A0 00 00 03 06, standard, card name.
constexpr std::array<uint8_t, 8> kStoragePrefix{0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};
constexpr size_t kStorageNameOffset = 9;  // after the prefix and the standard byte

}  // namespace

std::optional<ContactlessAtr> ParseContactlessAtr(std::span<const uint8_t> atr) {
    if (atr.size() < 2) {
        return std::nullopt;
    }
    const size_t historicalCount = atr[1] & 0x0F;
    // Walk the interface bytes: each Y nibble says which of TA TB TC TD
    // follow; a TD carries the next Y.
    size_t at = 1;
    for (;;) {
        const uint8_t y = atr[at];
        const size_t next = at + 1 + ((y >> 4) & 1) + ((y >> 5) & 1) + ((y >> 6) & 1);
        if ((y & 0x80) == 0) {
            at = next;
            break;
        }
        if (next >= atr.size()) {
            return std::nullopt;
        }
        at = next;  // TD: its high nibble is the next Y
    }
    if (at + historicalCount > atr.size()) {
        return std::nullopt;
    }
    ContactlessAtr parsed;
    parsed.historical.assign(atr.begin() + static_cast<std::ptrdiff_t>(at),
                             atr.begin() + static_cast<std::ptrdiff_t>(at + historicalCount));
    const auto& h = parsed.historical;
    if (h.size() >= kStorageNameOffset + 2 && std::equal(kStoragePrefix.begin(), kStoragePrefix.end(), h.begin())) {
        parsed.cardName = static_cast<uint16_t>((h[kStorageNameOffset] << 8) | h[kStorageNameOffset + 1]);
    } else {
        // 3B 8n 80 01: TD1 = 80 (TD2 follows, protocol T=0 indicated), TD2 = 01 (T=1)
        parsed.iso14443_4 = atr.size() >= 4 && atr[0] == 0x3B && (atr[1] & 0xF0) == 0x80 && atr[2] == 0x80 &&
                            atr[3] == 0x01;
    }
    return parsed;
}

}  // namespace pcsc
