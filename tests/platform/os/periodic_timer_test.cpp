#include "platform/os/periodic_timer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "support/fake_clock.h"

namespace {

using platform::os::Event;
using platform::os::PeriodicTimer;
using testsupport::FakeClock;

// Records the clock at every tick and signals once the wanted number has come.
struct TickLog {
  explicit TickLog(FakeClock& c, size_t w) : clock(c), wanted(w) {}
  void Tick() {
    std::lock_guard<std::mutex> lock(mutex);
    times.push_back(clock.NowUs());
    if (times.size() == wanted) done.Set();
  }
  std::vector<int64_t> Times() {
    std::lock_guard<std::mutex> lock(mutex);
    return times;
  }
  FakeClock& clock;
  size_t wanted;
  std::mutex mutex;
  std::vector<int64_t> times;
  Event done;
};

TEST(PeriodicTimerTest, TicksKeepTheirScheduleWhenEachComesLate) {
  FakeClock clock;
  const int64_t start = clock.NowUs();
  // Every wake-up is 7 ms late; the ticks stay 40 ms apart from the start instead of 47.
  clock.SetLatenessUs(7000);
  clock.HoldAfterUs(start + 10 * 40000);
  TickLog log(clock, 10);
  PeriodicTimer timer(clock);
  ASSERT_TRUE(timer.Start(40, [&] { log.Tick(); }));
  ASSERT_TRUE(log.done.Wait(60000));
  timer.Stop();
  const std::vector<int64_t> times = log.Times();
  ASSERT_EQ(times.size(), 10u);
  for (size_t n = 0; n < times.size(); ++n) {
    EXPECT_EQ(times[n], start + static_cast<int64_t>(n + 1) * 40000 + 7000) << "tick " << n;
  }
}

TEST(PeriodicTimerTest, SlowCallbackIsFollowedAtOnceThenBackOnSchedule) {
  FakeClock clock;
  const int64_t start = clock.NowUs();
  clock.HoldAfterUs(start + 6 * 40000);
  TickLog log(clock, 6);
  PeriodicTimer timer(clock);
  int calls = 0;
  ASSERT_TRUE(timer.Start(40, [&] {
    // The first callback takes 90 ms: ticks 2 and 3 are due already and run at once.
    if (++calls == 1) clock.AdvanceMs(90);
    log.Tick();
  }));
  ASSERT_TRUE(log.done.Wait(60000));
  timer.Stop();
  const std::vector<int64_t> t = log.Times();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], start + 40000 + 90000);
  EXPECT_EQ(t[1], start + 130000);  // due at 80 ms, run at once
  EXPECT_EQ(t[2], start + 130000);  // due at 120 ms, run at once
  EXPECT_EQ(t[3], start + 160000);  // on schedule again
  EXPECT_EQ(t[4], start + 200000);
  EXPECT_EQ(t[5], start + 240000);
}

TEST(PeriodicTimerTest, FarBehindDropsTheMissedTicksAndKeepsThePhase) {
  FakeClock clock;
  const int64_t start = clock.NowUs();
  clock.HoldAfterUs(start + 520000);
  TickLog log(clock, 3);
  PeriodicTimer timer(clock);
  int calls = 0;
  ASSERT_TRUE(timer.Start(40, [&] {
    // A stall of 10 periods: more than the catch-up allows.
    if (++calls == 1) clock.AdvanceMs(400);
    log.Tick();
  }));
  ASSERT_TRUE(log.done.Wait(60000));
  timer.Stop();
  const std::vector<int64_t> t = log.Times();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], start + 480000);  // the next deadline on the 40 ms grid after 440 ms
  EXPECT_EQ(t[2], start + 520000);
}

TEST(PeriodicTimerTest, StopJoinsTheThreadAndStartStopRepeat) {
  const int threadsBefore = platform::os::Thread::LiveCount();
  PeriodicTimer timer;  // the system clock: real ticks, no assertion on their timing
  for (int round = 0; round < 3; ++round) {
    Event ticked;
    ASSERT_TRUE(timer.Start(1, [&] { ticked.Set(); }));
    EXPECT_TRUE(timer.Running());
    EXPECT_FALSE(timer.Start(1, [] {}));  // already running
    ASSERT_TRUE(ticked.Wait(60000));
    timer.Stop();
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(platform::os::Thread::LiveCount(), threadsBefore);
    EXPECT_GE(timer.TickCount(), 1u);
  }
  timer.Stop();  // stopping a stopped timer is harmless
}

TEST(PeriodicTimerTest, StopFromTheCallbackEndsTheThread) {
  FakeClock clock;
  PeriodicTimer timer(clock);
  Event stopped;
  int calls = 0;
  ASSERT_TRUE(timer.Start(40, [&] {
    ++calls;
    timer.Stop();
    stopped.Set();
  }));
  ASSERT_TRUE(stopped.Wait(60000));
  timer.Stop();  // joins the ended thread
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Start(0, [] {}));  // a zero period is refused
}

}  // namespace
