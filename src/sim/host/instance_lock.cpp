// The instance lock: a word exchanged atomically (1 held, 0 free) and a count of the timer
// ticks that found it held. The timer never waits for it; the acquirer spins with 1 ms sleeps.

#include <mutex>
#include <shared_mutex>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "platform/os/clock.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/host/stub3d_common.h"
#include "world/net_hooks.h"

namespace {

using stub3d::kSource;

// DEBUG_STUTTER bit that writes the timing phrases of the lock and the move cycle.
bool Stutter() {
  return DebugBitSet(DebugBit::kTimings);
}

}  // namespace

bool Inst3d::ClaimForTick() {
  if (lockWord.exchange(1) == 0) return true;
  // Held (storing 1 over 1 changed nothing): the releasing thread runs this tick.
  pendingTicks.fetch_add(1);
  return false;
}

void Inst3d::Semaphore(bool acquire) {
  platform::os::Clock& clock = Master_3d.Clock();
  const bool stutter = Stutter();
  const ULong start = clock.NowMs();
  while (InTimerFlag.load() == 1) {
    if (stutter) DebugOutputPhrase(DebugPhrase::kBlockTickSleep);
    clock.SleepMs(0);
  }
  const ULong waited = clock.NowMs() - start;
  if (noRun != 0) return;

  if (acquire) {
    SLong previous = lockWord.exchange(1);
    if (stutter) {
      DebugOutputPhrase(DebugPhrase::kLockSetNoMapView);
      DebugOutputPhrase(DebugPhrase::kOuterBlockTick, static_cast<long>(previous));
    }
    while (previous == 1) {
      if (stutter)
        DebugOutputPhrase(DebugPhrase::kInnerBlockTickSleep, static_cast<long>(previous));
      clock.SleepMs(1);
      previous = lockWord.exchange(1);
    }
  } else {
    if (stutter) DebugOutputPhrase(DebugPhrase::kLockNotSetNoMapView);
    std::shared_lock<std::shared_mutex> lock(Master_3d.listLock);
    ReleaseWithListLocked();
  }

  if (stutter) {
    DebugOutputPhrase(DebugPhrase::kNewLine);
    const ULong now = clock.NowMs();
    DebugOutputPhrase(DebugPhrase::kBlockTickTiming, static_cast<long>(now - start),
                      acquire ? "TRUE" : "FALSE", static_cast<long>(waited),
                      static_cast<long>(now - start - waited));
  }
}

void Inst3d::DrainPendingTicks() {
  const NetHooks& net = GetNetHooks();
  for (SLong count = pendingTicks.exchange(0); count != 0; count = pendingTicks.exchange(0)) {
    if (Stutter()) DebugOutputPhrase(DebugPhrase::kInnerBlockTick, static_cast<long>(count));
    for (SLong i = 0; i < count; ++i) {
      // Ticks of a multiplayer game that is not running are dropped.
      if (net.isMultiplayer() && !net.isRunning()) continue;
      if (Stutter()) DebugOutputPhrase(DebugPhrase::kDoMoveCycle);
      domovecycle(*this);
    }
  }
}

void Inst3d::ReleaseWithListLocked() {
  for (;;) {
    DrainPendingTicks();
    if (lockWord.exchange(0) != 1) {
      _Error.SetErrorLocation(kSource, __LINE__).FatalError("Something wrong in semaphore logic!");
      return;
    }
    // A tick counted between the last drain and the release would wait for the next
    // release: run it now, unless another thread took the lock (it runs it when it lets go).
    if (pendingTicks.load() == 0 || lockWord.exchange(1) != 0) return;
  }
}
