// SPDX-License-Identifier: Apache-2.0
// The answer guard: libnfc's pn532_uart driver talks to a pseudo-terminal
// of this process, and a thread relays between it and the PN532's serial
// line (nfc/answer_relay.h): the host's bytes go to the chip as they are,
// and each of the chip's frames reaches libnfc only when it keeps the rules
// of nfc/answer_rules.h, or else as the chip's error frame. So no answer
// libnfc reads can crash or corrupt the process.
//
// A line that fails (the port unplugged, the chip's program gone) closes
// the pseudo-terminal, so that libnfc's next read fails at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "nfc/answer_relay.h"
#include "nfc/chip_line.h"

namespace nfc_reader {

// The port libnfc opens in place of the chip's.
class GuardedPort {
public:
    virtual ~GuardedPort() = default;
    virtual const std::string& HostPort() const = 0;
};

// Guards the chip on a pn532_uart connection string's port; null, with the
// reason in why, when the port cannot be opened.
using PortGuardOpener =
    std::function<std::unique_ptr<GuardedPort>(const std::string& port, int baud, std::string& why)>;

// The serial port, through an AnswerGuard.
std::unique_ptr<GuardedPort> GuardSerialPort(const std::string& port, int baud, std::string& why);

class AnswerGuard final : public GuardedPort {
public:
    // Throws std::system_error when no pseudo-terminal can be made.
    explicit AnswerGuard(std::unique_ptr<ChipLine> line);
    // Stops the relay; libnfc should have closed its device first.
    ~AnswerGuard() override;
    AnswerGuard(const AnswerGuard&) = delete;
    AnswerGuard& operator=(const AnswerGuard&) = delete;

    // The pseudo-terminal libnfc opens, as its pn532_uart port.
    const std::string& HostPort() const override { return hostPort_; }

private:
    void Relay();
    void ToHost(std::span<const uint8_t> bytes);

    std::unique_ptr<ChipLine> line_;
    int master_ = -1;
    int slave_ = -1;  // held open: without a holder the master reads EIO while libnfc has the port closed
    int stop_ = -1;
    std::string hostPort_;
    AnswerRelay relay_;  // the relay thread's
    std::thread thread_;
};

}  // namespace nfc_reader
