// The 3D frame: the item pass over many aircraft, and quick mission 1's whole frame drawn on
// Mesa's software renderer (640 x 480, two raster threads) as zarvenhold-sim's screenshot draws
// it. The frame's budget is one move cycle (40 ms).
//
// The item pass places the aircraft over the 3 x 3 sectors around the camera (nearer than the
// aircraft range) with a library that finds every sphere in view, so that each one is pooled,
// its attitude copied and its shadow considered.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/draw3d.h"
#include "engine3d/smoke_trails.h"
#include "frame/frame_internal.h"
#include "render/null_lib3d.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sample_tree.h"
#include "sim_options.h"
#include "sim_runner.h"
#include "support/builtin_shape_tree.h"
#include "support/temp_folder.h"
#include "views/overlay.h"
#include "world/item_air_struc.h"
#include "world/world_sectors.h"

namespace {

// A library that finds every sphere in view.
class AllVisibleLib : public NullLib3D {
 public:
  SLong SphereVisible(const float*, float, SLong* code) override {
    *code = 0;
    return 0;
  }
};

void BM_ItemPassAircraft(benchmark::State& state) {
  testsupport::UseBuiltinShapeTree();
  if (!Draw_3d.pool) Draw_3d.ConstructDraw3d();
  AllVisibleLib lib;
  World world;
  Draw_3d.renderer = &lib;
  Draw_3d.world = &world;
  constexpr ULong kCentre = 0x1580000;
  Draw_3d.cameraPosition[0] = kCentre;
  Draw_3d.cameraPosition[1] = 300000;
  Draw_3d.cameraPosition[2] = kCentre;
  Draw_3d.cameraForward[0] = 0.0f;
  Draw_3d.cameraForward[1] = 0.0f;
  Draw_3d.cameraForward[2] = 1.0f;
  // A 60-degree view of 4:3, after any session the mission left.
  Draw_3d.inFrontBypass = false;
  Draw_3d.fieldOfView = 1.0471976f;
  Draw_3d.aspect = 4.0f / 3.0f;
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<std::unique_ptr<AirStruc>> aircraft(count);
  // Spread over a square of 24 km ahead and beside the camera, at 500 m to 5 km.
  uint32_t seed = 12345;
  auto next = [&seed](SLong span) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<SLong>((seed >> 8) % static_cast<uint32_t>(span));
  };
  for (auto& a : aircraft) {
    a = std::make_unique<AirStruc>();
    a->shape = builtin_shapes::FIGHTER_SHAPE;
    a->World = Coords3D{static_cast<SLong>(kCentre) - 1200000 + next(2400000), 50000 + next(450000),
                        static_cast<SLong>(kCentre) + next(1200000)};
    a->hdg = static_cast<Angles>(next(65536));
    world.AddToSector(a.get());
  }
  for (auto _ : state) {
    Draw_3d.DrawItems(&world);
    benchmark::DoNotOptimize(Draw_3d.objectCount);
  }
  state.counters["pooled"] = static_cast<double>(Draw_3d.objectCount);
  for (auto& a : aircraft) world.RemoveFromSector(a.get(), SectorOfItem(a.get()));
  Draw_3d.ClearPool();
  Draw_3d.renderer = nullptr;
  Draw_3d.world = nullptr;
}

// The shares of the frame's passes, from the drawer's trace of every frame drawn (each step's
// time runs from the step before it): the landscape pass, the draw list, the weather's frame
// update and clear, the effects' frame step (particles among them) and the overlay (HUD and 2D
// pass). Mesa rasterises when the lists are flushed and the picture read back, so each share
// is of the drawer's own work, the rest ("other") holding the flushes.
void FbShares(benchmark::State& state, const std::vector<frame::TraceEntry>& trace) {
  struct Pass {
    const char* counter;
    std::vector<const char*> steps;
  };
  const Pass passes[] = {{"share_landscape", {"DrawLandscape"}},
                         {"share_draw_list", {"DrawDrawList"}},
                         {"share_weather", {"FrameUpdate"}},
                         {"share_particles", {"FrameStep"}},
                         {"share_overlay", {"DrawHud", "DrawOverlay"}}};
  double total = 0.0;
  double sums[std::size(passes)] = {};
  for (size_t i = 1; i < trace.size(); ++i) {
    // A new frame starts a new chain of steps.
    if (trace[i].step == "normal frame") continue;
    const double d = trace[i].seconds - trace[i - 1].seconds;
    total += d;
    for (size_t p = 0; p < std::size(passes); ++p) {
      for (const char* step : passes[p].steps) {
        if (trace[i].step == step) sums[p] += d;
      }
    }
  }
  if (total <= 0.0) return;
  for (size_t p = 0; p < std::size(passes); ++p) {
    state.counters[passes[p].counter] = sums[p] / total;
  }
}

// The sample tree, only read: the one ZV_SAMPLE_DATA names (the tests' shared tree), else one
// written once for all the benchmarks.
const std::string* FbSampleTree() {
  static const std::string shared = [] {
    const char* named = std::getenv("ZV_SAMPLE_DATA");
    return std::string(named != nullptr ? named : "");
  }();
  if (!shared.empty()) return &shared;
  static const testsupport::TempFolder dir("zv_frame_bench");
  static const bool written = mkdata::WriteSampleTree(dir.path()).ok;
  return written ? &dir.path() : nullptr;
}

