// SPDX-License-Identifier: Apache-2.0
// The serial front end of the virtual reader: a PN532 on a pseudo-terminal,
// speaking the high-speed UART frames to whoever opens the slave (libnfc's
// pn532_uart driver), over the same PN53x engine as the USB front end.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vreader {

class PtyPort;

// One host frame body in, one answer body out (the engine's Handle).
using FrameHandler = std::function<std::vector<uint8_t>(std::span<const uint8_t> body)>;

// Serves frames on the port until stopFd becomes readable (a signalfd for
// SIGTERM/SIGINT). Each host frame gets the ACK and the answer in one write.
void ServePn532(PtyPort& port, const FrameHandler& handle, int stopFd);

}  // namespace vreader
