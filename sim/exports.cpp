// SPDX-License-Identifier: Apache-2.0
// The 25 operations of the reader library, each handed to the process-wide
// simulated reader, made at first use; the reader core serialises the calls.
#include "reader/exported_reader.h"
#include "sim/model/process_simulator.h"

BRISKOLT_EXPORT_READER_API(sim::ProcessSimulator())
