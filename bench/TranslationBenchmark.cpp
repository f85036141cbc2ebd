// Loading, merging and looking up a generated translation set the size of a large product: a
// master with 20,000 items and ten language files. Prints the ratios the translation service
// is held to: LoadAndMerge against ParseOnly, GetTranslatedText against HashMapBaseline, and
// the peak memory of loading and merging against that of parsing the merged result.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "FreedMemory.h"
#include "ObjectSurroundings.h"
#include "QuietUserServices.h"
#include "localization/CTranslateObj.h"
#include "localization/TranslationMerge.h"
#include "localization/TranslationPath.h"
#include "xml/XmlHelpers.h"

namespace {

using namespace calden;
using bench::ObjectSurroundings;

constexpr int kItems = 20000;
constexpr int kLanguageFiles = 10;
constexpr int kLookedUpItems = 200;

const char* const kCodes[kLanguageFiles] = {"de", "fr", "es", "it", "nl",
                                            "pt", "sv", "pl", "cs", "fi"};

std::string itemPath(int item) {
    return "localization/StringList/Item[@id=\"" + std::to_string(item) + "\"]";
}

std::string translationFile(const char* code, std::uint32_t lcid) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<localization>\n"
                       "<general><languages><language lcid=\"" +
                       std::to_string(lcid) + "\" code=\"" + code + "\">Language " + code +
                       "</language></languages></general>\n<StringList>\n";
    for (int i = 0; i < kItems; ++i) {
        const std::string id = std::to_string(i);
        text += "<Item id=\"" + id + "\" resId=\"" + id + "\"><locale code=\"" + code + "\">Text " +
                id + " in " + code + "</locale></Item>\n";
    }
    return text + "</StringList>\n</localization>\n";
}

// The generated files.
class TranslationSet {
public:
    TranslationSet() {
        if (!directory_.isValid())
            throw std::runtime_error("no temporary directory");
        path_ = directory_.path().toStdString() + "/Translation/";
        std::filesystem::create_directories(path_);
        write(kMasterTranslationFile, translationFile("en", 1033));
        for (int i = 0; i < kLanguageFiles; ++i)
            write("TranslationFile_" + std::string(kCodes[i]) + ".xml",
                  translationFile(kCodes[i], 2000u + static_cast<std::uint32_t>(i)));
    }

    const std::string& directory() const { return path_; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().string());
        return names;
    }
    TranslationContext context() { return surroundings_.context(path_); }
    // Beside the translation directory, not in it.
    std::string outsidePath(const std::string& name) const {
        return directory_.path().toStdString() + "/" + name;
    }

private:
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ + name, std::ios::binary) << text;
    }

    QTemporaryDir directory_;
    std::string path_;
    ObjectSurroundings surroundings_;
};

TranslationSet& translationSet() {
    static TranslationSet set;
    return set;
}

// Both load benchmarks release what they made outside the measured time: the parsed documents
// here, the merged document of the object there.
void ParseOnly(benchmark::State& state) {
    const std::vector<std::string> files = translationSet().files();
    for (auto _ : state) {
        std::vector<XmlDocument> documents(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            benchmark::DoNotOptimize(documents[i].load(files[i]));
        state.PauseTiming();
        documents.clear();
        state.ResumeTiming();
    }
}
// Loading takes long and the timings of a shared machine wander: the ratios use the median of
// several repetitions.
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);

void LoadAndMerge(benchmark::State& state) {
    // Creating the object runs LoadTranslationFiles, then makes English current.
    for (auto _ : state) {
        auto object = CTranslateObj::Create(translationSet().context());
        state.PauseTiming();
        if (object->languageCode() != "en")
            state.SkipWithError("translation files did not load");
        object.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadAndMerge)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);

// Query strings as the object builds them for German.
std::vector<std::string> germanQueries() {
    std::vector<std::string> queries;
    for (int i = 0; i < kLookedUpItems; ++i)
        queries.push_back(itemPath(i * (kItems / kLookedUpItems)) + "/locale[@code = \"de\"]");
    return queries;
}

void HashMapBaseline(benchmark::State& state) {
    std::unordered_map<std::string, std::string> texts;
    const std::vector<std::string> queries = germanQueries();
    for (const std::string& query : queries)
        texts.emplace(query, "Text in de");
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = texts.find(queries[next]);
        benchmark::DoNotOptimize(found);
        next = (next + 1) % queries.size();
    }
}
BENCHMARK(HashMapBaseline)->Repetitions(5);

// An object with German current and every looked-up item asked once.
std::shared_ptr<CTranslateObj> germanObject(const std::vector<std::string>& paths) {
    auto object = CTranslateObj::Create(translationSet().context());
    VARIANT_BOOL ok = VARIANT_FALSE;
    object->SetCurrentLanguage(2000, &ok);
    std::string text;
    for (const std::string& path : paths) {
        object->GetTranslatedText(path, &text, &ok);
        object->HasEntry(path, &ok);
    }
    return object;
}

