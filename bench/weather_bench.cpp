// The weather's clouds, rain and water: the first frame's cumulus set-up (the two 2048 x 2048
// maps) and its first lighting texture, which a session pays once, the same with no cumulus
// ("Sunny" builds nothing), and the per-frame updates of the layers, the rain and the water
// grid.

#include <benchmark/benchmark.h>

#include <vector>

#include "landscape/cloud_noise.h"
#include "landscape/clouds.h"
#include "landscape/rain.h"
#include "landscape/water.h"

namespace {

weather::CloudWeather Fair() {
  weather::CloudWeather w;
  w.cloudAltitude = 609600.0f;
  w.cloudCover = 140.0f;
  w.cloudDensity = 160.0f;
  w.cloudSliceHeight = 3048.0f;
  w.cloudDarkness = (160.0f - 130.0f) / 126.0f;
  w.cirrusAltitude = 1097280.0f;
  w.cirrusCover = 1.0f;
  w.nimbusAltitude = 152400.0f;
  w.nimbusCover = 170.0f;
  w.sun = {0.3f, 0.8f, -0.52f};
  return w;
}

// One map for the benchmarks that only read it.
const weather::CumulusLayer& SharedMaps() {
  static const weather::CumulusLayer* layer = [] {
    auto* l = new weather::CumulusLayer;
    l->BuildMaps(1234, Fair().cloudCover);
    return l;
  }();
  return *layer;
}

void BM_CumulusMaps(benchmark::State& state) {
  for (auto _ : state) {
    weather::CumulusLayer layer;
    layer.BuildMaps(1234, Fair().cloudCover);
    benchmark::DoNotOptimize(layer.Density(100, 100));
  }
}
BENCHMARK(BM_CumulusMaps)->Unit(benchmark::kMillisecond);

void BM_CumulusFirstLighting(benchmark::State& state) {
  weather::CumulusLayer layer = SharedMaps();
  const weather::CloudWeather w = Fair();
  for (auto _ : state) {
    layer.RestartLighting();
    layer.UpdateLighting(w, 0);
    benchmark::DoNotOptimize(layer.TopTexels().data());
  }
  state.counters["march_steps"] = static_cast<double>(layer.MarchSteps());
}
BENCHMARK(BM_CumulusFirstLighting)->Unit(benchmark::kMillisecond);

// "Sunny": the first frame builds no cumulus at all.
void BM_FirstFrameNoCumulus(benchmark::State& state) {
  weather::CloudWeather w = Fair();
  w.cloudCover = 0.0f;
  for (auto _ : state) {
    weather::CloudLayers layers;
    layers.UpdateClouds(w, {0.0f, 1000.0f, 0.0f}, 1234, weather::kCloudLightingRowsPerFrame);
    benchmark::DoNotOptimize(layers.cumulus.Built());
  }
}
BENCHMARK(BM_FirstFrameNoCumulus);

// A later frame: cirrus, one band of lighting, nimbus, rain and the water grid.
void BM_FrameUpdate(benchmark::State& state) {
  weather::CloudLayers layers;
  const weather::CloudWeather w = Fair();
  weather::Vec3f camera{0.0f, 100000.0f, 0.0f};
  layers.cumulus = SharedMaps();
  layers.UpdateCirrus(w, camera, {});
  layers.UpdateNimbus(w, camera, {});
  weather::RainLayer rain;
  weather::RainFrameInputs in;
  in.rainStrength = 1.0f;
  in.belowFactor = 1.0f;
  weather::WeatherRandomSource().Seed(7);
  weather::WaterVertex grid[weather::kWaterVertices];
  const weather::Vec3f drift{0.0f, 0.0f, 30.0f};
  for (auto _ : state) {
    camera.x += 5000.0f;
    layers.UpdateCirrus(w, camera, drift);
    layers.UpdateClouds(w, camera, 1234, weather::kCloudLightingRowsPerFrame);
    layers.UpdateNimbus(w, camera, drift);
    rain.Frame(in, weather::RainFollow{}, nullptr);
    weather::WaterGridVertices(917504.0f, camera.x, camera.z, grid);
    benchmark::DoNotOptimize(grid[0].u);
  }
}
BENCHMARK(BM_FrameUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
