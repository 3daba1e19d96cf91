// Chain files ("Preload\VBIBModelChains\<shape>.txt"): every line parsed into a shape's chain
// records, then each level merged into small chain buffers from a loaded sample shape. Members
// beyond the shape's blocks are dropped, lengths stay within 256, and the merge writes inside
// the buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/message_box.h"
#include "render/chain_records.h"
#include "render/model_geometry.h"
#include "render/render_reset.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Three meshes of texture 5 over six vertices, loaded without a device.
void LoadShape(int shape) {
  StaticObjectSource src;
  for (int i = 0; i < 6; ++i) {
    SourceVertex v;
    v.x = float(i);
    src.vertices.push_back(v);
  }
  for (int m = 0; m < 3; ++m) {
    StaticBlockSource b;
    b.texture = 5;
    b.triangles = {{uint16_t(m), uint16_t(m + 1), uint16_t(m + 2)}, {0, 5, uint16_t(m)}};
    src.blocks.push_back(b);
  }
  const std::vector<uint8_t> bytes = WriteStaticObject(src, 1, false, false);
  DrawStaticObject(bytes.data(), bytes.size(), shape);
  StaticShapeRecord* r = StaticShapeRecordOf(shape);
  // As the transfer leaves it: the blocks in list order.
  r->meshArray.clear();
  for (MeshBlock* b = r->meshList; b != nullptr; b = b->next) r->meshArray.push_back(b);
  r->blockCount = static_cast<int32_t>(r->meshArray.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ui::Headless().SetEcho(false);
  render::ResetForTests();
  constexpr int kShape = 9;
  LoadShape(kShape);
  StaticShapeRecord* r = StaticShapeRecordOf(kShape);
  std::vector<char> text(data, data + size);
  ReadChainText(r, text.data(), text.size());
  std::vector<DrawVertex> vertices(15000);
  std::vector<uint16_t> indices(25000);
  int32_t vc = 0, ic = 0;
  for (ChainRecord& c : r->chains) {
    for (int level = 0; level < MAX_LOD; ++level) {
      Check(c.officialLength[level] >= 0 && c.officialLength[level] <= MAX_CHAIN_LEN);
      ChainTarget t{vertices.data(), indices.data(), &vc, &ic, 15000, 25000};
      MergeChain(c, *r, kShape, level, t);
      Check(vc <= 15000 && ic <= 25000);
      if (c.merged[level] != nullptr) {
        Check(c.merged[level]->indexStart + 3 * c.merged[level]->triangleCount <= ic);
      }
    }
  }
  for (int i = 0; i < ic; ++i) Check(indices[size_t(i)] < vc);
  render::ResetForTests();
  return 0;
}
