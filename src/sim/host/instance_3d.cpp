/*
 * Builds, controls and tears down one 3D session. One constructor loads the battlefields, starts
 * the AI and lets the world settle; the other sets up an empty world for the start-record code.
 * Pause and acceleration are atomic flags, and switching one on clears the other. The views form a
 * linked list whose head is the active view while hasActiveView is set, and changes to its links
 * are made under the master's list lock. The destructor ends the views first and frees the world
 * near the end, because the steps between still use it.
 */
#include "sim/host/instance_3d.h"

#include <mutex>
#include <shared_mutex>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "world/flight_model_record.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "platform/os/fpu.h"
#include "sim/host/host_state.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/load/persons3.h"
#include "sim/transients/session_steps.h"
#include "sim/common/sim_shared.h"
#include "sim/host/stub3d_common.h"
#include "sim/host/view_3d.h"
#include "sim/host/world_tick.h"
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
#include "world/world_sectors.h"

namespace {

using sim_shared::kOptionRecord;
using stub3d::kSource;
using stub3d::TeardownPhrase;

constexpr UWord kKeyb3dFile = 0x7501;
// The world is settled by this many AI ticks and sleep-list events before the first frame.
constexpr int kSettleAiTicks = 128;
constexpr int kSettleSleepEvents = 160;
// Game-settings option bits (beside kOptionRecord).
constexpr int kOption2FreeMemory = 10;

bool AerobaticClassIsZero(const AirStruc* aircraft) {
  // No aircraft gives false, while an aircraft without a class counts as zero. So a session with
  // no seen aircraft does not have its recording switched off by this test.
  return aircraft != nullptr &&
         (aircraft->classtype == nullptr || aircraft->classtype->AerobaticClass() == 0);
}

// With little memory the file cache is emptied before and after a flight.
void FreeCacheWhenShort() {
  const ULong memoryK = File_Man.memoryK();
  const GameSettingsWords settings = GetCampaignHooks().gameSettings();
  // Up to 32768 the cache is emptied in any case. Up to 65536 it goes only when the third volume
  // is not 0 or the option bit is set, so 65536 with both off keeps it. Above that it stays.
  if (memoryK <= 32768 ||
      (memoryK <= 65536 &&
       (settings.volumes[2] != 0 || GetCampaignHooks().optionBit2(kOption2FreeMemory)))) {
    File_Man.freememory(-1);
  }
}

// Stops the sounds as pausing and acceleration do.
void QuietSounds() {
  // Called when pause or acceleration goes from off to on, not when it is set again.
  const SoundHooks& sound = GetSoundHooks();
  sound.stopActiveSounds();
  sound.fadeSounds(500);
  sound.resetEngineMode();
}

}  // namespace

Inst3d::Inst3d() {
  const SoundHooks& sound = GetSoundHooks();
  const NetHooks& net = GetNetHooks();
  const AiHooks& ai = GetAiHooks();
  const CampaignHooks& campaign = GetCampaignHooks();
  const Engine3dHooks& engine = GetEngine3dHooks();

  DebugLog::Write("Entered Inst3d::Inst3d", kSource, __LINE__);
  ExitRequest3d.store(false);
  sound.killAll();
  // A scoped object that lives until the constructor returns, so loading and the settling rounds
  // run inside it.
  platform::os::ExtendedPrecisionScope fpu;

  GetViewsHooks().clearOverlayFlags();
  campaign.diaryStartFlight();
  ClearAlertCount();

  world = new World;
  // From here the instance can be found through the master's list, although its world is still
  // empty.
  Master_3d.PushInstance(this);
  net.setReplayInstance(this);

  {
    // The loader stays alive through the whole block, because its aircraft count is needed again
    // when the flight radio starts.
    Persons3 loader(world, this);
    // Cleared before loading, so that the null tests below cannot meet a pointer left by an
    // earlier session.
    Manual_Pilot.ControlledAC2 = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;

    net.freeBlockList();
    if (!net.isPlayback()) net.setNewRecording();
    // Provisional: the seen aircraft is not known until the battlefields are loaded, and recording
    // is withdrawn further down if its class is not aerobatic.
    if (campaign.optionBit(kOptionRecord) && !net.isMultiplayer() && !net.isPlayback()) {
      net.setRecording(true);
    }
    ai.resetArtInt();
    clock.store(kStartClock);
    sound.resetSoundState();
    sound.setUpRandomVoices();
    GetLandscapeHooks().init(Master_3d.g_lpLib3d);
    engine.initFrameDrawer();

    loader.LoadBattlefields(world);
    campaign.applyWorldDamage(world);

    // The pilot, the engine and the current-world pointer all get the same world; the destructor
    // clears the pilot's and the current one again.
    Manual_Pilot.SetWorld(world);
    engine.setGroundWorld(world);
    SetCurrentWorld(world);
    ClearTrailHolders();
    // The draw queue skips items that have no animation block, so the loaded items get theirs
    // before a frame is drawn.
    AllocAllAnimData(*world);
    // No shape numbers are free for the groups until the 3D engine hands some out.
    campaign.initialSAGExpansion(0);

    livelist = ai.liveListNew(world);
    // The AI gets the list before it starts and before the settling rounds, which pass over the
    // same list.
    ai.setLiveList(livelist);
    // The settling ticks and the AI's start read the session's clock.
    World_Tick.frameClock = clock.load();
    ai.instanceStart();

    // The settling rounds make no sound.
    const GameSettingsWords settings = campaign.gameSettings();
    const SWord silent[3] = {0, 0, 0};
    campaign.setSoundVolumes(silent);
    sound.radioQueueInit(Persons2::PlayerGhostAC, Persons2::PlayerSeenAC);
    sound.radioEnter3D(true);
    if (Persons2::PlayerSeenAC != nullptr) {
      // The count comes from the loader, and the call is left out when no aircraft is seen.
      ai.flightRadioStart(Persons2::PlayerSeenAC, loader.AircraftCount() + 1);
    }
    // The AI ticks all run before the first sleep-list event; the two are not interleaved.
    for (int i = 0; i < kSettleAiTicks; ++i) ai.aiTick();
    for (int i = 0; i < kSettleSleepEvents; ++i) ai.sleepListEvent(livelist);
    // Puts back the volumes from the copy taken before they were silenced. Without this the
    // session would stay mute.
    campaign.setSoundVolumes(settings.volumes);

    // Must come before the log is opened, so that a flight that is not to be recorded takes the
    // unrecorded path below.
    if (AerobaticClassIsZero(Persons2::PlayerSeenAC)) net.setRecording(false);
    if (net.isRecording()) {
      net.openRecordLog();
    } else if (net.isPlayback()) {
      // A playback file that does not read has told the player (901) and left playback: the
      // flight goes on unrecorded rather than ending the program.
      net.openPlaybackLog();
      if (!net.isPlayback()) net.prepareUnrecordedFlight();
    } else {
      net.prepareUnrecordedFlight();
    }

    GetLandscapeHooks().setRunning3D(true);
    engine.setViewedAircraft(Manual_Pilot.ControlledAC2);
    net.setUpPlayers();
    LoadKeyb3d(kKeyb3dFile);
    if (net.resumeFlag()) net.resume();
    FreeCacheWhenShort();
    DebugLog::Write("Exiting Inst3d::Inst3d", kSource, __LINE__);
  }
}

// Loads no battlefields, makes no live list and runs no settling rounds. The noRun word it stores
// later tells the destructor whether there is anything to write back.
Inst3d::Inst3d(StartRecord, bool startNoRun) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  ExitRequest3d.store(false);
  noRun = startNoRun ? 1 : 0;
  world = new World;
  world->SetRecord(nullptr);
  // Locked with one tick queued until the start-record code lets it run.
  pendingTicks.store(1);
  lockWord.store(1);
  // Comes after the lock word and the queued tick are set, so whoever finds the instance through
  // the list sees it already locked.
  Master_3d.PushInstance(this);
  Manual_Pilot.ControlledAC2 = nullptr;
  // No aircraft are loaded here, so the player pointers stay null until other code sets them.
  Persons2::PlayerSeenAC = nullptr;
  Persons2::PlayerGhostAC = nullptr;
  GetNetHooks().setNewRecording();
  GetSoundHooks().resetSoundState();
  engine.initFrameDrawer();
  GetLandscapeHooks().init(Master_3d.g_lpLib3d);
  Manual_Pilot.SetWorld(world);
  SetCurrentWorld(world);
  GetAiHooks().setLiveList(nullptr);
  GetLandscapeHooks().setRunning3D(true);
  engine.setViewedAircraft(nullptr);
  LoadKeyb3d(kKeyb3dFile);
  clock.store(kStartClock);
  GetViewsHooks().resetOverlay();
  GetCampaignHooks().applyWorldDamage(world);
  GetCampaignHooks().diaryStartFlight();
  ClearAlertCount();
  GetSoundHooks().killAll();
  GetSoundHooks().setUpRandomVoices();
  FreeCacheWhenShort();
}

// The order matters: the views go first, then the instance leaves the master's list, then results
// are written back from the world, and after that the live list, shapes, items and world are
// released.
Inst3d::~Inst3d() {
  const SoundHooks& sound = GetSoundHooks();
  const NetHooks& net = GetNetHooks();
  const AiHooks& ai = GetAiHooks();
  const CampaignHooks& campaign = GetCampaignHooks();

  TeardownPhrase("Start Inst3d::~Inst3d\n");
  Set3dInputFlag(false);
  GetEngine3dHooks().delayFrameTiming();
  sound.killAll();
  TeardownPhrase("After _Miles.KillAll\n");
  campaign.matchPlayerEntry(Manual_Pilot.ControlledAC2);

  // Also drops acceleration and quiets the sounds if the session was still running.
  SetPaused(true);
  for (View3d* view = views; view != nullptr; view = view->next) {
    // All views are told to end before the first is deleted, so their draw threads can finish
    // their last passes side by side.
    view->SetDrawState(View3d::DRAW_ENDING);
  }
  // Has to run while the views still exist: it shuts down the input object only if it finds an
  // active view.
  SetActiveView(nullptr);
  while (views != nullptr) delete views;  // each view unlinks itself
  TeardownPhrase("After remove all viewports:\n");

  Master_3d.UnlinkInstance(this);
  TeardownPhrase("After remove instance from list:\n");
  net.clearPullPackets();

  // A session built with noRun set has no flight to write back and releases the start-record state
  // instead.
  if (noRun == 0) {
    Persons3 loader(world, this);
    // Damage done during a playback is not stored, since it merely repeats an earlier flight.
    if (!net.isPlayback()) campaign.storeWorldDamage(world);
    loader.WriteBackAndFinish();
  } else {
    campaign.releaseStartRecordState();
  }

  TeardownPhrase("Before delete\tlivelist\n");
  ai.liveListDelete(livelist);
  livelist = nullptr;
  ai.setLiveList(nullptr);
  GetEngine3dHooks().unloadAllShapes();
  TeardownPhrase("Before Done3D\n");
  GetEngine3dHooks().done3D();
  TeardownPhrase("Before UnLoadImageMaps\n");
  GetLandscapeHooks().unloadImageMaps();
  TeardownPhrase("Before ClearWorld\n");
  if (noRun == 0) ClearWorldItems(*world);

  // The ghost aircraft is deleted here on its own, while the seen aircraft's pointer is only
  // cleared.
  delete Persons2::PlayerGhostAC;
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  sound.setUpRandomVoices();
  TeardownPhrase("After _Radio.SetUpRandomVoices \n");

  // A playback has no record log of its own to close. Other sessions close it whether or not
  // recording was on.
  if (net.isPlayback()) {
    campaign.clearBlockList();
    net.finishPlayback();
  } else {
    net.closeRecordLog();
  }
  TeardownPhrase("After _Replay.CloseRecordLog\n");
  if (net.hasSession()) campaign.clearBlockList();
  net.setReplayInstance(nullptr);
  TeardownPhrase("After _Replay.inst=NULL\n");
  sound.resetSoundState();
  if (noRun == 0) ai.resetArtInt();

  // Cleared only where they still point to this world, so that a world set by another instance is
  // left alone. Both must happen before the delete.
  if (CurrentWorld() == world) SetCurrentWorld(nullptr);
  if (Manual_Pilot.world == world) Manual_Pilot.SetWorld(nullptr);
  delete world;
  world = nullptr;
  TeardownPhrase("After MobileItem::SetWorld(NULL\n");
  GetViewsHooks().clearMenuPointers();
  sound.radioEnter3D(false);
  TeardownPhrase("After _Radio.Enter3D(false);\n");
  FreeCacheWhenShort();
  TeardownPhrase("After fileblocklink::deletelink(-1);;\n");
  GetShellHooks().restoreMainWindow();
  TeardownPhrase("After AfxGetMainWnd()->ModifyStyle(WS_THICKFRAME,NULL);\n");
  TeardownPhrase("End of Inst3d::~Inst3d();\n");
}

