#pragma once
// A simulation instance: one running 3D world with its anti-aircraft live list, its clock, the
// pause and acceleration state and the instance lock. The 3D host dialog creates one on the UI
// thread when the player enters the 3D world and deletes it (after its views) when he leaves.
// From the moment it is pushed on the master's list, the timer runs its move cycles.
//
// The instance lock (Semaphore) keeps move cycles and the draw thread's post-frame updates
// apart without ever blocking the timer: the timer claims the lock word by exchange and, when
// it was held, only counts the tick; the thread that releases the lock runs the counted ticks
// before it lets go.

#include <atomic>

#include "core/types.h"

class LiveList;
class View3d;
class World;

class Inst3d {
 public:
  // The clock of a new instance: 11:00:00 in centiseconds of the day.
  static constexpr SLong kStartClock = 3960000;

  // Tag of the start-record instance (the battlefield is loaded by the start-record code).
  struct StartRecord {};

  // The normal instance: the mission's world loaded and settled.
  Inst3d();
  // The start-record instance (InitLight). With noRun the lock does nothing and no queued
  // tick ever runs: the instance starts locked with one tick queued and stays so.
  Inst3d(StartRecord, bool noRun);
  ~Inst3d();
  Inst3d(const Inst3d&) = delete;
  Inst3d& operator=(const Inst3d&) = delete;

  // Both return the previous value.
  bool SetPaused(bool paused);
  bool SetAccelerated(bool on);
  // Makes view the active view (moved to the head of the list), or none; returns the
  // previous active view.
  View3d* SetActiveView(View3d* view);

  // False for a null instance.
  static bool IsPaused(const Inst3d* instance);
  bool IsAccelerated() const { return accelerated.load() != 0; }
  View3d* GetActiveView() const;

  // Acquires (true) or releases (false) the instance lock. Releasing runs every queued tick,
  // including those queued meanwhile, before the word is freed.
  void Semaphore(bool acquire);
  // The timer's side of the lock: true when it claimed the free lock word; false when the word
  // was held, and the tick is then counted.
  bool ClaimForTick();
  // Runs the queued ticks and frees the lock word; the caller holds the master's listLock
  // shared (the timer after its own cycle).
  void ReleaseWithListLocked();

  // One sub-cycle of a move cycle.
  void FrameStep(World* world);

  // Instance list and views (changed on the UI thread under the master's listLock).
  void LinkView(View3d* view, View3d* after);
  void UnlinkView(View3d* view);

  SLong accelCounter = 0;  // the move cycle's run counter of the level adaptation
  std::atomic<UByte> accelerated{0};
  std::atomic<UByte> paused{1};
  std::atomic<UByte> hasActiveView{0};
  View3d* views = nullptr;
  Inst3d* next = nullptr;
  World* world = nullptr;
  LiveList* livelist = nullptr;
  std::atomic<SLong> lockWord{0};
  std::atomic<SLong> pendingTicks{0};
  UByte noRun = 0;
  std::atomic<SLong> clock{kStartClock};

 private:
  void DrainPendingTicks();
};

// One move cycle of the instance: sound and radio per view, the acceleration level, the keys
// and requests, then the sub-cycles. Runs on the timer thread or on a thread releasing the
// instance lock, always holding the lock word.
void domovecycle(Inst3d& instance);

// The acceleration level after a frame interval (centiseconds) in accelerated mode, with the
// instance's run counter. Level 1 never changes; other levels stay within 2 to 15.
UByte AdaptAccelerationLevel(SLong& counter, UByte level, SLong frameIntervalCs);
