// SPDX-License-Identifier: Apache-2.0
// The simulated reader's configuration, from its own two environment
// variables (read once, when the reader is first used):
//   BRISKOLT_SIM_CARD        a kind of the card registry (card/card_kinds.txt),
//                            any case; unset or empty: dual; anything else:
//                            none, with a warning on stderr
//   BRISKOLT_SIM_LATENCY_MS  0..10000: milliseconds each card exchange takes
//                            (unset or empty: 0; anything else: 0, with a warning)
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sim/model/card_factory.h"

namespace sim {

inline constexpr const char* kCardVariable = "BRISKOLT_SIM_CARD";
inline constexpr const char* kLatencyVariable = "BRISKOLT_SIM_LATENCY_MS";
inline constexpr long kMaxLatencyMs = 10000;

struct SimConfig {
    CardKind card = CardKind{"dual"};
    std::chrono::milliseconds latency{0};
};

// The configuration for the variables' values (null when unset). Values that
// cannot be used are described in warnings.
SimConfig ParseConfig(const char* card, const char* latencyMs, std::vector<std::string>& warnings);

// Reads the two variables and prints any warning on stderr.
SimConfig ConfigFromEnvironment();

}  // namespace sim
