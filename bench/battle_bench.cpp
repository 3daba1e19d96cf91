// The first whole headless battle, as zarvenhold-sim runs it: quick mission 1 of the sample
// tree (take-off, combat, hits, losses and, from tick 9,984, a bail-out) for a number of ticks.
// Reports the move cycles per second and the slowest and mean move cycle in microseconds, beside
// the 333 µs budget of a tick's weapons and collisions; and the same battle heard (--audio: the
// loopback output mixed into a WAVE file after every move cycle) against it unheard.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "sample_tree.h"
#include "bench_smoke.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/temp_folder.h"

namespace {

// The smoke run flies every benchmark once, on a short battle.
using benchsupport::SmokeRun;
constexpr int64_t kSmokeTicks = 300;

// The sample tree, only read: the one ZV_SAMPLE_DATA names (the tests' shared tree), else one
// written once for all the benchmarks.
const std::string* SampleTree() {
  static const std::string shared = [] {
    const char* named = std::getenv("ZV_SAMPLE_DATA");
    return std::string(named != nullptr ? named : "");
  }();
  if (!shared.empty()) return &shared;
  static const testsupport::TempFolder dir("zv_battle_bench");
  static const bool written = mkdata::WriteSampleTree(dir.path()).ok;
  return written ? &dir.path() : nullptr;
}

// Quick mission 1 on the sample tree, the options set further by `configure` (given a scratch
// folder of the run's own); the seconds of every move cycle of the last run, empty when it did
// not run.
std::vector<double> RunMission1(
    benchmark::State& state, const char* folder,
    const std::function<void(simtool::SimOptions&, const std::string&)>& configure) {
  testsupport::TempFolder scratch(folder);
  std::vector<double> ticks;
  const std::string* tree = SampleTree();
  if (tree == nullptr) {
    state.SkipWithError("the sample tree could not be written");
    return ticks;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    simtool::SimOptions options;
    options.dataDir = *tree;
    options.mission = 1;
    options.reportEvery = 0;
    configure(options, scratch.path());
    ticks.clear();
    ticks.reserve(static_cast<size_t>(std::max(0L, options.ticks)));
    options.tickSeconds = &ticks;
    if (simtool::RunSim(options, sink, sink) != 0) {
      state.SkipWithError("the battle did not run");
      ticks.clear();
      break;
    }
  }
  std::fclose(sink);
  return ticks;
}

void BM_QuickMission1Battle(benchmark::State& state) {
  std::vector<double> ticks =
      RunMission1(state, "zv_battle_bench", [&](simtool::SimOptions& o, const std::string&) {
        o.ticks = state.range(0);
        o.events = true;
      });
  if (ticks.empty()) return;
  const double total = std::accumulate(ticks.begin(), ticks.end(), 0.0);
  state.counters["ticks_per_s"] = static_cast<double>(ticks.size()) / total;
  state.counters["mean_tick_us"] = total / static_cast<double>(ticks.size()) * 1e6;
  state.counters["slowest_tick_us"] = *std::max_element(ticks.begin(), ticks.end()) * 1e6;
  std::sort(ticks.begin(), ticks.end());
  state.counters["p99_tick_us"] = ticks[ticks.size() * 99 / 100] * 1e6;
}
// 2,500 ticks: the take-off; 5,000: the fight and the loss; 15,000: the whole ten minutes.
void BattleSizes(benchmark::internal::Benchmark* b) {
  if (SmokeRun()) {
    b->Arg(kSmokeTicks)->Iterations(1);
  } else {
    b->Arg(2500)->Arg(5000)->Arg(15000)->Iterations(3);
  }
}
BENCHMARK(BM_QuickMission1Battle)->Apply(BattleSizes)->Unit(benchmark::kMillisecond);

// Quick mission 1 for 2,500 ticks, without (0) and with (1) the sound heard into a file.
void BM_BattleHeard(benchmark::State& state) {
  const std::vector<double> ticks =
      RunMission1(state, "zv_heard_bench", [&](simtool::SimOptions& o, const std::string& dir) {
        o.ticks = SmokeRun() ? kSmokeTicks : 2500;
        if (state.range(0) != 0) o.audio = dir + "/heard.wav";
      });
  if (ticks.empty()) return;
  const double total = std::accumulate(ticks.begin(), ticks.end(), 0.0);
  state.counters["ticks_per_s"] = static_cast<double>(ticks.size()) / total;
}
BENCHMARK(BM_BattleHeard)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeRun() ? 1 : 2);

}  // namespace
