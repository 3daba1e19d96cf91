#pragma once
// An auto-reset event: Set wakes one waiter (or the next one to wait) and the successful wait
// consumes the signal. Waits take a time-out in milliseconds, kInfinite for none, or a deadline.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::os {

class Event {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  explicit Event(bool signalled = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // True when the event was signalled within the time-out; the signal is consumed.
  bool Wait(uint32_t timeoutMs = kInfinite);
  bool WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Consumes a pending signal without waiting.
  bool TryWait() { return Wait(0); }

  // Events that exist at this moment, in the whole process.
  static int LiveCount();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_;
};

}  // namespace platform::os
