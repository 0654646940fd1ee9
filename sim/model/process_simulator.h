// The process-wide simulated reader behind the exported functions, made at
// first use from the environment, and the lock that serialises the calls.
#pragma once

#include <mutex>

#include "sim/model/simulator.h"

namespace sim {

std::mutex& ProcessSimulatorMutex();
Simulator& ProcessSimulator();
// Starts the process-wide reader afresh with another configuration, for
// programs that link the exported functions in and run many sessions (the
// fuzz targets). Not exported from the library.
void ResetProcessSimulator(const SimConfig& config);

template <typename Operation>
ReaderStatus WithProcessSimulator(Operation&& operation) {
    const std::lock_guard<std::mutex> lock(ProcessSimulatorMutex());
    return operation(ProcessSimulator());
}

}  // namespace sim
