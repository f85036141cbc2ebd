/*
 * Measures parsing a generated translation document and picking one text out of a parsed one by
 * query. Both documents are built before the timed loop, so generating them does not count.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "xml/XmlHelpers.h"

namespace {

// A translation-sized document: many items, each with texts in three languages.
std::string makeDocument(int items) {
    std::string text = "<localization><StringList>";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(i);
        text += "<Item id=\"" + id + "\"><locale><code>en</code><text>Item " + id +
                "</text></locale><locale><code>de</code><text>Eintrag " + id +
                "</text></locale></Item>";
    }
    text += "</StringList></localization>";
    return text;
}

void BM_LoadXml(benchmark::State& state) {
    const std::string text = makeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(calden::LoadDomDocumentFromXml(text));
    }
    // Gives throughput in bytes, which makes the 100-item and 2000-item runs comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadXml)->Arg(100)->Arg(2000);

void BM_SelectNodeText(benchmark::State& state) {
    // Ids run from 0 to 1999, so the query for item 1500 has a match: the German text "Eintrag
    // 1500", three quarters of the way through.
    const auto document = calden::LoadDomDocumentFromXml(makeDocument(2000));
    for (auto _ : state) {
        std::string text;
        calden::SelectNodeText(
            document->node(),
            "localization/StringList/Item[@id=\"1500\"]/locale[code = \"de\"]/text", &text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SelectNodeText);

} // namespace
