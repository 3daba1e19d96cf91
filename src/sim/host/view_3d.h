#pragma once
// A view: a window that shows an instance. It owns the view point (made when the view becomes
// interactive), the draw thread that draws its frames and the end-of-frame signal by which the
// UI thread waits for the draw thread to finish a pass.
//
// Draw states: 0 passive, 1 drawing, 2 suspended, 3 ending (the draw thread returns after the
// pass it is in). In states 0 and 2 the thread keeps passing without drawing, so that waiters
// and the move cycle still hear from it.

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

class Inst3d;
class ViewPoint;

class View3d {
 public:
  enum DrawState : SLong {
    DRAW_PASSIVE = 0,
    DRAW_DRAWING = 1,
    DRAW_SUSPENDED = 2,
    DRAW_ENDING = 3
  };
  static constexpr SLong kModePassive = -1;
  // The mode the host dialog makes its view interactive with.
  static constexpr SLong kHostMode = 4096;
  static constexpr ULong kInfinite = platform::os::Event::kInfinite;
  // Commands posted to the host dialog.
  static constexpr SLong IDOK = 1;
  static constexpr SLong IDCANCEL = 2;

  struct Rect {
    SLong left = 0;
    SLong top = 0;
    SLong right = 0;
    SLong bottom = 0;
    bool operator==(const Rect&) const = default;
  };

  // Links the view into the instance and starts its draw thread (tests of the move cycle
  // build views without one and report frames by hand).
  View3d(Inst3d* instance, void* window, void* host, bool startDrawThread = true);
  ~View3d();
  View3d(const View3d&) = delete;
  View3d& operator=(const View3d&) = delete;

  // MakePassive, then the view becomes the active one. 1, or 0 when the display could not be
  // set up (the fatal error says why).
  SLong MakeInteractive(SLong mode, const Rect* rect, bool startRecordView, bool refreshLandscape);
  // Sets up input, display, landscape, view point, overlay and sound, and draws two frames.
  SLong MakePassive(SLong mode, const Rect* rect, bool startRecordView, bool refreshLandscape);
  // True when this view is the active one afterwards.
  bool SetActive(bool on);
  // A new mode ends the draw thread and drops the view point (the mode field keeps its value).
  SLong SetMode(SLong newMode, const Rect* newRect);
  // States 0 and 1 become 1 (on) or 0 (off); returns whether the state was 1.
  bool SetDrawing(bool on);
  // Sets the state; from state 1 it then arms the end-of-frame signal.
  void SetDrawState(SLong state);
  // SetDrawState, then waits until the draw thread ends the pass it is in. 1 when done, or when
  // there is nothing to wait for; 0 on time-out (the signal stays armed).
  SLong WaitEndDraw(SLong state, ULong timeoutMs);
  // Posts the command to the host dialog; nothing without a host.
  void PostCommand(SLong id);

  // Milliseconds of the frame clock.
  ULong GetFrameClock() const;
  // The draw thread finished a frame; the move cycle clears it.
  void MarkFrameDone() { frameDone.store(1); }
  // 0 while frame done is set, else the simulation run since the last frame.
  SLong TimeSinceFrame() const { return frameDone.load() != 0 ? 0 : sinceFrame.load(); }

  // The draw thread's end of a pass: wakes a waiter.
  void EndPass();
  // The draw thread is running.
  bool HasDrawThread() const { return drawThreadAlive_.load(); }

  // What the view point asks of its view; each gives a neutral value for a null view.
  static SLong GetInstanceClock(const View3d* view);
  static bool IsAccelerated(const View3d* view);
  static bool IsPaused(const View3d* view);
  static bool SetPaused(View3d* view, bool paused);
  static SLong GetMoveCycleTime(const View3d* view);
  static SLong GetLockedTime(const View3d* view);
  static SLong GetLastFrameInterval(const View3d* view);
  static void LockInstance(View3d* view, bool acquire);

  std::atomic<ViewPoint*> viewPoint{nullptr};
  void* window;
  void* host;
  Rect rect;
  std::atomic<SLong> mode{kModePassive};
  Inst3d* instance;
  View3d* next = nullptr;
  std::atomic<SLong> drawState{DRAW_PASSIVE};
  std::atomic<SLong> frameDone{0};
  std::atomic<SLong> sinceFrame{0};
  std::atomic<SLong> lastCycle{0};
  std::atomic<SLong> lockedTime{0};
  std::atomic<SLong> lastFrameInterval{5};

 private:
  // The end-of-frame signal: armed by a waiter, it counts as given once the draw thread ends a
  // pass after the arming.
  platform::os::Event endOfFrame_;
  std::atomic<bool> armed_{false};
  std::atomic<uint64_t> passes_{0};
  uint64_t armedAt_ = 0;
  std::atomic<bool> drawThreadAlive_{false};
  platform::os::Thread drawThread_;
};
