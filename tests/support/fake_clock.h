#pragma once
// A clock that tests move by hand. Sleeps advance it at once (and give the processor up, so a
// thread that polls it lets others run); waits for a deadline jump to it, unless the deadline
// lies beyond the limit set with HoldAfter, where the wait blocks until woken.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/event.h"

namespace testsupport {

class FakeClock : public platform::os::Clock {
 public:
  int64_t NowUs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  void SleepMs(uint32_t ms) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now_ += static_cast<int64_t>(ms) * 1000;
      sleeps_.push_back(ms);
    }
    std::this_thread::yield();
  }

  bool WaitUntilUs(int64_t deadlineUs, platform::os::Event& wake) override {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (deadlineUs <= holdAfter_) {
          now_ = std::max(now_, deadlineUs) + lateUs_;
          return true;
        }
      }
      if (wake.Wait(1)) return false;
    }
  }

  void AdvanceMs(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += ms * 1000;
  }
  // Every deadline wait comes back this late.
  void SetLatenessUs(int64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    lateUs_ = us;
  }
  // Waits for deadlines after this time block until woken.
  void HoldAfterUs(int64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAfter_ = us;
  }
  std::vector<uint32_t> Sleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }
  void ClearSleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.clear();
  }

 private:
  std::mutex mutex_;
  int64_t now_ = 1'000'000;
  int64_t lateUs_ = 0;
  int64_t holdAfter_ = std::numeric_limits<int64_t>::max();
  std::vector<uint32_t> sleeps_;
};

}  // namespace testsupport
