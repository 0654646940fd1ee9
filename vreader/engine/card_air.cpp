// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/card_air.h"

#include <algorithm>

#include "card/commands.h"
#include "reader/reader_status.h"

namespace vreader {

namespace {

using card::kReqa;
using card::kWupa;
constexpr uint8_t kSelectCl1 = card::kSelectCascadeLevel[0];
constexpr uint8_t kSelectCl3 = card::kSelectCascadeLevel[2];
constexpr uint8_t kNvbWholeUid = card::kNvbSelect;  // SELECT: 7 bytes, the whole UID CLn and its BCC

AirAnswer Nibble(uint8_t value) { return AirAnswer{{value}, 4, false}; }

AirAnswer WithCrc(std::vector<uint8_t> bytes) { return AirAnswer{std::move(bytes), 8, true}; }

}  // namespace

std::optional<AirAnswer> CardAir::OnAir(const sim::CardReply& reply) {
    switch (reply.kind) {
    case sim::CardReply::Kind::Data:
        return WithCrc(reply.data);
    case sim::CardReply::Kind::Ack:
        return Nibble(sim::kAck);
    case sim::CardReply::Kind::Nak:
        return Nibble(reply.nak);
    case sim::CardReply::Kind::Silence:
    case sim::CardReply::Kind::Accepted:
        break;
    }
    return std::nullopt;
}

std::optional<AirAnswer> CardAir::Silent() {
    card_->UnexpectedFrame();
    return std::nullopt;
}

std::optional<AirAnswer> CardAir::Transmit(const AirFrame& frame) {
    if (card_ == nullptr || frame.bytes.empty()) {
        return std::nullopt;
    }
    if (frame.lastBits == 7 && frame.bytes.size() == 1 && !frame.crc) {
        const uint8_t command = frame.bytes[0];
        if (command != kReqa && command != kWupa) {
            return Silent();
        }
        const auto atqa = command == kReqa ? card_->Request() : card_->WakeUp();
        if (!atqa) {
            return std::nullopt;
        }
        // The ATQA as it goes over the air: least significant byte first.
        return AirAnswer{{static_cast<uint8_t>(*atqa & 0xFF), static_cast<uint8_t>(*atqa >> 8)}, 8, false};
    }
    if (frame.bytes[0] >= kSelectCl1 && frame.bytes[0] <= kSelectCl3 && (frame.bytes[0] & 1) == 1 &&
        card_->State() != sim::CardState::Protocol) {
        return Activation(frame);
    }
    if (card_->State() == sim::CardState::Protocol) {
        if (!frame.crc || frame.lastBits != 8) {
            return std::nullopt;  // an invalid block is ignored at this level
        }
        auto block = card_->ReceiveBlock(frame.bytes);
        if (!block) {
            return std::nullopt;
        }
        return WithCrc(std::move(*block));
    }
    if (!frame.crc || frame.lastBits != 8) {
        return Silent();
    }
    return OnAir(card_->Receive(frame.bytes));
}

// SEL NVB [UID CLn bits]: anticollision while NVB is below 70, select at 70.
std::optional<AirAnswer> CardAir::Activation(const AirFrame& frame) {
    const int level = (frame.bytes[0] - kSelectCl1) / 2 + 1;
    if (frame.bytes.size() < 2) {
        return Silent();
    }
    const uint8_t nvb = frame.bytes[1];
    const bool ready = card_->State() == sim::CardState::Ready;
    if (nvb == kNvbWholeUid) {
        if (!frame.crc || frame.bytes.size() != 7) {
            return Silent();
        }
        const auto sak = card_->Select(level, std::span<const uint8_t, 5>(frame.bytes.data() + 2, 5));
        if (!sak) {
            return ready ? std::nullopt : Silent();  // another card's UID, or not this card's turn
        }
        return WithCrc({*sak});
    }
    const int knownBits = ((nvb >> 4) - 2) * 8 + (nvb & 0x0F);
    if (frame.crc || knownBits < 0 || knownBits >= 40 || (nvb & 0x0F) > 7) {
        return Silent();
    }
    const auto known = std::span<const uint8_t>(frame.bytes).subspan(2);
    const auto uidCln = card_->Anticollision(level, known, knownBits);
    if (!uidCln) {
        return ready ? std::nullopt : Silent();
    }
    // The card sends the bits the reader did not give, from the next bit on;
    // the chip stores the first of them at the bit position RxAlign names.
    const auto from = static_cast<size_t>(knownBits / 8);
    std::vector<uint8_t> rest(uidCln->begin() + static_cast<std::ptrdiff_t>(from), uidCln->end());
    rest[0] = static_cast<uint8_t>(rest[0] & (0xFF << (knownBits % 8)));
    return AirAnswer{std::move(rest), 8, false};
}

}  // namespace vreader
