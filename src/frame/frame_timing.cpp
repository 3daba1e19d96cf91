// The frame's timing: the frame time and the time since the last move tick (with which items
// are drawn between ticks), the histogram of frame times, and the input delay after a view or
// an instance goes.

#include <algorithm>
#include <chrono>

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/speed_test.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "sim/host/master_3d.h"
#include "sim/host/view_3d.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/net_hooks.h"

namespace frame {
namespace {

// The histogram starts counting after the frames of the start.
constexpr ULong kHistogramSkipFrames = 20;
constexpr SLong kLastBucket = 99;
// A stamp further back than this (or ahead of now) is a stall: nothing is interpolated.
constexpr ULong kMaxTickAge = 1000;
constexpr SLong kDebugFrameTimes = 0x4;
constexpr SLong kDebugHistogram = 0x2;
constexpr int kPhraseSlowFrameTime = 72;
constexpr int kPhraseFrameTime = 73;
constexpr int kPhraseLineFeed = 74;

constexpr InstanceCalls kDefaultInstanceCalls = {
    [](const ViewPoint* view) {
      return view != nullptr ? View3d::GetMoveCycleTime(view->owner) : SLong{0};
    },
    [](const ViewPoint* view) { return view != nullptr && View3d::IsAccelerated(view->owner); },
    [](ViewPoint* view, bool acquire) {
      if (view != nullptr) view->LockInstance(acquire);
    },
};
InstanceCalls g_instanceCalls = kDefaultInstanceCalls;
bool g_locked = false;
bool g_traceOn = false;
std::vector<TraceEntry> g_trace;
AirStruc* g_player = nullptr;

// Divides a time by the slowing of a time step below the normal one.
SLong Slowed(SLong time, SLong step) {
  if (step >= kNormalTimeStep || step <= 0) return time;
  return time / (kNormalTimeStep / step);
}

}  // namespace

FrameHistogram FrameTimeHistogram;

void SetInstanceCalls(const InstanceCalls& calls) {
  g_instanceCalls = calls;
}
const InstanceCalls& Instance() {
  return g_instanceCalls;
}

void LockView(ViewPoint* view, bool acquire) {
  g_instanceCalls.lock(view, acquire);
  g_locked = acquire;
}
bool ViewLocked() {
  return g_locked;
}

void SetTraceOn(bool on) {
  g_traceOn = on;
  g_trace.clear();
}
void Trace(const char* step) {
  if (g_traceOn) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    g_trace.push_back({step, g_locked, std::chrono::duration<double>(now).count()});
  }
}
const std::vector<TraceEntry>& TraceEntries() {
  return g_trace;
}

void SetPlayerAircraft(AirStruc* aircraft) {
  g_player = aircraft;
}
AirStruc* PlayerAircraft() {
  return g_player;
}

ULong NowMs() {
  return Master_3d.Clock().NowMs();
}

void ResetFrameStateForTests() {
  g_instanceCalls = kDefaultInstanceCalls;
  g_locked = false;
  g_traceOn = false;
  g_trace.clear();
  g_player = nullptr;
  FrameTimeHistogram = FrameHistogram{};
  FrameCounter = 0;
  InputEnableMark = 0;
  LastFrameTime = 0;
  AnimClock = AnimClock10 = AnimClock100 = 0;
  Frame_Screen = FrameScreen{};
  ShowMask = 0xFF;
  NearPlane = 200.0f;
  NearPlaneStep = 50.0f;
  Draw3d& d = Draw_3d;
  d.view = nullptr;
  d.renderer = nullptr;
  d.world = nullptr;
  d.TimeSinceTick = 0;
  d.frameTime = 0;
  d.frameStart = 0;
  d.MinuteOfDay = -1;
  d.inFrontBypass = false;
  d.InterpolationFactor = 0.0;
  for (SLong& w : d.wind) w = 0;
  for (ULong& c : d.cameraPosition) c = 0;
  d.drawing = false;
  d.mirrorRequest = MirrorRequest{};
  d.mirrorActive = false;
  d.bufferDepth = 24;
  d.clearColour = 0xFF000000u;
}

}  // namespace frame

bool Draw3d::NoTickThisFrame() const {
  return frame::Instance().moveCycleTime(view) == 0;
}

void Draw3d::EndFrameTiming() {
  const SLong debug = TLX_Values.DebugOutput;
  const ULong now = frame::NowMs();
  frameTime = static_cast<SLong>(now - frameStart);
  LastFrameTime = frameTime;

  if (TLX_Values.PERFORMANCE_TEST_MODE == 0 && (debug & frame::kDebugFrameTimes) != 0) {
    DebugOutputPhrase(frameTime < 100 ? frame::kPhraseFrameTime : frame::kPhraseSlowFrameTime,
                      static_cast<long>(frameTime));
    if (debug > 7) DebugOutputPhrase(frame::kPhraseLineFeed);
  }

  ++FrameCounter;
  if (InputEnableMark != 0 && FrameCounter == InputEnableMark + 5) {
    // Keys act again ten frames after the view or instance went.
    Set3dInputFlag(true);
    GetNetHooks().enableMultiplayerInput();
    InputEnableMark = 0;
  }

  if (TLX_Values.PERFORMANCE_TEST_MODE != 0 || (debug & frame::kDebugHistogram) != 0) {
    frame::FrameHistogram& h = frame::FrameTimeHistogram;
    if (FrameCounter == frame::kHistogramSkipFrames) {
      h = frame::FrameHistogram{};
    } else if (FrameCounter > frame::kHistogramSkipFrames) {
      ++h.buckets[std::clamp<SLong>(frameTime, 0, frame::kLastBucket)];
      h.total += static_cast<ULong>(frameTime);
      ++h.count;
    }
  }
  // The speed test's files take every frame time; its steps count the histogram's frames.
  speed_test::EndFrame(frameTime, frame::FrameTimeHistogram.count);

  const SLong step = FrameTime();
  frameTime = frame::Slowed(frameTime, step);
  if (view != nullptr) {
    view->SetFrameTime(static_cast<ULong>(frameTime));
  }
  frameStart = now;

  if (view != nullptr && !NoTickThisFrame()) {
    const ULong age = now - view->tickStamp;
    if (age > frame::kMaxTickAge) {
      view->tickStamp = now;
      TimeSinceTick = 0;
    } else {
      TimeSinceTick = frame::Slowed(static_cast<SLong>(age), step);
    }
    // The wind carries the items between ticks (the campaign weather's wind is not built yet).
    wind[0] = wind[1] = wind[2] = 0;
  }
  if (GetNetHooks().isMultiplayer() || frame::Instance().accelerated(view)) {
    TimeSinceTick = 0;
    wind[0] = wind[1] = wind[2] = 0;
  }
  InterpolationFactor = static_cast<double>(TimeSinceTick) / 100000.0;
}

void DelayFrameTiming() {
  InputEnableMark = FrameCounter + 5;
}
