// SPDX-License-Identifier: Apache-2.0
// Transcripts of the virtual reader's tests: what the host sends, one PN53x
// frame or one APDU at a time, and the whole answer each gets, on a
// factory-fresh card of one kind. Answers are compared as hex text, so a
// failure shows every byte and the step that sent it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/model/card.h"
#include "sim/model/card_factory.h"

namespace vreader::test {

// One exchange: what the host sends, and the whole answer ("" for none).
struct Step {
    const char* send;
    const char* expect;
};

struct Transcript {
    const char* name;
    sim::CardKind kind;
    std::vector<Step> steps;
    bool vendorCommands = true;  // the reader firmware's vendor set (firmware transcripts only)

    friend void PrintTo(const Transcript& transcript, std::ostream* os) { *os << transcript.name; }
};

// What answers the host: a PN53x engine, a reader's firmware.
using Exchange = std::function<std::vector<uint8_t>(std::span<const uint8_t>)>;

// Sends each step in turn and expects its whole answer.
void ExpectAnswers(std::span<const Step> steps, const Exchange& exchange);

// Parameterised suites are named after their transcripts.
std::string TranscriptName(const ::testing::TestParamInfo<Transcript>& info);

// The PN53x engine's transcripts, each on a factory-fresh card of its kind
// (the test is in pn53x_engine_test.cpp; each file instantiates it with its
// own transcripts).
class Pn53xScript : public ::testing::TestWithParam<Transcript> {};

}  // namespace vreader::test
