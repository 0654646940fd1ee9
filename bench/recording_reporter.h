// SPDX-License-Identifier: Apache-2.0
// A console reporter that also keeps each benchmark's time per iteration,
// so that a benchmark can print ratios and differences after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's real and CPU time per iteration, to print the
// ratios: the mean of the repetitions when they are aggregated, else the
// average of the runs.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    struct Seconds {
        double real = 0;
        double cpu = 0;
    };

    Seconds PerIteration(const std::string& name) const {
        if (const auto mean = means_.find(name); mean != means_.end()) return mean->second;
        const auto runs = runs_.find(name);
        if (runs == runs_.end() || runs->second.count == 0) return {};
        return {runs->second.sum.real / runs->second.count, runs->second.sum.cpu / runs->second.count};
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Seconds seconds{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration) {
                Sum& sum = runs_[name];
                sum.sum.real += seconds.real;
                sum.sum.cpu += seconds.cpu;
                ++sum.count;
            } else if (run.aggregate_name == "mean") {
                means_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    struct Sum {
        Seconds sum;
        int count = 0;
    };
    std::map<std::string, Sum> runs_;
    std::map<std::string, Seconds> means_;
};

}  // namespace bench
