// SPDX-License-Identifier: Apache-2.0
#include "sim/model/sim_config.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace sim {

namespace {

std::optional<long> ParseMilliseconds(std::string_view text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > kMaxLatencyMs) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

SimConfig ParseConfig(const char* card, const char* latencyMs, std::vector<std::string>& warnings) {
    SimConfig config;
    if (card != nullptr && *card != '\0') {
        if (const auto kind = ParseCardKind(card)) {
            config.card = *kind;
        } else {
            config.card = CardKind{"none"};
            warnings.push_back(std::string(kCardVariable) + "=" + card +
                               " is not a card kind (choose " + card::CardKindChoices() + "); the field stays empty");
        }
    }
    if (latencyMs != nullptr && *latencyMs != '\0') {
        if (const auto ms = ParseMilliseconds(latencyMs)) {
            config.latency = std::chrono::milliseconds(*ms);
        } else {
            warnings.push_back(std::string(kLatencyVariable) + "=" + latencyMs +
                               " is not a whole number of milliseconds from 0 to 10000; using 0");
        }
    }
    return config;
}

SimConfig ConfigFromEnvironment() {
    std::vector<std::string> warnings;
    const SimConfig config = ParseConfig(std::getenv(kCardVariable), std::getenv(kLatencyVariable), warnings);
    for (const auto& warning : warnings) {
        std::fprintf(stderr, "briskolt simulated reader: %s\n", warning.c_str());
    }
    return config;
}

}  // namespace sim
