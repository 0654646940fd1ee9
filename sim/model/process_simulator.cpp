#include "sim/model/process_simulator.h"

namespace sim {

std::mutex& ProcessSimulatorMutex() {
    static std::mutex mutex;
    return mutex;
}

Simulator& ProcessSimulator() {
    static Simulator simulator(ConfigFromEnvironment());
    return simulator;
}

void ResetProcessSimulator(const SimConfig& config) {
    const std::lock_guard<std::mutex> lock(ProcessSimulatorMutex());
    ProcessSimulator() = Simulator(config);
}

}  // namespace sim
