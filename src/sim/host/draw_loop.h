#pragma once
// The draw thread of a view: draws the world as fast as the card allows, paces frames from a
// smoothed frame time when SMOOTHEN_FRAMERATE_MODE asks for it, presents, runs the post-frame
// updates under the instance lock, signals the end of every pass and handles the screenshot
// and exit keys. It returns after the pass in which it sees draw state 3.

#include <optional>

#include "sim/host/frame_pacing.h"

class View3d;

// The loop's own state, one set per thread.
struct DrawLoopLocals {
  std::optional<FramePacer> pacer;  // only when pacing is on
  ULong frameStart = 0;
  UByte waitingCounter = 0;  // the waiting box's frame counter
  bool leaving = false;      // the exit request was carried out: the host has its IDOK
};

// Whether the settings ask for pacing: PERFORMANCE_TEST_MODE 0 and SMOOTHEN_FRAMERATE_MODE 2
// (smoothen) or 3 (limit and smoothen).
bool PacingOn();
// The locals at thread start, with the pacing settings of TLX_Values.
DrawLoopLocals StartDrawLoop(View3d& view);
// One pass; false when the thread is to return.
bool DrawLoopPass(View3d& view, DrawLoopLocals& locals);
// The thread's body.
void drawloop(View3d* view);
