#include "process_simulator.h"

namespace sim {

std::mutex& ProcessSimulatorMutex() {
    static std::mutex mutex;
    return mutex;
}

Simulator& ProcessSimulator() {
    static Simulator simulator(ConfigFromEnvironment());
    return simulator;
}

}  // namespace sim
