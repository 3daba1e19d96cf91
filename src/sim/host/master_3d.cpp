/*
 * Drives every running simulation from one periodic timer. Each firing enters TimerCallback, which
 * handles multiplayer packets and then lets TimerTick walk the instance list, running a move cycle
 * where the lock word is free and leaving the tick counted where it is held. Create comes before
 * Init, which needs the library Create stored, and Destroy undoes both. The timer reads the list
 * under listLock shared, while PushInstance and UnlinkInstance change it under the exclusive lock.
 * The stop and resume calls work on the same list, pausing instances and moving their views
 * between draw states.
 */
#include "sim/host/master_3d.h"

#include <mutex>

#include "core/crash_report.h"
#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "platform/os/periodic_timer.h"
#include "render/lib3d.h"
#include "render/multi_skin.h"
#include "render/render_session.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/host/stub3d_common.h"
#include "sim/host/view_3d.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"
#include "world/map_grid.h"
#include "world/map_grid_files.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"

Mast3d Master_3d;

using stub3d::kSource;
using stub3d::kTiledScreenshotMode;
using stub3d::TeardownPhrase;

Mast3d::Mast3d() = default;

// The program destroys the master explicitly; a master left running at exit still stops its
// timer thread through the owned timer's destructor.
Mast3d::~Mast3d() = default;

// A second call without Destroy in between changes nothing, so the running timer and the list
// survive it.
void Mast3d::Create(const Mast3dParts& parts) {
  if (created_) return;
  clock_ = parts.clock != nullptr ? parts.clock : &platform::os::SystemClock();
  ilist = nullptr;
  tickCount.store(0);
  if (parts.timer != nullptr) {
    timer_ = parts.timer;
  } else {
    ownTimer_ = std::make_unique<platform::os::PeriodicTimer>(*clock_, "zv-movecycle");
    timer_ = ownTimer_.get();
  }
  created_ = true;
  // Ticks may arrive before the library below is stored; the list is still empty, so TimerTick
  // only counts them. timerId is just a running flag, 1 or 0, which KillTimer tests.
  timerId = timer_->Start(kTimerPeriodMs, [this] { TimerCallback(); }) ? 1 : 0;
  g_lpLib3d = parts.lib != nullptr ? parts.lib : CreateLib3D(IID_ILib3D);
}

void Mast3d::Init(void* instanceHandle, void* window) {
  hInstance = instanceHandle;
  mainWindow = window;
  File_Man.setup();
  GetLandscapeHooks().initImageMaps();
  GetNetHooks().clearMultiplayerFlag();
  GetSoundHooks().selectMidiDevice(window);
  GetSoundHooks().checkSpeechFiles();
  if (g_lpLib3d == nullptr ||
      g_lpLib3d->Initialise(window, fast_sqrt::MantissaTable()) != CLib3D::kOk) {
    _Error.SetErrorLocation(kSource, __LINE__)
        .FatalError(
            "Unable to find suitable DirectX 7.0 or later 3D Driver. Remark: Only hardware "
            "accelarated drivers are suitable.");
  }
  if (g_lpLib3d != nullptr) {
    GameSettingsWords settings = GetCampaignHooks().gameSettings();
    g_lpLib3d->GetDefaultDriverAndMode(&settings.driver, &settings.mode);
    Lib3DDebugParams params;
    params.debugOutput = TLX_Values.DebugOutput;
    params.landscapeTextures = TLX_Values.ZqLandScapeTextures;
    params.phraseCaching = TLX_Values.TLX_OUT_CACHING;
    params.ditherAlpha = TLX_Values.KAV_DITHER_ALPHA;
    params.hiresLandscapeTiles = TLX_Values.USE_HIRES_LANDSCAPE_TILES;
    // The tiles of a hi-res screenshot, in the tiled screenshot mode only.
    params.screenshotTiles = TLX_Values.KAV_SCREENSHOT_MODE == kTiledScreenshotMode
                                 ? TLX_Values.NO_OF_HIRES_SCREENIE_TILES
                                 : 0;
    g_lpLib3d->SetDebugParams(params);
  }
  LoadGridsFromFiles();
}

void Mast3d::KillTimer() {
  if (timerId == 0) return;
  if (timer_ != nullptr) timer_->Stop();
  timerId = 0;
}

void Mast3d::Destroy() {
  if (!created_) return;
  TeardownPhrase("Start Mast3d::~Mast3d()\n");
  Set3dInputFlag(false);
  GetEngine3dHooks().delayFrameTiming();
  GetCampaignHooks().clearBlockList();
  FreeGrids();
  GetCampaignHooks().freeSnapshotTable();
  GetSoundHooks().shutdown();
  TeardownPhrase("Before Inst3d*\tilist\n");
  while (ilist != nullptr) delete ilist;  // each instance unlinks itself
  TeardownPhrase("After Inst3d*\tilist\n");
  // The timer has been ticking until here, but over an empty list, so those ticks ran no move
  // cycle.
  KillTimer();
  TeardownPhrase("After timer\n");
  g_lpDI = nullptr;
  TeardownPhrase("After Master_3d.g_lpDI->Release\n");
  if (g_lpLib3d != nullptr) g_lpLib3d->Release();
  g_lpLib3d = nullptr;
  // Frees the timer only when Create made it; one handed in through the parts stays with its
  // owner, and just the pointer to it is dropped.
  ownTimer_.reset();
  timer_ = nullptr;
  created_ = false;
  TeardownPhrase("End Mast3d::~Mast3d()\n");
}

// Destroy returns at once when nothing was created and leaves several fields as they are, so they
// are cleared here in either case.
void Mast3d::ResetForTests() {
  Destroy();
  events = {};
  hInstance = nullptr;
  timerId = 0;
  tickCount.store(0);
  mainWindow = nullptr;
  clock_ = nullptr;
}

