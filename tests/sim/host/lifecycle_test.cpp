// Creating, making interactive and deleting instances and views, with real draw threads.

#include <dirent.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "platform/os/event.h"
#include "platform/os/paths.h"
#include "platform/os/thread.h"
#include "sim/host/display_setup.h"
#include "view_hooks_support.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"

#include "support/plenty_of_memory.h"

namespace {

using simtest::HostTest;
using simtest::LiveViewPoints;
using simtest::Log;

// Counts the threads the kernel sees in this process: /proc/self/task holds one directory per
// thread, so the total includes threads that were not started through platform::os::Thread.
// Returns 0 when the directory cannot be opened.
int TaskCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      // Skips "." and ".."; the thread entries are named by their numeric ids.
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// Only the address is used, as a non-null host for the views. The value is never read here.
int g_host = 0;

// The tests run real draw threads against real waits, so the fixture asks for no fake clock.
class LifecycleTest : public HostTest {
 protected:
  bool UseFakeClock() const override { return false; }
  void SetUp() override {
    // The base class sets up first and the host hooks go in after it. Hooks that a test sets in
    // its own body therefore come later still.
    HostTest::SetUp();
    simtest::InstallHostHooks();
  }
};

// Repeats the whole session so that anything left over in a cycle adds up and shows in the final
// counts.
TEST_F(LifecycleTest, FiftyCyclesLeaveNoThreadEventOrViewPointBehind) {
  // The counts are compared with their values at the start rather than with zero, so threads and
  // events already held by the fixture do not matter.
  const int threads = platform::os::Thread::LiveCount();
  const int tasks = TaskCount();
  const int events = platform::os::Event::LiveCount();
  for (int cycle = 0; cycle < 50; ++cycle) {
    Inst3d* instance = new Inst3d;
    View3d* view = new View3d(instance, nullptr, &g_host);
    // Fatal on failure, because the rest of the cycle works on a view that is drawing and on the
    // input object that comes with it.
    ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
    EXPECT_EQ(instance->GetActiveView(), view);
    EXPECT_NE(pInput, nullptr);
    // A new instance starts paused, and ticks would not move it.
    instance->SetPaused(false);
    // Ticks are fired by hand while the draw thread is running, so moving and drawing overlap.
    timer_.Fire(2);
    // View first, then instance. The opposite order, where the instance ends its own views, has
    // its own test further down.
    delete view;
    delete instance;
    // Stops at the first cycle that leaves an instance in the list, since the next cycle would
    // otherwise start beside it.
    ASSERT_EQ(Master_3d.ilist, nullptr);
  }
  EXPECT_EQ(platform::os::Thread::LiveCount(), threads);
  // Checked beside LiveCount because the kernel's view also catches a thread that has left the
  // program's own count but has not yet ended.
  EXPECT_EQ(TaskCount(), tasks);
  EXPECT_EQ(platform::os::Event::LiveCount(), events);
  EXPECT_EQ(LiveViewPoints().load(), 0);
  EXPECT_EQ(pInput, nullptr);
  EXPECT_FALSE(Master_3d.Is3dActive());
  // Each view drew before it was made interactive.
  EXPECT_GE(lib_.Count("ScreenSwap"), 50);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(LifecycleTest, SessionsRunOnThePeriodicTimerAndLeaveNothingBehind) {
  // The timer thread, the draw thread and this (UI) thread together, as in the program.
  Master_3d.ResetForTests();
  // Only the library is handed over, not the fixture's timer_, so here the ticks come from a
  // periodic timer instead of Fire().
  Mast3dParts parts;
  parts.lib = &lib_;
  Master_3d.Create(parts);
  // Taken after Create, so that what the master itself keeps running belongs to the baseline and
  // only leftovers of the sessions are found.
  const int threads = platform::os::Thread::LiveCount();
  const int events = platform::os::Event::LiveCount();
  for (int cycle = 0; cycle < 10; ++cycle) {
    Inst3d* instance = new Inst3d;
    View3d* view = new View3d(instance, nullptr, &g_host);
    ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
    // The wait below depends on this: a paused instance's clock stands still and the loop would
    // never end. Each frame step adds 4 to the clock, so 8 means two steps.
    instance->SetPaused(false);
    // Two frame steps of the timer's move cycles.
    const SLong start = instance->clock.load();
    while (instance->clock.load() < start + 8) std::this_thread::yield();
    delete view;
    delete instance;
  }
  EXPECT_EQ(platform::os::Thread::LiveCount(), threads);
  EXPECT_EQ(platform::os::Event::LiveCount(), events);
  EXPECT_EQ(LiveViewPoints().load(), 0);
  EXPECT_EQ(pInput, nullptr);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// The library refuses the display mode, and MakeInteractive has to return 0 with the view and the
// instance still in their passive state.
TEST_F(LifecycleTest, FailedDeviceStopsMakingTheViewInteractive) {
  lib_.setModeResult = CLib3D::kFail;
  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  // Drops the calls made while the view was constructed, so the exact list compared below holds
  // only what MakeInteractive asked for.
  lib_.Clear();
  EXPECT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 0);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_TRUE(ErrorsContain("Failed to set up Direct 3D"));
  // Nothing was built on the device that did not open.
  EXPECT_EQ(lib_.Calls(),
            (std::vector<std::string>{"GetDriverList", "GetModeList", "SetDriverAndMode"}));
  EXPECT_EQ(pInput, nullptr);
  EXPECT_EQ(view->viewPoint.load(), nullptr);
  EXPECT_EQ(LiveViewPoints().load(), 0);
  // The failed attempt leaves no half-changed state: the view is still passive in both drawState
  // and mode, and the instance has no active view.
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_PASSIVE);
  EXPECT_EQ(view->mode.load(), View3d::kModePassive);
  EXPECT_EQ(instance->GetActiveView(), nullptr);
  delete view;
  delete instance;
}

TEST_F(LifecycleTest, MissingLibraryStopsMakingTheViewInteractive) {
  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  // Taken away only after the view exists, so that the check inside MakeInteractive is the one
  // that meets the null pointer.
  Master_3d.g_lpLib3d = nullptr;
  EXPECT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 0);
  EXPECT_TRUE(ErrorsContain("Master_3d.g_lpLib3d==NULL!"));
  EXPECT_EQ(pInput, nullptr);
  // Put back before the deletes, so that the view and the instance are destroyed with the same
  // library they were built with.
  Master_3d.g_lpLib3d = &lib_;
  delete view;
  delete instance;
}

