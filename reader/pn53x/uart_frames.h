// SPDX-License-Identifier: Apache-2.0
// The PN532's high-speed UART frames, in either direction, for both sides of
// the line: the libnfc library's answer guard reads the chip's frames with
// it, the virtual reader the host's.
//
// 00 00 FF LEN LCS body DCS 00 (LEN + LCS = 0, body + DCS = 0, mod 256), the
// extended form 00 00 FF FF FF LENM LENL LCS body DCS 00 for bodies over 254
// bytes, the ACK 00 00 FF 00 FF 00 and the NACK 00 00 FF FF 00 00. A body
// starts with its frame identifier: D4 from the host, D5 from the chip, 7F
// alone for the chip's error frame. Preamble and postamble bytes are
// optional on the line; anything before a start code (00 FF), the host's
// wake-up fill (55 ... 00) among it, is fill or noise and is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pn53x {

// The longest body either side sends: the identifier, the code and 262
// bytes of data (libnfc's PN53x_EXTENDED_FRAME__DATA_MAX_LEN).
inline constexpr size_t kMaxFrameBody = 264;
// The longest body a normal frame carries (libnfc's
// PN53x_NORMAL_FRAME__DATA_MAX_LEN); LEN FF is taken by the extended form's
// marker and the NACK.
inline constexpr size_t kMaxNormalBody = 254;

struct UartFrame {
    enum class Kind { Ack, Nack, Info, Malformed };
    Kind kind = Kind::Malformed;
    std::vector<uint8_t> body;  // Info only, never empty
};

class UartFrameReader {
public:
    // Appends bytes read from the line.
    void Feed(std::span<const uint8_t> bytes);
    // The next whole frame, if one is there. A frame whose checksums are
    // wrong, or whose body is empty or longer than kMaxFrameBody, comes out
    // as Malformed. A header found wrong (length checksum, length) consumes
    // only its start code, so that a frame starting inside it is still
    // found; a wrong data checksum consumes the whole frame.
    std::optional<UartFrame> Next();

private:
    std::vector<uint8_t> pending_;
};

// 00 00 FF 00 FF 00.
std::vector<uint8_t> AckFrame();
// A body as a frame, in the extended form past kMaxNormalBody bytes.
std::vector<uint8_t> InfoFrame(std::span<const uint8_t> body);

}  // namespace pn53x
