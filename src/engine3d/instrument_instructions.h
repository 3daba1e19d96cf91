#pragma once
// The cockpit's instruments and mouse-sensitive areas in the shape code: dials, scale windows,
// the artificial horizon, digit counters, bar gauges, and the hot spots with the walk that tests
// them against the mouse each frame. The handlers live in the interpreter's table; this header
// gives the walk and the state the hot spots share with it.

#include "core/types.h"
#include "engine3d/shape_table.h"

class CLib3D;

namespace instrument_instructions {

// The hot-spot instruction's state for one walk: the mouse button (cockpit mouse button pressed
// or held), and whether a hot spot has been hit.
void SetHotSpotButton(bool down);
bool HotSpotButton();
void NoteHotSpotHit();
bool HotSpotHit();
void ClearHotSpotHit();
// The development display of the hot spots' outlines.
void SetShowHotSpots(bool on);
bool ShowHotSpots();

// What the cockpit view hands the walk each frame.
struct HotSpotWalk {
  CLib3D* lib = nullptr;
  // The cockpit shape (its header's hot-spot stream) and the player aircraft's animation data.
  ShapeData shape;
  UByte* animData = nullptr;
  SLong animSize = 0;
  // Bit 2 of the game settings' flags: the interactive cockpit.
  bool interactive = false;
  // The player's pilot is at the controls.
  bool pilotCheck = false;
  // The cockpit mouse is suspended for now: the mouse is only marked handled.
  bool suspended = false;
  // Both mouse-look flags of the view are set: no edge panning.
  bool mouseLook = false;
  // The mouse in view pixels and the view's size.
  SLong mouseX = 0, mouseY = 0;
  SLong width = 0, height = 0;
  SLong frameMilliseconds = 0;
  // The current camera record's heading and pitch, turned by edge panning (may be null).
  SLong* cameraHeading = nullptr;
  SLong* cameraPitch = nullptr;
};

struct HotSpotWalkResult {
  bool handled = false;  // the mouse is marked handled for the frame
  bool panned = false;   // the view turned at the edge; no hot spot tested
  bool hit = false;
};

// Edge panning, then the hot spots of the cockpit shape one after another until one is hit; the
// hover label, the button and the press go to the cockpit controls (views hooks).
HotSpotWalkResult RunHotSpotWalk(const HotSpotWalk& walk);

// Everything back to the start (tests).
void ResetForTests();

}  // namespace instrument_instructions
