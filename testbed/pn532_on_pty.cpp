// SPDX-License-Identifier: Apache-2.0
#include "testbed/pn532_on_pty.h"

#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

#include "vreader/pty/pn532_pty_server.h"

namespace testbed {

Pn532OnPty::Pn532OnPty(std::unique_ptr<sim::Card> card)
    : card_(std::move(card)), engine_(card_.get()), stop_(eventfd(0, EFD_CLOEXEC)) {
    if (stop_ < 0) {
        throw std::runtime_error("no eventfd to stop the chip");
    }
    setenv("LIBNFC_AUTO_SCAN", "false", 1);
    setenv("LIBNFC_INTRUSIVE_SCAN", "false", 1);
    chip_ = std::thread([this] {
        vreader::ServePn532(
            port_,
            [this](std::span<const uint8_t> body) {
                ++frames_;
                std::vector<uint8_t> answer = engine_.Handle(body);
                std::lock_guard lock(filterMutex_);
                return filter_ ? filter_(body, std::move(answer)) : answer;
            },
            stop_);
    });
}

Pn532OnPty::~Pn532OnPty() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);  // an eventfd takes it
    chip_.join();
    close(stop_);
}

void Pn532OnPty::SetAnswerFilter(AnswerFilter filter) {
    std::lock_guard lock(filterMutex_);
    filter_ = std::move(filter);
}

std::string Pn532OnPty::Connstring() const { return "pn532_uart:" + port_.SlavePath(); }

}  // namespace testbed
