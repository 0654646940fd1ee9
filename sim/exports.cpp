// The 25 operations of the reader library, each handed to the process-wide
// simulated reader under its lock.
#include "sim/model/process_simulator.h"
#include "reader/reader_library.h"

using sim::Simulator;
using sim::WithProcessSimulator;

#define BRISKOLT_SIM_EXPORT(name, params, args) \
    ReaderStatus name params {                  \
        return WithProcessSimulator([&](Simulator& s) { return s.name args; }); \
    }

extern "C" {
BRISKOLT_OPERATIONS(BRISKOLT_SIM_EXPORT)
}
