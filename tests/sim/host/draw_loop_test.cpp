// Single passes of the draw loop, run on the test thread against a view without a thread.

#include <memory>
#include <optional>

#include "sim/host/draw_loop.h"
#include "sim/movement/movecode.h"
#include "view_hooks_support.h"
#include "world/deferred_frees.h"
#include "world/engine3d_hooks.h"
#include "world/item_anim_data.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"

namespace {

using simtest::HostTest;
using simtest::Log;

// Runs passes of the draw loop one at a time and checks what each leaves behind: the hooks called
// and their order, the screen swaps, the sleeps, the instance's clock and lock word, and the
// view's state. A test installs its hooks, calls StartDrawing if the view is to draw, sets a key,
// flag or setting, and then calls Pass. The hooks are lambdas without captures, so what they see
// or need travels through the call log, file-level variables and function statics. The tests run
// from plain drawing through pacing, keys and exit to multiplayer and the freeing of blocks during
// a frame.
int g_drawHost = 0;
// Lets the hook lambdas read the lock word of the current test's instance; SetUp points it at a
// new instance, which TearDown deletes.
Inst3d* g_drawInstance = nullptr;

// The view starts passive: SetUp gives it neither the host mode nor the drawing state, so a test
// that wants frames must call StartDrawing before its first pass.
class DrawLoopTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    simtest::InstallHostHooks();
    instance_ = new Inst3d;
    g_drawInstance = instance_;
    view_ = new View3d(instance_, nullptr, &g_drawHost, false);
    instance_->SetPaused(false);
    view_->viewPoint.store(GetViewsHooks().createViewPoint(&lib_, view_));
    view_->frameDone.store(0);
    // Cleared last, so that counts such as ScreenSwap start from the test's own passes and not
    // from the set-up.
    lib_.Clear();
  }
  void TearDown() override {
    // The exit path may already have taken the view point and left null here, so it is destroyed
    // only if one is left, and before the view it was created for.
    if (ViewPoint* left = view_->viewPoint.exchange(nullptr)) {
      GetViewsHooks().destroyViewPoint(left);
    }
    delete view_;
    delete instance_;
    HostTest::TearDown();
  }
  void StartDrawing() {
    view_->mode.store(View3d::kHostMode);
    view_->drawState.store(View3d::DRAW_DRAWING);
  }
  // StartDrawLoop waits for the first call, so it sees the state the test has prepared. Later
  // calls go on with the same locals, as a thread's loop would. False means that the thread would
  // end.
  bool Pass() {
    if (!locals_) locals_.emplace(StartDrawLoop(*view_));
    return DrawLoopPass(*view_, *locals_);
  }

  Inst3d* instance_ = nullptr;
  View3d* view_ = nullptr;
  std::optional<DrawLoopLocals> locals_;
};

// Starts from a default set of hooks instead of the installed one, so this replaces the engine
// hooks as a whole. The trail entry also records whether the lock was held (lock word 1) when the
// update ran.
void LogDrawHooks() {
  Engine3dHooks engine;
  engine.drawFrame = [](CLib3D*, ViewPoint*, World*) { Log().Add("drawFrame"); };
  engine.postPresent = [] { Log().Add("postPresent"); };
  engine.processTrailReleases = [] {
    Log().Add(g_drawInstance->lockWord.load() == 1 ? "trails locked" : "trails unlocked");
  };
  SetEngine3dHooks(engine);
}

// Even a pass that draws nothing counts as done: frameDone goes from 0 to 1 and PassEnded is set.
TEST_F(DrawLoopTest, PassiveViewOnlySignalsAndReports) {
  LogDrawHooks();
  EXPECT_TRUE(Pass());
  EXPECT_EQ(Log().Count("drawFrame"), 0);
  EXPECT_EQ(lib_.Count("ScreenSwap"), 0);
  EXPECT_EQ(view_->frameDone.load(), 1);
  EXPECT_TRUE(PassEnded.load());
}

TEST_F(DrawLoopTest, DrawingPassDrawsPresentsThenUpdatesUnderTheLock) {
  LogDrawHooks();
  StartDrawing();
  EXPECT_TRUE(Pass());
  // The order matters as much as the calls: the trail update comes after the present, and with the
  // lock held. The lock word must be back at 0 once the pass returns.
  EXPECT_EQ(Log().Calls(), (std::vector<std::string>{"drawFrame", "postPresent", "trails locked"}));
  EXPECT_EQ(lib_.Count("ScreenSwap"), 1);
  EXPECT_EQ(view_->frameDone.load(), 1);
  EXPECT_EQ(instance_->lockWord.load(), 0);
}

