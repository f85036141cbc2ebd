// The catalogue of a plant (10,000 projects in 50 classes, names and descriptions in three
// languages) loaded, shown in the project tree and relabelled in German, against parsing the
// same file and filling a plain tree with one item per project. Prints the ratio the catalogue
// is held to; the steps are measured one by one as well.

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "FreedMemory.h"
#include "PlainTree.h"
#include "PlantCatalogue.h"
#include "QuietUserServices.h"
#include "localization/CTranslateObj.h"
#include "projects/ProjectTree.h"
#include "uitranslation/UserMessages.h"

namespace {

using namespace calden;
using namespace calden::bench;

// The installation with its settings, and a translation object with German current: the
// window has made the language current before it fills its tree.
class PlantSetup {
public:
    PlantSetup()
        : settings(plant.hives()), translator(CTranslateObj::Create(
                                       {settings, services, lock, plant.translationDirectory()})) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        translator->SetCurrentLanguage(kGerman, &ok);
    }

    ProjectTree::Context context(Catalogue* catalogue) {
        return {catalogue,
                [this](std::int32_t id) {
                    std::string text;
                    GetUserMessage(translator.get(), id, &text);
                    return text;
                },
                [] { return kGerman; }, [] { return true; }};
    }

    PlantInstallation plant;
    SettingsStore settings;
    QuietUserServices services;
    ApplicationLock lock;
    std::shared_ptr<CTranslateObj> translator;
};

PlantSetup& setup() {
    static PlantSetup plant;
    return plant;
}

// The tree and what it shows are made and destroyed outside the measured time.
struct Shown {
    Catalogue catalogue;
    std::unique_ptr<QTreeWidget> widget = std::make_unique<QTreeWidget>();
    std::unique_ptr<ProjectTree> tree;
};

// The floor: the document parsed and the tree filled with one item per project under its
// class, the classes added in one step. Like the catalogue's, the document and the tree are
// freed outside the measured time.
void PlainFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto widget = std::make_unique<QTreeWidget>();
        state.ResumeTiming();
        PlainDocument document = FillPlainTree(*widget, setup().plant.catalogueFile());
        state.PauseTiming();
        const bool filled = widget->topLevelItemCount() == kPlantClasses;
        document.reset();
        widget.reset();
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("the catalogue did not load");
            break;
        }
    }
}
BENCHMARK(PlainFill)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// What the window does with its catalogue up to the first display: LoadCatalogue while it is
// constructed, then FillProjectTree and RelabelProjectTree in OnInitDialog.
void LoadFillRelabel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        state.ResumeTiming();
        LoadCatalogue(setup().settings, &shown->catalogue);
        shown->tree =
            std::make_unique<ProjectTree>(*shown->widget, setup().context(&shown->catalogue));
        shown->tree->FillProjectTree();
        shown->tree->RelabelProjectTree();
        state.PauseTiming();
        const bool loaded = shown->catalogue.ProjectCount() == kPlantProjects;
        shown.reset();
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the catalogue did not load");
            break;
        }
    }
}
BENCHMARK(LoadFillRelabel)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The three steps alone.
void Load(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        state.ResumeTiming();
        LoadCatalogue(setup().settings, &shown->catalogue);
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void Fill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        LoadCatalogue(setup().settings, &shown->catalogue);
        shown->tree =
            std::make_unique<ProjectTree>(*shown->widget, setup().context(&shown->catalogue));
        state.ResumeTiming();
        shown->tree->FillProjectTree();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void Relabel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        LoadCatalogue(setup().settings, &shown->catalogue);
        shown->tree =
            std::make_unique<ProjectTree>(*shown->widget, setup().context(&shown->catalogue));
        shown->tree->FillProjectTree();
        state.ResumeTiming();
        shown->tree->RelabelProjectTree();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Relabel)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemory();
    // Widgets without a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The generated installation is ready before the first measurement.
    setup();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio(reporter, "LoadFillRelabel", "PlainFill", 2);
    return 0;
}
