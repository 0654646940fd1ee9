// SPDX-License-Identifier: Apache-2.0
#include "card/ultralight.h"

namespace card {

namespace {

// Lock byte 0: bit 0 freezes the OTP page's lock bit, bit 1 those of pages
// 4-9, bit 2 those of pages 10-15 (block-lock bits).
constexpr uint8_t kBlockLockOtp = 0x01;
constexpr uint8_t kBlockLock4To9 = 0x02;
constexpr uint8_t kBlockLock10To15 = 0x04;

// The lock bits (lock bytes 0 and 1) that the block-lock bits have frozen.
std::array<uint8_t, 2> FrozenLockBits(uint8_t lockByte0) {
    std::array<uint8_t, 2> frozen{};
    if ((lockByte0 & kBlockLockOtp) != 0) {
        frozen[0] |= 0x08;  // L-OTP
    }
    if ((lockByte0 & kBlockLock4To9) != 0) {
        frozen[0] |= 0xF0;  // L4..L7
        frozen[1] |= 0x03;  // L8, L9
    }
    if ((lockByte0 & kBlockLock10To15) != 0) {
        frozen[1] |= 0xFC;  // L10..L15
    }
    return frozen;
}

}  // namespace

bool UltralightPageLocked(const UltralightPage& lockPage, int page) {
    if (page >= 3 && page <= 7) {
        return (lockPage[2] >> page & 1u) != 0;
    }
    if (page >= 8 && page <= 15) {
        return (lockPage[3] >> (page - 8) & 1u) != 0;
    }
    return false;
}

PageWrite ApplyUltralightWrite(int page, const UltralightPage& lockPage, std::span<const uint8_t, 4> data,
                               UltralightPage& target) {
    if (IsUltralightUidPage(page)) {
        return PageWrite::ReadOnly;
    }
    if (page == kUltralightLockPage) {
        const auto frozen = FrozenLockBits(lockPage[2]);
        target[2] |= static_cast<uint8_t>(data[2] & ~frozen[0]);
        target[3] |= static_cast<uint8_t>(data[3] & ~frozen[1]);
        return PageWrite::Written;
    }
    if (UltralightPageLocked(lockPage, page)) {
        return PageWrite::ReadOnly;
    }
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = page == kUltralightOtpPage ? static_cast<uint8_t>(target[i] | data[i]) : data[i];
    }
    return PageWrite::Written;
}

}  // namespace card
