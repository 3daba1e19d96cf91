// A shape's static-object block (text or binary sections and the animation section), read as
// a shape's first draw reads it, then transferred into a pool node of a memory device and drawn
// block by block. No triangle names a vertex the shape lacks, no block holds more than 30000
// triangles, and animation blocks keep their bounds and parents.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/message_box.h"
#include "render/mesh_anim.h"
#include "render/model_drawing.h"
#include "render/model_geometry.h"
#include "render/render_reset.h"
#include "render/renderer.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "render/support/memory_device.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ui::Headless().SetEcho(false);
  render::ResetForTests();
  testsupport::MemoryDevice device;
  SetStaticGeometryDevice(&device);
  // Small pool nodes: every input makes one, and a shape larger than a node is refused.
  g_staticVertexLimit = 8192;
  // The block is copied so that a read past it is a fault the sanitizer sees.
  std::vector<uint8_t> block(data, data + size);
  constexpr int kShape = 77;
  DrawStaticObject(block.data(), block.size(), kShape);
  const StaticShapeRecord* r = StaticShapeRecordOf(kShape);
  const size_t vertices = ShapeVertices(kShape)->size();
  Check(vertices <= size_t(kMaxModelVertices));
  Check(r->blockCount == static_cast<int32_t>(r->meshArray.size()));
  for (MeshBlock* b : r->meshArray) {
    Check(b->triangleCount >= 0 && b->triangleCount <= kMaxBlockTriangles);
    for (int t = 0; t < b->triangleCount; ++t) {
      Check(b->corner0[size_t(t)] < vertices && b->corner1[size_t(t)] < vertices &&
            b->corner2[size_t(t)] < vertices);
    }
    DrawMeshBlock(kShape, b, &device, false);
  }
  const std::vector<AnimBlock>& anims = AnimBlocks();
  for (int i = r->firstAnim; i <= r->lastAnim; ++i) {
    const AnimBlock& a = anims[size_t(i)];
    Check(a.keyCount >= 1 && a.keyCount < kMaxAnimKeys);
    Check(a.animId >= 0 && a.animId < kAnimIds);
    Check(a.mesh >= 0 && a.mesh < r->blockCount);
    Check(a.parent < i);
  }
  float m[16];
  for (int mesh = 0; mesh < r->blockCount && mesh < 8; ++mesh) {
    FindMeshAnimationMatrix(mesh, m, *r);
  }
  SetStaticGeometryDevice(nullptr);
  render::ResetForTests();
  return 0;
}
