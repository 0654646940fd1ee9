// SPDX-License-Identifier: Apache-2.0
// The simulated reader's model behind the ReaderApi, in process: a fresh
// card for every test, with no environment to set.
#pragma once

#include "sim/model/card_factory.h"
#include "reader/reader_api.h"
#include "sim/model/simulator.h"

namespace nfc_test {

class SimulatorApi final : public reader::ReaderApi {
public:
    explicit SimulatorApi(sim::CardKind kind) : simulator_(sim::MakeCard(kind)) {}

#define NFC_TEST_FORWARD(name, params, args) \
    ReaderStatus name params override { return simulator_.name args; }
    BRISKOLT_OPERATIONS(NFC_TEST_FORWARD)
#undef NFC_TEST_FORWARD

    sim::Card& Card() { return *simulator_.CardInField(); }

private:
    sim::Simulator simulator_;
};

}  // namespace nfc_test
