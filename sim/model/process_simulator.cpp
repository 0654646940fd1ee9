// SPDX-License-Identifier: Apache-2.0
#include "sim/model/process_simulator.h"

#include <memory>

namespace sim {
namespace {

std::unique_ptr<Simulator>& Slot() {
    static std::unique_ptr<Simulator> simulator = std::make_unique<Simulator>(ConfigFromEnvironment());
    return simulator;
}

}  // namespace

Simulator& ProcessSimulator() { return *Slot(); }

void ResetProcessSimulator(const SimConfig& config) { Slot() = std::make_unique<Simulator>(config); }

}  // namespace sim
