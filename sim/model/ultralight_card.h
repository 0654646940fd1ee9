// A MIFARE Ultralight card: 16 pages of 4 bytes, no keys. Pages 0-1 and
// bytes 0-1 of page 2 hold the 7-byte UID with its two check bytes; bytes 2-3
// of page 2 are the lock bytes; page 3 is one-time programmable; pages 4-15
// are user data.
#pragma once

#include <array>

#include "card/ultralight.h"
#include "sim/model/card.h"

namespace sim {

using Page = card::UltralightPage;

class UltralightCard final : public Card, public PageMemory {
public:
    static constexpr int kPageCount = 16;
    // The internal byte (page 2, byte 1) of a fresh card.
    static constexpr uint8_t kInternalByte = 0x48;

    // A factory-fresh card: UID and check bytes, lock bytes, OTP and data zero.
    explicit UltralightCard(CardIdentity identity);

    const Page& RawPage(int page) const { return pages_[static_cast<size_t>(page)]; }
    const PageMemory* Pages() const override { return this; }
    int PageCount() const override { return kPageCount; }

    // READ: pages n..n+3, rolling over from page 15 to page 0.
    ReaderStatus ReadBlock(int32_t page, std::array<uint8_t, 16>& out) override;
    // WRITE (count 4) or COMPATIBILITY WRITE (count 16): one page from the
    // first 4 bytes. Page 2 ORs in lock bits (bytes 0-1 are kept), page 3 ORs
    // in OTP bits, locked pages and pages 0-1 are READ_ONLY.
    ReaderStatus WriteBlock(int32_t page, std::span<const uint8_t, 16> data, int32_t count) override;

private:
    std::array<Page, kPageCount> pages_{};
};

}  // namespace sim
