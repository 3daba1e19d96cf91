// Object adds in the frame: a tile holding 6400 of them pooled as ground shapes through the
// tile objects, and the speed test's grids (14 rows of each test object) put into the world.
// The ground shapes go through the landscape's installed call into the frame drawer's pool,
// emptied before each pass as the item pass empties it.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/speed_test.h"
#include "landscape/landscape_hooks_install.h"
#include "landscape/tile_objects.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "sample_test_shapes.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "world/landscape_hooks.h"

namespace {

constexpr ULong kTileX = speed_test::kTestTileX;
constexpr ULong kTileZ = speed_test::kTestTileZ;

// The builtin shapes' tree with the four test objects, as the sample tree writes them: their
// headers give the draw ranges.
bool SetUpShapes() {
  static const testsupport::TempFolder folder("zv_object_adds_bench");
  static const bool written = [] {
    for (const builtin_shape_files::TreeFile& t : builtin_shape_files::BuiltinShapeTree()) {
      folder.Write(t.path, std::string(t.bytes.begin(), t.bytes.end()));
    }
    for (int shape = 200; shape <= 203; ++shape) {
      const std::vector<UByte> bytes = mkdata::SpeedTestShapeFile(shape);
      folder.Write(builtin_shape_files::ShapePath(static_cast<ShapeNum>(shape)),
                   std::string(bytes.begin(), bytes.end()));
    }
    return true;
  }();
  const std::string root = folder.path() + "/";
  platform::os::SetDataRoot(root);
  platform::os::SetInstallRoot(root);
  SetSettingsFolder(root);
  TLX_Values.AutomaticPreload = false;
  platform::ui::Headless().SetEcho(false);
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  File_Man.setup();
  return written && !_Error.FatalFlag();
}

void SetUpFrame() {
  Draw_3d.ConstructDraw3d();
  Draw_3d.cameraPosition[0] = kTileX + 0x10000;
  Draw_3d.cameraPosition[1] = 30000;
  Draw_3d.cameraPosition[2] = kTileZ + 0x10000;
  LandscapeHooks hooks = GetLandscapeHooks();
  landscape_startup::Install(hooks);
  hooks.cachedGroundLevel = [](const Coords3D&) { return SLong{2000}; };
  SetLandscapeHooks(hooks);
}

void BM_TileOfObjectAdds(benchmark::State& state) {
  if (!SetUpShapes()) {
    state.SkipWithError(_Error.CollectedText().c_str());
    return;
  }
  SetUpFrame();
  TLX_Values.OBJECT_DENSITY = 4;
  // 80 x 80 objects over the tile, chained as a grid cell chains them.
  std::vector<std::unique_ptr<ObjectAdd>> objects;
  for (int i = 0; i < 6400; ++i) {
    const ULong x = kTileX + static_cast<ULong>(i % 80) * 1600;
    const ULong z = kTileZ + static_cast<ULong>(i / 80) * 1600;
    objects.push_back(std::make_unique<ObjectAdd>(x, z, static_cast<float>(i % 360), 200 + i % 4,
                                                  nullptr, object_adds::ORIGIN_AUTOGEN, false));
    if (i > 0) objects[static_cast<size_t>(i) - 1]->next = objects.back().get();
  }
  for (auto _ : state) {
    Draw_3d.ClearPool();
    benchmark::DoNotOptimize(tile_objects::DrawObjectAddList(objects.front().get(), 0));
  }
  state.counters["pooled"] = static_cast<double>(Draw_3d.objectCount);
  state.SetItemsProcessed(state.iterations() * 6400);
  Draw_3d.ClearPool();
}
BENCHMARK(BM_TileOfObjectAdds)->Unit(benchmark::kMicrosecond);

void BM_AddSpeedTestObjects(benchmark::State& state) {
  if (!SetUpShapes()) {
    state.SkipWithError(_Error.CollectedText().c_str());
    return;
  }
  SetUpFrame();
  const speed_test::TestObject& o = speed_test::TestObjectAt(static_cast<int>(state.range(0)));
  int placed = 0;
  for (auto _ : state) {
    Draw_3d.ClearPool();
    placed = speed_test::AddSpeedTestObjects(kTileX, kTileZ, 0, speed_test::kMaxRows, o.shape,
                                             o.perRow, ";", ";");
    benchmark::DoNotOptimize(placed);
  }
  state.counters["objects"] = placed;
  state.SetItemsProcessed(state.iterations() * placed);
  Draw_3d.ClearPool();
}
// The four test objects: 400, 20, 5 and 2 a row.
BENCHMARK(BM_AddSpeedTestObjects)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
