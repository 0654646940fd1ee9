// SPDX-License-Identifier: Apache-2.0
// The answer guard's judgement, apart from any transport: the host's bytes
// tell which command the chip answers next; the chip's bytes are cut into
// frames, and each goes on to the host whole when it keeps the rules of
// nfc/answer_rules.h, or as the chip's error frame when it breaks one or is
// malformed (libnfc then fails the call with NFC_EIO). Bytes of a frame
// still coming are held back, so libnfc never reads half a frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/pn53x/uart_frames.h"

namespace nfc_reader {

class AnswerRelay {
public:
    // Bytes the host sent (to be passed on to the chip as they are).
    void FromHost(std::span<const uint8_t> bytes);
    // Bytes the chip sent; what the host may read of them.
    std::vector<uint8_t> FromChip(std::span<const uint8_t> bytes);
    // Answers refused so far.
    int Refused() const { return refused_; }

private:
    pn53x::UartFrameReader hostFrames_;
    pn53x::UartFrameReader chipFrames_;
    std::vector<uint8_t> command_;  // the host's last frame body
    std::string lastRefusal_;
    int refused_ = 0;
};

}  // namespace nfc_reader