// Each hook writes its name to the log, and the order of the entries then shows the steps of the
// constructor and of the destructor.
TEST_F(LifecycleTest, InstanceIsBuiltInOrderAndSettledBeforeItRuns) {
  AiHooks ai;
  ai.resetArtInt = [] { Log().Add("resetArtInt"); };
  ai.liveListNew = [](World*) -> LiveList* {
    Log().Add("liveListNew");
    // With no live list returned, the constructor still has to go through all the later steps.
    return nullptr;
  };
  ai.instanceStart = [] { Log().Add("instanceStart"); };
  ai.aiTick = [] { Log().Add("aiTick"); };
  ai.sleepListEvent = [](LiveList*) { Log().Add("sleepListEvent"); };
  SetAiHooks(ai);
  CampaignHooks campaign;
  campaign.gameSettings = [] {
    GameSettingsWords words;
    // A value other than zero tells the two volume calls apart: "volumes 0" is logged before the
    // settling ticks and "volumes 90", taken from these settings, after them.
    words.volumes[0] = 90;
    return words;
  };
  campaign.setSoundVolumes = [](const SWord(&v)[3]) {
    Log().Add("volumes " + std::to_string(v[0]));
  };
  campaign.applyWorldDamage = [](World*) { Log().Add("applyWorldDamage"); };
  SetCampaignHooks(campaign);
  LandscapeHooks landscape;
  landscape.init = [](CLib3D*) { Log().Add("landscapeInit"); };
  SetLandscapeHooks(landscape);
  NetHooks net;
  // The same hook is called with the instance when it is built and with null when it is deleted,
  // and the two cases get different log entries.
  net.setReplayInstance = [](Inst3d* i) { Log().Add(i != nullptr ? "replay inst" : "no inst"); };
  net.prepareUnrecordedFlight = [] { Log().Add("prepareUnrecordedFlight"); };
  net.setUpPlayers = [] { Log().Add("setUpPlayers"); };
  SetNetHooks(net);

  // Set beforehand to show that constructing an instance clears a leftover exit request.
  ExitRequest3d = true;
  Inst3d* instance = new Inst3d;
  EXPECT_FALSE(ExitRequest3d.load());
  EXPECT_EQ(Master_3d.ilist, instance);
  EXPECT_EQ(CurrentWorld(), instance->world);
  EXPECT_EQ(Log().Count("aiTick"), 128);
  EXPECT_EQ(Log().Count("sleepListEvent"), 160);
  const std::vector<std::string> order = {"replay inst",
                                          "resetArtInt",
                                          "landscapeInit",
                                          "applyWorldDamage",
                                          "liveListNew",
                                          "instanceStart",
                                          "volumes 0",
                                          "aiTick",
                                          "sleepListEvent",
                                          "volumes 90",
                                          "prepareUnrecordedFlight",
                                          "setUpPlayers"};
  // Compares the last entry of one step with the first entry of the next, so repeated steps may
  // not interleave. For example, all 128 "aiTick" entries must come before the first of the 160
  // "sleepListEvent" entries.
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(Log().Last(order[i - 1]), Log().First(order[i])) << order[i - 1] << " / " << order[i];
  }
  // From here on the log holds only what the destructor does.
  Log().Clear();
  delete instance;
  EXPECT_EQ(Master_3d.ilist, nullptr);
  EXPECT_EQ(CurrentWorld(), nullptr);
  EXPECT_EQ(Log().Calls().back(), "resetArtInt");
  EXPECT_EQ(Log().Count("no inst"), 1);
}