// Quick mission 1 after its first 25 move cycles, the chase view on the player's aircraft, drawn
// `state.range(0)` times: the frame's median, maximum and mean times. `afterTick` runs after each
// move cycle. False when the mission did not run.
bool FbRunMission1Frames(benchmark::State& state, const char* tag, void (*afterTick)(World& world),
                         int width = 640, int height = 480) {
  setenv("LP_NUM_THREADS", "2", 1);
  const std::string* tree = FbSampleTree();
  if (tree == nullptr) {
    state.SkipWithError("the sample tree could not be written");
    return false;
  }
  testsupport::TempFolder shots(std::string("zv_frame_bench_shot_") + tag);
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<double> frames;
  std::vector<double> ticks;
  bool ran = true;
  for (auto _ : state) {
    // A mission before ran on a device that is gone: the overlay lets go of it.
    OverLay::SetScreen(nullptr, nullptr);
    simtool::SimOptions options;
    options.dataDir = *tree;
    options.mission = 1;
    options.ticks = 26;
    options.reportEvery = 0;
    options.screenshot = shots.path() + "/frame.png";
    options.screenshotAt = 25;
    options.frameSeconds = &frames;
    options.frameRepeats = static_cast<int>(state.range(0));
    options.afterTick = afterTick;
    options.tickSeconds = &ticks;
    options.pictureWidth = width;
    options.pictureHeight = height;
    frame::SetTraceOn(true);
    if (simtool::RunSim(options, sink, sink) != 0) {
      state.SkipWithError("the mission did not run");
      ran = false;
      break;
    }
  }
  std::fclose(sink);
  FbShares(state, frame::TraceEntries());
  frame::SetTraceOn(false);
  if (!ticks.empty()) {
    std::sort(ticks.begin(), ticks.end());
    state.counters["tick_ms_median"] = ticks[ticks.size() / 2] * 1000.0;
  }
  if (frames.empty()) return ran;
  std::sort(frames.begin(), frames.end());
  state.counters["frame_ms_median"] = frames[frames.size() / 2] * 1000.0;
  state.counters["frame_ms_max"] = frames.back() * 1000.0;
  state.counters["frame_ms_mean"] = std::accumulate(frames.begin(), frames.end(), 0.0) /
                                    static_cast<double>(frames.size()) * 1000.0;
  return ran;
}

// The whole frame (view, item pass, draw list, shapes through the polygon pipeline, read back),
// one move tick of the mission, and the passes' shares of the frame.
void BM_QuickMission1Frame(benchmark::State& state) {
  FbRunMission1Frames(state, "plain", nullptr);
}
BENCHMARK(BM_QuickMission1Frame)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frame at 1024 x 768.
void BM_QuickMission1Frame1024(benchmark::State& state) {
  FbRunMission1Frames(state, "plain1024", nullptr, 1024, 768);
}
BENCHMARK(BM_QuickMission1Frame1024)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The instance clock the trails age by (the runner's view point draws only for the picture).
SLong FbInstanceClock() {
  return Master_3d.ilist != nullptr ? Master_3d.ilist->clock.load() : 0;
}

// The trails in use after the last move cycle (the run clears the table at its end).
SLong fbTrailsInUse = 0;

// After each move cycle every aircraft (as far as the trail table reaches) drops a point of
// kind-0 smoke from its trail launcher record.
void FbTrailEveryAircraft(World& world) {
  constexpr size_t kTrailRecord = 81;
  smoke_trails::SetTrailsView(true);
  smoke_trails::SetTrailClock({&FbInstanceClock, nullptr});
  for (int s = 0; s < SECTOR_COUNT; ++s) {
    for (item* it = world.SectorHead(s); it != nullptr; it = it->sectorlink) {
      if (it->Status.size != AIRSTRUCSIZE || !it->Anim.Holds(kTrailRecord, 20)) continue;
      UByte* record = it->Anim.At(kTrailRecord);
      if (record[0] == 0 && record[1] == 0) {
        record[5] = 0x80;
        const SLong slot = smoke_trails::AllocTrail(it);
        if (slot == 0) continue;
        record[0] = static_cast<UByte>(slot);
        record[10] = record[11] = 0xFF;  // for ever
      }
      smoke_trails::EmitTrailPoint(it, record, 0, true);
    }
  }
  fbTrailsInUse = 0;
  for (SLong n = 1; n < smoke_trails::TABLE_SLOTS; ++n) {
    fbTrailsInUse += smoke_trails::Slot(n).InUse() ? 1 : 0;
  }
}

// The same frame with every aircraft trailing smoke: the frame drawer's budget (40 ms) holds.
void BM_QuickMission1FrameTrails(benchmark::State& state) {
  smoke_trails::EndTrails();
  fbTrailsInUse = 0;
  FbRunMission1Frames(state, "trails", &FbTrailEveryAircraft);
  smoke_trails::EndTrails();
  smoke_trails::SetTrailClock({});
  state.counters["trails"] = static_cast<double>(fbTrailsInUse);
}
BENCHMARK(BM_QuickMission1FrameTrails)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
// After the mission: the item pass sets the data tree to the builtin shapes' own.
BENCHMARK(BM_ItemPassAircraft)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
