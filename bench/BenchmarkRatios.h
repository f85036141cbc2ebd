#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace calden::bench {

// Keeps the median time per iteration of every benchmark, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    std::map<std::string, double> seconds;
    // The user counters of every run that is no aggregate, by function and counter name.
    std::map<std::string, std::map<std::string, double>> counters;
};

// Prints `measured` / `baseline` and whether it meets the goal (at most `goal`).
void printRatio(const RatioReporter& reporter, const char* measured, const char* baseline,
                double goal);

// Prints a ratio a benchmark measured itself (a user counter) and whether it meets the goal.
void printCounter(const RatioReporter& reporter, const char* benchmark, const char* counter,
                  const char* what, double goal);

} // namespace calden::bench
