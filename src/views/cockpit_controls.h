#pragma once
// The interactive cockpit's 64 controls and the state of the current mouse grab. The shape
// code's hot spots report the control under the mouse (HoverOrClick); instruments show a label,
// switches and hold controls set the key state of their key command (so they act as the keyboard
// does), levers are dragged and read by the player's controls (ReadProportional).
//
// Threads: the draw thread moves the grab; the move tick reads the levers. Each lever value is a
// 16-bit word written whole.

#include <array>
#include <cstddef>

#include "core/types.h"

struct CockpitControl {
  // Kinds.
  static constexpr SLong kInstrument = 0;  // label only
  static constexpr SLong kSwitch = 1;      // one press
  static constexpr SLong kLever = 4;       // dragged
  static constexpr SLong kHold = 8;        // key held while the button is down
  // Drag axes.
  static constexpr SLong kNoAxis = 0;
  static constexpr SLong kHorizontal = 1;
  static constexpr SLong kVertical = 2;

  SLong keyBit = 0;  // twice the key-command number; 0 no key
  SLong kind = kInstrument;
  SLong label = 0;  // string-table id of the hover label
  SLong axis = kNoAxis;
  SWord value = 0;  // lever position, -128 to 128
  SLong latchedValue = 0;
  ULong colour = 0xFFFFFF;  // 0x00RRGGBB
  SLong clickSound = 0;     // 0 none
  bool latched = false;
};

class CockpitControls {
 public:
  static constexpr int kCount = 64;
  static constexpr SLong kMaxValue = 128;

  CockpitControls();

  // The grab state cleared (a 3D session starts, a frame variant begins).
  void ResetDrag();
  // The mouse position and drag ranges, each frame from the cockpit mouse.
  void SetMouse(SLong x, SLong y, SLong horizontalRange, SLong verticalRange);
  // The mouse is over control area n (outside 0-63: nothing) with the button down or up.
  void HoverOrClick(SLong n, bool down);
  // No control area under the mouse, or the button changed there.
  void MouseButton(bool down);
  // The hover label's string id (0 none) and its colour.
  SLong GetHoverLabel(ULong& colour) const;
  // After each walk: a click raises the pressed latch of the grabbed switch's key command once;
  // a held lever raises its key's latch every frame, so that the player's controls read it.
  void Press();
  // A lever's value (-128 to 128); the first call after a grab latches *value, later calls write
  // the latched value back into it; null skips the latch. 0 for other kinds or outside 0-63.
  SWord ReadProportional(SLong n, SLong* value = nullptr);

  const CockpitControl& Entry(SLong n) const { return table_[static_cast<size_t>(n & 63)]; }
  bool Active() const { return active_; }
  SLong GrabbedIndex() const { return grabbedIndex_; }
  SLong GrabbedKind() const { return grabbedKind_; }

  // The table as built and the grab cleared (tests).
  void ResetForTests();

 private:
  void ClearGrab();
  void Drag();
  void ReleaseHold();

  std::array<CockpitControl, kCount> table_{};
  bool active_ = false;
  bool buttonWasDown_ = false;
  bool clickPending_ = false;
  SLong grabbedKind_ = 0;
  SLong grabbedKey_ = 0;
  SLong hoverLabel_ = 0;
  SWord mouseX_ = 0, grabX_ = 0;
  SWord mouseY_ = 0, grabY_ = 0;
  SLong dragAxis_ = 0;
  SLong horizontalRange_ = 0, verticalRange_ = 0;
  SLong grabbedIndex_ = -1;
  ULong hoverColour_ = 0;
};

extern CockpitControls Cockpit_Controls;

namespace cockpit_controls {
// Installs the cockpit's views hooks (the hot spots, the lever reads) and the cockpit mouse.
void InstallHooks();
void ResetForTests();
}  // namespace cockpit_controls
