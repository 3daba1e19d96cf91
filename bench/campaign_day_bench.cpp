// A campaign day on the clock, as zarvenhold-sim --new-campaign 1 --campaign-days 1 runs it: every
// one-second tick of the map's timer timed, with the period starts' directives and the day end
// among them. Reports the mean and the worst tick beside the budget (a tick well under a second
// of CPU, the worst below 250 ms); also with every Gruppe at full strength, so that the
// Luftwaffe's raids fill its squads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "bench_smoke.h"
#include "sample_tree.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/temp_folder.h"

namespace {

void BM_CampaignDay(benchmark::State& state) {
  testsupport::TempFolder dir("zv_campaign_day_bench");
  if (!mkdata::WriteSampleTree(dir.path()).ok) {
    state.SkipWithError("the sample tree could not be written");
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<double> ticks;
  for (auto _ : state) {
    simtool::SimOptions options;
    options.dataDir = dir.path();
    options.newCampaign = 1;
    options.campaignDays = 1;
    options.campaignFullStrength = state.range(0) != 0;
    ticks.clear();
    options.tickSeconds = &ticks;
    if (simtool::RunSim(options, sink, sink) != 0) {
      state.SkipWithError("the campaign day did not run");
      ticks.clear();
      break;
    }
  }
  std::fclose(sink);
  if (ticks.empty()) return;
  const double total = std::accumulate(ticks.begin(), ticks.end(), 0.0);
  state.counters["ticks"] = static_cast<double>(ticks.size());
  state.counters["mean_tick_ms"] = total / static_cast<double>(ticks.size()) * 1e3;
  state.counters["worst_tick_ms"] = *std::max_element(ticks.begin(), ticks.end()) * 1e3;
  state.counters["budget_worst_ms"] = 250;
}
// 0: the sample's Gruppen as they stand; 1: every Gruppe arrived at full strength.
BENCHMARK(BM_CampaignDay)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {0, 1});
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
