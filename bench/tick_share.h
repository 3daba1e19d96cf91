#pragma once
// The share of the 40 ms move tick that one iteration of a timed loop takes (percent), from the
// wall time since the clock was made.

#include <benchmark/benchmark.h>

#include <chrono>

namespace benchsupport {

struct TickClock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  benchmark::Counter Share(const benchmark::State& state) const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(state.iterations());
    return benchmark::Counter(n > 0 ? seconds / n / 0.040 * 100.0 : 0.0);
  }
};

}  // namespace benchsupport
