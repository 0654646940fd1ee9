// SPDX-License-Identifier: Apache-2.0
// What a card answers to one frame at ISO/IEC 14443-3 level: data (the
// reader chip adds and checks the CRC), a 4-bit ACK or NAK, or nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

// The 4-bit answers of MIFARE and Type 2 cards.
inline constexpr uint8_t kAck = 0x0A;
inline constexpr uint8_t kNakInvalidArgument = 0x00;  // a page or block the card does not have
inline constexpr uint8_t kNakParityOrCrc = 0x01;
inline constexpr uint8_t kNakNotAllowed = 0x04;  // Classic refusals; Type 2 counter overflow
inline constexpr uint8_t kNakWriteError = 0x05;  // Type 2: EEPROM write error

struct CardReply {
    enum class Kind {
        Silence,   // no answer: the card did not take the frame
        Data,      // bytes, sent with a CRC
        Ack,       // 4 bits: 0A
        Nak,       // 4 bits: the code
        Accepted,  // no answer, as the card's protocol has it (a value command's operand)
    };
    Kind kind = Kind::Silence;
    std::vector<uint8_t> data;  // Data only
    uint8_t nak = 0;            // Nak only

    static CardReply Bytes(std::vector<uint8_t> bytes) { return {Kind::Data, std::move(bytes), 0}; }
    static CardReply Acknowledge() { return {Kind::Ack, {}, 0}; }
    static CardReply Refuse(uint8_t code) { return {Kind::Nak, {}, code}; }
    static CardReply Quiet() { return {}; }
    static CardReply Taken() { return {Kind::Accepted, {}, 0}; }

    bool IsData() const { return kind == Kind::Data; }
    bool IsAck() const { return kind == Kind::Ack; }
    // Silence or a NAK: the card has gone back to idle or halt.
    bool Failed() const { return kind == Kind::Silence || kind == Kind::Nak; }
};

}  // namespace sim
