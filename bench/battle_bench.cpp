// The first whole headless battle, as zarvenhold-sim runs it: quick mission 1 of the sample
// tree (take-off, combat, hits, losses and, from tick 9,984, a bail-out) for a number of ticks.
// Reports the move cycles per second and the slowest and mean move cycle in microseconds, beside
// the 333 µs budget of a tick's weapons and collisions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "sample_tree.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/temp_folder.h"

namespace {

void BM_QuickMission1Battle(benchmark::State& state) {
  testsupport::TempFolder dir("zv_battle_bench");
  const mkdata::TreeResult tree = mkdata::WriteSampleTree(dir.path());
  if (!tree.ok) {
    state.SkipWithError("the sample tree could not be written");
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<double> ticks;
  for (auto _ : state) {
    simtool::SimOptions options;
    options.dataDir = dir.path();
    options.mission = 1;
    options.ticks = state.range(0);
    options.reportEvery = 0;
    options.events = true;
    ticks.clear();
    ticks.reserve(static_cast<size_t>(options.ticks));
    options.tickSeconds = &ticks;
    if (simtool::RunSim(options, sink, sink) != 0) {
      state.SkipWithError("the battle did not run");
      break;
    }
  }
  std::fclose(sink);
  if (ticks.empty()) return;
  const double total = std::accumulate(ticks.begin(), ticks.end(), 0.0);
  state.counters["ticks_per_s"] = static_cast<double>(ticks.size()) / total;
  state.counters["mean_tick_us"] = total / static_cast<double>(ticks.size()) * 1e6;
  state.counters["slowest_tick_us"] = *std::max_element(ticks.begin(), ticks.end()) * 1e6;
  std::sort(ticks.begin(), ticks.end());
  state.counters["p99_tick_us"] = ticks[ticks.size() * 99 / 100] * 1e6;
}
// 2,500 ticks: the take-off; 5,000: the fight and the loss; 15,000: the whole ten minutes.
BENCHMARK(BM_QuickMission1Battle)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
