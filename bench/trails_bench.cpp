// Smoke trails: the per-frame update of a full table (31 slots of 64 points each, draw objects
// made), and the painting of those trails' segments near (sprites) and far (ribbons and lines),
// by segment length: the sprite painter draws more sprites the longer a segment is.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/draw3d.h"
#include "engine3d/shape_interp.h"
#include "engine3d/smoke_trails.h"
#include "engine3d/trail_painter.h"
#include "render/null_lib3d.h"

namespace {

namespace st = smoke_trails;
namespace tp = trail_painter;

constexpr SLong kTbSlots = 31;
constexpr SLong kTbPoints = 64;

SLong tbNow = 1000;
SLong TbNow() {
  return tbNow;
}

// A library whose projection is plain: view space is the point moved 1000 ahead, the width's
// extents lie across x.
class TbLib : public NullLib3D {
 public:
  SLong ScreenDirection(const float*, const float* second, const float* length, float* dx,
                        float* dy, float* viewPoint) override {
    *dx = *length;
    *dy = 0.0f;
    viewPoint[0] = second[0];
    viewPoint[1] = second[1];
    viewPoint[2] = second[2] + 1000.0f;
    return 0;
  }
};

// 31 trails of kind 7 (a long life, so they stay full), 64 points each, spaced along x.
void FillTable(SLong spacing) {
  st::ResetForTests();
  st::SetTrailClock({&TbNow, nullptr});
  st::SetTrailsView(true);
  for (SLong n = 0; n < kTbSlots; ++n) {
    const SLong slot = st::AllocTrail(nullptr);
    for (SLong i = kTbPoints - 1; i >= 0; --i) {
      st::AddTrailPoint(slot, i * spacing, n * 1000, 2000, st::KindRow(7).life, 0);
    }
    st::UpdateTrail(slot, 7, true, false);
  }
}

void BM_UpdateTrails(benchmark::State& state) {
  if (!Draw_3d.pool) Draw_3d.ConstructDraw3d();
  FillTable(500);
  st::SetTrailObjectsEnabled(true);
  for (auto _ : state) {
    Draw_3d.ClearPool();
    for (SLong n = 1; n <= kTbSlots; ++n) {
      benchmark::DoNotOptimize(st::UpdateTrail(n, 7, true, true));
    }
  }
  state.counters["objects"] = static_cast<double>(Draw_3d.objectCount);
  Draw_3d.ClearPool();
  st::ResetForTests();
}
BENCHMARK(BM_UpdateTrails)->Unit(benchmark::kMicrosecond);

// Every segment of the 31 trails painted with style 4: near, sprites; far, a ribbon each (arg 1
// picks the distance: 0 near, 1 far, 2 beyond the far line's distance).
void BM_PaintTrails(benchmark::State& state) {
  const SLong spacing = state.range(0);
  const SLong where = state.range(1);
  FillTable(spacing);
  TbLib lib;
  static ShapeVertex vertices[ShapeRegisters::kVertices];
  ShapeRegisters r;
  Common3d::InitRegisters(r, vertices, ShapeRegisters::kVertices);
  r.lib = &lib;
  UByte ops[tp::OPERAND_BYTES] = {};
  ops[3] = ops[4] = 32;
  const SLong far = 200000;
  for (int i = 0; i < 4; ++i) ops[5 + i] = static_cast<UByte>(far >> (8 * i));
  ops[9] = 8;
  ops[11] = 4;
  ops[12] = 160;
  ops[22] = 16;
  const SLong distance = where == 0 ? 1000 : where == 1 ? 20000 : far;
  tp::ResetForTests();
  for (auto _ : state) {
    for (SLong n = 1; n <= kTbSlots; ++n) {
      const std::vector<st::TrailPoint> points = st::Points(n);
      tp::PainterRun run;
      for (size_t k = 1; k < points.size(); ++k) {
        vertices[0] = ShapeVertex{};
        vertices[0].x = static_cast<float>(points[k - 1].x);
        vertices[1] = ShapeVertex{};
        vertices[1].x = static_cast<float>(points[k].x);
        tp::PaintTrailSegment(r, ops, points[k - 1], points[k], 255, distance, distance,
                              points[k - 1].Width(), run);
      }
    }
  }
  state.counters["sprites_per_frame"] = benchmark::Counter(static_cast<double>(tp::SpritesDrawn()),
                                                           benchmark::Counter::kAvgIterations);
  st::ResetForTests();
}
BENCHMARK(BM_PaintTrails)
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
