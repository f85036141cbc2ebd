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
};

// Prints `measured` / `baseline` and whether it meets the goal (at most `goal`).
void printRatio(const RatioReporter& reporter, const char* measured, const char* baseline,
                double goal);

} // namespace calden::bench
