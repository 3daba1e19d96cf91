// Static geometry in the draw path: the sample static shape (five meshes: opaque, alpha-tested,
// translucent, a second opaque one and a fin that turns with the rudder) drawn 100 times a
// frame, one draw call per block, on a headless 640 x 480 device of Mesa's software renderer
// with two raster threads. Counters: draw calls per frame, the device-state cache's hit rate,
// and the frame's share of a 30 ms frame. Each frame ends by reading the back buffer back,
// which waits for the rasteriser.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "back_buffer_read.h"
#include "bench_smoke.h"
#include "core/file_man.h"
#include "gl_sample_device.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/lib3d_object.h"
#include "render/model_drawing.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "sample_static_shapes.h"
#include "screenshot.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace {

constexpr double kFrameSeconds = 0.030;

gfx::D3DMATRIX Identity() {
  gfx::D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

class StaticSession {
 public:
  bool Open(std::string& error) {
    lib_ = benchsupport::OpenSampleDeviceWithImages(dir_.path(), device_, error);
    if (lib_ == nullptr) return false;
    // The model part of the sample shape: at the lengthWord's offset, past the byte code.
    shapeFile_ = mkdata::StaticSampleShapeFile(mkdata::kSampleStaticShape);
    const size_t model = size_t(shapeFile_[0] | shapeFile_[1] << 8);
    if (model >= shapeFile_.size()) {
      error = "the sample shape has no model";
      return false;
    }
    anim_.assign(256, 0);
    lib_->SetMultiSkinContext(anim_.data(), static_cast<SLong>(anim_.size()), shape_);
    if (lib_->BeginScene(RenderTarget{}) != CLib3D::kOk) return false;
    DrawStaticObject(shapeFile_.data() + model, shapeFile_.size() - model, shape_);
    lib_->EndScene();
    if (StaticShapeRecordOf(shape_)->blockCount != 5) {
      error = "the sample shape loaded " + std::to_string(StaticShapeRecordOf(shape_)->blockCount) +
              " blocks, load state " + std::to_string(StaticLoadState(shape_));
      return false;
    }
    return true;
  }
  ~StaticSession() {
    // As the program's exit does: the shape's blocks and merged chains go back.
    FreeShapeModels();
    DeleteStaticRendererStuff();
    Image_Map_Table.UnLoadImageMaps();
    if (lib_ != nullptr) {
      lib_->RestoreDisplayMode();
      lib_->Release();
    }
    device_.Close();
  }

  bool Frame(int frame, int shapes) {
    if (lib_->BeginScene(RenderTarget{}) != CLib3D::kOk) return false;
    lib_->ClearTarget(0x304050);
    Renderer* renderer = TheRenderer();
    // A perspective of 90 degrees across, near 10, far 100000, the viewer at the origin.
    gfx::D3DMATRIX projection{};
    projection.m[0][0] = 0.75f;
    projection.m[1][1] = 1.0f;
    projection.m[2][2] = 100000.0f / (100000.0f - 10.0f);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -10.0f * projection.m[2][2];
    const gfx::D3DMATRIX view = Identity();
    renderer->LoadMatrix(0, &projection);
    renderer->LoadMatrix(1, &view);
    anim_[110] = static_cast<uint8_t>(frame * 8);
    const StaticShapeRecord* record = StaticShapeRecordOf(shape_);
    const SLong modelStack = 2;
    auto& lib = static_cast<Lib3D&>(*lib_);
    for (int i = 0; i < shapes; ++i) {
      // A 10 x 10 grid; each further hundred a layer farther back.
      gfx::D3DMATRIX world = Identity();
      world.m[3][0] = float((i % 10) - 5) * 420.0f;
      world.m[3][1] = float((i / 10 % 10) - 5) * 320.0f;
      world.m[3][2] = 3000.0f + float(i / 100) * 600.0f;
      lib_->LoadMatrix(&modelStack, &world.m[0][0]);
      for (int b = 0; b < record->blockCount; ++b) {
        DrawStaticShape(lib, shape_, b, record->blockCount - 1 - b, false);
      }
    }
    return lib_->EndScene() == CLib3D::kOk;
  }

 private:
  testsupport::TempFolder dir_{"zv_static_bench"};
  simtool::ScreenshotDevice device_;
  CLib3D* lib_ = nullptr;
  std::vector<UByte> shapeFile_;
  std::vector<uint8_t> anim_;
  int shape_ = mkdata::kSampleStaticShape;
};

void BM_StaticShapesFrame(benchmark::State& state) {
  StaticSession session;
  std::string error;
  if (!session.Open(error)) {
    state.SkipWithError(error.empty() ? "the session did not open" : error.c_str());
    return;
  }
  ClearStaticDrawCalls();
  g_stateCacheStats = StateCacheStats{};
  double seconds = 0.0;
  int frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!session.Frame(frames, static_cast<int>(state.range(0)))) {
      state.SkipWithError("the frame failed");
      return;
    }
    benchmark::DoNotOptimize(benchsupport::ReadBackBuffer());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  if (frames == 0) return;
  state.counters["draws_per_frame"] = double(StaticDrawCalls()) / frames;
  const StateCacheStats s = g_stateCacheStats;
  state.counters["cache_hit_rate"] = s.asked > 0 ? 1.0 - double(s.sent) / double(s.asked) : 0.0;
  state.counters["share_of_30ms"] = seconds / frames / kFrameSeconds;
}
BENCHMARK(BM_StaticShapesFrame)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {25, 100, 400});
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace
