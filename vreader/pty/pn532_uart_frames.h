// SPDX-License-Identifier: Apache-2.0
// The PN532's high-speed UART framing, seen from the chip's side: host
// frames cut out of the byte stream, and answers wrapped for the host.
//
// Host frame: 00 00 FF LEN LCS D4 CMD data DCS 00 (LEN + LCS = 0, and the
// body D4 CMD data + DCS = 0, mod 256), or the extended form 00 00 FF FF FF
// LENM LENL LCS body DCS 00. Between frames the host may send the wake-up
// fill (55, 00) and ACK frames that abort a command; both are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vreader {

class Pn532UartDeframer {
public:
    // Appends bytes read from the line.
    void Feed(std::span<const uint8_t> bytes);
    // The next complete host frame body (D4 CMD data...), if one is there.
    // Frames with a bad checksum are dropped, as the chip drops them.
    std::optional<std::vector<uint8_t>> NextFrame();
    // A NACK frame came: the host asks for the last answer again.
    bool TakeResendRequest();

private:
    std::vector<uint8_t> pending_;
    bool resend_ = false;
};

// The chip's ACK frame: 00 00 FF 00 FF 00.
std::vector<uint8_t> AckFrame();
// An answer body (D5 CMD+1 data, or 7F for the error frame) as a frame;
// bodies over 254 bytes go in the extended form.
std::vector<uint8_t> AnswerFrame(std::span<const uint8_t> body);

}  // namespace vreader
