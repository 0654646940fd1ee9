// SPDX-License-Identifier: Apache-2.0
// The process-wide simulated reader behind the exported functions, made at
// first use from the environment. Its calls are serialised by the reader
// core, as every library's are.
#pragma once

#include "sim/model/simulator.h"

namespace sim {

Simulator& ProcessSimulator();
// Starts the process-wide reader afresh with another configuration, for
// programs that link the exported functions in and run many sessions one
// after another (the fuzz targets); no call may be running. Not exported
// from the library.
void ResetProcessSimulator(const SimConfig& config);

}  // namespace sim
