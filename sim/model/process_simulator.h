// The process-wide simulated reader behind the exported functions, made at
// first use from the environment, and the lock that serialises the calls.
#pragma once

#include <mutex>

#include "simulator.h"

namespace sim {

std::mutex& ProcessSimulatorMutex();
Simulator& ProcessSimulator();

template <typename Operation>
ReaderStatus WithProcessSimulator(Operation&& operation) {
    const std::lock_guard<std::mutex> lock(ProcessSimulatorMutex());
    return operation(ProcessSimulator());
}

}  // namespace sim
