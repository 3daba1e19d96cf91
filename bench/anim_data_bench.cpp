// Animation blocks: one-byte blocks taken from the pool and given back (the scenery's blocks,
// the majority), and the encoding of an aircraft's 159-byte block into animation deltas.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/shape_table.h"
#include "support/builtin_shape_tree.h"
#include "world/item.h"
#include "world/item_anim_data.h"

namespace {

constexpr size_t kBlocks = 100000;

// 100,000 one-byte blocks allocated, then all released; the time per block (both steps).
void BM_OneByteBlocks(benchmark::State& state) {
  AnimPool::ResetForTests();
  std::vector<AnimDataPtr> blocks(kBlocks);
  for (auto _ : state) {
    for (AnimDataPtr& b : blocks) b = AnimDataPtr::Allocate(1);
    benchmark::DoNotOptimize(blocks.data());
    for (AnimDataPtr& b : blocks) b.Release();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(BM_OneByteBlocks);

// The same with the releases interleaved: every other block given back at once, so that the
// free list is used while the pool fills.
void BM_OneByteBlocksInterleaved(benchmark::State& state) {
  AnimPool::ResetForTests();
  std::vector<AnimDataPtr> blocks(kBlocks);
  for (auto _ : state) {
    for (size_t i = 0; i < kBlocks; ++i) {
      blocks[i] = AnimDataPtr::Allocate(1);
      if ((i & 1) != 0) blocks[i - 1].Release();
    }
    for (size_t i = 1; i < kBlocks; i += 2) blocks[i].Release();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
}
BENCHMARK(BM_OneByteBlocksInterleaved);

// An aircraft's block (shape 25, 159 bytes) with a few changed bytes encoded into deltas.
void BM_EncodeAircraftBlock(benchmark::State& state) {
  testsupport::UseBuiltinShapeTree();
  item it;
  it.shape = 25;
  if (animation_data::AllocAnimData(&it) != 159) {
    state.SkipWithError("the aircraft shape does not give a 159-byte block");
    it.ReleaseAnim();
    return;
  }
  for (size_t n : {0u, 40u, 115u, 123u, 141u, 150u}) *it.Anim.At(n) ^= 0x5a;
  std::vector<UByte> buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(animation_data::EncodeAnimChanges(&it, buffer));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  it.ReleaseAnim();
}
BENCHMARK(BM_EncodeAircraftBlock);

}  // namespace
