// SPDX-License-Identifier: Apache-2.0
// A Type 2 card of each kind, selected, driven frame by frame through its
// one entry, with the frames and answers written in hexadecimal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/model/card_factory.h"
#include "sim/model/type2_card.h"

namespace sim::test {

inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// An answer as text: the data in hex, "ACK", "NAK n", "-" for silence,
// "taken" for a frame taken without an answer.
inline std::string Describe(const CardReply& reply) {
    switch (reply.kind) {
    case CardReply::Kind::Data:
        return ToHex(reply.data);
    case CardReply::Kind::Ack:
        return "ACK";
    case CardReply::Kind::Nak:
        return "NAK " + std::to_string(reply.nak);
    case CardReply::Kind::Accepted:
        return "taken";
    case CardReply::Kind::Silence:
        break;
    }
    return "-";
}

struct Type2Fixture {
    explicit Type2Fixture(CardKind kind) : owned(MakeCard(kind)), card(dynamic_cast<Type2Card&>(*owned)) {
        card.WakeUpAndSelect();
    }
    // The card's answer to one frame.
    std::string Send(const std::string& frame) { return Describe(card.Receive(Hex(frame))); }
    void Reselect() { card.WakeUpAndSelect(); }

    std::unique_ptr<Card> owned;
    Type2Card& card;
};

}  // namespace sim::test
