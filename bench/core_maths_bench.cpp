// The maths core on its hot paths: random draws (hundreds per tick), the Q15 sine/cosine and
// rotation path of the movement code and integer transforms, and the table arc tangent.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "core/math_lib.h"
#include "core/noise.h"
#include "core/radix_sort.h"

namespace {

void BM_Rnd(benchmark::State& state) {
  MathLib m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Rnd());
    // The count check and the occasional sync lie inside the timed loop, so their cost is spread
    // over the draws.
    if (m.drawCount >= 64) m.SyncRandomDraws();  // a mix of advancing and picked draws
  }
}
BENCHMARK(BM_Rnd);

// The global generator under contention from several threads.
void BM_RndShared(benchmark::State& state) {
  // Only thread 0 resets the shared generator. The threads wait for each other on entering the
  // timed loop, so the reset is over before the first draw.
  if (state.thread_index() == 0) Math_Lib.ResetForTests();
  for (auto _ : state) benchmark::DoNotOptimize(Math_Lib.Rnd());
}
BENCHMARK(BM_RndShared)->Threads(1)->Threads(2)->Threads(4);

void BM_SinCosQ15(benchmark::State& state) {
  SLong a = 0;
  for (auto _ : state) {
    SWord s, c;
    Math_Lib.SinCosQ15(a, s, c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
    // The step is 291, an odd number, so the low 16 bits of a take all 65536 values before one
    // repeats.
    a += 0x123;
  }
}
BENCHMARK(BM_SinCosQ15);

void BM_RotationMatrixQ15(benchmark::State& state) {
  SLong h = 0, p = 0, r = 0;
  SWord M[9];
  for (auto _ : state) {
    Math_Lib.RotationMatrixQ15(h, p, r, M);
    benchmark::DoNotOptimize(M);
    h += 0x111, p += 0x57, r += 0x203;
  }
}
BENCHMARK(BM_RotationMatrixQ15);

// The per-frame integer transform: one matrix, many world-scale vectors.
void BM_RotateVectorQ15(benchmark::State& state) {
  SWord M[9];
  Math_Lib.RotationMatrixQ15(0x1234, 0x0456, 0x2000, M);
  SLong k = 1;
  for (auto _ : state) {
    // The vector is made afresh from k on each pass, so one result never feeds the next call. The
    // first pass has x = 123456788, y = -987653 and z = 31.
    SLong x = 123456789 ^ k, y = -987654 + k, z = 31 * k;
    benchmark::DoNotOptimize(Math_Lib.RotateVectorQ15(M, x, y, z));
    benchmark::DoNotOptimize(x);
    ++k;
  }
}
BENCHMARK(BM_RotateVectorQ15);

void BM_MulMatrixVectorQ15(benchmark::State& state) {
  SWord M[9];
  Math_Lib.RotationMatrixQ15(0x1234, 0x0456, 0x2000, M);
  SLong k = 1;
  for (auto _ : state) {
    SLong x = 12000 + k, y = -7000, z = 3000;
    Math_Lib.MulMatrixVectorQ15(M, x, y, z);
    benchmark::DoNotOptimize(x);
    ++k;
  }
}
BENCHMARK(BM_MulMatrixVectorQ15);

void BM_ComposeHdgPitchRoll(benchmark::State& state) {
  SLong k = 0;
  for (auto _ : state) {
    SLong h = 0x1000 + k, p = 0x0200, r = 0x0300;
    Math_Lib.ComposeHdgPitchRoll(0x2000, 0x0100, k, h, p, r);
    benchmark::DoNotOptimize(h);
    k += 7;
  }
}
BENCHMARK(BM_ComposeHdgPitchRoll);

void BM_ArcTan2(benchmark::State& state) {
  SLong k = 1;
  for (auto _ : state) {
    // The signs change as k grows: the first argument starts at -499963 and turns positive at k =
    // 13514, the second starts at 249989 and turns negative at k = 22728. The sweep so crosses
    // three quadrants.
    benchmark::DoNotOptimize(Math_Lib.ArcTan2(k * 37 - 500000, 250000 - k * 11));
    ++k;
  }
}
BENCHMARK(BM_ArcTan2);

void BM_RangeHdgPitchFast(benchmark::State& state) {
  SLong k = 1;
  for (auto _ : state) {
    SLong range;
    Angles h, p;
    Math_Lib.RangeHdgPitchFast(k * 37 - 500000, 3000, 250000 - k * 11, range, h, p);
    benchmark::DoNotOptimize(range);
    ++k;
  }
}
BENCHMARK(BM_RangeHdgPitchFast);

void BM_PerlinSum(benchmark::State& state) {
  GradientNoise noise;
  float x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(noise.PerlinSum(x, 77.0f, 1170, 100.0f, 2.0f, 2.0f, 3));
    x += 1.0f;
  }
}
BENCHMARK(BM_PerlinSum);

struct DrawRec {
  DrawRec* next;
  ULong key;
};

void BM_RadixSortList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<DrawRec> recs(n);
  ULong seed = 1;
  for (auto _ : state) {
    // Sorting relinks the records, so the chain is rebuilt in array order before each sort, with
    // the last next null. This refill is timed along with the sort. The seed carries on between
    // passes, so each sort gets new keys.
    for (int i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      recs[i].key = seed;
      recs[i].next = i + 1 < n ? &recs[i + 1] : nullptr;
    }
    benchmark::DoNotOptimize(
        RadixSortList(&recs[0], offsetof(DrawRec, key), offsetof(DrawRec, next)));
  }
  // Counts records, not sorts, so that the rates for 256 and 4096 records can be compared.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RadixSortList)->Arg(256)->Arg(4096);

}  // namespace
