/*
 * Implements Clock on std::chrono::steady_clock and hands out one instance for the whole process.
 * NowUs and WaitUntilUs count from the same epoch, so a deadline is simply NowUs() plus a number
 * of microseconds.
 */
#include "platform/os/clock.h"

#include <chrono>
#include <thread>

#include "platform/os/event.h"

namespace platform::os {
namespace {

class SteadyClock final : public Clock {
 public:
  int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void SleepMs(uint32_t ms) override {
    if (ms == 0) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }

  bool WaitUntilUs(int64_t deadlineUs, Event& wake) override {
    const std::chrono::steady_clock::time_point deadline{std::chrono::microseconds(deadlineUs)};
    // WaitUntil is true when signalled, the reverse of this method's result.
    return !wake.WaitUntil(deadline);
  }
};

}  // namespace

Clock& SystemClock() {
  // Built on first use; it holds no resources.
  static SteadyClock clock;
  return clock;
}

}  // namespace platform::os
