// One-against-one fights of a Spitfire (skill 180) and a Bf 109 (skill 0) through the world
// tick with their flight models, the manual routines, the gun step and the rounds' hit searches:
// the simulated seconds of the world per wall second (sim_s_per_wall_s) with 1, 4 and 16 fights
// side by side, and the fights' simulated seconds per wall second (fight_s_per_wall_s). The set
// up of the world is not timed; each fight runs for the first simulated minute.

#include <benchmark/benchmark.h>

#include "ai/routines/fight_harness.h"

namespace {

constexpr SLong kMinuteCs = 6000;

void BM_ManualFight(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  double simulated = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      fight::FightSpec spec;
      spec.seed = 1;
      spec.pairs = pairs;
      spec.limitCs = kMinuteCs;
      fight::FightWorld world(spec);
      state.ResumeTiming();
      while (world.Tick()) {
      }
      simulated += static_cast<double>(world.ElapsedCs()) / 100.0;
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["fight_s_per_wall_s"] =
      benchmark::Counter(simulated * pairs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManualFight)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
