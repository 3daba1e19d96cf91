// Loading a text key map: a map as large as the reader takes (every line full of distinct
// combinations) must load in a fraction of a second, however many bindings it holds.

#include <benchmark/benchmark.h>

#include <string>

#include "input/command_mapping.h"

namespace {

std::string LargestMap() {
  std::string text;
  int modifier = 0, key = 0;
  while (text.size() + Command_Mapping::kMaxLineLength < Command_Mapping::kMaxKeyFileBytes) {
    std::string line = "SHOOT";
    while (line.size() + 10 < Command_Mapping::kMaxLineLength) {
      line += ' ' + std::to_string(modifier) + '+' + std::to_string(key);
      if (++key == keytests::kKeyCodes) {
        key = 0;
        ++modifier;
      }
    }
    text += line + '\n';
  }
  return text;
}

void BM_LoadLargestKeyMap(benchmark::State& state) {
  const std::string text = LargestMap();
  Command_Mapping map;
  for (auto _ : state) {
    map.LoadKeyText(text);
    benchmark::DoNotOptimize(map.Entries().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadLargestKeyMap)->Unit(benchmark::kMillisecond);

}  // namespace