std::vector<std::string> lookedUpPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < kLookedUpItems; ++i)
        paths.push_back(itemPath(i * (kItems / kLookedUpItems)));
    return paths;
}

void GetTranslatedText(benchmark::State& state) {
    const std::vector<std::string> paths = lookedUpPaths();
    auto object = germanObject(paths);
    IZetFdtTranslation& translation = *object;
    std::string text;
    VARIANT_BOOL found = VARIANT_FALSE;
    std::size_t next = 0;
    for (auto _ : state) {
        translation.GetTranslatedText(paths[next], &text, &found);
        benchmark::DoNotOptimize(text);
        next = (next + 1) % paths.size();
    }
    if (found == VARIANT_FALSE)
        state.SkipWithError("item not found");
}
BENCHMARK(GetTranslatedText)->Repetitions(5);

void HasEntry(benchmark::State& state) {
    const std::vector<std::string> paths = lookedUpPaths();
    auto object = germanObject(paths);
    IZetFdtTranslation& translation = *object;
    VARIANT_BOOL exists = VARIANT_FALSE;
    std::size_t next = 0;
    for (auto _ : state) {
        translation.HasEntry(paths[next], &exists);
        benchmark::DoNotOptimize(exists);
        next = (next + 1) % paths.size();
    }
    if (exists == VARIANT_FALSE)
        state.SkipWithError("item not found");
}
BENCHMARK(HasEntry)->Repetitions(5);

// --- Peak memory --------------------------------------------------------------------------------
// Each peak is measured in a process of its own, started afresh from this program, so that the
// peaks of the benchmarks above and of each other do not mix: the load and merge of the
// generated set against parsing one file that holds its merged result.

constexpr std::string_view kPeakOption = "--peak-of";

// The highest resident size of this process so far, in KiB.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Runs one measurement in this process and prints its peak; `what` is "load-and-merge" (the
// directory as a translation object loads it) or "parse" (one file).
int measurePeak(const std::string& what, const std::string& path) {
    if (what == "load-and-merge") {
        ObjectSurroundings surroundings;
        auto object = CTranslateObj::Create(surroundings.context(path));
        if (object->languageCode() != "en")
            return 1;
    } else if (what == "parse") {
        XmlDocument document;
        if (!document.load(path))
            return 1;
    } else {
        return 1;
    }
    std::printf("%ld\n", peakKiB());
    return 0;
}

// The peak, in KiB, of a fresh process of this program running one measurement.
std::optional<long> peakInOwnProcess(const std::string& what, const std::string& path) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "'" + self + "' " + std::string(kPeakOption) + " " + what + " '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    long peak = -1;
    const bool read = std::fscanf(pipe, "%ld", &peak) == 1;
    if (::pclose(pipe) != 0 || !read || peak <= 0)
        return std::nullopt;
    return peak;
}

void printPeakRatio(double goal) {
    // The merged result as one file, made the way the object makes it.
    XmlDocument merged;
    if (!merged.load(translationSet().directory() + kMasterTranslationFile))
        return;
    std::vector<std::string> languages;
    for (const std::string& file : translationSet().files()) {
        if (std::filesystem::path(file).filename() != kMasterTranslationFile)
            languages.push_back(file);
    }
    std::sort(languages.begin(), languages.end());
    LanguageMerger(merged).mergeFiles(languages);
    const std::string mergedFile = translationSet().outsidePath("merged.xml");
    if (Failed(merged.save(mergedFile)))
        return;

    const std::optional<long> loadAndMerge =
        peakInOwnProcess("load-and-merge", translationSet().directory());
    const std::optional<long> parse = peakInOwnProcess("parse", mergedFile);
    if (!loadAndMerge || !parse) {
        std::printf("peak memory: not measured\n");
        return;
    }
    const double ratio = static_cast<double>(*loadAndMerge) / static_cast<double>(*parse);
    std::printf("peak memory: LoadAndMerge %.1f MiB, ParseMerged %.1f MiB\n",
                static_cast<double>(*loadAndMerge) / 1024.0, static_cast<double>(*parse) / 1024.0);
    std::printf("PeakLoadAndMerge / PeakParseMerged = %.2f (goal at most %.1f: %s)\n", ratio, goal,
                ratio <= goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    // A peak measurement asked for by the run below, in a process of its own.
    if (argc == 4 && argv[1] == kPeakOption) {
        try {
            return measurePeak(argv[2], argv[3]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }

    calden::bench::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    calden::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    calden::bench::printRatio(reporter, "LoadAndMerge", "ParseOnly", 2);
    calden::bench::printRatio(reporter, "GetTranslatedText", "HashMapBaseline", 3);
    try {
        printPeakRatio(1.5);
    } catch (const std::exception& error) {
        std::printf("peak memory: not measured (%s)\n", error.what());
    }
    return 0;
}
