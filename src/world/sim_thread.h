#pragma once
// State that belongs to the thread that steps a world rather than to the process. The range
// operations (item::CalcRangeHdgPitch and the others) leave their results here, and the movement
// code and the AI read them right after the call that wrote them. Each thread has its own, so
// two worlds stepped on two threads (tests, tools) never see each other's results.

#include "core/angles.h"
#include "core/types.h"

struct InterceptResults {
  SLong range = 0;             // world units
  Angles hdg = ANGLES_0Deg;    // heading of the last range computation
  Angles pitch = ANGLES_0Deg;  // pitch of the last range computation
};

struct SimThreadContext {
  InterceptResults intercept;
};

inline thread_local SimThreadContext g_simThread;

// The results of the last range computation on this thread.
inline InterceptResults& Intercept() {
  return g_simThread.intercept;
}
