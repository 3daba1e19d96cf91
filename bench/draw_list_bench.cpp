// Sorting a full frame's draw list: 32767 nodes with distances as keys, far to near, the way
// the frame drawer sorts before drawing. The nodes are pushed again in pool order before each
// sort (outside the timing), as the item pass pushes them, so every sort starts from the same
// unsorted list.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine3d/draw_list.h"

namespace {

void BM_DrawListSort(benchmark::State& state) {
  const bool ascending = state.range(0) != 0;
  std::vector<ThreeDObject> objects(DrawList::MAX_NODES);
  ULong x = 2024;
  for (ThreeDObject& o : objects) {
    x = x * 1664525u + 1013904223u;
    o.key = (x >> 8) % 0x1E0000u;  // distances up to the aircraft range
  }
  std::vector<ThreeDObject*> order(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) order[i] = &objects[i];
  DrawList list;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    for (ThreeDObject* o : order) list.Push(o);
    state.ResumeTiming();
    list.Sort(ascending);
    benchmark::DoNotOptimize(list.Head());
  }
  state.SetItemsProcessed(state.iterations() * DrawList::MAX_NODES);
}
BENCHMARK(BM_DrawListSort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
