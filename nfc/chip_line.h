// SPDX-License-Identifier: Apache-2.0
// The line to a PN532 on the chip's side of the answer guard: a serial port
// in use, or (under the fuzzer) a chip in the process that answers inside
// Write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nfc_reader {

class ChipLine {
public:
    virtual ~ChipLine() = default;
    // Passes bytes the host sent on to the chip; false when the line is gone.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // Appends what the chip has sent, without waiting; false when the line
    // is gone.
    virtual bool Read(std::vector<uint8_t>& bytes) = 0;
    // Becomes readable when the chip has sent something; -1 for a line whose
    // chip answers within Write.
    virtual int WaitFd() const = 0;
};

// Opens the line a pn532_uart connection string's port names; null, with
// the reason in why, when it cannot be opened.
using ChipLineOpener = std::function<std::unique_ptr<ChipLine>(const std::string& port, int baud, std::string& why)>;

// A serial port in raw mode, 8N1, at the given rate (a pseudo-terminal
// ignores it).
std::unique_ptr<ChipLine> OpenSerialLine(const std::string& port, int baud, std::string& why);

}  // namespace nfc_reader
