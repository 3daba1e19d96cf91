#pragma once
// The tests' smoke run of a benchmark (ZV_BENCH_SMOKE set and not "0"): the smallest case once, so
// that a benchmark that no longer runs, or that the sanitizers catch, fails the tests. The
// figures come from a run without it, at the full sizes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace benchsupport {

inline bool SmokeRun() {
  const char* smoke = std::getenv("ZV_BENCH_SMOKE");
  return smoke != nullptr && *smoke != '\0' && std::strcmp(smoke, "0") != 0;
}

// Registers the arguments: in a smoke run only the first.
inline void SmokeArgs(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> args) {
  for (int64_t a : args) {
    b->Arg(a);
    if (SmokeRun()) break;
  }
}

}  // namespace benchsupport
