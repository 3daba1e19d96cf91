#pragma once
// The periodic timer: a thread that calls back every period on a fixed schedule. Tick n is due
// at start + n x period whatever the callbacks cost, so lateness never adds up; a tick that is
// due already runs at once. When the thread has fallen more than kMaxCatchUp periods behind
// (a stopped or starved process), the missed ticks are dropped and the schedule keeps its
// phase. The callback runs on the timer thread and must not stop its own timer by waiting.
//
//   platform::os::PeriodicTimer timer;
//   timer.Start(40, [] { Master_3d.TimerCallback(); });
//   ...
//   timer.Stop();  // joins the thread

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

namespace platform::os {

// What a user of a periodic tick needs; tests drive ticks by hand through their own.
class TickTimer {
 public:
  virtual ~TickTimer() = default;
  // False when the timer runs already or the period is 0.
  virtual bool Start(uint32_t periodMs, std::function<void()> tick) = 0;
  // Ends the ticks; no callback runs after it returns (unless called from the callback).
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

class PeriodicTimer final : public TickTimer {
 public:
  static constexpr int64_t kMaxCatchUp = 5;

  explicit PeriodicTimer(Clock& clock = SystemClock(), std::string threadName = "zv-timer");
  ~PeriodicTimer() override;
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  bool Start(uint32_t periodMs, std::function<void()> tick) override;
  // Joins the thread; called from the callback it only asks the thread to end.
  void Stop() override;
  bool Running() const override { return running_.load(); }

  // Ticks called since the last Start.
  uint64_t TickCount() const { return ticks_.load(); }

 private:
  void Run(int64_t periodUs);

  Clock& clock_;
  const std::string name_;
  Thread thread_;
  Event wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> ticks_{0};
  std::function<void()> tick_;
};

}  // namespace platform::os
