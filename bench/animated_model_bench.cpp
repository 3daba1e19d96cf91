// Animated characters per frame: the sample character's keys sampled at the rudder's position
// and its hierarchy combined and skinned, for 1, 10 and 100 models, as the draws of one frame
// do it (the device calls left out).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/gfx/anim_controller.h"
#include "platform/gfx/anim_mesh.h"
#include "sample_character.h"

namespace {

// One loaded character: its frames, containers and controller, freed through the allocator.
struct BenchCharacter {
  gfx::AnimAllocateHierarchy allocator;
  gfx::D3DXFRAME* root = nullptr;
  std::unique_ptr<gfx::AnimationController> controller;

  explicit BenchCharacter(const gfx::XFileData& data) {
    gfx::AnimationController* c = nullptr;
    gfx::D3DXLoadMeshHierarchyFromXData(data, gfx::D3DXMESH_MANAGED, nullptr, &allocator, &root,
                                        &c);
    controller.reset(c);
    gfx::SetupBoneMatrixPointers(root);
    controller->SetTrackAnimationSet(0, controller->GetAnimationSet(0));
    controller->SetTrackEnable(0, true);
  }
  ~BenchCharacter() { gfx::D3DXFrameDestroy(root, &allocator); }
};

std::vector<std::unique_ptr<BenchCharacter>> MakeCharacters(int count) {
  const gfx::XFileData data = mkdata::SampleCharacter();
  std::vector<std::unique_ptr<BenchCharacter>> out;
  for (int i = 0; i < count; ++i) out.push_back(std::make_unique<BenchCharacter>(data));
  return out;
}

void SkinFrames(gfx::D3DXFRAME* frame) {
  for (; frame != nullptr; frame = frame->pFrameSibling) {
    for (gfx::D3DXMESHCONTAINER* m = frame->pMeshContainer; m != nullptr;
         m = m->pNextMeshContainer) {
      auto* c = static_cast<gfx::AnimMeshContainer*>(m);
      if (c->pSkinInfo != nullptr) gfx::SkinMeshContainer(*c);
    }
    SkinFrames(frame->pFrameFirstChild);
  }
}

// Key sampling: each model's track moved and its pose written into its frames.
void BM_KeySampling(benchmark::State& state) {
  auto models = MakeCharacters(static_cast<int>(state.range(0)));
  double position = 0;
  for (auto _ : state) {
    position = position < 0.9 ? position + 0.01 : 0.0;
    for (auto& m : models) {
      m->controller->SetTrackPosition(0, position);
      m->controller->AdvanceTime(0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeySampling)->Arg(1)->Arg(10)->Arg(100);

// Skinning: each model's frames combined under its placement and its mesh skinned.
void BM_Skinning(benchmark::State& state) {
  auto models = MakeCharacters(static_cast<int>(state.range(0)));
  gfx::D3DMATRIX placement = gfx::AnimIdentity();
  for (auto& m : models) {
    m->controller->SetTrackPosition(0, 0.4);
    m->controller->AdvanceTime(0);
  }
  for (auto _ : state) {
    placement.m[3][0] += 1.0f;
    for (auto& m : models) {
      gfx::UpdateFrameMatrices(m->root, placement);
      SkinFrames(m->root);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Skinning)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
