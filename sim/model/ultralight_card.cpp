#include "sim/model/ultralight_card.h"

#include <algorithm>

#include "reader/reader_status.h"

namespace sim {

namespace {

constexpr size_t kLockPage = 2;
constexpr size_t kOtpPage = 3;

// Lock byte 0: bit 0 BL-OTP, bit 1 BL 9-4, bit 2 BL 15-10, bit 3 L-OTP, bits 4-7 L4..L7.
// Lock byte 1: bits 0-7 L8..L15.
constexpr uint8_t kBlockLockOtp = 0x01;
constexpr uint8_t kBlockLock4To9 = 0x02;
constexpr uint8_t kBlockLock10To15 = 0x04;

}  // namespace

UltralightCard::UltralightCard(CardIdentity identity) : Card(std::move(identity)) {
    const auto& uid = Identity().uid;
    pages_[0] = {uid[0], uid[1], uid[2], static_cast<uint8_t>(0x88 ^ uid[0] ^ uid[1] ^ uid[2])};
    pages_[1] = {uid[3], uid[4], uid[5], uid[6]};
    pages_[2] = {static_cast<uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]), kInternalByte, 0x00, 0x00};
}

bool UltralightCard::PageLocked(int page) const {
    const Page& lock = pages_[kLockPage];
    if (page >= 3 && page <= 7) {
        return (lock[2] >> page & 1u) != 0;
    }
    if (page >= 8 && page < kPageCount) {
        return (lock[3] >> (page - 8) & 1u) != 0;
    }
    return false;
}

std::array<uint8_t, 2> UltralightCard::FrozenLockBits() const {
    const uint8_t blockLock = pages_[kLockPage][2];
    std::array<uint8_t, 2> frozen{};
    if (blockLock & kBlockLockOtp) {
        frozen[0] |= 0x08;  // L-OTP
    }
    if (blockLock & kBlockLock4To9) {
        frozen[0] |= 0xF0;  // L4..L7
        frozen[1] |= 0x03;  // L8, L9
    }
    if (blockLock & kBlockLock10To15) {
        frozen[1] |= 0xFC;  // L10..L15
    }
    return frozen;
}

ReaderStatus UltralightCard::ReadBlock(int32_t page, std::array<uint8_t, 16>& out) {
    if (page < 0 || page >= kPageCount) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    for (size_t i = 0; i < 4; ++i) {
        const Page& p = pages_[(static_cast<size_t>(page) + i) % kPageCount];
        std::copy(p.begin(), p.end(), out.begin() + 4 * i);
    }
    return BRISKOLT_OK;
}

ReaderStatus UltralightCard::WriteBlock(int32_t page, std::span<const uint8_t, 16> data, int32_t count) {
    if (page < 0 || page >= kPageCount) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (count != 4 && count != 16) {
        return BRISKOLT_BAD_COUNT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    Page& target = pages_[static_cast<size_t>(page)];
    if (page < 2) {
        return BRISKOLT_READ_ONLY;  // UID and check byte
    }
    if (page == static_cast<int>(kLockPage)) {
        const auto frozen = FrozenLockBits();
        target[2] |= static_cast<uint8_t>(data[2] & ~frozen[0]);
        target[3] |= static_cast<uint8_t>(data[3] & ~frozen[1]);
        return BRISKOLT_OK;
    }
    if (PageLocked(page)) {
        return BRISKOLT_READ_ONLY;
    }
    for (size_t i = 0; i < 4; ++i) {
        target[i] = page == static_cast<int>(kOtpPage) ? static_cast<uint8_t>(target[i] | data[i]) : data[i];
    }
    return BRISKOLT_OK;
}

}  // namespace sim
