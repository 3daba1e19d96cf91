/*
 * Checks the event and thread wrappers against real threads rather than a fake scheduler. The
 * tests use no sleeps: a body signals one event to say it has got somewhere and waits on another
 * to stay there, so the checks between the two run at a known point. Results written by a body are
 * read only after a join or a signal has ordered the two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/os/event.h"
#include "platform/os/thread.h"

namespace {

using platform::os::Event;
using platform::os::Thread;

TEST(EventTest, AutoResetSignalIsConsumedByOneWait) {
  Event event;
  EXPECT_FALSE(event.TryWait());
  event.Set();
  event.Set();  // a second Set before the wait adds nothing
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, StartsSignalledAndResets) {
  Event event(true);
  event.Reset();
  EXPECT_FALSE(event.TryWait());
  Event signalled(true);
  EXPECT_TRUE(signalled.TryWait());
}

TEST(EventTest, TimedWaitGivesUpAndDeadlineWaitsToo) {
  Event event;
  EXPECT_FALSE(event.Wait(1));
  // The deadline has already been reached when the call is made, so this must come back false
  // instead of blocking.
  EXPECT_FALSE(event.WaitUntil(std::chrono::steady_clock::now()));
}

TEST(EventTest, WakesAWaiterOnAnotherThread) {
  Event ready;
  Event go;
  std::atomic<bool> woke{false};
  Thread thread;
  ASSERT_TRUE(thread.Start("zv-waiter", [&] {
    ready.Set();
    go.Wait();
    woke = true;
  }));
  // Waiting here proves the body is running before go is set. If Set still comes before the body
  // reaches go.Wait(), the signal stays pending, so the wake-up isn't lost.
  ready.Wait();
  go.Set();
  thread.Join();
  EXPECT_TRUE(woke);
}

TEST(EventTest, LiveCountFollowsConstructionAndDestruction) {
  // The count covers the whole process, so the test compares with a starting value instead of
  // zero.
  const int before = Event::LiveCount();
  {
    Event a;
    Event b;
    EXPECT_EQ(Event::LiveCount(), before + 2);
  }
  EXPECT_EQ(Event::LiveCount(), before);
}

TEST(ThreadTest, RunsBodyUnderItsNameAndJoins) {
  const int before = Thread::LiveCount();
  std::string seen;
  Event started;
  Event release;
  Thread thread;
  ASSERT_TRUE(thread.Start("zv-named-thread-long", [&] {
    seen = platform::os::CurrentThreadName();
    started.Set();
    // Parks the body so that the thread is certainly alive while the live count, Joinable and the
    // refused second Start are checked.
    release.Wait();
  }));
  started.Wait();
  EXPECT_EQ(Thread::LiveCount(), before + 1);
  EXPECT_TRUE(thread.Joinable());
  EXPECT_FALSE(thread.IsCurrent());
  // A second start on a running thread object is refused.
  EXPECT_FALSE(thread.Start("zv-other", [] {}));
  release.Set();
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  EXPECT_EQ(Thread::LiveCount(), before);
  // Linux keeps the first 15 characters.
  EXPECT_EQ(seen, "zv-named-thread");
}

TEST(ThreadTest, BodySeesItsOwnThreadObjectFromItsFirstStep) {
  // A timer's callback may stop its own timer on the first tick: the body asks its object.
  for (int round = 0; round < 200; ++round) {
    Thread thread;
    std::atomic<bool> current{false};
    std::atomic<bool> joinable{false};
    // The body may run before Start has returned to the caller, and 200 rounds give that ordering
    // many chances to show up.
    ASSERT_TRUE(thread.Start("zv-self", [&] {
      current = thread.IsCurrent();
      joinable = thread.Joinable();
    }));
    thread.Join();
    ASSERT_TRUE(current.load()) << "round " << round;
    ASSERT_TRUE(joinable.load()) << "round " << round;
  }
}

TEST(ThreadTest, DestructorJoinsAndObjectCanBeReused) {
  const int before = Thread::LiveCount();
  std::atomic<int> runs{0};
  {
    Thread thread;
    thread.Start("zv-a", [&] { ++runs; });
    thread.Join();
    // Left unjoined on purpose: runs can only be relied on to be 2 below if the destructor waits
    // for this body.
    ASSERT_TRUE(thread.Start("zv-b", [&] { ++runs; }));
  }
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Thread::LiveCount(), before);
}

}  // namespace
