// SPDX-License-Identifier: Apache-2.0
// What the card in the field makes of one raw frame (InCommunicateThru): the
// ISO/IEC 14443-3 activation frames (REQA, WUPA, anticollision and select at
// each cascade level), the frames a selected card takes through its one
// entry (Card::Receive: HLTA, RATS, its memory commands), and ISO/IEC
// 14443-4 blocks. The card model keeps the states; this only reads frames
// and writes answers. A frame the card does not expect sends an active or
// ready card back to idle (or halt), as ISO/IEC 14443-3 says.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/model/card.h"

namespace vreader {

struct AirFrame {
    std::vector<uint8_t> bytes;  // without the CRC
    int lastBits = 8;            // bits of the last byte
    bool crc = false;            // a valid CRC_A came with it
};

struct AirAnswer {
    std::vector<uint8_t> bytes;  // without the CRC
    int lastBits = 8;
    bool crc = false;  // the card sends a CRC_A after it
};

class CardAir {
public:
    // card: may be null (nothing answers); it must outlive this.
    explicit CardAir(sim::Card* card) : card_(card) {}

    // Nothing when the card stays silent.
    std::optional<AirAnswer> Transmit(const AirFrame& frame);
    // The card's answer to a frame at layer 3 as it goes over the air.
    static std::optional<AirAnswer> OnAir(const sim::CardReply& reply);

private:
    std::optional<AirAnswer> Activation(const AirFrame& frame);
    std::optional<AirAnswer> Silent();

    sim::Card* card_;
};

}  // namespace vreader
