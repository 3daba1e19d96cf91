// Drawing a shape: each builtin aircraft shape, loaded from its file in the sample data tree
// (written once by the sample data writer, textures and all), drawn at its near level by
// Common3d::DrawShape with a renderer that draws nothing, so that the figure is the
// interpreter's own work per aircraft in view: lit (a face normal for every polygon), textured
// (the wings' material from the roundel image, their texel coordinates), propellers turning and
// gear legs half down.
//
// Counters: "allocations" is the operator new calls per draw (the interpreter allocates nothing
// per instruction: 0 expected), "polygons" the polygons per draw.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench_smoke.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_map_table.h"
#include "render/null_lib3d.h"
#include "sample_tree.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

// Every allocation of the program counted (the benchmark is single-threaded while it measures).
namespace {
std::atomic<long> g_allocations{0};
void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

// A renderer that draws nothing but counts the polygons it is handed.
class CountingLib3D : public NullLib3D {
 public:
  long polygons = 0;
  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
    ++polygons;
    return NullLib3D::BeginPoly(material, count);
  }
};

// The sample data tree, written once for the process (removed when it ends), and the file
// manager and the image-map table set up on it.
bool UseSampleTree() {
  static const testsupport::TempFolder folder("zv_shape_bench");
  static const bool written = [] {
    const std::string root = folder.path() + "/data";
    if (!mkdata::WriteSampleTree(root).ok) return false;
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetDataRoot(root + "/");
    platform::os::SetInstallRoot(folder.path() + "/");
    SetSettingsFolder(folder.path() + "/");
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
    return !_Error.FatalFlag();
  }();
  return written;
}

void BM_DrawAircraftNear(benchmark::State& state) {
  if (!UseSampleTree()) {
    state.SkipWithError("the sample tree could not be written");
    return;
  }
  const auto shape = static_cast<ShapeNum>(state.range(0));
  if (!Shape_Table.Get(shape).Valid()) {
    state.SkipWithError("the shape does not load");
    return;
  }
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  // An aircraft block: engines running, gear legs half down.
  std::vector<UByte> anim(aircraft_anim::AIRCRAFT_ANIM_SIZE, 0);
  for (int word : {builtin_shape_files::kEngineWord, builtin_shape_files::kSecondEngineWord}) {
    anim[static_cast<size_t>(word)] = 0x2C;  // 300 turns a minute
    anim[static_cast<size_t>(word) + 1] = 0x01;
  }
  anim[builtin_shape_files::kLeftLegByte] = anim[builtin_shape_files::kRightLegByte] = 128;
  CountingLib3D lib;
  ShapeRegisters r;
  Common3d::InitRegisters(r, vertices.data(), ShapeRegisters::kVertices);
  r.lib = &lib;
  ThreeDObject drawable;
  drawable.shape = shape;
  drawable.distance = 0.0f;
  drawable.animData = anim.data();
  drawable.animSize = static_cast<SLong>(anim.size());
  // One draw first: the images the shape names are loaded once, not per draw.
  r.animData = anim.data();
  r.animSize = drawable.animSize;
  Common3d::DrawShape(r, drawable);
  lib.polygons = 0;
  ULong clock = 0;
  const long before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    r.animData = anim.data();
    r.animSize = drawable.animSize;
    r.lodCounter = 0;
    r.engineClock = ++clock;
    Common3d::DrawShape(r, drawable);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  const long allocations = g_allocations.load(std::memory_order_relaxed) - before;
  const auto draws = static_cast<double>(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocations) / draws;
  state.counters["polygons"] = static_cast<double>(lib.polygons) / draws;
  // The near level drew (the level counter still 0) and every instruction ran.
  if (r.failed || r.lodCounter != 0) state.SkipWithError("the shape did not draw its near level");
}
BENCHMARK(BM_DrawAircraftNear)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (ShapeNum shape : builtin_shape_files::Numbers()) {
        if (!builtin_shapes::IsAircraft(shape)) continue;
        b->Arg(shape);
        // The smoke run draws one aircraft.
        if (benchsupport::SmokeRun()) break;
      }
    })
    ->ArgName("shape")
    ->Unit(benchmark::kNanosecond);

}  // namespace
