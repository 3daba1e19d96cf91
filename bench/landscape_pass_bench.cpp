// The landscape's per-frame pass on the sample landscape (the tile files mkdata writes): the
// pass of a still frame (visibility, texture bookkeeping, the visible tiles from the cache), of
// a scroll step (a column of 17 cells composed), one cell composition at 512 and at 2048
// texels, and drawing the visible tiles. Each reports its share of the 40 ms move tick.
//
// The library is a null one that hands out vertex space: the pass's own work is timed, not the
// rasteriser's. The composition runs whatever RenderToSurface does in this build.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/tlx_values.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "landscape/tile_files.h"
#include "render/lib3d_records.h"
#include "render/null_lib3d.h"
#include "sample_landscape.h"
#include "tick_share.h"

namespace {

// Vertex space for every polygon; nothing is drawn.
class PassBenchLib : public NullLib3D {
 public:
  PolyVertex* BeginPoly(const Material*, const SLong* count) override {
    if (count == nullptr || *count <= 0) return nullptr;
    vertices_.resize(static_cast<size_t>(*count));
    ++polygons;
    return vertices_.data();
  }
  SLong EndPoly() override { return 0; }
  long polygons = 0;

 private:
  std::vector<PolyVertex> vertices_;
};

std::unique_ptr<landtile::TileFileSource> PassBenchSource() {
  return mkdata::SampleTileSource();
}

UWord passBenchTexture = 1;
UWord PassBenchMake(CLib3D*, SLong, int) {
  return passBenchTexture++;
}
void PassBenchRelease(CLib3D*, UWord) {}

// A session on the sample landscape over the South Downs, one frame drawn at (column, row).
struct PassSession {
  explicit PassSession(SLong textureSize) {
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = textureSize;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    Land_Scape.ResetForTests();
    Land_Scape.SetTileSourceFactory(&PassBenchSource);
    Land_Scape.SetTextureMaker(&PassBenchMake, &PassBenchRelease);
    Land_Scape.Init(&lib);
    Land_Scape.NewInitTileManager();
    Land_Scape.Detail().seeded = true;
    const mkdata::WorldPoint p = mkdata::Project(mkdata::GeoPoint{-0.60, 50.92});
    column = static_cast<SLong>(p.x) >> 17;
    row = static_cast<SLong>(p.z) >> 17;
    // The session start loads the streaming window around the viewer.
    landtile::StreamView view;
    view.x = column * 0x20000 + 0x10000;
    view.z = row * 0x20000 + 0x10000;
    Land_Scape.Tiles()->Reset(view);
    LandTextureGrid::Rebuild(view.x, view.z, &lib);
    Frame(column);
  }
  ~PassSession() { Land_Scape.ResetForTests(); }
  void Frame(SLong col) {
    camera[0] = static_cast<ULong>(col * 0x20000 + 0x10000);
    camera[1] = 60000;
    camera[2] = static_cast<ULong>(row * 0x20000 + 0x10000);
    LandScape::SetUpVisibleCones(&lib, nullptr, camera, 0, false);
  }
  PassBenchLib lib;
  SLong column = 0;
  SLong row = 0;
  ULong camera[3] = {};
};

void BM_LandscapePassStillFrame(benchmark::State& state) {
  PassSession s(512);
  const benchsupport::TickClock tick;
  for (auto _ : state) s.Frame(s.column);
  if (!Land_Scape.ComposedCells().empty()) state.SkipWithError("a still frame composed cells");
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_LandscapePassStillFrame)->Unit(benchmark::kMicrosecond);

// One step east and back each iteration: two scrolls, each composing a column of 17 cells.
void BM_LandscapePassScrollStep(benchmark::State& state) {
  PassSession s(512);
  long composed = 0;
  const benchsupport::TickClock tick;
  for (auto _ : state) {
    s.Frame(s.column + 1);
    composed += static_cast<long>(Land_Scape.ComposedCells().size());
    s.Frame(s.column);
    composed += static_cast<long>(Land_Scape.ComposedCells().size());
  }
  state.counters["compositions_per_step"] =
      benchmark::Counter(static_cast<double>(composed) / (2.0 * state.iterations()));
  state.counters["tick_percent_two_steps"] = tick.Share(state);
}
BENCHMARK(BM_LandscapePassScrollStep)->Unit(benchmark::kMicrosecond);

// One composition of the centre cell at the finest resolution of the texture size.
void BM_LandscapeComposeCell(benchmark::State& state) {
  PassSession s(state.range(0));
  const SLong centre = LandScape::kGridWidth / 2;
  const SLong cell = centre + centre * LandScape::kGridWidth;
  const UWord texture = Land_Scape.TileGrid()[cell].texture;
  const benchsupport::TickClock tick;
  for (auto _ : state) Land_Scape.RenderToSurface(2, texture, 0, cell);
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_LandscapeComposeCell)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// Drawing every visible tile of the frame.
void BM_LandscapeDrawVisibleTiles(benchmark::State& state) {
  PassSession s(512);
  const LandScape::TileResult* results = Land_Scape.TileResults(0);
  const SLong w = LandScape::kGridWidth;
  const benchsupport::TickClock tick;
  for (auto _ : state) {
    for (SLong r = 0; r < w; ++r)
      for (SLong c = 0; c < w; ++c) {
        const LandScape::TileResult& t = results[c + r * w];
        if (t.data != nullptr) Land_Scape.DrawTile(t, c, r, false, true);
      }
  }
  if (s.lib.polygons == 0) state.SkipWithError("no tile drew");
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_LandscapeDrawVisibleTiles)->Unit(benchmark::kMicrosecond);

}  // namespace
