// Drawing a shape: each builtin aircraft shape, loaded from its file in a data tree of the
// builtin shapes, drawn at its near level by Common3d::DrawShape with a renderer that draws
// nothing, so that the figure is the interpreter's own work per aircraft in view.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/error_reporter.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "render/null_lib3d.h"
#include "support/builtin_shape_tree.h"

namespace {

void BM_DrawAircraftNear(benchmark::State& state) {
  testsupport::UseBuiltinShapeTree();
  const auto shape = static_cast<ShapeNum>(state.range(0));
  if (!Shape_Table.Get(shape).Valid()) {
    state.SkipWithError("the shape does not load");
    return;
  }
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  std::vector<UByte> anim(256, 0);
  NullLib3D lib;
  ShapeRegisters r;
  Common3d::InitRegisters(r, vertices.data(), ShapeRegisters::kVertices);
  r.lib = &lib;
  ThreeDObject drawable;
  drawable.shape = shape;
  drawable.distance = 0.0f;
  drawable.animData = anim.data();
  drawable.animSize = static_cast<SLong>(anim.size());
  for (auto _ : state) {
    r.animData = anim.data();
    r.animSize = drawable.animSize;
    r.lodCounter = 0;
    Common3d::DrawShape(r, drawable);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  // The near level drew (the level counter still 0) and every instruction ran.
  if (r.failed || r.lodCounter != 0) state.SkipWithError("the shape did not draw its near level");
}
BENCHMARK(BM_DrawAircraftNear)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (ShapeNum shape : builtin_shape_files::Numbers()) {
        if (builtin_shapes::IsAircraft(shape)) b->Arg(shape);
      }
    })
    ->ArgName("shape")
    ->Unit(benchmark::kNanosecond);

}  // namespace
