// The timer tick and the instance lock: queued ticks, their release, and the timer's claim of
// the lock word.

#include <atomic>
#include <chrono>
#include <thread>

#include "sim_test_support.h"
#include "world/net_hooks.h"

namespace {

using simtest::HostTest;

// A running instance without views: every move cycle runs one frame step (4 centiseconds).
class InstanceLockTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    instance_ = new Inst3d;
    instance_->SetPaused(false);
    start_ = instance_->clock.load();
  }
  // Move cycles that ran since SetUp, counted by the clock.
  SLong Cycles() const { return (instance_->clock.load() - start_) / 4; }

  Inst3d* instance_ = nullptr;
  SLong start_ = 0;
};

TEST_F(InstanceLockTest, FreeLockRunsTheCycleAtOnce) {
  timer_.Fire(3);
  EXPECT_EQ(Cycles(), 3);
  EXPECT_EQ(instance_->lockWord.load(), 0);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
  EXPECT_EQ(Master_3d.tickCount.load(), 3u);
}

TEST_F(InstanceLockTest, HeldLockQueuesTicksAndTheReleaseRunsThemAll) {
  instance_->Semaphore(true);
  timer_.Fire(3);
  EXPECT_EQ(instance_->pendingTicks.load(), 3);
  EXPECT_EQ(Cycles(), 0);
  instance_->Semaphore(false);
  EXPECT_EQ(Cycles(), 3);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
  EXPECT_EQ(instance_->lockWord.load(), 0);
}

// The tests below reach the timer and the instance from captureless hooks.
testsupport::ManualTimer* g_timer = nullptr;
Inst3d* g_instance = nullptr;
std::atomic<int> g_firesWanted{0};

TEST_F(InstanceLockTest, TicksQueuedWhileDrainingRunInTheSameRelease) {
  g_timer = &timer_;
  g_firesWanted = 0;
  NetHooks net;
  // Called inside every move cycle: the first two cycles of the drain each let a tick come
  // in from the timer's own thread.
  net.isPlayback = [] {
    if (g_firesWanted.load() > 0) {
      g_firesWanted.fetch_sub(1);
      std::thread([] { g_timer->Fire(); }).join();
    }
    return false;
  };
  SetNetHooks(net);

  instance_->Semaphore(true);
  timer_.Fire();
  ASSERT_EQ(instance_->pendingTicks.load(), 1);
  g_firesWanted = 2;
  instance_->Semaphore(false);
  EXPECT_EQ(g_firesWanted.load(), 0);
  EXPECT_EQ(Cycles(), 3);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
  EXPECT_EQ(instance_->lockWord.load(), 0);
}

TEST_F(InstanceLockTest, TimerHoldsTheLockWordWhileItRunsACycle) {
  g_instance = instance_;
  static std::atomic<SLong> wordDuringCycle;
  wordDuringCycle = -1;
  NetHooks net;
  net.isPlayback = [] {
    wordDuringCycle = g_instance->lockWord.load();
    return false;
  };
  SetNetHooks(net);
  timer_.Fire();
  // An acquirer that exchanges the word now sees it held and waits.
  EXPECT_EQ(wordDuringCycle.load(), 1);
  EXPECT_EQ(instance_->lockWord.load(), 0);
}

std::atomic<bool> g_helperStarted{false};
std::atomic<bool> g_acquired{false};
std::atomic<bool> g_acquiredDuringCycle{false};
std::thread* g_helper = nullptr;