// Deletes the instance while its view is still interactive. The view is not deleted here: the
// instance does that, and a second delete would free it twice.
TEST_F(LifecycleTest, DeletingTheInstanceEndsItsViewsFirstAndFreesTheGhost) {
  SoundHooks sound;
  sound.stop3DSounds = [] { Log().Add("stop3DSounds"); };
  SetSoundHooks(sound);
  CampaignHooks campaign;
  campaign.storeWorldDamage = [](World*) { Log().Add("storeWorldDamage"); };
  SetCampaignHooks(campaign);
  Engine3dHooks engine;
  engine.done3D = [] { Log().Add("done3D"); };
  SetEngine3dHooks(engine);

  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  Persons2::PlayerGhostAC = new AirStruc;  // freed by the instance
  Persons2::PlayerSeenAC = new AirStruc;
  // The test keeps ownership of this aircraft. The instance frees the ghost but only clears the
  // pointer to the seen one; if it deleted that too, the aircraft would be freed twice.
  std::unique_ptr<AirStruc> seen(Persons2::PlayerSeenAC);
  delete instance;
  // The two checks together fix the order: sounds stop, then the world damage is stored, then the
  // 3D engine is shut down.
  EXPECT_LT(Log().First("stop3DSounds"), Log().First("storeWorldDamage"));
  EXPECT_LT(Log().First("storeWorldDamage"), Log().First("done3D"));
  EXPECT_EQ(Persons2::PlayerGhostAC, nullptr);
  EXPECT_EQ(Persons2::PlayerSeenAC, nullptr);
  EXPECT_EQ(LiveViewPoints().load(), 0);
  EXPECT_EQ(pInput, nullptr);
}

TEST_F(LifecycleTest, SetModeWithTheSameModeChangesNothingANewModeEndsTheThread) {
  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_DRAWING);
  EXPECT_TRUE(view->HasDrawThread());

  const View3d::Rect rect{0, 0, 640, 480};
  // Asking for the current mode stores the new rectangle and leaves the draw thread and the view
  // point as they are.
  EXPECT_EQ(view->SetMode(View3d::kHostMode, &rect), 1);
  EXPECT_EQ(view->rect, rect);
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_DRAWING);
  EXPECT_NE(view->viewPoint.load(), nullptr);

  // A different mode ends the draw thread and releases the view point before the call returns, so
  // the checks need no waiting.
  EXPECT_EQ(view->SetMode(View3d::kModePassive, nullptr), 1);
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_ENDING);
  EXPECT_FALSE(view->HasDrawThread());
  EXPECT_EQ(view->viewPoint.load(), nullptr);
  EXPECT_EQ(LiveViewPoints().load(), 0);
  EXPECT_EQ(view->mode.load(), View3d::kHostMode);  // the new mode is not stored
  delete view;
  delete instance;
}

