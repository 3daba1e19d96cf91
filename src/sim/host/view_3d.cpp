/*
 * Builds, runs and takes down one view of an instance, with its display, input, sound, view point
 * and draw thread. The constructor links the view and can start the thread; MakePassive then
 * builds the session on the library held by Master_3d and switches drawing on last. The
 * controlling thread steers the draw thread through drawState and learns of finished passes from
 * passes_, armed_ and endOfFrame_. The instance lock guards the swaps of pInput and of the view
 * point that the move cycle reads. Teardown runs in reverse: the thread is joined before the view
 * is unlinked and its view point destroyed.
 */
#include "sim/host/view_3d.h"

#include "sim/transients/world_services.h"

#include <chrono>
#include <memory>

#include "core/debug_log.h"
#include "core/error_reporter.h"
#include "core/preload.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "render/lib3d.h"
#include "render/multi_skin.h"
#include "render/render_session.h"
#include "sim/host/display_setup.h"
#include "sim/host/draw_loop.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/host/stub3d_common.h"
#include "sim/transients/transient_manager.h"
#include "sim/transients/world_services.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/shell_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

using stub3d::kSource;

// Upper limits, not fixed delays: a wait returns as soon as its pass ends, so together they hold
// up the set-up for at most about 5 seconds.
constexpr ULong kFirstFrameWaitMs = 3000;
constexpr ULong kSecondFrameWaitMs = 2000;
constexpr SLong kLoaderEnd = 0xffff;

void Trace(const char* text, int line) {
  DebugLog::Write(text, kSource, line);
}

}  // namespace

View3d::View3d(Inst3d* owner, void* viewWindow, void* viewHost, bool startDrawThread)
    : window(viewWindow), host(viewHost), instance(owner) {
  const SLong screenshotMode = TLX_Values.KAV_SCREENSHOT_MODE;
  // The conditional binds more loosely than ||, so modes 3 and 4 both start the counter at 0 and
  // other modes store -1.
  ScreenshotCounter.store(screenshotMode == 3 || screenshotMode == 4 ? 0 : -1);
  instance->LinkView(this, instance->GetActiveView());

  const std::string preload = PreloadFileName();
  if (!preload.empty()) LoadTLXValues(preload.c_str(), true);
  GetEngine3dHooks().resetShapeRunState();
  GetViewsHooks().resetOverlay();
  GetLandscapeHooks().releaseAllImageMaps();
  // While this is 1, TimeSinceFrame reports 0, so a new view starts with no simulation time owed
  // to a frame.
  frameDone.store(1);
  GetEngine3dHooks().setTrailsView(true);
  AirStruc* seen = Persons2::PlayerSeenAC;
  // An aircraft without a class record is treated like one whose AerobaticClass is 0: both get gun
  // position 0.
  if (seen != nullptr && (seen->classtype == nullptr || seen->classtype->AerobaticClass() == 0)) {
    GetEngine3dHooks().selectGunPosition(seen, 0);
  }

  // Started last: the thread reads the settings that the preload file may just have changed.
  if (startDrawThread) {
    // Set before the thread starts, not inside it: a WaitEndDraw called right after construction
    // would otherwise see no thread and return without waiting.
    drawThreadAlive_.store(true);
    drawThread_.Start("zv-draw", [this] {
      drawloop(this);
      // Cleared before the signal, because a woken waiter tests this flag again and would go back
      // to sleep if it still read true.
      drawThreadAlive_.store(false);
      endOfFrame_.Set();  // a waiter armed after the last pass stops waiting
    });
  }
}

View3d::~View3d() {
  Trace("Entered View3D::~View3D", __LINE__);
  Set3dInputFlag(false);
  GetEngine3dHooks().delayFrameTiming();
  GetEngine3dHooks().setTrailsView(false);
  GetSoundHooks().stop3DSounds();
  SetActive(false);
  if (drawState.load() != DRAW_PASSIVE) WaitEndDraw(DRAW_ENDING, kInfinite);
  // The draw thread never outlives its view, whatever state the view was left in.
  drawState.store(DRAW_ENDING);
  // The thread's lambda uses this view, so it has to be gone before the view is unlinked and its
  // members die. The join depends on DRAW_ENDING being stored first, the state in which the draw
  // loop returns.
  drawThread_.Join();
  instance->UnlinkView(this);
  SetMode(kModePassive, nullptr);
  GetLandscapeHooks().releaseDeviceObjects();
  if (CLib3D* lib = Master_3d.g_lpLib3d; lib != nullptr) {
    lib->Reserved1();
    lib->RestoreDisplayMode();
  }
  GetSoundHooks().openSound(window);
  GetEngine3dHooks().resetViewStates();
  GetCampaignHooks().diarySetView(nullptr);
  PausedAtStart.store(false);
}

SLong View3d::MakeInteractive(SLong newMode, const Rect* newRect, bool startRecordView,
                              bool refreshLandscape) {
  Trace("Entered View3d::MakeInteractive", __LINE__);
  if (MakePassive(newMode, newRect, startRecordView, refreshLandscape) == 0) return 0;
  SetActive(true);
  return 1;
}

// Both failure exits come before pInput, the view point and mode are changed, but by then the new
// rect is stored and the active place has been given up.
SLong View3d::MakePassive(SLong newMode, const Rect* newRect, bool startRecordView,
                          bool refreshLandscape) {
  const SoundHooks& sound = GetSoundHooks();
  const ViewsHooks& views = GetViewsHooks();
  const Engine3dHooks& engine = GetEngine3dHooks();
  const LandscapeHooks& landscape = GetLandscapeHooks();
  const NetHooks& net = GetNetHooks();
  CLib3D* lib = Master_3d.g_lpLib3d;

  Trace("Entered View3d::MakePassive", __LINE__);
  SetActive(false);
  if (newRect != nullptr) rect = *newRect;
  if (lib == nullptr) {
    // Nothing below can be set up without the library.
    _Error.SetErrorLocation(kSource, __LINE__)
        .FatalError("Before AllocateLandscapeTextures: Master_3d.g_lpLib3d==NULL!");
    return 0;
  }
  landscape.prepareView();

  const GameSettingsWords settings = GetCampaignHooks().gameSettings();
  SLong driver = settings.driver;
  SLong modeNumber = settings.mode;
  // Either setting overrides the stored pair: driver 0 is taken, and the mode is picked from that
  // driver's list to suit the desktop.
  if (modeNumber == kChooseDesktopMode || TLX_Values.USE_DESKTOP_RESOLUTION) {
    driver = 0;
    DriverList drivers;
    lib->GetDriverList(&drivers);
    auto modes = std::make_unique<ModeList>();
    lib->GetModeList(&driver, modes.get());
    modeNumber = ChooseDesktopMode(*modes, GetShellHooks().desktopMode());
  }
  const bool windowed = GetShellHooks().isWindowed();
  if (lib->SetDriverAndMode(&driver, &modeNumber, &window, windowed ? 1 : 0) != CLib3D::kOk) {
    // Nothing more is built on a device that did not open; the view stays passive.
    _Error.SetErrorLocation(kSource, __LINE__).FatalError("Failed to set up Direct 3D");
    return 0;
  }

  Trace("before InputClass", __LINE__);
  Analogue* input = new Analogue(window);
  input->Initialise();
  input->LoadInputConfig();
  Trace("before pInput->Enter3d", __LINE__);
  input->Enter3d(windowed);
  // Published whole under the instance lock, as the move cycle's pause key reads it; one left
  // by another view is shut down rather than lost.
  instance->Semaphore(true);
  Analogue* previousInput = pInput;
  pInput = input;
  instance->Semaphore(false);
  // Done outside the lock to keep the locked section down to the pointer swap; a reader that takes
  // the lock from here on finds the new object.
  if (previousInput != nullptr) {
    previousInput->Shutdown();
    delete previousInput;
  }

  ApplyRendererSettings(*lib, settings);
  // The shapes' renderer models belong to the device just opened: they are built afresh.
  ResetShapeModels();

  Trace("before NewInitTileManager", __LINE__);
  landscape.newInitTileManager();
  Trace("before AllocateLandscapeTextures", __LINE__);
  lib->CreateRenderTexture();
  Trace("before SetDirectSoundWindow", __LINE__);
  sound.setDirectSoundWindow(Master_3d.mainWindow);
  lib->SetGammaPreset(settings.zoom);

  Trace("before ViewPoint", __LINE__);
  ViewPoint* created = views.createViewPoint(lib, this);
  viewPoint.store(created);
  // Launches stamp their time from the view point's instance clock.
  Transient_Manager.SetViewPoint(created);
  GetCampaignHooks().diarySetView(created);

  Trace("before OverLay.SetScreen", __LINE__);
  views.setOverlayScreen(lib, created);
  views.markOverlayImages();
  Trace("before OverLay.LoaderScreen", __LINE__);
  views.loaderScreen(0);
  Trace("before WKInitGeometry", __LINE__);
  WKInitGeometry(lib);
  if (MultiSkinsActive(TLX_Values.MULTI_SKIN_MODE)) PrepareAllMultiSkins();
  Trace("After WKInitGeometry", __LINE__);
  Trace("before _Miles.Init3D", __LINE__);
  sound.init3D();
  Trace("before _Miles.SetDirectSoundWindow", __LINE__);
  sound.setDirectSoundWindow(Master_3d.mainWindow);
  views.loaderScreen(20);
  Trace("after OverLay.LoaderScreen(0+32);", __LINE__);

  if (startRecordView) {
    views.startRecordView(created);
  } else {
    sound.setVolumes(true);
    Trace("After _Miles.SetVolumes(TRUE);", __LINE__);
    views.setViewedItem(created, Manual_Pilot.ControlledAC2, net.isPlayback());
  }
  // Starts at 0 so that extra geometry is skipped unless the library reports 1 or 3.
  SLong geometryWord = 0;
  lib->GetRenderMode(&geometryWord);
  if (geometryWord == 1 || geometryWord == 3) InitExtraGeometry(lib);
  views.loaderScreen(30);

  engine.setViewPoint(created);
  GetAiHooks().setViewPoint(created);
  views.loaderScreen(40);
  engine.startSession(lib, created);

  Trace("before if (flag2) ", __LINE__);
  if (refreshLandscape) landscape.refreshLandscape();
  engine.resetDrawer();
  frameDone.store(1);
  views.loaderScreen(kLoaderEnd);

  // Drawing goes on only now that the geometry, sound, overlay and engine have what they need;
  // until here the draw thread passes without drawing.
  SetDrawing(true);
  mode.store(newMode);
  const bool multiplayer = net.isMultiplayer();
  if (multiplayer) net.setRunning(true);
  Trace("before WaitEndDraw(D_YES); ", __LINE__);
  // Two frames are drawn before the view counts as set up; a time-out is not an error.
  WaitEndDraw(DRAW_DRAWING, kFirstFrameWaitMs);
  // The second call arms afresh from the current count. If the first armed at pass 40 it returned
  // at 41, and this one then waits for 42. Without a draw thread neither call arms, and both
  // return at once.
  WaitEndDraw(DRAW_DRAWING, kSecondFrameWaitMs);
  Trace("after WaitEndDraw(D_YES); ", __LINE__);
  if (multiplayer) net.setRunning(false);
  net.setSeekFlag();
  return 1;
}

// Switching off hands the active place to the head of the instance's list, or to nobody if this
// view is the head. With views A then B, switching B off selects A, while switching A off selects
// none, even though B exists.
bool View3d::SetActive(bool on) {
  if (on) {
    instance->SetActiveView(this);
  } else {
    View3d* first = instance->views;
    instance->SetActiveView(first != this ? first : nullptr);
  }
  return instance->GetActiveView() == this;
}

// With an unchanged mode only the rectangle is updated. A changed mode ends drawing for good, and
// since mode itself is not stored, a repeated call runs through again; it then finds a null view
// point and destroys nothing.
SLong View3d::SetMode(SLong newMode, const Rect* newRect) {
  if (newRect != nullptr && *newRect == rect && newMode == mode.load()) return 1;
  if (newRect != nullptr) rect = *newRect;
  if (newMode == mode.load()) return 1;
  drawState.store(DRAW_ENDING);
  // A draw thread still drawing with the view point finishes its pass first.
  if (!drawThread_.IsCurrent()) drawThread_.Join();
  GetEngine3dHooks().setViewedAircraft(Manual_Pilot.ControlledAC2);
  // The move cycle reads the view point under the instance lock.
  instance->Semaphore(true);
  // Exchanged under the lock, so the move cycle sees either the live view point or null; the
  // object is destroyed only after the lock is released.
  ViewPoint* old = viewPoint.exchange(nullptr);
  // The manager may by now hold another view's view point, which must stay; only this view's own
  // is cleared.
  if (Transient_Manager.GetViewPoint() == old) Transient_Manager.SetViewPoint(nullptr);
  instance->Semaphore(false);
  // The frame drawer forgets the view point before it goes (its tick test reads it).
  if (old != nullptr) GetEngine3dHooks().setViewPoint(nullptr);
  if (old != nullptr) GetViewsHooks().destroyViewPoint(old);
  return 1;
}

bool View3d::SetDrawing(bool on) {
  SLong state = drawState.load();
  const bool was = state == DRAW_DRAWING;
  // A failed exchange reloads state, so a suspend or end request that arrives in between stops the
  // loop and is kept. For instance, if 1 was read but 3 has since been stored, the exchange fails,
  // state becomes 3 and nothing is written. Overwriting 3 could leave a join waiting for a thread
  // that goes on.
  while ((state == DRAW_PASSIVE || state == DRAW_DRAWING) &&
         !drawState.compare_exchange_weak(state, on ? DRAW_DRAWING : DRAW_PASSIVE)) {
  }
  return was;
}

void View3d::SetDrawState(SLong state) {
  const SLong previous = drawState.exchange(state);
  // The passes are counted after the new state is in place: a pass that read the old state
  // ends after this count, so a waiter never returns while such a pass still draws.
  if (previous == DRAW_DRAWING && drawThreadAlive_.load()) {
    // Armed before the count is read: a pass that ends after the reading then finds armed_ set and
    // gives the signal. armedAt_ is a plain field, which EndPass does not touch, so arming and
    // waiting belong on the same thread.
    armed_.store(true);
    armedAt_ = passes_.load();
  }
}

SLong View3d::WaitEndDraw(SLong state, ULong timeoutMs) {
  SetDrawState(state);
  if (!armed_.load()) return 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The count decides, not the signal, so a leftover signal from an earlier pass merely causes
  // another turn of the loop. Armed at 7, the wait ends when passes_ reaches 8 or the thread has
  // ended.
  while (passes_.load() <= armedAt_ && drawThreadAlive_.load()) {
    if (timeoutMs == kInfinite) {
      endOfFrame_.Wait();
    } else if (!endOfFrame_.WaitUntil(deadline) && passes_.load() <= armedAt_) {
      // Reached only if the count is still too low after the deadline, so a pass that ends just in
      // time counts as done. armed_ stays set, and a later call still waits even if the state was
      // no longer drawing.
      return 0;
    }
  }
  armed_.store(false);
  return 1;
}

void View3d::EndPass() {
  // Counted before armed_ is tested. A waiter that arms too late to be seen here reads a count
  // that already includes this pass, and so waits for the next one rather than missing its signal.
  passes_.fetch_add(1);
  if (armed_.load()) endOfFrame_.Set();
}

void View3d::PostCommand(SLong id) {
  if (host != nullptr) GetShellHooks().postHostCommand(host, id);
}

ULong View3d::GetFrameClock() const {
  return Master_3d.Clock().NowMs();
}

// Clock, acceleration and pause belong to the instance, so views of the same instance share them;
// the cycle, lock and frame times further down are kept per view.
SLong View3d::GetInstanceClock(const View3d* view) {
  return view != nullptr ? view->instance->clock.load() : 0;
}

bool View3d::IsAccelerated(const View3d* view) {
  return view != nullptr && view->instance->IsAccelerated();
}

bool View3d::IsPaused(const View3d* view) {
  return view != nullptr && Inst3d::IsPaused(view->instance);
}

bool View3d::SetPaused(View3d* view, bool paused) {
  return view != nullptr && view->instance->SetPaused(paused);
}

SLong View3d::GetMoveCycleTime(const View3d* view) {
  return view != nullptr ? view->lastCycle.load() : 0;
}

SLong View3d::GetLockedTime(const View3d* view) {
  return view != nullptr ? view->lockedTime.load() : 0;
}

SLong View3d::GetLastFrameInterval(const View3d* view) {
  return view != nullptr ? view->lastFrameInterval.load() : 0;
}

// The caller pairs an acquire with a release on the same view. A null view makes both do nothing,
// so the pair stays balanced.
void View3d::LockInstance(View3d* view, bool acquire) {
  if (view != nullptr) view->instance->Semaphore(acquire);
}
