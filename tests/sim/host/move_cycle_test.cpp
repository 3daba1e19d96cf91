// The move cycle: the frame-done limit, the sub-cycles of accelerated mode and their level,
// the keys and the requests of the acceleration byte.

#include <memory>

#include "sim/host/frame_loop.h"
#include "sim/movement/movecode.h"
#include "render/multi_skin.h"
#include "sim_test_support.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/views_hooks.h"

namespace {

using simtest::HostTest;
using simtest::Log;

// A running instance with one view that has no draw thread: the tests report frames by hand.
class MoveCycleTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    instance_ = new Inst3d;
    // The last argument turns the draw thread off. No frame is then finished unless a test calls
    // MarkFrameDone.
    view_ = new View3d(instance_, nullptr, nullptr, false);
    // Instances start paused; without this the ticks would run no steps.
    instance_->SetPaused(false);
  }
  void TearDown() override {
    // The view belongs to the instance and goes before it, and both go before the fixture they
    // were built on.
    delete view_;
    delete instance_;
    HostTest::TearDown();
  }
  // Frame steps that one tick runs after a finished frame.
  SLong StepsOfOneTick() {
    // Reports a frame first, so that the frame-done limit cannot hold back the tick being
    // measured.
    view_->MarkFrameDone();
    const SLong before = instance_->clock.load();
    timer_.Fire();
    // Each frame step adds 4 to the clock, so a tick that moves it by 96 ran 24 steps. A paused
    // instance gives 0.
    return (instance_->clock.load() - before) / 4;
  }
  void Press(int command) { Key_Tests.SetKeyState(KeyBit(command), false, true); }

  Inst3d* instance_ = nullptr;
  View3d* view_ = nullptr;
};

TEST_F(MoveCycleTest, SixthCycleWithoutAFrameRunsNothing) {
  // Five cycles of 4 bring the time since the last frame to 20, the limit in normal mode.
  for (int cycle = 1; cycle <= 5; ++cycle) {
    const SLong before = instance_->clock.load();
    timer_.Fire();
    EXPECT_EQ(instance_->clock.load(), before + 4) << "cycle " << cycle;
  }
  EXPECT_EQ(view_->sinceFrame.load(), 20);
  EXPECT_EQ(view_->TimeSinceFrame(), 20);
  const SLong before = instance_->clock.load();
  timer_.Fire();
  EXPECT_EQ(instance_->clock.load(), before);  // lost, not queued
  timer_.Fire();
  EXPECT_EQ(instance_->clock.load(), before);

  // A finished frame lets the cycles run again and reports its interval.
  view_->MarkFrameDone();
  // MarkFrameDone resets the time since the frame at once, but the finished interval is stored in
  // lastFrameInterval only by the next cycle, as the checks after the tick show.
  EXPECT_EQ(view_->TimeSinceFrame(), 0);
  timer_.Fire();
  EXPECT_EQ(instance_->clock.load(), before + 4);
  EXPECT_EQ(view_->lastFrameInterval.load(), 20);
  EXPECT_EQ(view_->sinceFrame.load(), 4);
}

struct LimitCase {
  const char* name;
  bool accelerated;
  bool multiplayer;
  SLong limit;
};

