/*
 * Holds the host's shared flags and counters with their starting values, which suit a session that
 * is neither accelerated, minimised nor leaving.
 */
#include "sim/host/host_state.h"

std::atomic<UByte> AccelerationByte{0};
std::atomic<SLong> MovesPerTick{1};
std::atomic<SLong> MoveTicksLeft{0};
std::atomic<SLong> InTimerFlag{0};
std::atomic<bool> MainWindowMinimised{false};
std::atomic<ULong> MinimisedTickCount{0};
std::atomic<bool> ExitRequest3d{false};
std::atomic<bool> PassEnded{false};
std::atomic<bool> PausedAtStart{false};
std::atomic<SLong> ScreenshotCounter{-1};
std::atomic<SLong> ProfilerDisplayFlag{0};

void RequestExit3d() {
  // Just raises the flag; the draw loop acts on it at the end of a pass.
  ExitRequest3d.store(true);
}

namespace host_state {
// These values repeat the initialisers above, so change both together.
void ResetForTests() {
  AccelerationByte.store(0);
  MovesPerTick.store(1);
  MoveTicksLeft.store(0);
  InTimerFlag.store(0);
  MainWindowMinimised.store(false);
  MinimisedTickCount.store(0);
  ExitRequest3d.store(false);
  PassEnded.store(false);
  PausedAtStart.store(false);
  ScreenshotCounter.store(-1);
  ProfilerDisplayFlag.store(0);
}
}  // namespace host_state
