// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/card_link.h"

#include <algorithm>
#include <vector>

#include "card/commands.h"
#include "card/ultralight.h"
#include "card/value_block.h"
#include "reader/card_rule_statuses.h"
#include "reader/reader_status.h"

namespace vreader {

bool CardLink::Send(std::span<const uint8_t> frame, sim::CardReply::Kind wanted, sim::CardReply* reply) {
    sim::CardReply answer = card_->Receive(frame);
    const bool ok = answer.kind == wanted;
    if (reply != nullptr) {
        *reply = std::move(answer);
    }
    return ok;
}

ReaderStatus CardLink::Authenticate(int32_t block, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    const auto* classic = card_->Classic();
    sector_.reset();
    if (classic == nullptr || !classic->Layout().ValidBlock(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const auto& uid = card_->Identity().uid;
    std::vector<uint8_t> frame{key == card::KeyType::A ? card::kAuthKeyA : card::kAuthKeyB,
                               static_cast<uint8_t>(block)};
    frame.insert(frame.end(), keyBytes.begin(), keyBytes.end());
    frame.insert(frame.end(), uid.end() - 4, uid.end());
    if (!Send(frame, sim::CardReply::Kind::Ack)) {
        return BRISKOLT_AUTH_FAILED;
    }
    sector_ = classic->Layout().SectorOf(block);
    selection_ = card_->Selections();
    return BRISKOLT_OK;
}

ReaderStatus CardLink::ClassicBlock(int32_t block) {
    const auto& layout = card_->Classic()->Layout();
    if (!layout.ValidBlock(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (card_->State() != sim::CardState::Active) {
        sector_.reset();
        return BRISKOLT_WRONG_STATE;
    }
    if (selection_ != card_->Selections()) {
        sector_.reset();  // selected again since: the authentication is gone
    }
    return sector_ == layout.SectorOf(block) ? BRISKOLT_OK : BRISKOLT_NOT_AUTHENTICATED;
}

ReaderStatus CardLink::Read(int32_t block, std::array<uint8_t, 16>& out) {
    if (card_->Classic() != nullptr) {
        if (const ReaderStatus s = ClassicBlock(block); s != BRISKOLT_OK) {
            return s;
        }
    } else if (card_->Pages() == nullptr || block < 0 || block >= card_->Pages()->PageCount()) {
        return card_->Pages() == nullptr ? BRISKOLT_NOT_SUPPORTED : BRISKOLT_BAD_ARGUMENT;
    }
    const uint8_t frame[] = {card::kRead, static_cast<uint8_t>(block)};
    sim::CardReply reply;
    if (!Send(frame, sim::CardReply::Kind::Data, &reply) || reply.data.size() != out.size()) {
        return BRISKOLT_ACCESS_DENIED;
    }
    std::copy(reply.data.begin(), reply.data.end(), out.begin());
    return BRISKOLT_OK;
}

ReaderStatus CardLink::Write(int32_t block, std::span<const uint8_t> data) {
    const auto address = static_cast<uint8_t>(block);
    if (card_->Classic() != nullptr) {
        if (data.size() != 16) {
            return BRISKOLT_BAD_COUNT;
        }
        if (const ReaderStatus s = ClassicBlock(block); s != BRISKOLT_OK) {
            return s;
        }
        if (block == 0) {
            return BRISKOLT_READ_ONLY;
        }
        if (card_->Classic()->Layout().IsTrailer(block)) {
            if (const ReaderStatus s = reader::TrailerWriteStatus(data.first<16>()); s != BRISKOLT_OK) {
                return s;
            }
        }
        const uint8_t command[] = {card::kWrite, address};
        const bool ok = Send(command, sim::CardReply::Kind::Ack) && Send(data, sim::CardReply::Kind::Ack);
        return ok ? BRISKOLT_OK : BRISKOLT_ACCESS_DENIED;
    }
    if (card_->Pages() == nullptr) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (block < 0 || block >= card_->Pages()->PageCount()) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (card::IsUltralightUidPage(block)) {
        return BRISKOLT_READ_ONLY;
    }
    std::vector<uint8_t> frame{card::kUltralightWrite, address};
    frame.insert(frame.end(), data.begin(), data.begin() + 4);
    return Send(frame, sim::CardReply::Kind::Ack) ? BRISKOLT_OK : BRISKOLT_READ_ONLY;
}

ReaderStatus CardLink::ReadValue(int32_t block, int32_t& value) {
    if (card_->Classic() == nullptr) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    std::array<uint8_t, 16> bytes{};
    if (const ReaderStatus s = Read(block, bytes); s != BRISKOLT_OK) {
        return s;
    }
    const auto decoded = card::DecodeValueBlock(bytes);
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    value = decoded->value;
    return BRISKOLT_OK;
}

ReaderStatus CardLink::WriteValue(int32_t block, int32_t value) {
    if (card_->Classic() == nullptr) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (card_->Classic()->Layout().ValidBlock(block) && card_->Classic()->Layout().IsTrailer(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const auto formatted = card::EncodeValueBlock(value, static_cast<uint8_t>(block));
    return Write(block, formatted);
}

// The card's own order: the command, its operand, then TRANSFER.
ReaderStatus CardLink::ChangeValue(int32_t block, card::ValueChange change, int32_t amount) {
    if (card_->Classic() == nullptr) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (const ReaderStatus s = ClassicBlock(block); s != BRISKOLT_OK) {
        return s;
    }
    const auto address = static_cast<uint8_t>(block);
    const uint8_t command[] = {change == card::ValueChange::Increment ? card::kIncrement : card::kDecrement, address};
    std::array<uint8_t, 4> operand{};
    card::WriteInt32Le(amount, operand.data());
    const uint8_t transfer[] = {card::kTransfer, address};
    const bool ok = Send(command, sim::CardReply::Kind::Ack) && Send(operand, sim::CardReply::Kind::Accepted) &&
                    Send(transfer, sim::CardReply::Kind::Ack);
    return ok ? BRISKOLT_OK : BRISKOLT_ACCESS_DENIED;
}

ReaderStatus CardLink::RestoreTransfer(int32_t from, int32_t to) {
    if (card_->Classic() == nullptr) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (const ReaderStatus s = ClassicBlock(from); s != BRISKOLT_OK) {
        return s;
    }
    const uint8_t command[] = {card::kRestore, static_cast<uint8_t>(from)};
    const uint8_t operand[] = {0, 0, 0, 0};
    const uint8_t transfer[] = {card::kTransfer, static_cast<uint8_t>(to)};
    const bool ok = Send(command, sim::CardReply::Kind::Ack) && Send(operand, sim::CardReply::Kind::Accepted) &&
                    Send(transfer, sim::CardReply::Kind::Ack);
    return ok ? BRISKOLT_OK : BRISKOLT_ACCESS_DENIED;
}

}  // namespace vreader