// Adds the parameter to the move cycle fixture, so each case runs with its own instance and view.
class FrameLimitTest : public MoveCycleTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FrameLimitTest, CyclesStopWhenTheLimitIsReachedWithoutAFrame) {
  const LimitCase c = GetParam();
  if (c.multiplayer) {
    NetHooks net;
    net.isMultiplayer = [] { return true; };
    net.isRunning = [] { return true; };
    SetNetHooks(net);
  }
  // The request is carried out by the first cycle below, so the higher limit already applies to
  // the whole run.
  if (c.accelerated) AccelerationByte = ACCEL_REQUEST_ON | 1;
  view_->MarkFrameDone();
  // The limit counts cycles and not frame steps: each cycle adds 4 however many steps it runs.
  // Accelerated mode therefore reaches 100 after 25 cycles, and multiplayer 5000 after 1250.
  const SLong cycles = c.limit / 4;
  for (SLong i = 0; i < cycles; ++i) timer_.Fire();
  EXPECT_EQ(view_->sinceFrame.load(), c.limit) << c.name;
  // At the limit a further tick changes neither the clock nor the count, so the count cannot run
  // past the limit.
  const SLong before = instance_->clock.load();
  timer_.Fire();
  EXPECT_EQ(instance_->clock.load(), before) << c.name;
  EXPECT_EQ(view_->sinceFrame.load(), c.limit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameLimitTest,
                         ::testing::Values(LimitCase{"normal", false, false, 20},
                                           LimitCase{"accelerated", true, false, 100},
                                           LimitCase{"multiplayer", false, true, 5000}));

TEST_F(MoveCycleTest, NewInstanceIsPausedAndRunsNoFrameStep) {
  Inst3d* fresh = new Inst3d;
  EXPECT_TRUE(Inst3d::IsPaused(fresh));
  // A null instance is accepted and counts as not paused.
  EXPECT_FALSE(Inst3d::IsPaused(nullptr));
  EXPECT_EQ(fresh->clock.load(), Inst3d::kStartClock);
  timer_.Fire(3);
  EXPECT_EQ(fresh->clock.load(), Inst3d::kStartClock);
  delete fresh;
}

struct AccelCase {
  UByte level;
  SLong slowFlag;
  SLong steps;
};

class AcceleratedStepsTest : public MoveCycleTest,
                             public ::testing::WithParamInterface<AccelCase> {};

// Read by the slowAcceleration hook, which captures nothing.
SLong g_slowFlag = 0;

TEST_P(AcceleratedStepsTest, SubCyclesAreEightOrTwoTimesTheLevel) {
  const AccelCase c = GetParam();
  g_slowFlag = c.slowFlag;
  ViewsHooks views;
  views.slowAcceleration = [](ViewPoint*) { return g_slowFlag; };
  SetViewsHooks(views);
  // Only a non-null address is needed: the hook ignores its argument, and the int is never used as
  // a view point.
  int fakeViewPoint = 0;
  view_->viewPoint.store(reinterpret_cast<ViewPoint*>(&fakeViewPoint));

  AccelerationByte = static_cast<UByte>(ACCEL_REQUEST_ON | c.level);
  // Eight steps per level, or two when the slow flag is set: level 3 gives 24 or 6. Level 0 runs
  // no step at all, yet the instance still counts as accelerated.
  EXPECT_EQ(StepsOfOneTick(), c.steps);
  EXPECT_TRUE(instance_->IsAccelerated());
  EXPECT_EQ(MovesPerTick.load(), c.steps);
  // Taken out again before TearDown deletes the view, which must not find a pointer to a local
  // int.
  view_->viewPoint.store(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, AcceleratedStepsTest,
                         ::testing::Values(AccelCase{1, 0, 8}, AccelCase{3, 0, 24},
                                           AccelCase{15, 0, 120}, AccelCase{3, 1, 6},
                                           AccelCase{0, 0, 0}));

// One run of equal frames: the starting counter and level, the frame interval, how often it is
// applied, and the values expected afterwards.
struct AdaptCase {
  const char* name;
  SLong counter;
  UByte level;
  SLong interval;
  int frames;
  SLong wantCounter;
  UByte wantLevel;
};

class AdaptLevelTest : public ::testing::TestWithParam<AdaptCase> {};

TEST_P(AdaptLevelTest, RunsOfFastOrSlowFramesMoveTheLevel) {
  const AdaptCase c = GetParam();
  SLong counter = c.counter;
  UByte level = c.level;
  // The counter is updated in place and carried from frame to frame, while the level comes back as
  // the result.
  for (int i = 0; i < c.frames; ++i) level = AdaptAccelerationLevel(counter, level, c.interval);
  EXPECT_EQ(level, c.wantLevel) << c.name;
  EXPECT_EQ(counter, c.wantCounter) << c.name;
}

// Intervals below 100 count as fast. A level change takes more than ten frames of one kind and
// resets the counter. At level 15 or 2 the counter runs on without a change, and level 1 is not
// raised even by 40 fast frames. A slow frame turns 7 into 0, while a fast one turns -7 into 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, AdaptLevelTest,
    ::testing::Values(
        // Eleven fast frames from a fresh counter: the first sets it to 1, ten more pass 10.
        AdaptCase{"up", 0, 5, 99, 11, 0, 6}, AdaptCase{"ten fast", 0, 5, 99, 10, 10, 5},
        AdaptCase{"down", 0, 5, 100, 11, 0, 4}, AdaptCase{"ten slow", 0, 5, 100, 10, -10, 5},
        AdaptCase{"ceiling", 0, 15, 10, 30, 30, 15}, AdaptCase{"floor", 0, 2, 500, 30, -30, 2},
        AdaptCase{"key level stays", 0, 1, 10, 40, 40, 1},
        AdaptCase{"slow breaks a fast run", 7, 5, 100, 1, 0, 5},
        AdaptCase{"fast breaks a slow run", -7, 5, 99, 1, 1, 5}));

TEST_F(MoveCycleTest, AcceleratedLevelRisesWithFastFrames) {
  AccelerationByte = ACCEL_REQUEST_ON | 3;
  // This tick carries out the request; the run of fast frames follows it.
  StepsOfOneTick();
  ASSERT_TRUE(instance_->IsAccelerated());
  // Every frame here comes 4 centiseconds after the last: well under a second.
  for (int i = 0; i < 11; ++i) StepsOfOneTick();
  EXPECT_EQ(AccelerationByte.load() & ACCEL_LEVEL_MASK, 4);
  // The risen level takes effect in the step count: 4 * 8 is 32.
  EXPECT_EQ(StepsOfOneTick(), 32);
}

struct RequestCase {
  const char* name;
  bool paused;
  bool accelerated;
  UByte request;
  bool wantPaused;
  bool wantAccelerated;
};

class RequestTest : public MoveCycleTest, public ::testing::WithParamInterface<RequestCase> {};

// Writing the byte only files a request. The next cycle carries it out and clears the request
// bits.
TEST_P(RequestTest, TakesEffectAtTheNextMoveCycle) {
  const RequestCase c = GetParam();
  instance_->SetAccelerated(c.accelerated);
  instance_->SetPaused(c.paused);
  AccelerationByte = c.request;
  // Written, not yet carried out.
  EXPECT_EQ(Inst3d::IsPaused(instance_), c.paused) << c.name;
  // Keeps the frame-done limit out of the way of the tick that handles the request.
  view_->MarkFrameDone();
  timer_.Fire();
  EXPECT_EQ(Inst3d::IsPaused(instance_), c.wantPaused) << c.name;
  EXPECT_EQ(instance_->IsAccelerated(), c.wantAccelerated) << c.name;
  // Only the level stays in the byte.
  EXPECT_EQ(AccelerationByte.load(), c.request & ACCEL_LEVEL_MASK) << c.name;
}

// With two requests in one byte, resume goes before pause and off before on. Paused and
// accelerated exclude each other: accelerating lifts a pause, and pausing ends the acceleration.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestTest,
    ::testing::Values(
        RequestCase{"pause", false, false, ACCEL_REQUEST_PAUSE, true, false},
        RequestCase{"resume", true, false, ACCEL_REQUEST_RESUME, false, false},
        RequestCase{"resume wins", true, false, ACCEL_REQUEST_RESUME | ACCEL_REQUEST_PAUSE, false,
                    false},
        RequestCase{"accelerate", false, false, ACCEL_REQUEST_ON | 2, false, true},
        RequestCase{"accelerate unpauses", true, false, ACCEL_REQUEST_ON | 2, false, true},
        RequestCase{"off", false, true, ACCEL_REQUEST_OFF | 2, false, false},
        RequestCase{"off wins", false, true, ACCEL_REQUEST_OFF | ACCEL_REQUEST_ON, false, false},
        RequestCase{"pause ends acceleration", false, true, ACCEL_REQUEST_PAUSE, true, false}));