bool Inst3d::SetPaused(bool on) {
  // The exchange sets the flag and reads the old one in one step, so two threads pausing at once
  // quiet the sounds a single time. The old state goes back to the caller, who can restore it
  // later.
  const bool was = paused.exchange(on ? 1 : 0) != 0;
  if (on && !was) {
    QuietSounds();
    accelerated.store(0);
  }
  return was;
}

bool Inst3d::SetAccelerated(bool on) {
  const NetHooks& net = GetNetHooks();
  // As with pausing, the side effects belong to the change: setting the state it already has skips
  // both branches.
  const bool was = accelerated.exchange(on ? 1 : 0) != 0;
  if (on && !was) {
    net.timeAcceleration(true);
    QuietSounds();
    // Acceleration lifts a pause, since the two must not be on together.
    paused.store(0);
  } else if (!on && was) {
    GetSoundHooks().resumeChatter();
    GetEngine3dHooks().raiseGearOfFlyingAircraft();
    if (net.timeAcceleration(false)) net.setEventFlag();
  }
  // Done on every call, even when the acceleration state did not change.
  AirStruc* seen = Persons2::PlayerSeenAC;
  if (seen != nullptr && seen->fly.pModel != nullptr) seen->fly.pModel->TimeFactor = 1.0f;
  return was;
}

View3d* Inst3d::SetActiveView(View3d* view) {
  // Read before the list is reordered, because the active view is simply its head.
  View3d* previous = GetActiveView();
  if (view != nullptr) {
    hasActiveView.store(1);
    std::unique_lock<std::shared_mutex> lock(Master_3d.listLock);
    // Walks the links rather than the views, so the head needs no special case. With A, B, C in
    // the list, activating C gives C, A, B. The view must already be linked: one that is not found
    // is not added.
    for (View3d** link = &views; *link != nullptr; link = &(*link)->next) {
      if (*link == view) {
        *link = view->next;
        view->next = views;
        views = view;
        break;
      }
    }
  } else {
    hasActiveView.store(0);
    // Input is shut down only when a view was active until now, so a repeated call with null does
    // nothing more.
    if (previous != nullptr && pInput != nullptr) {
      // The move cycle's pause key reaches the input object under the instance lock.
      Semaphore(true);
      Analogue* input = pInput;
      // Detached under the lock, then shut down and deleted outside it: the move cycle can no
      // longer reach the object and is not held up by the shutdown.
      pInput = nullptr;
      Semaphore(false);
      input->Shutdown();
      delete input;
    }
  }
  return previous;
}

bool Inst3d::IsPaused(const Inst3d* instance) {
  // No instance counts as not paused.
  return instance != nullptr && instance->paused.load() != 0;
}

View3d* Inst3d::GetActiveView() const {
  return hasActiveView.load() != 0 ? views : nullptr;
}

void Inst3d::LinkView(View3d* view, View3d* after) {
  std::unique_lock<std::shared_mutex> lock(Master_3d.listLock);
  // Without a predecessor the view becomes the head, and so the active view if hasActiveView is
  // set.
  if (after == nullptr) {
    view->next = views;
    views = view;
  } else {
    view->next = after->next;
    after->next = view;
  }
}

void Inst3d::UnlinkView(View3d* view) {
  // The destructor's delete loop relies on this to move the head on. A view that is not in the
  // list leaves it unchanged.
  std::unique_lock<std::shared_mutex> lock(Master_3d.listLock);
  for (View3d** link = &views; *link != nullptr; link = &(*link)->next) {
    if (*link == view) {
      *link = view->next;
      view->next = nullptr;
      return;
    }
  }
}