// Falls back to the system clock, so callers get a usable clock before Create and after
// ResetForTests too.
platform::os::Clock& Mast3d::Clock() const {
  return clock_ != nullptr ? *clock_ : platform::os::SystemClock();
}

// fetch_add returns the count before the add: while minimised, counts 0 to 6 return early and 7
// goes on, one tick every 320 ms. The early return also skips the packets.
void Mast3d::TimerCallback() {
  CrashGuard guard(CRASH_PLACE_MOVECYCLE);
  // A minimised program simulates one tick in eight.
  if (MainWindowMinimised.load() && MinimisedTickCount.fetch_add(1) % 8 != 7) return;
  const NetHooks& net = GetNetHooks();
  const bool multiplayer = net.isMultiplayer();
  if (multiplayer) {
    if (net.isConnected() && net.pullPacketsFlag() && !net.isStopped()) net.getPackets();
    if (net.receiveFlag() && net.isConnected()) net.receiveLoop();
  }
  // Inst3d::Semaphore spins while this flag is 1, so other threads wait there until the whole tick
  // is over. The timer itself must free lock words through ReleaseWithListLocked, since Semaphore
  // would wait for this very flag.
  InTimerFlag.store(1);
  if (!multiplayer || net.isRunning()) TimerTick();
  InTimerFlag.store(0);
}

void Mast3d::TimerTick() {
  tickCount.fetch_add(1);
  // Held across all the move cycles, so no instance can be linked or unlinked while one of them
  // runs.
  std::shared_lock<std::shared_mutex> lock(listLock);
  // The locked time is kept on the list head's first view, for every instance.
  View3d* headView = ilist != nullptr ? ilist->views : nullptr;
  for (Inst3d* instance = ilist; instance != nullptr; instance = instance->next) {
    if (!instance->ClaimForTick()) {
      // A paused instance adds nothing, because its world would not have moved in this time
      // anyway.
      if (headView != nullptr && instance->paused.load() == 0) {
        headView->lockedTime.fetch_add(FrameTime());
      }
      continue;
    }
    if (headView != nullptr) headView->lockedTime.store(0);
    domovecycle(*instance);
    instance->ReleaseWithListLocked();
  }
}

// Reads both lists without listLock, which holds on the UI thread because only that thread changes
// them.
bool Mast3d::Is3dActive() const {
  for (const Inst3d* instance = ilist; instance != nullptr; instance = instance->next) {
    for (const View3d* view = instance->views; view != nullptr; view = view->next) {
      if (view->drawState.load() != View3d::DRAW_PASSIVE) return true;
    }
  }
  return false;
}

void Mast3d::StopAll3d(SLong state) {
  for (Inst3d* instance = ilist; instance != nullptr; instance = instance->next) {
    // Paused before the waits below, so the world stands still while the views finish.
    instance->SetPaused(true);
    for (View3d* view = instance->views; view != nullptr; view = view->next) {
      // Waits without a time limit, so listLock must not be held here: the draw threads take it
      // shared.
      view->WaitEndDraw(state, View3d::kInfinite);
      if (state == View3d::DRAW_ENDING) {
        view->SetMode(View3d::kModePassive, nullptr);
        view->PostCommand(View3d::IDCANCEL);
      }
    }
  }
}

void Mast3d::ResumeAll3d() {
  for (Inst3d* instance = ilist; instance != nullptr; instance = instance->next) {
    for (View3d* view = instance->views; view != nullptr; view = view->next) {
      // All views of the instance are brought back to drawing before it is unpaused.
      view->WaitEndDraw(View3d::DRAW_DRAWING, View3d::kInfinite);
    }
    instance->SetPaused(false);
  }
}

void Mast3d::RestartRendering() {
  const LandscapeHooks& landscape = GetLandscapeHooks();
  ResetTextureInfoTable();
  FreeMultiSkins(false);
  // The session goes on: the maps are released without ending it, so that the file manager's
  // memory reclaim still leaves the new ones alone.
  landscape.releaseAllImageMaps();
  landscape.initImageMaps();
  landscape.newInitTileManager();
  if (g_lpLib3d != nullptr) g_lpLib3d->CreateRenderTexture();
  landscape.reloadWeatherDeviceObjects();
  DebugLog::Write("DeviceLost: Will restart rendering now!", kSource, __LINE__);
  // Comes last, because the views draw again from here on and need the device objects made above.
  ResumeAll3d();
  DebugLog::Write("DeviceLost: Rendering restarted", kSource, __LINE__);
}

// The timer can run a cycle on the instance as soon as the lock is released, so it must be
// completely set up before this call.
void Mast3d::PushInstance(Inst3d* instance) {
  std::unique_lock<std::shared_mutex> lock(listLock);
  instance->next = ilist;
  ilist = instance;
}

void Mast3d::UnlinkInstance(Inst3d* instance) {
  std::unique_lock<std::shared_mutex> lock(listLock);
  // link is the address of the pointer that leads to the current instance, so the head and later
  // entries are removed alike. An instance that is not in the list changes nothing.
  for (Inst3d** link = &ilist; *link != nullptr; link = &(*link)->next) {
    if (*link == instance) {
      *link = instance->next;
      instance->next = nullptr;
      return;
    }
  }
}

bool Is3dActive() {
  return Master_3d.Is3dActive();
}

void StopAll3d(SLong state) {
  Master_3d.StopAll3d(state);
}

void ResumeAll3d() {
  Master_3d.ResumeAll3d();
}

void RestartRendering() {
  Master_3d.RestartRendering();
}
