// Sorting a frame's draw list: up to 32767 nodes with distances as keys, far to near, the way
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
  std::vector<ThreeDObject> objects(static_cast<size_t>(state.range(1)));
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
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
// Far to near (0) and near to far (1), over 1000, 8000 and a full 32767 nodes.
BENCHMARK(BM_DrawListSort)
    ->ArgsProduct({{0, 1}, {1000, 8000, DrawList::MAX_NODES}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
