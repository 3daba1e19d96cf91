// Battlefield reading: a file whose items are each placed on the next one, so that every
// reference points forward and waits until the file ends. The walk after the file can apply
// only the reference nearest the end of the chain each time, which makes it look past every
// other reference still waiting; its cost must grow no faster than n log n.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "support/bf_world_loader.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/global_vars.h"
#include "world/unique_id.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace {

constexpr SLong kFirstUid = WayPointBAND;
constexpr int kItemsPerBlock = 250;

std::array<SLong, GLOBAL_VAR_COUNT - 1> g_words;

void ResetWorld() {
  testsupport::ResetBattlefieldWorld(g_words);
}

void List(BOStream& out, int n) {
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(static_cast<UByte>(n));
}

// A position 1000 units east of the item uid, or an absolute one when uid is 0.
void WritePosition(BOStream& out, SLong uid) {
  auto w = std::make_unique<WorldExpr>();
  if (uid != 0) w->location = ExprHolder(std::make_unique<UIDExpr>(ExprHolder(uid)));
  XyzExpr& off = w->MakeOffset();
  off.X = ExprHolder(1000);
  off.Z = ExprHolder(uid == 0 ? 5000 : 0);
  w->absolute = uid == 0 ? 1 : 0;
  ExprHolder(std::move(w)).WriteTokens(out);
}

// n items in blocks of kItemsPerBlock; item i stands on item i + 1, the last one on the map.
std::vector<UByte> ForwardChain(int n) {
  BOStream out;
  out.WriteByte(BFSAVE);
  const int blocks = (n + kItemsPerBlock - 1) / kItemsPerBlock;
  List(out, blocks);
  for (int b = 0; b < blocks; ++b) {
    const int first = b * kItemsPerBlock;
    const int count = std::min(kItemsPerBlock, n - first);
    out.WriteByte(BF_BLOCK);
    List(out, count);
    for (int i = first; i < first + count; ++i) {
      out.WriteByte(BF_ITEM);
      List(out, 2);
      out.WriteByte(BF_OWNUID);
      out.WriteInt(kFirstUid + i);
      WritePosition(out, i + 1 < n ? kFirstUid + i + 1 : 0);
    }
  }
  return out.Bytes();
}

void BM_ReadForwardReferences(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<UByte> bytes = ForwardChain(n);
  for (auto _ : state) {
    ResetWorld();
    World world;
    testsupport::WorldLoader loader(&world);
    BfCursor c(bytes);
    loader.LoadBattlefieldFromMemory(&world, c, 0, 0);
    loader.FixUpFile();
    const SLong left = loader.EndLoad();
    if (left != 0 || loader.Made().size() != static_cast<size_t>(n)) {
      state.SkipWithError("the chain did not resolve");
      break;
    }
    benchmark::DoNotOptimize(loader.Made().front()->World.X);
    loader.Release();
  }
  if (_Error.FatalFlag()) state.SkipWithError(_Error.CollectedText().c_str());
  state.SetComplexityN(n);
  state.counters["refs"] = n;
}
BENCHMARK(BM_ReadForwardReferences)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
