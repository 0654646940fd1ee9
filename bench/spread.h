// SPDX-License-Identifier: Apache-2.0
// The median and quartiles of a benchmark's repeated figures, so that a
// README can quote a figure with its spread rather than one lucky run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The value below which a fraction q of the values lie (nearest rank).
inline double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

inline double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

struct Spread {
    double median, q1, q3, min, max;
};

inline Spread SpreadOf(const std::vector<double>& values) {
    return {Median(values), Quantile(values, 0.25), Quantile(values, 0.75),
            *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end())};
}

// over[i] / under[i]: figures of one round compared within the round.
inline std::vector<double> Ratios(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (size_t i = 0; i < over.size() && i < under.size(); ++i) ratios.push_back(over[i] / under[i]);
    return ratios;
}

}  // namespace bench
