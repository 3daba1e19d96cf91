// The move cycle of an instance and its sub-cycles (frame steps).

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "platform/os/fpu.h"
#include "sim/host/frame_loop.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/movement/movecode.h"
#include "sim/transients/session_steps.h"
#include "sim/host/view_3d.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {

// Simulation allowed since the draw thread's last frame before the cycle runs no sub-cycle.
constexpr SLong kLimitNormal = 20;
constexpr SLong kLimitAccelerated = 100;
// 50 seconds, so in multiplayer a slow draw thread costs ticks only after a far longer delay than
// in the other modes.
constexpr SLong kLimitMultiplayer = 5000;
// Frames slower than this (centiseconds) count against the acceleration level.
constexpr SLong kSlowFrame = 100;
// The level moves when a run of fast or slow frames gets longer than this.
constexpr SLong kLevelRun = 10;
constexpr UByte kLevelMin = 2;
constexpr UByte kLevelMax = 15;
constexpr int kOptionMouseMode = 2;
// Status messages of the overlay.
constexpr SLong kStatusPaused = 0;
constexpr SLong kStatusAccelerated = 1;
constexpr SLong kStatusNormal = 2;
// Pilot control modes.
constexpr SLong kPilotByHand = 1;
constexpr SLong kPilotAccelerated = 4;

// Replaces the level nibble of the acceleration byte, keeping the request bits.
void StoreLevel(UByte level) {
  // A failed exchange reloads byte, so a request bit set by another thread in the meantime is
  // carried into the next try, not overwritten.
  UByte byte = AccelerationByte.load();
  while (!AccelerationByte.compare_exchange_weak(
      byte, static_cast<UByte>((byte & ~ACCEL_LEVEL_MASK) | (level & ACCEL_LEVEL_MASK)))) {
  }
}

// Summed in the wider type, so full tanks cannot overflow the total.
bool HasFuel(const AirStruc& aircraft) {
  SQuad sum = 0;
  for (SLong tank : aircraft.fly.fuel_content) sum += tank;
  return sum > 0;
}

// The pause, acceleration, recording, mouse-mode, suicide and profiler keys of one view.
void ReadKeys(Inst3d& instance, ViewPoint* viewPoint, bool multiplayer, bool playback) {
  const NetHooks& net = GetNetHooks();
  const ViewsHooks& views = GetViewsHooks();
  keytests& keys = Key_Tests;

  if (views.inFlightMenuOpen()) {
    // The menu takes these presses.
    keys.KeyPressed(KeyBit(PAUSEKEY));
    keys.KeyPressed(KeyBit(ACCELKEY));
  } else {
    const bool accelerated = instance.IsAccelerated();
    const bool paused = Inst3d::IsPaused(&instance);
    // While accelerated, neither branch is taken and the pause key has no effect; acceleration has
    // to end first.
    if (!accelerated && !paused) {
      if (keys.KeyPressed(KeyBit(PAUSEKEY)) && !multiplayer) {
        instance.SetPaused(true);
        views.showStatusMessage(kStatusPaused);
        if (pInput != nullptr) pInput->PauseForceFeedback(true);
        if (playback) {
          net.setMenuFlag(true);
          views.showReplayPauseMenu();
        }
      }
    } else if (!accelerated && paused && keys.KeyPressed(KeyBit(PAUSEKEY))) {
      // The reloads hang on the key press alone, so they also happen in multiplayer, where the
      // press does not unpause.
      if (TLX_Values.SKINNERS_MODE || TLX_Values.AUTO_TEXTURE_CHANGE) {
        GetLandscapeHooks().reloadChangedTextures();
      }
      if (TLX_Values.AUTO_SHAPE_CHANGE != 0) {
        // The mask clears bits 8 to 15 of the setting: 0x21234 is passed on as 0x20034.
        GetEngine3dHooks().reloadShape(TLX_Values.AUTO_SHAPE_CHANGE & ~0xff00u);
      }
      if (!multiplayer) {
        instance.SetPaused(false);
        if (pInput != nullptr) pInput->PauseForceFeedback(false);
        views.showStatusMessage(kStatusNormal);
        if (playback) {
          net.setMenuFlag(false);
          views.showReplayPlayMenu();
        }
      }
    }

    // Asks for the pause state afresh instead of using the copy above, so a press that has just
    // paused the instance also blocks acceleration.
    if (!Inst3d::IsPaused(&instance) && keys.KeyPressed(KeyBit(ACCELKEY))) {
      const AirStruc* seen = Persons2::PlayerSeenAC;
      // The same conditions guard both directions: the key switches acceleration off, too, only
      // while the aircraft follows its waypoints with fuel left.
      if (seen != nullptr && seen->MoveCode() == AUTO_FOLLOWWP && HasFuel(*seen) && !multiplayer) {
        if (instance.IsAccelerated()) {
          instance.SetAccelerated(false);
          views.showStatusMessage(kStatusNormal);
          Manual_Pilot.SetMode(kPilotByHand);
          StoreLevel(0);
        } else {
          instance.SetAccelerated(true);
          views.showStatusMessage(kStatusAccelerated);
          Manual_Pilot.SetMode(kPilotAccelerated);
          // AdaptAccelerationLevel never moves level 1, so acceleration switched on by key keeps
          // this level until something else stores another.
          StoreLevel(1);
        }
      }
    }
  }

  if (keys.KeyPressed(KeyBit(RECORDTOGGLE))) net.recordToggle();
  if (keys.KeyPressed(KeyBit(RESETRECORD)) && !multiplayer) net.resetRecorder();
  if (keys.KeyPressed(KeyBit(MOUSEMODETOGGLE)) &&
      ((GetCampaignHooks().optionBit(kOptionMouseMode) && views.mouseModeAllowed(viewPoint)) ||
       playback)) {
    views.toggleMouseMode();
  }
  if (keys.KeyPressed(KeyBit(SUICIDE)) && multiplayer) net.suicide();
  if (keys.KeyPressed(KeyBit(PROFILER_TOGGLE))) ProfilerDisplayFlag.fetch_xor(1);
}

// A key that makes the overlay's menus close between the sub-cycles of an accelerated cycle.
bool SignificantKeyPressed() {
  for (int command : {RPM_00, RESETVIEW, PADLOCKTOG, SHOOT, MENUSELECT}) {
    if (Key_Tests.KeyPressed(KeyBit(command))) return true;
  }
  return false;
}

}  // namespace

// A positive counter counts fast frames in a row, a negative one slow frames. From 0, the first
// frame under 100 sets it to 1 and the eleventh makes it 11, which is over 10: level 2 becomes 3
// and the count restarts. Eleven slow frames from 0 reach -11 and lower the level by one. A slow
// frame after fast ones only resets the counter to 0, so it is not itself counted.
UByte AdaptAccelerationLevel(SLong& counter, UByte level, SLong frameIntervalCs) {
  const bool slow = frameIntervalCs >= kSlowFrame;
  if (counter > 0) {
    if (slow) {
      counter = 0;
    } else if (++counter > kLevelRun && level >= kLevelMin && level < kLevelMax) {
      counter = 0;
      ++level;
    }
  } else if (!slow) {
    counter = 1;
  } else if (--counter < -kLevelRun && level > kLevelMin) {
    counter = 0;
    --level;
  }
  return level;
}

// Goes through the views first, for sound, keys, requests and the number of sub-cycles, and then
// moves the world that they share. The caller must hold the lock word.
void domovecycle(Inst3d& instance) {
  const NetHooks& net = GetNetHooks();
  const SoundHooks& sound = GetSoundHooks();
  const ViewsHooks& views = GetViewsHooks();
  platform::os::Clock& clock = Master_3d.Clock();
  const bool stutter = DebugBitSet(DebugBit::kTimings);
  const ULong start = stutter ? clock.NowMs() : 0;

  SLong moves = 1;
  MovesPerTick.store(moves);
  bool skipped = false;
  const bool multiplayer = net.isMultiplayer();
  const bool playback = net.isPlayback();

  for (View3d* view = instance.views; view != nullptr; view = view->next) {
    ViewPoint* viewPoint = view->viewPoint.load();
    sound.setListener(viewPoint);

    if (view->frameDone.load() != 0) {
      if (!Inst3d::IsPaused(&instance)) {
        if (viewPoint != nullptr) {
          sound.processSoundQueue(viewPoint);
          // Receives the interval of the frame before, because lastCycle is updated only
          // afterwards.
          sound.radioChatterTick(view->lastCycle.load());
          view->lastCycle.store(view->sinceFrame.load());
        }
      } else {
        view->lastCycle.store(0);
      }
      // sinceFrame has been adding up simulated time since the previous frame; it must be saved as
      // the interval before it is zeroed.
      view->lastFrameInterval.store(view->sinceFrame.load());
      view->sinceFrame.store(0);
      view->frameDone.store(0);
      if (instance.IsAccelerated()) {
        const UByte level = AccelerationByte.load() & ACCEL_LEVEL_MASK;
        StoreLevel(
            AdaptAccelerationLevel(instance.accelCounter, level, view->lastFrameInterval.load()));
      }
      sound.frameUpdate();
    }

    const SLong limit = multiplayer                ? kLimitMultiplayer
                        : instance.IsAccelerated() ? kLimitAccelerated
                                                   : kLimitNormal;
    // Tested before this tick's time is added, so with a limit of 20 a view at 19 still passes and
    // may end above the limit.
    if (view->sinceFrame.load() >= limit) {
      // The draw thread has fallen behind: this tick is lost, so the world slows down.
      skipped = true;
      // One view that lags is enough to hold back the sub-cycles of the whole instance. Its keys
      // and requests are left for a later tick.
      continue;
    }
    view->sinceFrame.fetch_add(FrameTime());

    ReadKeys(instance, viewPoint, multiplayer, playback);
    // Repeated on each tick, so a replay stays paused for as long as its menu flag is set.
    if (playback && net.menuFlag()) instance.SetPaused(true);

    // Requests of the overlay's menus; the byte keeps only its level.
    const UByte requests = AccelerationByte.fetch_and(ACCEL_LEVEL_MASK);
    // requests holds the byte as it was before the clearing, so each request is acted on once. In
    // multiplayer the pause and resume bits are dropped unused. Resume wins when both are set.
    if (!multiplayer) {
      if ((requests & ACCEL_REQUEST_RESUME) != 0) {
        instance.SetPaused(false);
      } else if ((requests & ACCEL_REQUEST_PAUSE) != 0) {
        instance.SetPaused(true);
      }
    }
    // Off wins over on, and both count in multiplayer as well.
    if ((requests & ACCEL_REQUEST_OFF) != 0) {
      instance.SetAccelerated(false);
    } else if ((requests & ACCEL_REQUEST_ON) != 0) {
      instance.SetAccelerated(true);
    }
    if (instance.IsAccelerated()) {
      const SLong level = requests & ACCEL_LEVEL_MASK;
      // Level 3 gives 24 sub-cycles, or 6 with slow acceleration. With several views, the last one
      // to get here decides.
      moves = (views.slowAcceleration(viewPoint) != 0 ? 2 : 8) * level;
      MovesPerTick.store(moves);
    }
  }

  // Runs for skipped and paused ticks too. The factor 10 turns centiseconds into milliseconds.
  for (View3d* view = instance.views; view != nullptr; view = view->next) {
    ViewPoint* viewPoint = view->viewPoint.load();
    if (viewPoint != nullptr) views.addViewPointTime(viewPoint, 10 * FrameTime());
  }

  if (!skipped) {
    if (stutter) DebugOutputPhrase(DebugPhrase::kAccelCountdown, static_cast<long>(moves));
    // Counted down where the overlay can stop it: closing the menus ends the cycle's
    // accelerated run.
    MoveTicksLeft.store(moves);
    while (MoveTicksLeft.load() > 0) {
      // Counted down before the step, so the count is 0 during the last one and no key is read
      // after it.
      MoveTicksLeft.fetch_sub(1);
      instance.FrameStep(instance.world);
      if (MoveTicksLeft.load() > 0 && SignificantKeyPressed()) views.closeMenus();
    }
  }
  if (stutter) {
    const ULong now = clock.NowMs();
    DebugOutputPhrase(DebugPhrase::kMoveCycleTiming, static_cast<long>(moves),
                      static_cast<long>(start), static_cast<long>(now - start));
  }
}

// Outside a replay this runs one world step, or just the eye point when paused. A replay may ask
// for several steps at once, and these run even while the instance is paused.
void Inst3d::FrameStep(World* stepWorld) {
  const NetHooks& net = GetNetHooks();
  SLong steps = 1;
  bool stepped = false;
  net.setStepped(false);
  const bool playback = net.isPlayback();
  // Read once, so the closing part below acts on the state this step began with, even if the steps
  // change it.
  const SLong replayState = playback ? net.state() : 0;

  if (playback) {
    // 1 pauses and 0xff resumes; other values leave the pause state alone.
    const UByte request = net.takePauseRequest();
    if (request == 1) {
      SetPaused(true);
    } else if (request == 0xff) {
      SetPaused(false);
    }
    switch (replayState) {
      case 1:
      case 3:
      case 6:
      case 7:
        net.calcProgress();
        if (net.seekFlag()) {
          // A seek runs all the frames to skip within this one sub-cycle.
          steps = net.framesToSkip();
          net.clearMarks();
          stepped = true;
        }
        break;
      case 2:
        net.clearMarks();
        break;
      case 4:
        if (!IsPaused(this)) net.clearMarks();
        break;
      case 5:
        // Pauses and opens the menu only on the first pass; later passes find the instance paused
        // and just take the step count.
        if (!IsPaused(this)) {
          SetPaused(true);
          net.setMenuFlag(true);
          GetViewsHooks().showReplayPauseMenu();
        }
        steps = net.stepCount();
        stepped = true;
        break;
      default:
        break;
    }
    if (stepped) net.setStepped(true);
  }

  // Replay states 4 and 5 and stepped frames go to the other branch, so they move the world
  // despite the pause.
  if (IsPaused(this) && replayState != 4 && replayState != 5 && !stepped) {
    // The pilot's head still moves while paused.
    AirStruc* controlled = Manual_Pilot.ControlledAC2;
    ViewPoint* viewPoint = views != nullptr ? views->viewPoint.load() : nullptr;
    if (controlled != nullptr && controlled->fly.pModel != nullptr && viewPoint != nullptr) {
      PausedEyePointStep(*controlled, viewPoint);
    }
  } else {
    platform::os::ExtendedPrecisionScope fpu;
    for (SLong i = 0; i < steps; ++i) {
      WinMoveFrame(*this, stepWorld);
      if (stepped && views != nullptr) {
        // Set, not added to: however many frames are stepped, the view counts one tick since its
        // last frame and stays clear of the limit in domovecycle.
        views->sinceFrame.store(FrameTime());
        net.advanceFrame();
      }
    }
    if (TLX_Values.GAME_PAUSE) {
      // Paused once, after the first frame step of the session.
      if (!PausedAtStart.load()) SetPaused(true);
      // Stays set, so a player who resumes is not paused again by the next step.
      PausedAtStart.store(true);
    }
    if (net.isMultiplayer() && net.isStopped()) {
      SetPaused(true);
      // With running off, TimerCallback starts no further ticks and DrainPendingTicks drops the
      // queued ones.
      net.setRunning(false);
    }
  }

  if (playback) {
    // Worked out again, because the steps above may have moved the replay on.
    net.calcProgress();
    if (replayState == 4 || replayState == 5) net.clearMarks();
  }
}
