// SPDX-License-Identifier: Apache-2.0
// A PN532 on a pseudo-terminal of this process, served by a thread of its
// own: the PN53x engine answers each frame over one card of the simulator's
// model. libnfc's pn532_uart driver opens Connstring(), as it would a board
// on a serial line, and no other process is involved: the caller's thread
// and the chip's never share a pty with anybody else.
//
// The constructor sets LIBNFC_AUTO_SCAN and LIBNFC_INTRUSIVE_SCAN to false
// for the process, so that libnfc looks at no device of the machine.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/model/card.h"
#include "vreader/engine/pn53x_engine.h"
#include "vreader/pty/pty_port.h"

namespace testbed {

class Pn532OnPty {
public:
    // card null: an empty field. Throws std::runtime_error (or the pty's
    // std::system_error) when the chip cannot be served.
    explicit Pn532OnPty(std::unique_ptr<sim::Card> card);
    // Stops the chip: a client of the pty should have closed its device first.
    ~Pn532OnPty();
    Pn532OnPty(const Pn532OnPty&) = delete;
    Pn532OnPty& operator=(const Pn532OnPty&) = delete;

    // "pn532_uart:<the pty's slave path>".
    std::string Connstring() const;
    // The frames the chip has answered so far.
    int Frames() const { return frames_; }

    // From now on each answer is the filter's, given the host frame and the
    // engine's answer (a broken chip, for the tests of the answer guard);
    // an empty filter: the engine's answers again. Bodies, D4.../D5...
    using AnswerFilter = std::function<std::vector<uint8_t>(std::span<const uint8_t> frame, std::vector<uint8_t> answer)>;
    void SetAnswerFilter(AnswerFilter filter);

private:
    std::unique_ptr<sim::Card> card_;
    vreader::Pn53xEngine engine_;  // the chip's thread only
    vreader::PtyPort port_;
    int stop_;
    std::atomic<int> frames_{0};
    std::mutex filterMutex_;
    AnswerFilter filter_;
    std::thread chip_;
};

}  // namespace testbed
