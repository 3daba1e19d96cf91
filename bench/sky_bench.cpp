// The weather's per-frame update without a device: the sun, the light and one column of the sky
// texture a frame; and the first frame of a session, which computes the whole sky at once.

#include <benchmark/benchmark.h>

#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/weather_model.h"
#include "world/views_hooks.h"

namespace {

SLong skyBenchClock = 12 * 360000;

struct SkyBenchView {
  SkyBenchView() {
    ViewsHooks hooks = GetViewsHooks();
    hooks.instanceClock = [](const ViewPoint*) { return skyBenchClock; };
    SetViewsHooks(hooks);
    WeatherClass::ResetForTests();
    view.viewer.World.Y = 100000;
    Draw_3d.view = &view;
  }
  ~SkyBenchView() {
    Draw_3d.view = nullptr;
    SetViewsHooks(ViewsHooks{});
    WeatherClass::ResetForTests();
  }
  ViewPoint view{nullptr, nullptr};
};

void BM_WeatherFrameUpdate(benchmark::State& state) {
  SkyBenchView v;
  WeatherClass::FrameUpdate();  // the first frame's whole sky, not measured
  for (auto _ : state) {
    skyBenchClock += 4;
    WeatherClass::FrameUpdate();
  }
}
BENCHMARK(BM_WeatherFrameUpdate);

void BM_WeatherFirstFrame(benchmark::State& state) {
  SkyBenchView v;
  for (auto _ : state) {
    WeatherClass::ReleaseDeviceObjects();
    WeatherClass::FrameUpdate();
    benchmark::DoNotOptimize(WeatherClass::SkyColour());
  }
}
BENCHMARK(BM_WeatherFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
