/*
 * Keeps benchmark results by function name while the console output goes on as usual, then prints
 * them against goals. The runs must be reported first: the print functions read only the stored
 * maps and print nothing for a missing entry.
 */
#include "BenchmarkRatios.h"

#include <cstdio>

namespace calden::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
            run.iterations > 0)
            seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        // Repetitions of one function write to the same entry, so the last one's counter value
        // stays.
        if (run.run_type == Run::RT_Iteration) {
            for (const auto& [name, counter] : run.counters)
                counters[run.run_name.function_name][name] = counter.value;
        }
    }
}

void printRatio(const RatioReporter& reporter, const char* measured, const char* baseline,
                double goal) {
    const auto a = reporter.seconds.find(measured);
    const auto b = reporter.seconds.find(baseline);
    if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
        return;
    // Seconds of 3 over 2 give 1.50, which meets a goal of 1.5. The unrounded ratio is compared,
    // so 1.504 prints as 1.50 but does not meet it.
    const double ratio = a->second / b->second;
    std::printf("%s / %s = %.2f (goal at most %g: %s)\n", measured, baseline, ratio, goal,
                ratio <= goal ? "met" : "NOT met");
}

void printCounter(const RatioReporter& reporter, const char* benchmark, const char* counter,
                  const char* what, double goal) {
    const auto runs = reporter.counters.find(benchmark);
    if (runs == reporter.counters.end())
        return;
    const auto value = runs->second.find(counter);
    if (value == runs->second.end())
        return;
    std::printf("%s = %.2f (goal at most %g: %s)\n", what, value->second, goal,
                value->second <= goal ? "met" : "NOT met");
}

} // namespace calden::bench