// The hook below captures nothing and reaches the test's local events through these pointers. They
// are valid only while WaitEndDrawWaitsForThePassInProgress runs.
platform::os::Event* g_stall = nullptr;
platform::os::Event* g_inFrame = nullptr;
// One-shot request from the test thread: the next frame that sees it takes it and stalls.
std::atomic<bool> g_stallNextFrame{false};

// Holds the draw thread inside a frame and checks that WaitEndDraw times out until that frame is
// released.
TEST_F(LifecycleTest, WaitEndDrawWaitsForThePassInProgress) {
  platform::os::Event stall;
  platform::os::Event inFrame;
  g_stall = &stall;
  g_inFrame = &inFrame;
  Engine3dHooks engine;
  engine.drawFrame = [](CLib3D*, ViewPoint*, World*) {
    // The exchange tests and clears the flag in one step, so a single frame stalls. With a plain
    // load, each later frame would stop here as well.
    if (g_stallNextFrame.exchange(false)) {
      g_inFrame->Set();
      g_stall->Wait();
    }
  };
  SetEngine3dHooks(engine);

  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  // Not drawing: nothing to wait for.
  EXPECT_EQ(view->WaitEndDraw(View3d::DRAW_PASSIVE, View3d::kInfinite), 1);
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);

  // Set only after MakeInteractive has returned, so that the frames drawn on the way there are not
  // held up.
  g_stallNextFrame = true;
  // Once this event is set, the draw thread is known to be inside the frame. Without it the short
  // wait below might find no pass in progress and succeed. The long limit turns a hang into a
  // failure.
  ASSERT_TRUE(inFrame.Wait(60000));
  // The pass cannot end while its frame is stalled.
  EXPECT_EQ(view->WaitEndDraw(View3d::DRAW_SUSPENDED, 20), 0);
  // The state is changed even though the wait timed out: a result of 0 means that the pass has not
  // ended, not that the request was dropped.
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_SUSPENDED);
  // Must come before the wait without limit, which could not return while the frame is held.
  stall.Set();
  EXPECT_EQ(view->WaitEndDraw(View3d::DRAW_SUSPENDED, View3d::kInfinite), 1);
  // Ends the draw thread while stall and inFrame, which the hook uses, are still in scope.
  delete view;
  delete instance;
}

TEST_F(LifecycleTest, StopAndResumeAllFollowTheDrawStates) {
  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  // An instance with a view is not enough to count as active: the view has not been made
  // interactive and the instance is still paused.
  EXPECT_FALSE(Is3dActive());
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  instance->SetPaused(false);
  EXPECT_TRUE(Is3dActive());

  // A passive stop can be undone. It pauses the instance, and ResumeAll3d brings back both the
  // drawing and the running clock.
  StopAll3d(View3d::DRAW_PASSIVE);
  EXPECT_FALSE(Is3dActive());
  EXPECT_TRUE(Inst3d::IsPaused(instance));
  ResumeAll3d();
  EXPECT_TRUE(Is3dActive());
  EXPECT_FALSE(Inst3d::IsPaused(instance));

  // An ending stop is final for the view: its thread and view point are gone and the host is sent
  // IDCANCEL, whereas leaving by the exit key sends IDOK.
  StopAll3d(View3d::DRAW_ENDING);
  EXPECT_EQ(view->drawState.load(), View3d::DRAW_ENDING);
  EXPECT_FALSE(view->HasDrawThread());
  EXPECT_EQ(view->viewPoint.load(), nullptr);
  EXPECT_EQ(simtest::LastHostCommand().load(), View3d::IDCANCEL);
  delete view;
  delete instance;
}

