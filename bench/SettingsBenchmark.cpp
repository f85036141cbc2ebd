// Reading a settings file with many values in one key, and with many keys: both are one pass
// over the text, so the time per value stays flat as the file grows.

#include <string>

#include <benchmark/benchmark.h>

#include "platform/RegFile.h"

namespace {

std::string manyValues(int count) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Many]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    return text;
}

std::string manyKeys(int count) {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    for (int i = 0; i < count; ++i)
        text += "[HKEY_CURRENT_USER\\Many\\Key" + std::to_string(i) + "]\n\"v\"=\"x\"\n";
    return text;
}

template <std::string (*Make)(int)>
void BM_ReadSettingsFile(benchmark::State& state) {
    const std::string text = Make(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(calden::regfile::parse(text, calden::Hive::CurrentUser));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadSettingsFile<manyValues>)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSettingsFile<manyKeys>)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
