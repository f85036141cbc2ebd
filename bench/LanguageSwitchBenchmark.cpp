// The main window with the catalogue of a plant (10,000 projects), offscreen: switching the
// language (TranslateMainWindow, the tree relabelled) against as many warm GetTranslatedText
// look-ups plus setting the same item texts; and the tree's response to expanding a folder and
// choosing a project, against the same with the demo catalogue. Prints the ratios.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "FreedMemory.h"
#include "PlantCatalogue.h"
#include "QuietUserServices.h"
#include "localization/CTranslateObj.h"
#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectTree.h"

namespace {

using namespace calden;
using namespace calden::bench;

// A main window over an installation, as the program builds it (with the placeholder in place
// of the plug-in frame), German chosen.
class Window {
public:
    explicit Window(PlantInstallation::Catalogue catalogue)
        : plant(catalogue), settings(plant.hives()) {
        RegisterTranslateObjClass(classes,
                                  {settings, services, lock, plant.translationDirectory()});
        dialog =
            std::make_unique<CCaldenDlg>(MainWindowEnvironment{settings, services, classes, {}});
        dialog->OnInitDialog();
        QApplication::processEvents();
    }

    QTreeWidget& tree() const {
        return *static_cast<QTreeWidget*>(dialog->control(IDC_PROJECT_TREE));
    }
    std::vector<QTreeWidgetItem*> items() const {
        std::vector<QTreeWidgetItem*> all;
        for (QTreeWidgetItemIterator it(&tree()); *it != nullptr; ++it)
            all.push_back(*it);
        return all;
    }
    // Makes the language current as ApplyLanguage does, without its settings write.
    void makeCurrent(std::uint32_t lcid) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        dialog->translator->SetCurrentLanguage(lcid, &ok);
        dialog->language.currentLcid = lcid;
    }

    PlantInstallation plant;
    SettingsStore settings;
    QuietUserServices services;
    ApplicationLock lock;
    ClassObjectTable classes;
    std::unique_ptr<CCaldenDlg> dialog;
};

// Both windows live while the application does: main makes and ends them.
struct Windows {
    Window plant{PlantInstallation::Catalogue::Plant};
    Window demo{PlantInstallation::Catalogue::Demo};
};

std::unique_ptr<Windows>& windows() {
    static std::unique_ptr<Windows> both;
    return both;
}

Window& plantWindow() {
    return windows()->plant;
}

Window& demoWindow() {
    return windows()->demo;
}

// The last top-level class folder with two projects or more, so that choosing one and then
// another always moves the selection.
QTreeWidgetItem* lastClassFolder(const QTreeWidget& tree) {
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) {
        const std::int32_t data = ProjectTree::ItemData(tree.topLevelItem(i));
        if (data >= 1 && data < kProjectItemBase && tree.topLevelItem(i)->childCount() >= 2)
            return tree.topLevelItem(i);
    }
    return nullptr;
}

std::uint32_t other(std::uint32_t lcid) {
    return lcid == kGerman ? kFrench : kGerman;
}

void LanguageSwitch(benchmark::State& state) {
    Window& window = plantWindow();
    std::uint32_t next = kFrench;
    for (auto _ : state) {
        state.PauseTiming();
        window.makeCurrent(next);
        state.ResumeTiming();
        window.dialog->TranslateMainWindow(next);
        next = other(next);
    }
    state.counters["items"] = static_cast<double>(window.items().size());
}
BENCHMARK(LanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);

// The labels of every tree item in both languages, as the window gives them.
struct Labels {
    std::vector<QTreeWidgetItem*> items;
    std::vector<std::string> german;
    std::vector<std::string> french;
};

Labels labels(Window& window) {
    Labels result;
    result.items = window.items();
    for (const std::uint32_t lcid : {kGerman, kFrench}) {
        window.makeCurrent(lcid);
        window.dialog->TranslateMainWindow(lcid);
        for (QTreeWidgetItem* item : result.items)
            (lcid == kGerman ? result.german : result.french)
                .push_back(ProjectTree::ItemLabel(item));
    }
    return result;
}

void LookUpAndSetTexts(benchmark::State& state) {
    Window& window = plantWindow();
    const Labels all = labels(window);
    IZetFdtTranslation& translator = *window.dialog->translator;
    const std::vector<std::string> paths = {
        "localization/UserMessages/Message[@resId=\"102\"]",
        "localization/UserMessages/Message[@resId=\"105\"]",
        "localization/UserMessages/Message[@resId=\"106\"]",
    };
    std::string text;
    VARIANT_BOOL found = VARIANT_FALSE;
    for (const std::string& path : paths)
        translator.GetTranslatedText(path, &text, &found);
    bool german = true;
    for (auto _ : state) {
        const std::vector<std::string>& wanted = german ? all.german : all.french;
        for (std::size_t i = 0; i < all.items.size(); ++i) {
            translator.GetTranslatedText(paths[i % paths.size()], &text, &found);
            all.items[i]->setText(0, QString::fromStdString(wanted[i]));
        }
        german = !german;
    }
    if (found == VARIANT_FALSE)
        state.SkipWithError("no text");
}
BENCHMARK(LookUpAndSetTexts)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);

// The last class folder, collapsed and expanded again, and the window brought up to date.
void expandFolder(benchmark::State& state, Window& window) {
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* folder = lastClassFolder(tree);
    for (auto _ : state) {
        tree.collapseItem(folder);
        tree.expandItem(folder);
        QApplication::processEvents();
    }
}

void PlantExpandFolder(benchmark::State& state) {
    expandFolder(state, plantWindow());
}
BENCHMARK(PlantExpandFolder)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void DemoExpandFolder(benchmark::State& state) {
    expandFolder(state, demoWindow());
}
BENCHMARK(DemoExpandFolder)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Two projects of the last class folder chosen in turn, as a click does.
void chooseProject(benchmark::State& state, Window& window) {
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* folder = lastClassFolder(tree);
    QTreeWidgetItem* projects[2] = {folder->child(0), folder->child(folder->childCount() - 1)};
    int next = 0;
    for (auto _ : state) {
        tree.setCurrentItem(projects[next]);
        QApplication::processEvents();
        next = 1 - next;
    }
}

void PlantChooseProject(benchmark::State& state) {
    chooseProject(state, plantWindow());
}
BENCHMARK(PlantChooseProject)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void DemoChooseProject(benchmark::State& state) {
    chooseProject(state, demoWindow());
}
BENCHMARK(DemoChooseProject)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemory();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The generated installation is ready before the first measurement.
    windows() = std::make_unique<Windows>();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatio(reporter, "LanguageSwitch", "LookUpAndSetTexts", 2);
    printRatio(reporter, "PlantExpandFolder", "DemoExpandFolder", 1);
    printRatio(reporter, "PlantChooseProject", "DemoChooseProject", 1);
    windows().reset();
    return 0;
}
