#pragma once
// The time the game reads: a monotonic clock in microseconds, plain sleeps and deadline waits.
// The system clock is std::chrono::steady_clock; tests give a clock they move by hand, so that
// schedules and frame pacing run without real time passing.

#include <cstdint>

namespace platform::os {

class Event;

class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds since an arbitrary start; never goes back.
  virtual int64_t NowUs() = 0;
  // Sleeps the calling thread; 0 gives the processor up once.
  virtual void SleepMs(uint32_t ms) = 0;
  // Waits until NowUs() reaches deadlineUs, unless wake is signalled first (the signal is
  // consumed). True when the deadline came, false when woken.
  virtual bool WaitUntilUs(int64_t deadlineUs, Event& wake) = 0;

  // Milliseconds, wrapping at 2^32 like the multimedia clock the frame pacing was made for.
  uint32_t NowMs() { return static_cast<uint32_t>(NowUs() / 1000); }
};

// The process's steady clock.
Clock& SystemClock();

}  // namespace platform::os