TEST_F(InstanceLockTest, AcquirerThatLookedBeforeTheTickWaitsForTheTimersCycle) {
  g_instance = instance_;
  g_helperStarted = false;
  g_acquired = false;
  g_acquiredDuringCycle = false;
  g_helper = nullptr;
  NetHooks net;
  // Inside the timer's cycle: an acquirer that tested the in-timer flag just before the tick
  // began now exchanges the lock word.
  net.isPlayback = [] {
    if (!g_helperStarted.exchange(true)) {
      InTimerFlag = 0;
      g_helper = new std::thread([] {
        g_instance->Semaphore(true);
        g_acquired = true;
      });
      for (int i = 0; i < 50 && !g_acquired.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      g_acquiredDuringCycle = g_acquired.load();
    }
    return false;
  };
  SetNetHooks(net);
  timer_.Fire();
  ASSERT_NE(g_helper, nullptr);
  g_helper->join();
  delete g_helper;
  g_helper = nullptr;
  EXPECT_FALSE(g_acquiredDuringCycle.load());
  EXPECT_TRUE(g_acquired.load());
  // The tick that comes while the acquirer holds the lock waits for its release.
  timer_.Fire();
  EXPECT_EQ(instance_->pendingTicks.load(), 1);
  instance_->Semaphore(false);
  EXPECT_EQ(Cycles(), 2);
}

std::atomic<bool> g_cycleInside{false};
std::atomic<bool> g_postFrameInside{false};
std::atomic<int> g_overlaps{0};

TEST_F(InstanceLockTest, MoveCyclesNeverOverlapTheLockHolder) {
  g_instance = instance_;
  g_cycleInside = false;
  g_postFrameInside = false;
  g_overlaps = 0;
  NetHooks net;
  net.isPlayback = [] {
    g_cycleInside = true;
    if (g_postFrameInside.load()) g_overlaps.fetch_add(1);
    std::this_thread::yield();
    if (g_postFrameInside.load()) g_overlaps.fetch_add(1);
    g_cycleInside = false;
    return false;
  };
  SetNetHooks(net);

  constexpr int kTicks = 2000;
  std::atomic<bool> done{false};
  // A draw thread's post-frame updates, over and over.
  std::thread drawer([&] {
    while (!done.load()) {
      instance_->Semaphore(true);
      g_postFrameInside = true;
      if (g_cycleInside.load()) g_overlaps.fetch_add(1);
      std::this_thread::yield();
      g_postFrameInside = false;
      instance_->Semaphore(false);
    }
  });
  for (int i = 0; i < kTicks; ++i) timer_.Fire();
  done = true;
  drawer.join();
  // A tick counted just after the drawer's last release waits for the next one.
  instance_->Semaphore(true);
  instance_->Semaphore(false);
  EXPECT_EQ(g_overlaps.load(), 0);
  // Every tick ran, directly or from the queue.
  EXPECT_EQ(Cycles(), kTicks);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
}

TEST_F(InstanceLockTest, ReleasingAFreeLockIsAFatalError) {
  instance_->Semaphore(false);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_TRUE(ErrorsContain("Something wrong in semaphore logic!"));
}

TEST_F(InstanceLockTest, MinimisedWindowPassesOneTickInEight) {
  MainWindowMinimised = true;
  // The eighth tick of each run of eight gets through, not the first.
  timer_.Fire(7);
  EXPECT_EQ(Master_3d.tickCount.load(), 0u);
  timer_.Fire();
  EXPECT_EQ(Cycles(), 1);
  timer_.Fire(8);
  EXPECT_EQ(Master_3d.tickCount.load(), 2u);
  EXPECT_EQ(Cycles(), 2);
  MainWindowMinimised = false;
  timer_.Fire(3);
  EXPECT_EQ(Cycles(), 5);
}

TEST_F(InstanceLockTest, MultiplayerTicksAreDroppedWhileTheGameIsNotRunning) {
  static std::atomic<bool> running;
  running = true;
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.isRunning = [] { return running.load(); };
  SetNetHooks(net);

  instance_->Semaphore(true);
  timer_.Fire(2);
  ASSERT_EQ(instance_->pendingTicks.load(), 2);
  running = false;
  // The timer does not tick the instances at all now.
  timer_.Fire(2);
  EXPECT_EQ(instance_->pendingTicks.load(), 2);
  instance_->Semaphore(false);
  EXPECT_EQ(Cycles(), 0);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
}

TEST_F(InstanceLockTest, LockedTimeAddsUpOnTheFirstViewWhileTheLockIsHeld) {
  View3d view(instance_, nullptr, nullptr, false);
  instance_->Semaphore(true);
  timer_.Fire(2);
  EXPECT_EQ(view.lockedTime.load(), 8);
  EXPECT_EQ(View3d::GetLockedTime(&view), 8);
  instance_->Semaphore(false);
  timer_.Fire();
  EXPECT_EQ(view.lockedTime.load(), 0);
}

TEST_F(InstanceLockTest, StartRecordInstanceWithNoRunOnlyCountsTicks) {
  delete instance_;
  instance_ = new Inst3d(Inst3d::StartRecord{}, true);
  instance_->SetPaused(false);
  start_ = instance_->clock.load();
  EXPECT_EQ(instance_->lockWord.load(), 1);
  EXPECT_EQ(instance_->pendingTicks.load(), 1);
  timer_.Fire(5);
  EXPECT_EQ(instance_->pendingTicks.load(), 6);
  // The lock does nothing: no queued tick ever runs.
  instance_->Semaphore(true);
  instance_->Semaphore(false);
  EXPECT_EQ(instance_->pendingTicks.load(), 6);
  EXPECT_EQ(Cycles(), 0);
  EXPECT_FALSE(_Error.FatalFlag());
}

}  // namespace
