#include "sim/host/draw_loop.h"

#include <cstdio>

#include "core/crash_report.h"
#include "core/debug_phrases.h"
#include "core/profiler.h"
#include "core/tlx_values.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "platform/os/fpu.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/movement/movecode.h"
#include "sim/transients/session_steps.h"
#include "sim/host/view_3d.h"
#include "world/deferred_frees.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace {

constexpr SLong kSmoothen = 2;
constexpr SLong kLimitAndSmoothen = 3;
// A multiplayer exit is withdrawn before this game phase.
constexpr SLong kPhaseCanLeave = 2;

// The draw thread takes the device before it draws; true when it holds it, or when no device
// is open (the 3D library draws nothing then).
bool DrawThreadHasDevice() {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr || renderer->Device() == nullptr) return true;
  return renderer->AcquireDeviceThread();
}

// A pass that does not draw lets go of the device, so that the UI thread can take it.
void LetGoOfDevice() {
  if (Renderer* renderer = TheRenderer(); renderer != nullptr) renderer->ReleaseDeviceThread();
}

// Draws, paces and presents one frame, then runs the post-frame updates under the lock.
void DrawFrame(View3d& view, DrawLoopLocals& locals) {
  const NetHooks& net = GetNetHooks();
  const Engine3dHooks& engine = GetEngine3dHooks();
  const ViewsHooks& views = GetViewsHooks();
  Inst3d& instance = *view.instance;
  CLib3D* lib = Master_3d.g_lpLib3d;
  ViewPoint* viewPoint = view.viewPoint.load();
  const bool running = !net.isMultiplayer() || net.isRunning();

  if (locals.pacer) locals.frameStart = view.GetFrameClock();
  // Textures changed on disk are replaced between frames, on this thread, which owns the device.
  GetLandscapeHooks().runPendingTextureReload();

  if (running) {
    // From here to the post-frame update a tick's frees of blocks the frame reads wait.
    deferred_frees::SetFrameDrawing(true);
    engine.drawFrame(lib, viewPoint, instance.world);
    if (TLX_Values.EnvironmentCube) engine.renderEnvironmentCube(viewPoint, instance.world);
  } else if (net.waitingBoxWanted()) {
    views.drawWaitingBox(locals.waitingCounter++);
  }
  if (TLX_Values.StaticTestValue >= 0 && lib != nullptr) lib->StaticTest(0);
  views.frameGrabberStep(lib);
  if (Key_Tests.KeyPressed(KeyBit(SCREENSHOT))) {
    const SLong counter = NextScreenshotCounter(ScreenshotCounter.load());
    ScreenshotCounter.store(counter);
    views.screenshot(lib, counter);
  }

  if (locals.pacer && !Inst3d::IsPaused(&instance)) {
    const ULong now = view.GetFrameClock();
    const ULong sleepMs = locals.pacer->AfterFrame(locals.frameStart, now, engine.frameCount());
    if (sleepMs > 0) {
      if (DebugBitSet(DebugBit::kTimings)) {
        const float smooth = locals.pacer->SmoothFrameTime();
        char text[96];
        std::snprintf(text, sizeof text, "Sleeping PLOV %d; smoothFrameTime = %d\n",
                      static_cast<int>(smooth - static_cast<float>(now - locals.frameStart)),
                      static_cast<int>(smooth));
        DebugOutputPhrase(DebugPhrase::kFreeText, text);
      }
      Master_3d.Clock().SleepMs(sleepMs);
    }
  }

  if (running && lib != nullptr) {
    lib->ScreenSwap();
    engine.postPresent();
  }

  instance.Semaphore(true);
  deferred_frees::RunPending();
  if (!running) {
    if (net.multiplayerFrameStart()) instance.SetPaused(false);
  } else {
    engine.processTrailReleases();
    engine.clearAllTrails();
    FlushDeadTransients();
    if (net.isPlayback() && net.postFrameFlag()) net.postFrame();
  }
  // The release runs the move cycles that were queued meanwhile.
  instance.Semaphore(false);
}

