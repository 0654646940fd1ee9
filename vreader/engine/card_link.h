// SPDX-License-Identifier: Apache-2.0
// How the PC/SC reader's firmware reaches its card: the storage-card
// commands as frames through the card's one entry (Card::Receive), with
// what the reader itself knows (the card's memory from its kind, the sector
// it authenticated) naming a refusal the way the reader reports it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "card/classic_rules.h"
#include "reader/reader_library.h"
#include "sim/model/card.h"

namespace vreader {

class CardLink {
public:
    explicit CardLink(sim::Card* card) : card_(card) {}

    ReaderStatus Authenticate(int32_t block, card::KeyType key, std::span<const uint8_t, 6> keyBytes);
    ReaderStatus Read(int32_t block, std::array<uint8_t, 16>& out);
    // 16 bytes to a Classic block; 4 (WRITE) or 16 (COMPATIBILITY WRITE) to a page.
    ReaderStatus Write(int32_t block, std::span<const uint8_t> data);
    // The value commands: each OK, or a status that names no detail.
    ReaderStatus ReadValue(int32_t block, int32_t& value);
    ReaderStatus WriteValue(int32_t block, int32_t value);
    ReaderStatus ChangeValue(int32_t block, card::ValueChange change, int32_t amount);
    ReaderStatus RestoreTransfer(int32_t from, int32_t to);

private:
    // The Classic block checks the reader makes before sending: range,
    // selection, the sector authenticated.
    ReaderStatus ClassicBlock(int32_t block);
    // One frame; OK when the card answers as wanted.
    bool Send(std::span<const uint8_t> frame, sim::CardReply::Kind wanted, sim::CardReply* reply = nullptr);

    sim::Card* card_;
    // The sector authenticated, and in which selection of the card.
    std::optional<int> sector_;
    uint64_t selection_ = 0;
};

}  // namespace vreader
