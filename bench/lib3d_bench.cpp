// The 3D library's per-point visibility work: clip codes of shape vertices and of plain points,
// sphere tests and projected points, over 10,000 points of which about half lie in the view.
// Items per second are points per second; the counter per_point is the time of one point, and
// inside the share of points in the view.
// No device: the library is made directly (ProjectPoint reads the viewport from a Renderer
// without a device).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "support/temp_folder.h"

namespace {

constexpr int kPoints = 10000;

struct Scene {
  // The library's trace lines go to a temporary folder, not the working one.
  std::unique_ptr<testsupport::TempFolder> dir;
  std::unique_ptr<Lib3D> lib;
  std::vector<ShapeVertex> vertices;
  std::vector<float> points;  // x, y, z each
  std::vector<float> radii;
};

// A 60-degree view from (0, 0, -50) turned about y, near 1, far 2000; an object turned and
// moved; points spread over a box a little wider than the view, so that every plane cuts some.
Scene MakeScene() {
  lib3d::ResetSharedForTests();
  Scene s;
  s.dir = std::make_unique<testsupport::TempFolder>();
  SetSettingsFolder(s.dir->path());
  DebugLog::StartSession(s.dir->path());
  s.lib = std::make_unique<Lib3D>();
  Lib3D& lib = *s.lib;
  for (SLong stack : {CLib3D::kProjectionStack, CLib3D::kViewerStack, CLib3D::kObjectStack})
    lib.LoadIdentity(&stack);
  const UWord fov = 10923;
  const float aspect = 4.0f / 3.0f;
  const float nearZ = 1.0f;
  const float farZ = 2000.0f;
  lib.SetViewerTarget(&fov, &aspect, &nearZ, &farZ, 0);
  SLong viewer = CLib3D::kViewerStack;
  SLong object = CLib3D::kObjectStack;
  const SLong y = 1;
  const SLong x = 0;
  const UWord turn = 2000;
  const float eye[3] = {0.0f, 0.0f, 50.0f};
  const float place[3] = {10.0f, -5.0f, 300.0f};
  lib.Rotate(&viewer, &y, &turn);
  lib.Translate(&viewer, eye);
  lib.Rotate(&object, &x, &turn);
  lib.Translate(&object, place);

  std::mt19937 random(1940);
  std::uniform_real_distribution<float> across(-600.0f, 600.0f);
  std::uniform_real_distribution<float> depth(-400.0f, 1900.0f);
  std::uniform_real_distribution<float> size(0.5f, 40.0f);
  for (int i = 0; i < kPoints; ++i) {
    ShapeVertex v{};
    v.x = across(random);
    v.y = across(random) * 0.75f;
    v.z = depth(random);
    s.vertices.push_back(v);
    s.points.insert(s.points.end(), {v.x, v.y, v.z});
    s.radii.push_back(size(random));
  }
  return s;
}

void CountPoints(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
  state.counters["per_point"] = benchmark::Counter(
      kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ClipCodes(benchmark::State& state) {
  Scene s = MakeScene();
  std::vector<SLong> codes(kPoints);
  for (auto _ : state) {
    s.lib->ClipCodes(s.vertices.data(), kPoints, codes.data());
    benchmark::DoNotOptimize(codes.data());
    benchmark::ClobberMemory();
  }
  CountPoints(state);
  int inside = 0;
  for (SLong code : codes) inside += (code == 0) ? 1 : 0;
  state.counters["inside"] = static_cast<double>(inside) / kPoints;
}
BENCHMARK(BM_ClipCodes);

void BM_ClipCodesVec(benchmark::State& state) {
  Scene s = MakeScene();
  std::vector<SLong> codes(kPoints);
  for (auto _ : state) {
    s.lib->ClipCodesVec(s.points.data(), kPoints, codes.data());
    benchmark::DoNotOptimize(codes.data());
    benchmark::ClobberMemory();
  }
  CountPoints(state);
}
BENCHMARK(BM_ClipCodesVec);

void BM_SphereVisible(benchmark::State& state) {
  Scene s = MakeScene();
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      SLong code;
      s.lib->SphereVisible(&s.points[3 * i], s.radii[i], &code);
      benchmark::DoNotOptimize(code);
    }
  }
  CountPoints(state);
}
BENCHMARK(BM_SphereVisible);

void BM_ProjectPoint(benchmark::State& state) {
  CreateTheRenderer();
  Scene s = MakeScene();
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      float sx, sy, sz, scale;
      s.lib->ProjectPoint(&s.points[3 * i], &sx, &sy, &sz, &scale);
      benchmark::DoNotOptimize(sx);
      benchmark::DoNotOptimize(sy);
      benchmark::DoNotOptimize(sz);
      benchmark::DoNotOptimize(scale);
    }
  }
  CountPoints(state);
  s.lib.reset();
  DestroyTheRenderer();
}
BENCHMARK(BM_ProjectPoint);

}  // namespace
