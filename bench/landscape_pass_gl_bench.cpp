// The landscape's per-frame pass drawn for real: the sample landscape over the South Downs on a
// headless 640 x 480 device of Mesa's software renderer with two raster threads, the cells
// composed from the sample tree's surface textures. Timed: a still frame (the pass and the
// landscape step of the frame), a scroll step east and back (a column of 17 cells composed each
// way, then the frame), one cell composition at 512 and at 2048 texels. Each iteration ends by
// reading the back buffer back, which waits for the rasteriser; the read-back alone is timed too.
// Each reports its share of the 40 ms move tick.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "back_buffer_read.h"
#include "bench_smoke.h"
#include "gl_sample_device.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "sample_landscape.h"
#include "tick_share.h"
#include "sample_tree.h"
#include "screenshot.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace {

// One session on the device: the sample tree written once, its surface textures loaded, the
// landscape started around the South Downs.
class GlPassSession {
 public:
  bool Open(SLong textureSize, std::string& error) {
    lib_ = OpenDevice(error);
    if (lib_ == nullptr) return false;
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = textureSize;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    Image_Map_Table.LoadDirectories();

    const mkdata::WorldPoint p = mkdata::Project(mkdata::GeoPoint{-0.60, 50.92});
    column = static_cast<SLong>(p.x) >> 17;
    row = static_cast<SLong>(p.z) >> 17;
    Place(column);
    Draw_3d.view = &view_;
    Draw_3d.renderer = lib_;
    Land_Scape.ResetForTests();
    Land_Scape.SetTileSourceFactory(&mkdata::SampleTileSource);
    Land_Scape.Init(lib_);
    Land_Scape.NewInitTileManager();
    Land_Scape.ResetTileManager(&view_);
    InitLandscapeTextures(X(column), Z(), lib_);
    if (!SurfaceTexturesLoaded()) {
      error = "the surface textures did not load";
      return false;
    }
    return Frame(column);
  }

  ~GlPassSession() {
    Draw_3d.view = nullptr;
    Draw_3d.renderer = nullptr;
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
    Image_Map_Table.ResetForTests();
    if (lib_ != nullptr) {
      lib_->RestoreDisplayMode();
      lib_->Release();
    }
    device_.Close();
  }

  // The frame's landscape with the viewer over the centre of the column's cell, 600 m up: the
  // visible cells (composing what scrolled in), then the landscape step in a scene of its own.
  bool Frame(SLong col) {
    Place(col);
    LandScape::SetUpVisibleCones(lib_, &view_, Draw_3d.cameraPosition, 0, false);
    if (lib_->BeginScene(RenderTarget{}) != CLib3D::kOk) return false;
    const SLong stack = CLib3D::kViewerStack;
    lib_->LoadIdentity(&stack);
    const UWord fov = 16384;
    const float nearZ = 10.0f;
    const float farZ = static_cast<float>(LandScape::HorizonDistance());
    lib_->SetViewer(&fov, &nearZ, &farZ, 0);
    lib_->ClearTarget(0x203040);
    LandScape::DrawLandscape(lib_);
    return lib_->EndScene() == CLib3D::kOk;
  }

  // Waits for the rasteriser: the back buffer read back.

  CLib3D* lib() const { return lib_; }
  SLong column = 0;
  SLong row = 0;

 private:
  // The smoke run's sessions share one tree, written by the first; the timed runs keep a tree
  // of their own each.
  CLib3D* OpenDevice(std::string& error) {
    if (!benchsupport::SmokeRun())
      return benchsupport::OpenSampleDevice(dir_.path(), device_, error);
    static const testsupport::TempFolder shared("zv_landscape_gl_smoke");
    static bool written = false;
    CLib3D* lib = benchsupport::OpenSampleDevice(shared.path(), device_, error, !written);
    written = written || lib != nullptr;
    return lib;
  }

  static SLong X(SLong col) { return col * 0x20000 + 0x10000; }
  SLong Z() const { return row * 0x20000 + 0x10000; }
  void Place(SLong col) {
    view_.viewer.World.X = X(col);
    view_.viewer.World.Y = 60000;
    view_.viewer.World.Z = Z();
    view_.frameCopy.fieldOfView = 16384;
    Draw_3d.cameraPosition[0] = static_cast<ULong>(X(col));
    Draw_3d.cameraPosition[1] = 60000;
    Draw_3d.cameraPosition[2] = static_cast<ULong>(Z());
  }

  testsupport::TempFolder dir_{"zv_landscape_gl_bench"};
  simtool::ScreenshotDevice device_;
  CLib3D* lib_ = nullptr;
  ViewPoint view_{nullptr, nullptr};
};

void BM_GlReadBackOnly(benchmark::State& state) {
  GlPassSession s;
  std::string error;
  if (!s.Open(512, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const benchsupport::TickClock tick;
  for (auto _ : state) benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_GlReadBackOnly)->Unit(benchmark::kMicrosecond);

void BM_GlLandscapeStillFrame(benchmark::State& state) {
  GlPassSession s;
  std::string error;
  if (!s.Open(512, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const benchsupport::TickClock tick;
  for (auto _ : state) {
    if (!s.Frame(s.column)) {
      state.SkipWithError("the frame failed");
      break;
    }
    benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
  }
  if (!Land_Scape.ComposedCells().empty()) state.SkipWithError("a still frame composed cells");
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_GlLandscapeStillFrame)->Unit(benchmark::kMillisecond);

// One step east and back each iteration: two frames, each composing a column of 17 cells.
void BM_GlLandscapeScrollStep(benchmark::State& state) {
  GlPassSession s;
  std::string error;
  if (!s.Open(static_cast<SLong>(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  long composed = 0;
  const benchsupport::TickClock tick;
  for (auto _ : state) {
    s.Frame(s.column + 1);
    composed += static_cast<long>(Land_Scape.ComposedCells().size());
    s.Frame(s.column);
    composed += static_cast<long>(Land_Scape.ComposedCells().size());
    benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
  }
  state.counters["compositions_per_step"] =
      benchmark::Counter(static_cast<double>(composed) / (2.0 * state.iterations()));
  state.counters["tick_percent_two_steps"] = tick.Share(state);
}
BENCHMARK(BM_GlLandscapeScrollStep)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {512, 2048});
    })
    ->Unit(benchmark::kMillisecond);

// One composition of the centre cell at the finest resolution of the texture size.
void BM_GlLandscapeComposeCell(benchmark::State& state) {
  GlPassSession s;
  std::string error;
  if (!s.Open(static_cast<SLong>(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const SLong centre = LandScape::kGridWidth / 2;
  const SLong cell = centre + centre * LandScape::kGridWidth;
  const UWord texture = Land_Scape.TileGrid()[cell].texture;
  const benchsupport::TickClock tick;
  for (auto _ : state) {
    Land_Scape.RenderToSurface(2, texture, 0, cell);
    benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
  }
  state.counters["tick_percent"] = tick.Share(state);
}
BENCHMARK(BM_GlLandscapeComposeCell)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {512, 2048});
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace
