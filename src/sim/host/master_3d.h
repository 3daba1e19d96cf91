#pragma once
// The 3D master: lives for the whole run. It owns the periodic 40 ms timer that drives the
// move cycles, the 3D library, the message loop's three events and the list of simulation
// instances. Start-up builds it in two steps (Create, then Init once the main window exists);
// the exit destroys it (Destroy). Nothing happens at static construction.
//
//   Master_3d.Create();                    // the timer starts ticking
//   Master_3d.Init(instance, mainWindow);  // file manager, image maps, sound, 3D library
//   ...
//   Master_3d.Destroy();
//
// Threads and locks. The instance list and every instance's view list are changed only on the
// UI thread, under listLock held exclusively and only for the change itself. The timer thread
// and the draw threads read them under listLock held shared. Lock order: an instance's lock
// word (Inst3d::Semaphore) before listLock; the timer takes listLock first but only ever
// exchanges a lock word, never waits for one. The UI thread never waits for another thread
// while it holds listLock.

#include <array>
#include <atomic>
#include <memory>
#include <shared_mutex>

#include "core/types.h"

class CLib3D;
class Inst3d;
class View3d;

namespace platform::os {
class Clock;
class Event;
class TickTimer;
}  // namespace platform::os

// What start-up hands the master; a null part is the real one (the 40 ms periodic timer, the
// library from CreateLib3D, the system clock). Tests pass a timer they fire by hand, a clock
// they move and a library that records.
struct Mast3dParts {
  platform::os::TickTimer* timer = nullptr;
  CLib3D* lib = nullptr;
  platform::os::Clock* clock = nullptr;
};

class Mast3d {
 public:
  static constexpr ULong kTimerPeriodMs = 40;

  Mast3d();
  ~Mast3d();
  Mast3d(const Mast3d&) = delete;
  Mast3d& operator=(const Mast3d&) = delete;

  // The construction: no instances, tick count 0, the timer started, the 3D library created.
  void Create(const Mast3dParts& parts = {});
  bool IsCreated() const { return created_; }
  // The set-up once the main window exists.
  void Init(void* instanceHandle, void* mainWindow);
  // Stops the timer; nothing when it is not running.
  void KillTimer();
  // The exit: every instance deleted, the timer stopped, the 3D library released.
  void Destroy();
  // Back to the state before Create (tests): Destroy, then every field cleared.
  void ResetForTests();

  // The timer's callback, every 40 ms on the timer thread: the multiplayer packets, then a
  // tick for the instances.
  void TimerCallback();
  // Runs a move cycle for every instance whose lock is free and queues the tick on the others.
  void TimerTick();

  // Any view of any instance has a non-zero draw state.
  bool Is3dActive() const;
  // Pauses every instance and brings its views to the draw state; state 3 also ends them and
  // cancels the host dialog.
  void StopAll3d(SLong state);
  // Draws again and unpauses.
  void ResumeAll3d();
  // After a lost device was reset: the device objects made again, then ResumeAll3d.
  void RestartRendering();

  // Instance list changes (UI thread).
  void PushInstance(Inst3d* instance);
  void UnlinkInstance(Inst3d* instance);

  platform::os::Clock& Clock() const;

  std::array<platform::os::Event*, 3> events{};  // the message loop's, not owned
  void* hInstance = nullptr;
  ULong timerId = 0;
  std::atomic<ULong> tickCount{0};
  void* mainWindow = nullptr;
  void* g_lpDI = nullptr;
  CLib3D* g_lpLib3d = nullptr;
  Inst3d* ilist = nullptr;

  mutable std::shared_mutex listLock;

 private:
  std::unique_ptr<platform::os::TickTimer> ownTimer_;
  platform::os::TickTimer* timer_ = nullptr;
  platform::os::Clock* clock_ = nullptr;
  bool created_ = false;
};

extern Mast3d Master_3d;

// The master's operations as the shell calls them.
bool Is3dActive();
void StopAll3d(SLong state);
void ResumeAll3d();
void RestartRendering();
