#pragma once
// The 3D host's globals, shared by the timer thread (move cycles), the draw threads, the UI
// thread and the overlay. Each is one atomic value; none needs another's company.

#include <atomic>

#include "core/types.h"

// The acceleration byte: the overlay's in-flight menus write requests, the next move cycle
// carries them out and keeps only the level.
constexpr UByte ACCEL_LEVEL_MASK = 0x0f;
constexpr UByte ACCEL_REQUEST_PAUSE = 0x10;
constexpr UByte ACCEL_REQUEST_RESUME = 0x20;
constexpr UByte ACCEL_REQUEST_ON = 0x40;
constexpr UByte ACCEL_REQUEST_OFF = 0x80;
extern std::atomic<UByte> AccelerationByte;

// Sub-cycles of the current move cycle: 1, or 8 x level (2 x level) when accelerated.
extern std::atomic<SLong> MovesPerTick;
// Sub-cycles of the current move cycle still to run; the overlay's CloseMenus sets it to 0 so
// that no further accelerated tick runs after the event that closed the menus.
extern std::atomic<SLong> MoveTicksLeft;
// 1 while the timer thread is inside its tick.
extern std::atomic<SLong> InTimerFlag;
// Written by the main frame's size handler; while set only one tick in eight reaches the
// instances, and the draw loops idle.
extern std::atomic<bool> MainWindowMinimised;
extern std::atomic<ULong> MinimisedTickCount;
// Set by the draw loop's exit key and by a fatal error; cleared by the instance constructors.
extern std::atomic<bool> ExitRequest3d;
// Set by the draw loop after each pass; the main frame waits for it after StopAll3d(0).
extern std::atomic<bool> PassEnded;
// GAME_PAUSE has paused this 3D session once; cleared when the view goes.
extern std::atomic<bool> PausedAtStart;
// -1, or the number of the next screenshot (0-10).
extern std::atomic<SLong> ScreenshotCounter;
// The profiler's display flag, toggled by the unnamed key command 290.
extern std::atomic<SLong> ProfilerDisplayFlag;

// The screenshot counter after a screenshot: -1 stays, 10 or more becomes -1, else + 1.
constexpr SLong NextScreenshotCounter(SLong counter) {
  if (counter >= 10) return -1;
  return counter >= 0 ? counter + 1 : counter;
}

// Raises the exit request, so that a running 3D view ends (the error reporter's hook).
void RequestExit3d();

namespace host_state {
void ResetForTests();
}  // namespace host_state