// The exit request: leave the 3D world, or in a running multiplayer game withdraw it.
void HandleExitRequest(View3d& view, DrawLoopLocals& locals) {
  const NetHooks& net = GetNetHooks();
  if (net.isMultiplayer() && net.inGame()) {
    // The move cycles move the seen aircraft: its movecode changes under the instance lock.
    view.instance->Semaphore(true);
    AirStruc* seen = Persons2::PlayerSeenAC;
    if (net.gamePhase() < kPhaseCanLeave && seen != nullptr && seen->MoveCode() != AUTO_NOPPILOT &&
        seen->MoveCode() != AUTO_RESURRECT) {
      seen->SetMoveCode(AUTO_NOPPILOT);
    }
    view.instance->Semaphore(false);
    GetViewsHooks().withdrawExit(view.viewPoint.load());
    return;
  }
  // A view that was not drawing keeps passing after it has been left (its mode does not end
  // it): the host is told once, not on every pass.
  if (locals.leaving) return;
  locals.leaving = true;
  net.clearInGame();
  view.instance->SetPaused(true);
  net.leaveGame();
  view.SetMode(View3d::kModePassive, nullptr);
  view.PostCommand(View3d::IDOK);
}

}  // namespace

bool PacingOn() {
  const SLong mode = TLX_Values.SMOOTHEN_FRAMERATE_MODE;
  return TLX_Values.PERFORMANCE_TEST_MODE == 0 && (mode == kSmoothen || mode == kLimitAndSmoothen);
}

DrawLoopLocals StartDrawLoop(View3d& view) {
  DrawLoopLocals locals;
  if (PacingOn()) {
    PacingSettings settings;
    settings.ceiling = static_cast<ULong>(TLX_Values.FrameCeilingMs);
    settings.sleepMargin = static_cast<ULong>(TLX_Values.SleepMarginMs);
    settings.framesBeforeAveraging = static_cast<ULong>(TLX_Values.FramesBeforeAveraging);
    settings.fallFactor = TLX_Values.FallFactor;
    settings.limit = TLX_Values.SMOOTHEN_FRAMERATE_MODE == kLimitAndSmoothen;
    locals.pacer.emplace(settings, view.GetFrameClock());
  }
  return locals;
}

bool DrawLoopPass(View3d& view, DrawLoopLocals& locals) {
  ProfilerFrame(ProfilerDisplayFlag.load());
  if (MainWindowMinimised.load()) {
    // A minimised window draws nothing: the device is let go as on any pass that does not draw,
    // since losing the device and minimising the window often come together.
    LetGoOfDevice();
    Master_3d.Clock().SleepMs(1);
  } else if (view.drawState.load() != View3d::DRAW_DRAWING ||
             view.mode.load() == View3d::kModePassive) {
    // Nothing to draw; the pass still signals and reports below. The device is let go, so that
    // the UI thread can release and reset it while the views are paused.
    LetGoOfDevice();
    Master_3d.Clock().SleepMs(0);
  } else if (DrawThreadHasDevice()) {
    DrawFrame(view, locals);
  } else {
    // The UI thread still holds the device (it is finishing a reset): draw at the next pass.
    Master_3d.Clock().SleepMs(1);
  }

  view.EndPass();
  if (view.drawState.load() == View3d::DRAW_ENDING) return false;
  view.MarkFrameDone();
  PassEnded.store(true);

  if (Manual_Pilot.ControlledAC2 != nullptr && !GetNetHooks().isPlayback() &&
      Key_Tests.KeyPressed(KeyBit(EXITKEY))) {
    ExitRequest3d.store(true);
  }
  if (ExitRequest3d.load()) HandleExitRequest(view, locals);
  return true;
}

void drawloop(View3d* view) {
  CrashGuard guard(CRASH_PLACE_DRAWLOOP);
  platform::os::SetDoublePrecisionMasked();
  DrawLoopLocals locals = StartDrawLoop(*view);
  while (DrawLoopPass(*view, locals)) {
  }
}
