// SPDX-License-Identifier: Apache-2.0
// The fuzzed PN532's serial port, in the process and in the calling thread:
// libnfc's pn532_uart driver opens PortInProcess's path, and its system
// calls on that descriptor (open, write, select, ioctl FIONREAD, read,
// tcgetattr, tcsetattr, tcflush, close) are answered here. What the host
// writes goes through the library's answer relay (nfc/answer_relay.h) to
// the chip, which answers at once; the relay's verdict is what libnfc
// reads. No pseudo-terminal, no thread, no serial timing: a read with
// nothing to read is a timeout at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "nfc/answer_guard.h"
#include "nfc/answer_relay.h"

namespace fuzz {

class PortInProcess final : public nfc_reader::GuardedPort {
public:
    // The chip: the host's bytes in, the chip's bytes (ACKs, answer frames) out.
    using Chip = std::function<std::vector<uint8_t>(std::span<const uint8_t> hostBytes)>;

    // One at a time in the process.
    explicit PortInProcess(Chip chip);
    ~PortInProcess() override;
    PortInProcess(const PortInProcess&) = delete;
    PortInProcess& operator=(const PortInProcess&) = delete;

    const std::string& HostPort() const override { return path_; }

    // For the system calls below (port_in_process.cpp).
    static PortInProcess* Current();
    int fd = -1;  // the descriptor libnfc holds, an eventfd standing for the port
    void Write(std::span<const uint8_t> bytes);
    std::vector<uint8_t> toHost;

private:
    Chip chip_;
    nfc_reader::AnswerRelay relay_;
    std::string path_ = "/telvorin-fuzz/pn532-in-process";
};

}  // namespace fuzz
