// What a client of the local server can make one call cost, on a 7.5 MB translation document:
// loading it with the memory bound the server sets (against parsing it alone), the costliest
// look-up the server takes (a path of 4 KiB whose tests hold for every element, stopped by the
// look-up budget) against a plain look-up, and how the server's estimate of the tree's memory
// compares with what the allocator holds for it.

#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "FreedMemory.h"
#include "ObjectSurroundings.h"
#include "app/LocalServer.h"
#include "localization/CTranslateObj.h"
#include "localization/TranslationMerge.h"
#include "xml/XmlDocument.h"

namespace {

using namespace calden;

constexpr std::size_t kDocumentBytes = 7'500'000;

// Items as the translation files hold them, until the text has its size.
const std::string& largeDocument() {
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<localization>\n"
                          "<general><languages><language lcid=\"1033\" code=\"en\"/>"
                          "</languages></general>\n<StringList>\n";
        for (int item = 0; xml.size() < kDocumentBytes; ++item) {
            const std::string id = std::to_string(item);
            xml += "<Item id=\"" + id + "\" resId=\"" + id + "\"><locale code=\"en\">Text " + id +
                   "</locale></Item>\n";
        }
        return xml + "</StringList>\n</localization>\n";
    }();
    return text;
}

// The longest path the server takes, each test holding for every item, so that the look-up
// runs until its budget ends.
std::string costliestPath() {
    std::string path = "localization/StringList/Item";
    while (path.size() + 14 <= ServerBounds().pathBytes)
        path += "[@id]";
    return path + "[@id=\"none\"]";
}

// A translation object as the server makes them, holding the large document.
class ServerObject {
public:
    ServerObject() {
        if (!directory_.isValid())
            throw std::runtime_error("no temporary directory");
        // A master of its own, so that creation finds one; the document comes next.
        QFile master(directory_.filePath(QString::fromLatin1(kMasterTranslationFile)));
        if (!master.open(QIODevice::WriteOnly) || master.write("<localization/>") < 0)
            throw std::runtime_error("no master file");
        master.close();
        object_ = CTranslateObj::Create(surroundings_.context(directory_.path().toStdString() + "/",
                                                              ServerBounds().cacheBytes));
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (object_->LoadTranslationXmlWithin(largeDocument(), ServerBounds().documentBytes, &ok) !=
            S_OK)
            throw std::runtime_error("the document does not load");
        object_->SetCurrentLanguage(1033, &ok);
    }
    CTranslateObj& object() { return *object_; }

private:
    QTemporaryDir directory_;
    bench::ObjectSurroundings surroundings_;
    std::shared_ptr<CTranslateObj> object_;
};

void ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        XmlDocument document;
        benchmark::DoNotOptimize(document.loadXml(largeDocument()));
        state.PauseTiming();
        document = XmlDocument();
        state.ResumeTiming();
    }
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void LoadWithinBound(benchmark::State& state) {
    for (auto _ : state) {
        XmlDocument document;
        benchmark::DoNotOptimize(document.loadXml(largeDocument(), ServerBounds().documentBytes));
        state.PauseTiming();
        document = XmlDocument();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadWithinBound)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void CostliestLookUp(benchmark::State& state) {
    ServerObject server;
    const std::string path = costliestPath();
    for (auto _ : state) {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        const auto hr =
            server.object().LookUpText(path, ServerBounds().lookUpBudget, &text, &found);
        if (hr)
            state.SkipWithError("the look-up was not stopped by its budget");
    }
}
BENCHMARK(CostliestLookUp)->Unit(benchmark::kMillisecond)->Repetitions(3);

void PlainLookUp(benchmark::State& state) {
    ServerObject server;
    int item = 0;
    for (auto _ : state) {
        // Another item each time, mostly not in the cache.
        const std::string path =
            "localization/StringList/Item[@id=\"" + std::to_string(item++ % 90'000) + "\"]";
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        benchmark::DoNotOptimize(
            server.object().LookUpText(path, ServerBounds().lookUpBudget, &text, &found));
    }
}
BENCHMARK(PlainLookUp)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The server's estimate of the tree against the heap it takes (glibc's count of bytes in use).
void printEstimate() {
    const std::size_t before = mallinfo2().uordblks;
    XmlDocument document;
    if (!document.loadXml(largeDocument()))
        return;
    const std::size_t held = mallinfo2().uordblks - before;
    const std::size_t estimate = document.estimatedBytes();
    std::printf("7.5 MB document: tree %.1f MiB on the heap, estimated %.1f MiB (%.2f of it; "
                "goal at least 1: the bound counts no less than is held)\n",
                static_cast<double>(held) / (1 << 20), static_cast<double>(estimate) / (1 << 20),
                static_cast<double>(estimate) / static_cast<double>(held));
}

} // namespace

int main(int argc, char** argv) {
    calden::bench::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    calden::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    calden::bench::printRatio(reporter, "LoadWithinBound", "ParseOnly", 1.2);
    const auto costliest = reporter.seconds.find("CostliestLookUp");
    if (costliest != reporter.seconds.end())
        std::printf("CostliestLookUp: %.1f ms (goal at most 100 ms)\n", costliest->second * 1e3);
    printEstimate();
    return 0;
}
