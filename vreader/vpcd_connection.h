// SPDX-License-Identifier: Apache-2.0
// The TCP connection to vpcd, pcscd's virtual reader driver: vpcd listens,
// the virtual card connects. Every message both ways is a 2-byte
// big-endian length and the payload.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vreader {

class VpcdConnection {
public:
    enum class Received { Message, Closed, Stopped, Failed };

    // Connects to vpcd; on failure IsOpen() is false and Error() says why.
    VpcdConnection(const std::string& host, uint16_t port);
    ~VpcdConnection();
    VpcdConnection(const VpcdConnection&) = delete;
    VpcdConnection& operator=(const VpcdConnection&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

    // Waits for the next message. Stopped as soon as stopFd (a signalfd, say)
    // becomes readable; Closed when vpcd closes the connection.
    Received Receive(std::vector<uint8_t>& payload, int stopFd);
    bool Send(std::span<const uint8_t> payload);

private:
    // Reads exactly out.size() bytes, still watching stopFd.
    Received ReadExactly(std::span<uint8_t> out, int stopFd);

    int fd_ = -1;
    std::string error_;
};

}  // namespace vreader
