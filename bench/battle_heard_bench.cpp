// The sample battle heard: quick mission 1 run as zarvenhold-sim runs it, without and with
// --audio (the loopback output mixed into a WAVE file after every move cycle); reports the move
// cycles per second of each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <vector>

#include "sample_tree.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/temp_folder.h"

namespace {

// Quick mission 1 for 2,500 ticks, without (0) and with (1) the sound heard into a file.
void BM_BattleHeard(benchmark::State& state) {
  testsupport::TempFolder dir("zv_heard_bench");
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
    options.ticks = 2500;
    options.reportEvery = 0;
    if (state.range(0) != 0) options.audio = dir.path() + "/heard.wav";
    ticks.clear();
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
}
BENCHMARK(BM_BattleHeard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
