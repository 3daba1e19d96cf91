/*
 * Runs the tick on a thread that sleeps until an absolute due time or until Stop sets the wake
 * event. stop_ asks the loop to end; running_ stays true until it has.
 */
#include "platform/os/periodic_timer.h"

#include <utility>

namespace platform::os {

PeriodicTimer::PeriodicTimer(Clock& clock, std::string threadName)
    : clock_(clock), name_(std::move(threadName)) {}

PeriodicTimer::~PeriodicTimer() {
  Stop();
}

bool PeriodicTimer::Start(uint32_t periodMs, std::function<void()> tick) {
  if (periodMs == 0 || running_.load()) return false;
  // A thread that ended by a Stop from its own callback is collected here.
  thread_.Join();
  stop_.store(false);
  wake_.Reset();
  ticks_.store(0);
  tick_ = std::move(tick);
  running_.store(true);
  const int64_t periodUs = static_cast<int64_t>(periodMs) * 1000;
  thread_.Start(name_, [this, periodUs] { Run(periodUs); });
  return true;
}

void PeriodicTimer::Stop() {
  if (!thread_.Joinable()) return;
  stop_.store(true);
  wake_.Set();
  // A thread cannot join itself: Run sees the flag after the tick and clears running_.
  if (thread_.IsCurrent()) return;
  thread_.Join();
  running_.store(false);
}

void PeriodicTimer::Run(int64_t periodUs) {
  int64_t due = clock_.NowUs() + periodUs;
  while (!stop_.load()) {
    if (!clock_.WaitUntilUs(due, wake_)) continue;  // woken: look at the stop flag
    if (stop_.load()) break;
    tick_();
    ticks_.fetch_add(1);
    due += periodUs;
    const int64_t behind = clock_.NowUs() - due;
    // At 40 ms, 210 ms behind moves due on by (5 + 1) x 40 = 240, 30 ms ahead.
    if (behind > kMaxCatchUp * periodUs) due += (behind / periodUs + 1) * periodUs;
  }
  running_.store(false);
}

}  // namespace platform::os