TEST_F(LifecycleTest, ExitKeyLeavesThe3dWorld) {
  Inst3d* instance = new Inst3d;
  // Controlled before the draw thread starts, which reads it on every pass.
  auto controlled = std::make_unique<AirStruc>();
  // A raw pointer to an aircraft owned by the test. It is cleared again below, before the owner
  // goes out of scope.
  Manual_Pilot.ControlledAC2 = controlled.get();
  View3d* view = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  instance->SetPaused(false);
  Key_Tests.SetKeyState(KeyBit(EXITKEY), false, true);
  // The key is noticed by the running 3D world and not by this thread, so the test waits for the
  // command to be posted before reading it.
  ASSERT_TRUE(simtest::HostCommandPosted().Wait(60000));
  EXPECT_EQ(simtest::LastHostCommand().load(), View3d::IDOK);
  // The host deletes the view; the draw thread has ended or is ending.
  delete view;
  // The instance was set running above, so the pause seen here comes from leaving the 3D world.
  EXPECT_TRUE(Inst3d::IsPaused(instance));
  EXPECT_EQ(LiveViewPoints().load(), 0);
  Manual_Pilot.ControlledAC2 = nullptr;
  delete instance;
}

// Shared between the test thread and the draw thread: the test marks the time in which drawing is
// forbidden, and the hook counts frames that fall into it.
std::atomic<bool> g_suspended{false};
std::atomic<int> g_drawsWhileSuspended{0};

