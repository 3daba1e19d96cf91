// World records: the sector bookkeeping every mover does each tick, the grid lookup behind
// the area and height queries, and UID allocation during a battlefield load.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/error_reporter.h"
#include "world/item.h"
#include "world/map_grid.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

// Moves n items a tick's worth and keeps them in the sector under them.
void BM_SectorMoveTick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World world;
  std::vector<std::unique_ptr<MobileItem>> items;
  std::mt19937 gen(1940);
  std::uniform_int_distribution<SLong> coord(0, 1 << 26);
  for (int i = 0; i < n; ++i) {
    auto it = std::make_unique<MobileItem>();
    it->World = {coord(gen), 0, coord(gen)};
    world.AddToSector(it.get());
    items.push_back(std::move(it));
  }
  for (auto _ : state) {
    for (auto& it : items) {
      UWord before = SectorOfItem(it.get());
      it->World.X += 9000;  // 225 m/s for 40 ms
      it->World.Z -= 4000;
      if (SectorOfItem(it.get()) != before) {
        world.RemoveFromSector(it.get(), before);
        world.AddToSector(it.get());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SectorMoveTick)->Arg(100)->Arg(1000)->Arg(5000);

void BM_GridGetAtWorld(benchmark::State& state) {
  Grid_Word grid;
  std::mt19937 gen(7);
  for (int i = 0; i < 2000; ++i) grid.Set(gen() % 640, gen() % 640, static_cast<UWord>(gen()));
  std::unique_ptr<Grid_Base> loaded = Grid_Base::FromBytes(grid.CompressedImage());
  std::vector<std::pair<SLong, SLong>> points;
  std::uniform_int_distribution<SLong> coord(0, 0x47E0000);
  for (int i = 0; i < 4096; ++i) points.emplace_back(coord(gen), coord(gen));
  ULong sum = 0;
  for (auto _ : state) {
    for (auto& [x, z] : points) sum += Grid_Base::GetAtWorld(*loaded, x, z);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_GridGetAtWorld);

// Numbers a whole band, as a large battlefield load does.
void BM_NewUIDFillBand(benchmark::State& state) {
  std::vector<item> records(0x0AFF - 0x0100);
  for (auto _ : state) {
    unique_id::ResetForTests();
    ActivateUIDTable();
    for (item& r : records) {
      r.uniqueID.count = NewUID(WayPointBAND);
      SetUIDEntry(&r);
    }
  }
  unique_id::ResetForTests();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_NewUIDFillBand);

}  // namespace