TEST_F(MoveCycleTest, MultiplayerIgnoresPauseRequests) {
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.isRunning = [] { return true; };
  SetNetHooks(net);
  AccelerationByte = ACCEL_REQUEST_PAUSE;
  StepsOfOneTick();
  EXPECT_FALSE(Inst3d::IsPaused(instance_));
  // The request is removed although it was not obeyed, so it cannot take effect later.
  EXPECT_EQ(AccelerationByte.load(), 0);
}

TEST_F(MoveCycleTest, PauseKeyPausesAndResumesUnlessAMenuIsOpen) {
  ViewsHooks views;
  views.showStatusMessage = [](SLong kind) { Log().Add("status " + std::to_string(kind)); };
  SetViewsHooks(views);
  // The pause also has to reach the force feedback, which needs an input object to check.
  pInput = new Analogue(nullptr);

  Press(PAUSEKEY);
  StepsOfOneTick();
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
  EXPECT_TRUE(pInput->ForceFeedbackPaused());
  EXPECT_EQ(StepsOfOneTick(), 0);

  Press(PAUSEKEY);
  // The press is handled even though the instance is paused, and the same cycle already runs one
  // step.
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_FALSE(Inst3d::IsPaused(instance_));
  EXPECT_FALSE(pInput->ForceFeedbackPaused());
  EXPECT_EQ(Log().Calls(), (std::vector<std::string>{"status 0", "status 2"}));

  // An in-flight menu takes the press.
  views.inFlightMenuOpen = [] { return true; };
  // The changed hooks are set again, so that the open menu is seen by the next cycle.
  SetViewsHooks(views);
  Press(PAUSEKEY);
  StepsOfOneTick();
  EXPECT_FALSE(Inst3d::IsPaused(instance_));
  // The press is used up even though it did not pause, so it cannot do so once the menu closes.
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(PAUSEKEY)));
}

