// Start-up to the window shown, German chosen, on a catalogue of 10,000 projects: the real
// program against a bare Qt program that parses the same file and shows a plain tree of it.
// Both run offscreen and end right after their window is first painted
// (CALDEN_EXIT_WHEN_SHOWN=1). Prints the ratio the start-up is held to.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "PlantCatalogue.h"
#include "app/ExitWhenShown.h"

namespace {

using namespace calden::bench;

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

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The generated installation is ready before the first measurement.
    installation();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio(reporter, "CaldenStartup", "BareTreeStartup", 2);
    return 0;
}
