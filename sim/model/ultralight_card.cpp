#include "sim/model/ultralight_card.h"

#include <algorithm>

#include "card/uid.h"
#include "card/ultralight.h"
#include "reader/card_rule_statuses.h"
#include "reader/reader_status.h"

namespace sim {

UltralightCard::UltralightCard(CardIdentity identity) : Card(std::move(identity)) {
    const auto& uid = Identity().uid;
    const auto level1 = card::CascadeLevelBytes(uid, 1);  // 88, UID0-2, BCC0
    pages_[0] = {uid[0], uid[1], uid[2], level1[4]};
    pages_[1] = {uid[3], uid[4], uid[5], uid[6]};
    pages_[2] = {card::Bcc(std::span(uid).subspan(3, 4)), kInternalByte, 0x00, 0x00};
}

ReaderStatus UltralightCard::ReadBlock(int32_t page, std::array<uint8_t, 16>& out) {
    if (const ReaderStatus s = reader::UltralightPageStatus(page, kPageCount); s != BRISKOLT_OK) {
        return s;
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
    if (const ReaderStatus s = reader::UltralightPageStatus(page, kPageCount); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = reader::UltralightWriteCountStatus(count); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    return reader::StatusOf(card::ApplyUltralightWrite(page, pages_[card::kUltralightLockPage], data.first<4>(),
                                                       pages_[static_cast<size_t>(page)]));
}

}  // namespace sim
