// The particle system's frame: update and draw of 1,000 and 10,000 live particles (cost should
// grow linearly with the count), through a host that only counts what is drawn and through the
// program's renderer host on the headless software device. The particle lock is held for the
// whole update and draw; its hold time per frame is reported as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_smoke.h"
#include "gl_sample_device.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "screenshot.h"
#include "support/temp_folder.h"
#include "views/particle_host.h"
#include "views/particle_system.h"

namespace {

// Ten bursts of a hundred long-lived puffs per thousand particles.
const char kDefinitions[] =
    "defineparticle = $Fire\nlifespan = 100000\ndrawtype = none\naddemitter\n"
    "emitter.id = $Debris\nemitter.rate[0] = 100\nemitter.domain = box, 0, 0, 0, 50, 50, 50\n"
    "defineparticle = $Debris\nlifespan = 100000\nsize = 2\ncolor = 1, 1, 1\nalpha = 0.5\n"
    "poly.rotationrate = 20, 10\ngravity = 0.01\ndrag = 0.1\n";

class CountingHost : public particles::ParticleHost {
 public:
  float now = 0.0f;
  long quads = 0;
  float Now() override { return now; }
  particles::Vec3 Viewer() override { return {-5000.0f, 0.0f, 0.0f}; }
  float GroundHeight(const particles::Vec3&) override { return -1e9f; }
  bool BoxVisible(const particles::Vec3&, const particles::Vec3&) override { return true; }
  void DrawQuad(const particles::Vec3&, float, float, const std::array<float, 3>&, float) override {
    ++quads;
  }
};

// Fills the running systems with `count` particles.
bool Populate(particles::ParticleHost& host, float& now, long count) {
  ParticleManager::ResetForTests();
  ParticleManager::SetHost(&host);
  ParticleManager::SetDensityFromSetting(4);
  ParticleManager::LoadDefinitionsText(kDefinitions);
  // A frame's emitters make a bounded number of particles: the bursts start forty at a time.
  for (long i = 0; i < count / 100; ++i) {
    ParticleManager::StartEffect(11,
                                 particles::Vec3{static_cast<float>(i % 50) * 300.0f,
                                                 static_cast<float>(i / 50) * 300.0f, 0.0f},
                                 nullptr);
    if (i % 40 == 39) {
      now += 0.04f;
      ParticleManager::UpdateAndDraw();
    }
  }
  now += 0.04f;
  ParticleManager::UpdateAndDraw();
  return ParticleManager::ParticleCount() >= static_cast<size_t>(count);
}

void BM_ParticleFrameCounting(benchmark::State& state) {
  CountingHost host;
  if (!Populate(host, host.now, state.range(0))) {
    state.SkipWithError("the particles were not made");
    return;
  }
  host.quads = 0;
  double held = 0.0;
  for (auto _ : state) {
    host.now += 0.04f;
    const auto start = std::chrono::steady_clock::now();
    ParticleManager::UpdateAndDraw();
    held +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["lock_hold_us"] = benchmark::Counter(held, benchmark::Counter::kAvgIterations);
  state.counters["quads"] =
      benchmark::Counter(static_cast<double>(host.quads), benchmark::Counter::kAvgIterations);
  state.SetComplexityN(state.range(0));
  ParticleManager::ResetForTests();
}
BENCHMARK(BM_ParticleFrameCounting)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {1000, 10000});
    })
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// The program's host on the software device: the same particles drawn as billboards.
class TimedRendererHost : public particles::RendererParticleHost {
 public:
  float now = 0.0f;
  float Now() override { return now; }
  particles::Vec3 Viewer() override { return {-5000.0f, 0.0f, 0.0f}; }
  bool BoxVisible(const particles::Vec3&, const particles::Vec3&) override { return true; }
};

void BM_ParticleFrameSoftwareRenderer(benchmark::State& state) {
  testsupport::TempFolder dir("zv_particles_bench");
  simtool::ScreenshotDevice device;
  std::string error;
  CLib3D* lib = benchsupport::OpenSampleDevice(dir.path(), device, error);
  if (lib == nullptr || TheRenderer() == nullptr) {
    state.SkipWithError(("no software device: " + error).c_str());
    if (lib != nullptr) lib->Release();
    device.Close();
    return;
  }
  TimedRendererHost host;
  if (!Populate(host, host.now, state.range(0))) {
    state.SkipWithError("the particles were not made");
  } else {
    for (auto _ : state) {
      host.now += 0.04f;
      if (lib->BeginScene(RenderTarget{}) != CLib3D::kOk) {
        state.SkipWithError("the scene did not begin");
        break;
      }
      ParticleManager::UpdateAndDraw();
      TheRenderer()->FlushRenderLists(1);
      lib->EndScene();
    }
    state.SetComplexityN(state.range(0));
  }
  ParticleManager::ResetForTests();
  lib->RestoreDisplayMode();
  lib->Release();
  device.Close();
}
BENCHMARK(BM_ParticleFrameSoftwareRenderer)
    ->Apply([](benchmark::internal::Benchmark* b) {
      benchsupport::SmokeArgs(b, {1000, 10000});
    })
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
