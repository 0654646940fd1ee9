// SPDX-License-Identifier: Apache-2.0
// What the fuzzed PN532 answers: for each host frame, the PN53x engine's own
// answer over a card model, or, as the input says, that answer spoiled: the
// error frame, a wrong answer code, a status byte of the input's choosing,
// cut short, grown (past 254 bytes too, the extended frame), or any bytes at
// all. Every answer is a whole frame (the target frames it), so libnfc
// never waits for bytes that do not come.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "vreader/engine/pn53x_engine.h"

namespace fuzz {

class ChipAnswers {
public:
    // input is the chip's own (the pty server's thread reads it, nobody else).
    ChipAnswers(FuzzInput& input, sim::Card* card) : input_(input), engine_(card) {}

    // The answer body to one host frame body; never empty.
    std::vector<uint8_t> Answer(std::span<const uint8_t> frame);

private:
    std::vector<uint8_t> Spoil(std::vector<uint8_t> answer);

    FuzzInput& input_;
    vreader::Pn53xEngine engine_;
};

}  // namespace fuzz
