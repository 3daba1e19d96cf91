// The transient list: the per-tick walk (time per transient must stay flat as the list grows),
// the post-frame flush of the killed and the trim back to 1024 live.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "sim/transients/move_trans_item.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/world_sectors.h"

namespace {

// A puff drifting east at 30 m/s: 0.12 m a tick, so now and then one crosses a sector border.
SLong Drift(TransientItem& it, World&) {
  it.World.X += 12;
  it.uniqueID.loadflag = 1;
  return 0;
}

// n transients spread over the sectors, with launch times in list order plus some noise.
void Populate(World& world, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<SLong> coord(0, 1 << 25);
  for (int i = 0; i < n; ++i) {
    auto* t = new TransientItem;
    t->SetMoveCode(MOBILE_MOVSMK);
    t->launchtime = i * 4 + static_cast<SLong>(gen() % 400);
    t->World = {coord(gen), 0, coord(gen)};
    if (gen() % 16 == 0) t->SetFlag(TRANS_KEPT, true);
    Transient_Manager.AddToTransientList(t);
    Transient_Manager.AddTransientToWorld(t, &world);
  }
}

void BM_TransientWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  SetTransMover(MOBILE_MOVSMK, &Drift);
  Populate(world, n, 1940);
  for (auto _ : state) Transient_Manager.MoveAllTransients(world);
  state.SetItemsProcessed(state.iterations() * n);
  Transient_Manager.ResetForTests();
  move_trans_item::ResetForTests();
}
BENCHMARK(BM_TransientWalk)->Arg(256)->Arg(1024)->Arg(4096);

// 512 of 1,024 killed, then the flush.
void BM_TransientFlush(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    state.PauseTiming();
    Populate(world, 1024, 7);
    int i = 0;
    for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans, ++i) {
      if (i % 2 == 0) Transient_Manager.KillTransient(t, false);
    }
    state.ResumeTiming();
    Transient_Manager.FlushDeadTransients();
    state.PauseTiming();
    Transient_Manager.KillAllTransients(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 512);
  Transient_Manager.ResetForTests();
}
BENCHMARK(BM_TransientFlush);

// 2,048 live trimmed to 1,024.
void BM_TransientTrim(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    state.PauseTiming();
    Populate(world, 2047, 11);
    // The head, newer than all, so that every other one may go.
    auto* head = new TransientItem;
    head->launchtime = 1 << 20;
    Transient_Manager.AddToTransientList(head);
    state.ResumeTiming();
    Transient_Manager.TrimTransients();
    state.PauseTiming();
    Transient_Manager.KillAllTransients(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  Transient_Manager.ResetForTests();
}
BENCHMARK(BM_TransientTrim);

}  // namespace
