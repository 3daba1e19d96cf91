#pragma once
// A tick timer that ticks only when the test fires it, on the firing thread.

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/os/periodic_timer.h"

namespace testsupport {

class ManualTimer : public platform::os::TickTimer {
 public:
  bool Start(uint32_t periodMs, std::function<void()> tick) override {
    if (running_ || periodMs == 0) return false;
    period_ = periodMs;
    tick_ = std::move(tick);
    running_ = true;
    return true;
  }
  void Stop() override {
    running_ = false;
    tick_ = nullptr;
  }
  bool Running() const override { return running_; }

  // One tick; nothing while stopped.
  void Fire() {
    if (running_ && tick_) tick_();
  }
  void Fire(int times) {
    for (int i = 0; i < times; ++i) Fire();
  }
  uint32_t Period() const { return period_; }

 private:
  bool running_ = false;
  uint32_t period_ = 0;
  std::function<void()> tick_;
};

}  // namespace testsupport