TEST_F(LifecycleTest, NoFrameIsDrawnAfterWaitEndDrawHasSuspendedTheView) {
  Engine3dHooks engine;
  engine.drawFrame = [](CLib3D*, ViewPoint*, World*) {
    // Tested on both sides of a yield. The first test catches a frame that starts during the
    // suspension, the second one that started earlier and is still running when it begins.
    if (g_suspended.load()) g_drawsWhileSuspended.fetch_add(1);
    std::this_thread::yield();
    if (g_suspended.load()) g_drawsWhileSuspended.fetch_add(1);
  };
  SetEngine3dHooks(engine);
  g_suspended = false;
  g_drawsWhileSuspended = 0;
  Inst3d* instance = new Inst3d;
  View3d* view = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(view->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  // The fault looked for would be a matter of timing between two threads, so many rounds are
  // needed to give it a chance to show.
  for (int round = 0; round < 300; ++round) {
    // What the main frame relies on before it resets a lost device.
    ASSERT_EQ(view->WaitEndDraw(View3d::DRAW_SUSPENDED, View3d::kInfinite), 1);
    // Set only after WaitEndDraw has reported the pass as ended; from this moment a frame in the
    // hook is an error.
    g_suspended = true;
    // Two more passes of the suspended thread, which must not draw.
    for (int pass = 0; pass < 2; ++pass) {
      // Clears the flag and waits for the thread to set it again, which proves that the suspended
      // thread is still looping. The first signal may come from a pass already under way, hence
      // the second round.
      view->frameDone = 0;
      while (view->frameDone.load() == 0) std::this_thread::yield();
    }
    // Cleared before drawing is allowed again, or the regular frames that follow would be counted.
    g_suspended = false;
    ASSERT_EQ(view->WaitEndDraw(View3d::DRAW_DRAWING, View3d::kInfinite), 1);
    std::this_thread::yield();
  }
  EXPECT_EQ(g_drawsWhileSuspended.load(), 0);
  delete view;
  delete instance;
}

// The view's constructor starts the draw thread by itself, without MakeInteractive. The log shows
// whether the thread's first pass comes after the constructor's own set-up.
TEST_F(LifecycleTest, DrawThreadStartsOnceTheViewIsSetUp) {
  Engine3dHooks engine;
  engine.selectGunPosition = [](AirStruc*, SLong) { Log().Add("selectGunPosition"); };
  SetEngine3dHooks(engine);
  NetHooks net;
  // Asked by every pass of the draw loop while an aircraft is controlled.
  net.isPlayback = [] {
    Log().Add("pass");
    return false;
  };
  SetNetHooks(net);
  Inst3d* instance = new Inst3d;
  auto aircraft = std::make_unique<AirStruc>();
  Persons2::PlayerSeenAC = aircraft.get();
  Manual_Pilot.ControlledAC2 = aircraft.get();
  // Removes the entries made while building the instance, so that index 0 below is the first thing
  // the view does.
  Log().Clear();

  View3d* view = new View3d(instance, nullptr, &g_host);
  while (Log().Count("pass") == 0) std::this_thread::yield();
  // The settings reloaded by the constructor are in place before the thread reads them.
  EXPECT_EQ(Log().First("selectGunPosition"), 0);
  // The draw thread reads the controlled aircraft on every pass, so the view goes first and the
  // pointers are cleared afterwards.
  delete view;
  Manual_Pilot.ControlledAC2 = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  delete instance;
}

TEST_F(LifecycleTest, SecondInteractiveViewTakesOverTheInputObject) {
  Inst3d* instance = new Inst3d;
  View3d* first = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(first->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  View3d* second = new View3d(instance, nullptr, &g_host);
  ASSERT_EQ(second->MakeInteractive(View3d::kHostMode, nullptr, false, false), 1);
  EXPECT_EQ(instance->GetActiveView(), second);
  ASSERT_NE(pInput, nullptr);
  // The surviving input object must be in its 3D state, although the first view was interactive
  // before the second took over.
  EXPECT_TRUE(pInput->In3d());
  // The active view goes first; the first view, which no longer holds the input object, is deleted
  // after it.
  delete second;
  delete first;
  // The one input object is gone with the active view; none was left behind (the leak
  // checker would say so).
  EXPECT_EQ(pInput, nullptr);
  delete instance;
}

TEST_F(LifecycleTest, MasterInitReportsALibraryThatCannotStart) {
  // A fixed answer replaces the memory query, so the result does not depend on the machine running
  // the test.
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  platform::os::SetDataRoot(dir_);
  lib_.initResult = CLib3D::kFail;
  lib_.Clear();
  // The failure shows only in the collected errors. The expected calls also show that Init still
  // goes on to SetDebugParams after Initialise has failed.
  Master_3d.Init(nullptr, nullptr);
  EXPECT_TRUE(ErrorsContain("Unable to find suitable DirectX 7.0 or later 3D Driver."));
  EXPECT_EQ(lib_.Calls(),
            (std::vector<std::string>{"Initialise", "GetDefaultDriverAndMode", "SetDebugParams"}));
}

TEST_F(LifecycleTest, MasterInitGivesTheLibraryTheScreenshotTilesOnlyInTheTiledMode) {
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  platform::os::SetDataRoot(dir_);
  TLX_Values.NO_OF_HIRES_SCREENIE_TILES = 4;
  TLX_Values.USE_HIRES_LANDSCAPE_TILES = true;
  // Only mode 3 passes the configured 4 tiles; 0 and 4 must give 0 tiles. The landscape flag is
  // passed on in all three.
  for (const SLong mode : {0, 3, 4}) {
    TLX_Values.KAV_SCREENSHOT_MODE = mode;
    lib_.debugParams = Lib3DDebugParams{};
    // Neither expected result is -1, so a call that left the field unwritten would be noticed.
    lib_.debugParams.screenshotTiles = -1;
    Master_3d.Init(nullptr, nullptr);
    EXPECT_EQ(lib_.debugParams.screenshotTiles, mode == 3 ? 4 : 0) << mode;
    EXPECT_TRUE(lib_.debugParams.hiresLandscapeTiles) << mode;
  }
}

TEST_F(LifecycleTest, DestroyDeletesEveryInstanceStopsTheTimerAndReleasesTheLibrary) {
  // Nothing here keeps or deletes these objects: Destroy has to find the instances through the
  // master's list, and the view through its instance.
  new Inst3d;
  Inst3d* second = new Inst3d;
  new View3d(second, nullptr, &g_host);
  // Makes sure the later check on the stopped timer means something.
  ASSERT_TRUE(timer_.Running());
  Master_3d.Destroy();
  EXPECT_EQ(Master_3d.ilist, nullptr);
  EXPECT_FALSE(timer_.Running());
  EXPECT_EQ(Master_3d.timerId, 0u);
  EXPECT_EQ(lib_.Count("Release"), 1);
  EXPECT_EQ(Master_3d.g_lpLib3d, nullptr);
  EXPECT_FALSE(Master_3d.IsCreated());
}

TEST(DisplaySetupTest, DesktopModeIsTheLastListedMatchOfFourThreeOrFiveFour) {
  auto modes = std::make_unique<ModeList>();
  // Indexes 1 and 4 are equal, so the last match can be told from the first. Index 5 differs only
  // in colour depth, and index 6 has a width of zero.
  const ModeEntry listed[] = {{800, 600, 32, 60, 0},   {1024, 768, 32, 60, 0},
                              {1280, 1024, 32, 60, 0}, {1680, 1050, 32, 60, 0},
                              {1024, 768, 32, 60, 0},  {1024, 768, 16, 60, 0},
                              {0, 768, 32, 60, 0}};
  modes->count = sizeof listed / sizeof listed[0];
  for (SLong i = 0; i < modes->count; ++i) modes->entries[i] = listed[i];
  EXPECT_EQ(ChooseDesktopMode(*modes, DesktopMode{1024, 768, 32, 60}), 4);
  // 1280 x 1024 is 5:4, since 1280 * 4 and 1024 * 5 are both 5120.
  EXPECT_EQ(ChooseDesktopMode(*modes, DesktopMode{1280, 1024, 32, 60}), 2);
  // A 16:10 desktop matches no 4:3 or 5:4 mode.
  EXPECT_EQ(ChooseDesktopMode(*modes, DesktopMode{1680, 1050, 32, 60}), 0);
  // Size and depth match but the refresh rate does not, so the result is 0, the same index as for
  // any desktop without a match.
  EXPECT_EQ(ChooseDesktopMode(*modes, DesktopMode{1024, 768, 32, 75}), 0);
  // A count beyond the record is bounded by it.
  modes->count = 100000;
  EXPECT_EQ(ChooseDesktopMode(*modes, DesktopMode{1280, 1024, 32, 60}), 2);
}

// Three settings words and the exact calls, in order, that they must cause.
struct RendererCase {
  SLong detail;
  SLong quality;
  SLong filtering;
  std::vector<std::string> calls;
};

class RendererSettingsTest : public ::testing::TestWithParam<RendererCase> {};

TEST_P(RendererSettingsTest, WordsBecomeRendererCalls) {
  const RendererCase c = GetParam();
  simtest::RecordingLib lib;
  GameSettingsWords words;
  words.detail = c.detail;
  words.quality = c.quality;
  words.filtering = c.filtering;
  ApplyRendererSettings(lib, words);
  EXPECT_EQ(lib.Calls(), c.calls);
}

// Detail gives SwapMaxShade 5 + detail. Quality gives render mode 6 - quality but not below 3, so
// 7 acts like 3. Filtering 0, 1 and 3 give modes 2, 1 and 0; from 4 on, the mode stays 0 and
// SetAnisotropy gets filtering - 4, at most 3: 6 gives 2, and 9 gives 3 rather than 5.
INSTANTIATE_TEST_SUITE_P(
    Words, RendererSettingsTest,
    ::testing::Values(
        RendererCase{0, 0, 0, {"SwapMaxShade 5", "SetRenderMode 6", "SetRenderMode 2"}},
        RendererCase{2, 1, 1, {"SwapMaxShade 7", "SetRenderMode 5", "SetRenderMode 1"}},
        RendererCase{1, 2, 3, {"SwapMaxShade 6", "SetRenderMode 4", "SetRenderMode 0"}},
        RendererCase{
            1, 7, 4, {"SwapMaxShade 6", "SetRenderMode 3", "SetRenderMode 0", "SetAnisotropy 0"}},
        RendererCase{
            1, 3, 6, {"SwapMaxShade 6", "SetRenderMode 3", "SetRenderMode 0", "SetAnisotropy 2"}},
        RendererCase{
            1, 3, 9, {"SwapMaxShade 6", "SetRenderMode 3", "SetRenderMode 0", "SetAnisotropy 3"}}));

}  // namespace
