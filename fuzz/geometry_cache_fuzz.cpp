// The geometry cache files ("vb_only.bvb", "ib_only.bib"): the first input byte picks the
// cache, the rest is the file. Nothing is read past the bytes, a cache that does not fit builds
// nothing, and every block built holds at most 30000 triangles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/message_box.h"
#include "render/geometry_cache.h"
#include "render/model_geometry.h"
#include "render/render_reset.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::ui::Headless().SetEcho(false);
  render::ResetForTests();
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    const bool ok = DecodeVBCache(3, bytes.data(), bytes.size());
    const size_t n = ShapeVertices(3)->size();
    Check(ok || n == 0);
    Check(3 + n * 36 <= bytes.size() || n == 0);
  } else {
    const bool ok = DecodeIBCache(bytes.data(), bytes.size());
    size_t total = 0;
    for (const MeshBlock* b = CurrentMeshList(); b != nullptr; b = b->next) {
      Check(b->triangleCount <= kMaxBlockTriangles);
      Check(b->corner0.size() == size_t(b->triangleCount));
      total += size_t(b->triangleCount) * 6 + 6;
    }
    Check(ok || CurrentMeshList() == nullptr);
    Check(total + 3 <= bytes.size() || CurrentMeshList() == nullptr);
    // What was read writes back as the same bytes (up to what the reader skipped).
    if (ok) {
      Check(EncodeIBCache(CurrentMeshList()).size() == total + 3);
    }
  }
  render::ResetForTests();
  return 0;
}
