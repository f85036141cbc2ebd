// Start-up to the window shown for a returning user, German chosen, on a catalogue of 10,000
// projects, with the project of the last session opened again: the real program against a bare
// Qt program that parses the same file and shows a plain tree of it. The user has started the
// program before, so its registration and settings are in place. Both run offscreen and end
// right after their window is first painted (CALDEN_EXIT_WHEN_SHOWN=1). Prints the ratio the
// start-up is held to: the median over pairs of the two started in turn of their processor times
// (a load that drifts during the run then weighs on both alike), and the ratio of the two
// programs' separate medians of time on the clock.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sys/resource.h>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "PlantCatalogue.h"
#include "app/ExitWhenShown.h"

namespace {

using namespace calden::bench;

constexpr const char* kPairedRatio = "CaldenOverBare";

// The plant's first project (PT-100000) as the user left it: its project file, and the
// project chosen in the user's settings.
void leaveFirstProjectOpen(const PlantInstallation& plant) {
    std::ofstream(plant.catalogueFile().substr(0, plant.catalogueFile().rfind('/')) +
                  "/PT-100000.pfr")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<PlugInFrameProject version=\"1\">\n"
           "  <Device tag=\"PT-100000\" type=\"PressureTransmitter\" address=\"11\">\n"
           "    <Parameter name=\"RangeUpper\" value=\"40\"/>\n"
           "  </Device>\n"
           "</PlugInFrameProject>\n";
    calden::SettingsStore settings(plant.hives());
    calden::RegistryKey user;
    settings.createKey(calden::HKEY_CURRENT_USER, calden::kProductKey, &user);
    user.setDWord("CurrentProject", 0);
}

PlantInstallation& installation() {
    static PlantInstallation plant;
    return plant;
}

// Runs the program to its end; false when it did not end well.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, value] : installation().programEnvironment())
        environment.insert(variable, value);
    environment.insert(QString::fromLatin1(calden::ExitWhenShown::kVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void BareTreeStartup(benchmark::State& state) {
    const QStringList arguments{QString::fromStdString(installation().catalogueFile())};
    for (auto _ : state) {
        if (!run(QStringLiteral(BARE_TREE_EXECUTABLE), arguments))
            state.SkipWithError("the bare program failed");
    }
}
BENCHMARK(BareTreeStartup)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void CaldenStartup(benchmark::State& state) {
    for (auto _ : state) {
        if (!run(QStringLiteral(CALDEN_EXECUTABLE), {}))
            state.SkipWithError("calden failed");
    }
}
BENCHMARK(CaldenStartup)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// Processor seconds (user and system) the program took to its end, which a load on the machine
// changes far less than the time on the clock; nothing when it did not end well.
double childrenSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<double> timedRun(const QString& program, const QStringList& arguments) {
    const double before = childrenSeconds();
    if (!run(program, arguments))
        return std::nullopt;
    return childrenSeconds() - before;
}

// The bare program and Calden in turn; the counter is the median of the ratios of the pairs'
// processor times.
void StartupInPairs(benchmark::State& state) {
    const QStringList bareArguments{QString::fromStdString(installation().catalogueFile())};
    std::vector<double> ratios;
    for (auto _ : state) {
        const std::optional<double> bare =
            timedRun(QStringLiteral(BARE_TREE_EXECUTABLE), bareArguments);
        const std::optional<double> calden = timedRun(QStringLiteral(CALDEN_EXECUTABLE), {});
        if (!bare || !calden || *bare <= 0) {
            state.SkipWithError("a start failed");
            return;
        }
        ratios.push_back(*calden / *bare);
    }
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    state.counters[kPairedRatio] = *middle;
}
BENCHMARK(StartupInPairs)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The generated installation is ready, and the user has worked with it once, before the
    // first measurement.
    leaveFirstProjectOpen(installation());
    if (!run(QStringLiteral(CALDEN_EXECUTABLE), {})) {
        std::fputs("calden failed on its first start\n", stderr);
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printCounter(reporter, "StartupInPairs", kPairedRatio,
                 "CaldenStartup / BareTreeStartup in pairs", 1.2);
    printRatio(reporter, "CaldenStartup", "BareTreeStartup", 1.2);
    return 0;
}
