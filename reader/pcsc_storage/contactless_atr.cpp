// SPDX-License-Identifier: Apache-2.0
#include "reader/pcsc_storage/contactless_atr.h"

#include <algorithm>
#include <array>

namespace pcsc_storage {
namespace {

// Historical bytes of a storage card: category 80, then the application
// identifier tag 4F, length 0C, RID A0 00 00 03 06, standard, card name.
constexpr std::array<uint8_t, 8> kStoragePrefix{0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};
constexpr size_t kStandardOffset = 8;
constexpr size_t kStorageNameOffset = 9;

// TCK: the XOR of every byte from T0 to the last historical byte.
std::vector<uint8_t> WithCheckByte(std::vector<uint8_t> atr) {
    uint8_t tck = 0;
    for (size_t i = 1; i < atr.size(); ++i) {
        tck ^= atr[i];
    }
    atr.push_back(tck);
    return atr;
}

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
        parsed.standard = h[kStandardOffset];
        parsed.cardName = static_cast<uint16_t>((h[kStorageNameOffset] << 8) | h[kStorageNameOffset + 1]);
    } else {
        // 3B 8n 80 01: TD1 = 80 (TD2 follows, protocol T=0 indicated), TD2 = 01 (T=1)
        parsed.iso14443_4 = atr.size() >= 4 && atr[0] == 0x3B && (atr[1] & 0xF0) == 0x80 && atr[2] == 0x80 &&
                            atr[3] == 0x01;
    }
    return parsed;
}

std::vector<uint8_t> StorageCardAtr(uint16_t cardName, uint8_t standard) {
    std::vector<uint8_t> atr{0x3B, 0x8F, 0x80, 0x01};
    atr.insert(atr.end(), kStoragePrefix.begin(), kStoragePrefix.end());
    atr.insert(atr.end(), {standard, static_cast<uint8_t>(cardName >> 8), static_cast<uint8_t>(cardName & 0xFF), 0x00,
                           0x00, 0x00, 0x00});
    return WithCheckByte(std::move(atr));
}

std::vector<uint8_t> Iso14443_4Atr(std::span<const uint8_t> historicalBytes) {
    const auto count = std::min<size_t>(historicalBytes.size(), 15);
    std::vector<uint8_t> atr{0x3B, static_cast<uint8_t>(0x80 | count), 0x80, 0x01};
    atr.insert(atr.end(), historicalBytes.begin(), historicalBytes.begin() + static_cast<std::ptrdiff_t>(count));
    return WithCheckByte(std::move(atr));
}

}  // namespace pcsc_storage