TEST_F(DrawLoopTest, ReleaseAfterTheFrameRunsTheTicksQueuedMeanwhile) {
  // The hook cannot capture the fixture's timer, so it reaches it through this static.
  static testsupport::ManualTimer* timer = nullptr;
  timer = &timer_;
  Engine3dHooks engine;
  // Two ticks come while the draw loop holds the lock for its post-frame updates.
  engine.processTrailReleases = [] { timer->Fire(2); };
  SetEngine3dHooks(engine);
  StartDrawing();
  const SLong before = instance_->clock.load();
  EXPECT_TRUE(Pass());
  // Each tick moves the clock by 4, so the two queued ticks add 8, and none may stay pending.
  EXPECT_EQ(instance_->clock.load(), before + 2 * 4);
  EXPECT_EQ(instance_->pendingTicks.load(), 0);
}

TEST_F(DrawLoopTest, MinimisedWindowSleepsAndDrawsNothing) {
  LogDrawHooks();
  StartDrawing();
  MainWindowMinimised = true;
  clock_.ClearSleeps();
  EXPECT_TRUE(Pass());
  EXPECT_EQ(Log().Count("drawFrame"), 0);
  // The single sleep of 1 ms keeps a minimised view from spinning, and the pass still reports its
  // frame as done.
  EXPECT_EQ(clock_.Sleeps(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(view_->frameDone.load(), 1);
}

TEST_F(DrawLoopTest, EndingStateReturnsWithoutReportingAFrame) {
  view_->drawState.store(View3d::DRAW_ENDING);
  EXPECT_FALSE(Pass());
  EXPECT_EQ(view_->frameDone.load(), 0);
}

TEST_F(DrawLoopTest, PacingSleepsWhatTheFrameLeftOfTheSmoothedTime) {
  TLX_Values.SMOOTHEN_FRAMERATE_MODE = 2;
  ASSERT_TRUE(PacingOn());
  StartDrawing();
  clock_.ClearSleeps();
  // The fake clock does not move while a frame is drawn: 40 ms smoothed, less the 2 ms margin.
  EXPECT_TRUE(Pass());
  EXPECT_EQ(clock_.Sleeps(), (std::vector<uint32_t>{38}));

  // No pacing sleep while paused.
  instance_->SetPaused(true);
  clock_.ClearSleeps();
  EXPECT_TRUE(Pass());
  EXPECT_TRUE(clock_.Sleeps().empty());
}

// Mode 3 paces, but not while the performance test is on; mode 1 does not pace even with that test
// off. The pass at the end checks that the loop itself then adds no sleep.
TEST_F(DrawLoopTest, PacingIsOffUnlessTheSettingsAskForIt) {
  TLX_Values.SMOOTHEN_FRAMERATE_MODE = 3;
  TLX_Values.PERFORMANCE_TEST_MODE = 1;
  EXPECT_FALSE(PacingOn());
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  EXPECT_TRUE(PacingOn());
  TLX_Values.SMOOTHEN_FRAMERATE_MODE = 1;
  EXPECT_FALSE(PacingOn());
  StartDrawing();
  clock_.ClearSleeps();
  EXPECT_TRUE(Pass());
  EXPECT_TRUE(clock_.Sleeps().empty());
}

TEST_F(DrawLoopTest, ScreenshotKeyAdvancesTheCounter) {
  static SLong shot;
  // A value the counter cannot reach here, so a hook that was never called would show. The counter
  // goes up before the hook gets it: from 0, the hook sees 1.
  shot = -100;
  ViewsHooks views = simtest::FakeViewPointHooks();
  views.screenshot = [](CLib3D*, SLong counter) { shot = counter; };
  SetViewsHooks(views);
  StartDrawing();
  ScreenshotCounter = 0;
  Key_Tests.SetKeyState(KeyBit(SCREENSHOT), false, true);
  EXPECT_TRUE(Pass());
  EXPECT_EQ(shot, 1);
  EXPECT_EQ(ScreenshotCounter.load(), 1);
}

// One pass does the whole exit: it raises the request, pauses, gives up the view point, marks the
// view as ending and posts IDOK. It still returns true; only the next pass returns false.
TEST_F(DrawLoopTest, ExitKeyPausesEndsTheViewAndTellsTheHost) {
  StartDrawing();
  auto controlled = std::make_unique<AirStruc>();
  Manual_Pilot.ControlledAC2 = controlled.get();
  Key_Tests.SetKeyState(KeyBit(EXITKEY), false, true);
  EXPECT_TRUE(Pass());
  EXPECT_TRUE(ExitRequest3d.load());
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
  EXPECT_EQ(view_->drawState.load(), View3d::DRAW_ENDING);
  EXPECT_EQ(view_->viewPoint.load(), nullptr);
  EXPECT_EQ(simtest::LastHostCommand().load(), View3d::IDOK);
  // The next pass ends the thread.
  EXPECT_FALSE(Pass());
  // The global must not outlive the aircraft, which is freed when the test returns.
  Manual_Pilot.ControlledAC2 = nullptr;
}

TEST_F(DrawLoopTest, ExitRequestOnAViewThatIsNotDrawingTellsTheHostOnce) {
  // A fatal error while the view is still passive: its mode does not end the thread, which
  // keeps passing until the host deletes the view.
  NetHooks net;
  net.leaveGame = [] { Log().Add("leaveGame"); };
  SetNetHooks(net);
  ExitRequest3d = true;
  // Three passes, so that a message or a leaveGame repeated on each pass would show as a count
  // above 1.
  for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(Pass()) << "pass " << pass;
  EXPECT_EQ(Log().Count("post 1"), 1);
  EXPECT_EQ(Log().Count("leaveGame"), 1);
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
}

TEST_F(DrawLoopTest, ExitKeyDoesNothingWithoutAnAircraftOrDuringPlayback) {
  StartDrawing();
  Key_Tests.SetKeyState(KeyBit(EXITKEY), false, true);
  EXPECT_TRUE(Pass());
  EXPECT_FALSE(ExitRequest3d.load());

  auto controlled = std::make_unique<AirStruc>();
  Manual_Pilot.ControlledAC2 = controlled.get();
  NetHooks net;
  net.isPlayback = [] { return true; };
  SetNetHooks(net);
  EXPECT_TRUE(Pass());
  EXPECT_FALSE(ExitRequest3d.load());
  EXPECT_EQ(view_->drawState.load(), View3d::DRAW_DRAWING);
  Manual_Pilot.ControlledAC2 = nullptr;
}

SLong g_phase = 0;
// Starts at -1, which is no lock state, so the later check for 1 also proves that gamePhase was
// called.
SLong g_lockWordAtPhase = -1;

TEST_F(DrawLoopTest, MultiplayerExitIsWithdrawnAndThePlayerStays) {
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.isRunning = [] { return true; };
  net.inGame = [] { return true; };
  net.gamePhase = [] {
    g_lockWordAtPhase = g_drawInstance->lockWord.load();
    return g_phase;
  };
  net.leaveGame = [] { Log().Add("leaveGame"); };
  SetNetHooks(net);
  ViewsHooks views = simtest::FakeViewPointHooks();
  views.withdrawExit = [](ViewPoint*) {
    Log().Add("withdrawExit");
    // The fake clears the request as part of withdrawing it, which is why the second half of the
    // test has to raise it again.
    ExitRequest3d = false;
  };
  SetViewsHooks(views);
  auto seen = std::make_unique<AirStruc>();
  seen->SetNationality(2);
  seen->SetMoveCode(AUTO_FOLLOWWP);
  Persons2::PlayerSeenAC = seen.get();
  StartDrawing();

  g_lockWordAtPhase = -1;
  g_phase = 1;
  ExitRequest3d = true;
  EXPECT_TRUE(Pass());
  EXPECT_EQ(seen->MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(seen->Nationality(), 2);
  EXPECT_EQ(Log().Count("withdrawExit"), 1);
  // Decided and written while no move cycle runs, and the lock is free again.
  EXPECT_EQ(g_lockWordAtPhase, 1);
  EXPECT_EQ(instance_->lockWord.load(), 0);

  // In phase 1 the player's aircraft went from AUTO_FOLLOWWP to AUTO_NOPPILOT and kept its
  // nationality; in phase 2 its movecode is left alone. The exit is withdrawn in both, without
  // leaving the game or telling the host.
  g_phase = 2;
  seen->SetMoveCode(AUTO_COMBAT);
  ExitRequest3d = true;
  EXPECT_TRUE(Pass());
  EXPECT_EQ(seen->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(Log().Count("withdrawExit"), 2);
  EXPECT_EQ(Log().Count("leaveGame"), 0);
  EXPECT_EQ(view_->drawState.load(), View3d::DRAW_DRAWING);
  EXPECT_EQ(simtest::LastHostCommand().load(), 0);
  Persons2::PlayerSeenAC = nullptr;
}

// While multiplayerFrameStart says no, each pass draws the box with the next counter (0, then 1)
// instead of a frame and swaps nothing, and the instance stays paused. The first pass after it
// says yes lifts the pause.
TEST_F(DrawLoopTest, JoiningMultiplayerGameShowsTheWaitingBoxUntilAllCanStart) {
  static bool ready;
  ready = false;
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.isRunning = [] { return false; };
  net.waitingBoxWanted = [] { return true; };
  net.multiplayerFrameStart = [] { return ready; };
  SetNetHooks(net);
  static std::vector<int> counters;
  counters.clear();
  ViewsHooks views = simtest::FakeViewPointHooks();
  views.drawWaitingBox = [](UByte counter) { counters.push_back(counter); };
  SetViewsHooks(views);
  LogDrawHooks();
  instance_->SetPaused(true);
  StartDrawing();

  EXPECT_TRUE(Pass());
  EXPECT_TRUE(Pass());
  EXPECT_EQ(counters, (std::vector<int>{0, 1}));
  EXPECT_EQ(Log().Count("drawFrame"), 0);
  EXPECT_EQ(lib_.Count("ScreenSwap"), 0);
  EXPECT_TRUE(Inst3d::IsPaused(instance_));
  ready = true;
  EXPECT_TRUE(Pass());
  EXPECT_FALSE(Inst3d::IsPaused(instance_));
}

}  // namespace

namespace {

// A block a tick hands back while the frame draws: the frame may still read it.
AnimDataPtr g_tickBlock;
// The pool's live count is sampled at three points of one pass, while drawing, at the present and
// in the locked update, to show when the block really goes back.
size_t g_liveDuringFrame = 0;
size_t g_liveAtPresent = 0;
size_t g_liveInUpdate = 0;
bool g_lockedInUpdate = false;

TEST_F(DrawLoopTest, BlockFreedByATickDuringTheFrameGoesBackAtThePostFrameUpdate) {
  const size_t before = AnimPool::LiveCount();
  g_tickBlock = AnimDataPtr::Allocate(1);
  // This block comes from the heap, not the pool, so it does not enter the live counts. The
  // AnimDataPtr made in the draw hook takes it over and releases it.
  UByte* heap = new UByte[8]();
  static UByte* heapBlock = nullptr;
  heapBlock = heap;
  Engine3dHooks engine;
  engine.drawFrame = [](CLib3D*, ViewPoint*, World*) {
    // The move tick frees while the frame draws.
    g_tickBlock.Release();
    g_liveDuringFrame = AnimPool::LiveCount();
    AnimDataPtr(heapBlock, 8).Release();
    heapBlock[7] = 42;  // still the frame's to read
  };
  engine.postPresent = [] { g_liveAtPresent = AnimPool::LiveCount(); };
  engine.processTrailReleases = [] {
    g_liveInUpdate = AnimPool::LiveCount();
    g_lockedInUpdate = g_drawInstance->lockWord.load() == 1;
  };
  SetEngine3dHooks(engine);
  StartDrawing();
  EXPECT_TRUE(Pass());
  EXPECT_TRUE(g_tickBlock.IsNull());
  // With N blocks live before, the allocation makes N + 1. The count stays there through the
  // drawing and the present, although the block was released, and is N again by the time the trail
  // update runs.
  EXPECT_EQ(g_liveDuringFrame, before + 1);
  EXPECT_EQ(g_liveAtPresent, before + 1);
  EXPECT_EQ(g_liveInUpdate, before);
  EXPECT_TRUE(g_lockedInUpdate);
  // Nothing may stay queued, and the frame mark must be down, or later frees outside a frame would
  // be held back too.
  EXPECT_EQ(deferred_frees::PendingCount(), 0u);
  EXPECT_FALSE(deferred_frees::FrameDrawing());
}

// With no frame drawing there is no reader to wait for: the count drops inside Release itself,
// without a pass of the loop.
TEST_F(DrawLoopTest, BlockFreedOutsideAFrameGoesBackAtOnce) {
  const size_t before = AnimPool::LiveCount();
  AnimDataPtr block = AnimDataPtr::Allocate(1);
  EXPECT_EQ(AnimPool::LiveCount(), before + 1);
  block.Release();
  EXPECT_EQ(AnimPool::LiveCount(), before);
  EXPECT_EQ(deferred_frees::PendingCount(), 0u);
}

}  // namespace