TEST_F(MoveCycleTest, AccelKeyWorksOnlyOnWaypointsWithFuelInSinglePlayer) {
  auto seen = std::make_unique<AirStruc>();
  Persons2::PlayerSeenAC = seen.get();
  seen->SetMoveCode(AUTO_FOLLOWWP);

  Press(ACCELKEY);
  StepsOfOneTick();
  // The move code is right but a new aircraft has no fuel, and the key does nothing.
  EXPECT_FALSE(instance_->IsAccelerated());  // empty tanks

  // Fuel in a single tank is enough.
  seen->fly.fuel_content[2] = 500;
  seen->SetMoveCode(AUTO_COMBAT);
  Press(ACCELKEY);
  StepsOfOneTick();
  EXPECT_FALSE(instance_->IsAccelerated());  // not following waypoints

  seen->SetMoveCode(AUTO_FOLLOWWP);
  Press(ACCELKEY);
  EXPECT_EQ(StepsOfOneTick(), 8);
  EXPECT_TRUE(instance_->IsAccelerated());
  EXPECT_EQ(AccelerationByte.load() & ACCEL_LEVEL_MASK, 1);
  // The control mode follows the acceleration: 4 while it is on, and 1 after the second press.
  EXPECT_EQ(Manual_Pilot.controlmode, 4);

  Press(ACCELKEY);
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_FALSE(instance_->IsAccelerated());
  EXPECT_EQ(AccelerationByte.load() & ACCEL_LEVEL_MASK, 0);
  EXPECT_EQ(Manual_Pilot.controlmode, 1);

  // Move code and fuel would still allow acceleration, so multiplayer alone is what blocks the key
  // here.
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.isRunning = [] { return true; };
  SetNetHooks(net);
  Press(ACCELKEY);
  StepsOfOneTick();
  EXPECT_FALSE(instance_->IsAccelerated());
  // Cleared while the aircraft still exists, since TearDown runs after its owner has gone.
  Persons2::PlayerSeenAC = nullptr;
}

// The first step runs before the pause takes hold. After the manual resume two more ticks run
// normally although GAME_PAUSE is still set, because the pause at the start happens once.
TEST_F(MoveCycleTest, GamePausePausesOnceAfterTheFirstFrameStep) {
  TLX_Values.GAME_PAUSE = true;
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
  EXPECT_TRUE(PausedAtStart.load());
  instance_->SetPaused(false);
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_FALSE(Inst3d::IsPaused(instance_));
}

