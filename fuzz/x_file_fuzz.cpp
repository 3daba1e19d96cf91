// Text ".x" files as found: read; what reads must write and read back to the same text, load
// into a frame hierarchy, skin, and pose through its animation controller at a few positions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/anim_controller.h"
#include "platform/gfx/anim_mesh.h"
#include "platform/gfx/x_file.h"

namespace {

// Siblings are followed by the loop and children by recursion, so the stack grows with the depth
// of the tree and not with its width. A null frame ends the walk.
void SkinAll(gfx::D3DXFRAME* frame) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    for (gfx::D3DXMESHCONTAINER* m = frame->pMeshContainer; m != nullptr;
         m = m->pNextMeshContainer) {
      auto* c = static_cast<gfx::AnimMeshContainer*>(m);
      if (c->pSkinInfo != nullptr) gfx::SkinMeshContainer(*c);
      for (const gfx::D3DXATTRIBUTERANGE& r : c->attributeTable) {
        // The start is widened to size_t before the addition, so on a 64-bit build a sum too large
        // for 32 bits does not wrap round to a small number and pass.
        if (size_t{r.FaceStart} + r.FaceCount > c->loaded.FaceCount()) __builtin_trap();
      }
      for (uint32_t i : c->loaded.indices) {
        if (i >= c->loaded.vertices.size()) __builtin_trap();
      }
    }
    SkinAll(frame->pFrameFirstChild);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gfx::XFileData file;
  if (!gfx::ReadXFile(text, file)) return 0;
  const std::string written = gfx::WriteXFile(file);
  gfx::XFileData again;
  if (!gfx::ReadXFile(written, again)) __builtin_trap();
  // The comparison is with the first written text and not with the input, whose layout may differ
  // from what the writer puts out.
  if (gfx::WriteXFile(again) != written) __builtin_trap();

  gfx::AnimAllocateHierarchy allocator;
  gfx::D3DXFRAME* root = nullptr;
  gfx::AnimationController* raw = nullptr;
  if (gfx::Failed(gfx::D3DXLoadMeshHierarchyFromXData(file, gfx::D3DXMESH_MANAGED, nullptr,
                                                      &allocator, &root, &raw))) {
    return 0;
  }
  std::unique_ptr<gfx::AnimationController> controller(raw);
  gfx::SetupBoneMatrixPointers(root);
  for (double position : {0.0, 0.37, 1e9}) {
    if (controller != nullptr && controller->GetNumAnimationSets() > 0) {
      controller->SetTrackAnimationSet(0, controller->GetAnimationSet(0));
      controller->SetTrackEnable(0, true);
      controller->SetTrackPosition(0, position);
      // Advancing by 0 adds no time, so the pose is that of the position just set. The matrices
      // are updated after it and before the skinning, for each position anew.
      controller->AdvanceTime(0);
    }
    gfx::UpdateFrameMatrices(root, gfx::AnimIdentity());
    SkinAll(root);
  }
  gfx::D3DXFrameDestroy(root, &allocator);
  return 0;
}