TEST_F(MoveCycleTest, SignificantKeyClosesTheMenusBetweenSubCycles) {
  ViewsHooks views;
  views.closeMenus = [] { Log().Add("closeMenus"); };
  SetViewsHooks(views);
  AccelerationByte = ACCEL_REQUEST_ON | 1;
  Press(SHOOT);
  Press(RESETVIEW);
  // Closing the menus through this hook leaves MoveTicksLeft alone, so all 8 steps of level 1
  // still run.
  EXPECT_EQ(StepsOfOneTick(), 8);
  // Each press closes the menus once, in the order the keys are tested.
  EXPECT_EQ(Log().Count("closeMenus"), 2);
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(SHOOT)));
}

TEST_F(MoveCycleTest, ClosingTheMenusEndsTheAcceleratedRun) {
  ViewsHooks views;
  // The overlay's CloseMenus stops the sub-cycles still to run in this cycle.
  views.closeMenus = [] {
    Log().Add("closeMenus");
    // Called from within a running sub-cycle, which still finishes.
    MoveTicksLeft.store(0);
  };
  SetViewsHooks(views);
  AccelerationByte = ACCEL_REQUEST_ON | 3;
  EXPECT_EQ(StepsOfOneTick(), 24);
  Press(SHOOT);
  // The first of the 24 sub-cycles handles the key and the other 23 are dropped. The next tick
  // runs 24 again: the key cuts short one cycle and leaves the mode on.
  EXPECT_EQ(StepsOfOneTick(), 1);
  EXPECT_EQ(Log().Count("closeMenus"), 1);
  EXPECT_EQ(StepsOfOneTick(), 24);
}

TEST_F(MoveCycleTest, ProfilerKeyTogglesTheDisplayFlag) {
  Press(PROFILER_TOGGLE);
  StepsOfOneTick();
  EXPECT_EQ(ProfilerDisplayFlag.load(), 1);
  Press(PROFILER_TOGGLE);
  StepsOfOneTick();
  EXPECT_EQ(ProfilerDisplayFlag.load(), 0);
}

TEST_F(MoveCycleTest, ClockWrapsAtMidnightOnlyInSinglePlayer) {
  // Two short of midnight, a step of 4 lands on 2.
  instance_->clock = kCentisecondsPerDay - 2;
  WinMoveFrame(*instance_, instance_->world);
  EXPECT_EQ(instance_->clock.load(), 2);
  EXPECT_EQ(g_skinVariables.timeofday, 2);  // the formula skins' time of day follows
  // This step ends exactly on the day's length, which is kept: the clock wraps only when it goes
  // beyond it.
  instance_->clock = kCentisecondsPerDay - 4;
  WinMoveFrame(*instance_, instance_->world);
  EXPECT_EQ(instance_->clock.load(), kCentisecondsPerDay);
  EXPECT_EQ(g_skinVariables.timeofday, kCentisecondsPerDay);

  NetHooks net;
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  // In multiplayer the clock runs on past the day's length, and only the time given to the skins
  // is wrapped.
  instance_->clock = kCentisecondsPerDay - 2;
  WinMoveFrame(*instance_, instance_->world);
  EXPECT_EQ(instance_->clock.load(), kCentisecondsPerDay + 2);
  // Past midnight the skins still see a time of the day.
  EXPECT_EQ(g_skinVariables.timeofday, 2);
}

TEST_F(MoveCycleTest, PlaybackStepRunsTheReplaysStepCountWhilePaused) {
  NetHooks net;
  net.isPlayback = [] { return true; };
  net.state = [] { return SLong{5}; };
  net.stepCount = [] { return SLong{3}; };
  net.setMenuFlag = [](bool on) { Log().Add(on ? "menu on" : "menu off"); };
  SetNetHooks(net);
  // State 5 pauses, opens the replay's menu and steps the given count regardless.
  EXPECT_EQ(StepsOfOneTick(), 3);
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
  EXPECT_EQ(Log().Count("menu on"), 1);
  // Three steps ran, but the count grew by one cycle's 4.
  EXPECT_EQ(view_->sinceFrame.load(), 4);
}

}  // namespace
