/*
 * Lets the mouse work the cockpit's switches, levers and held controls by turning clicks and drags
 * into key states and proportional values. A constant table gives each control its key, label,
 * axis and sound, and a mutable copy holds the lever values. SetMouse supplies the pointer
 * position first, then HoverOrClick or MouseButton starts, continues or ends the one grab there
 * can be. Press must run before the next mouse call, since that call may end the grab it needs,
 * and ReadProportional hands lever travel to the flight controls. InstallHooks connects all this
 * to the view code.
 */
#include "views/cockpit_controls.h"

#include <algorithm>

#include "core/string_table.h"
#include "engine3d/common3d_frame.h"
#include "input/key_state.h"
#include "sound/sound_engine.h"
#include "views/overlay.h"
#include "world/views_hooks.h"

// The one instance that the hooks below reach. Its constructor may run before main, which works
// for the rows because they are compile-time constants.
CockpitControls Cockpit_Controls;

// The table's rows, named apart from the other files of the library.
namespace cockpit_table {

// Key commands of the cockpit's controls that the key-state header does not name.
constexpr int kGotoMapKey = 142;
constexpr int kFlapsUp = 152;
constexpr int kFlapsDown = 153;
constexpr int kGearUpDown = 154;
constexpr int kCanopyEject = 155;
constexpr int kSpeedBrake = 156;
constexpr int kRadioComms = 235;
constexpr int kArmed = 308;
constexpr int kLanding = 309;

constexpr ULong kYellow = 0xFFFF00;
constexpr ULong kOrange = 0xFF8800;
constexpr ULong kWhite = 0xFFFFFF;
constexpr SLong kClickVolume = 0x80;

// One control as the table describes it. Kind and axis are copied unchanged and later compared
// with CockpitControl's constants, so the numbers in the rows must agree with those. Rows without
// a command only show a label, and a sound of 0 is silent.
struct ControlRow {
  int command;  // 0 none
  SLong kind;
  SLong label;
  SLong axis;
  ULong colour;
  SLong sound;
};

// clang-format off
constexpr ControlRow kRows[CockpitControls::kCount] = {
    {0, 0, 0, 0, kWhite, 0},                               // 0
    {kGotoMapKey, 1, 3746, 0, kYellow, 29653},             // 1 Look at Map
    {kRadioComms, 1, 3747, 0, kYellow, 29519},             // 2 Use Radio
    {FK_THROTTLE0, 4, 3729, 2, kYellow, 0},                // 3 Throttle
    {FK_THROTTLE1, 4, 3729, 2, kYellow, 0},                // 4 Throttle
    {FK_MAG01, 1, 3742, 0, kYellow, 29562},                // 5 Magnetos
    {FK_MAG02, 1, 3742, 0, kYellow, 29562},                // 6 Magnetos
    {FK_MAGS1, 4, 3742, 2, kYellow, 0},                    // 7 Magnetos
    {FK_MAGS2, 4, 3742, 2, kYellow, 0},                    // 8 Magnetos
    {kFlapsUp, 1, 3743, 0, kYellow, 29565},                // 9 Flaps Up
    {kFlapsDown, 1, 3744, 0, kYellow, 29565},              // 10 Flaps Down
    {0, 0, 0, 0, kWhite, 0},                               // 11
    {FK_RUDDERTRIM, 4, 3723, 1, kYellow, 0},               // 12 Rudder Trim
    {kGearUpDown, 1, 3724, 0, kYellow, 29565},             // 13 Undercarriage
    {kArmed, 1, 3725, 0, kYellow, 29519},                  // 14 Armed
    {0, 0, 0, 0, kWhite, 0},                               // 15
    {FK_ELEVATORTRIM, 4, 3727, 2, kYellow, 0},             // 16 Elevator Trim
    {EMERGENCYGEAR, 1, 3728, 0, kYellow, 29565},           // 17 Emergency Undercarriage
    {FK_PROPPITCH0, 4, 3730, 2, kYellow, 0},               // 18 Prop Pitch
    {FK_PROPPITCH1, 4, 3730, 2, kYellow, 0},               // 19 Prop Pitch
    {FK_PRIMER0, 8, 3733, 0, kYellow, 29567},              // 20 Primer Pump
    {FK_PRIMER1, 8, 3733, 0, kYellow, 29567},              // 21 Primer Pump
    {FK_FUELCOCK1, 1, 3734, 0, kYellow, 29564},            // 22 Fuel Cock
    {FK_FUELCOCK2, 1, 3734, 0, kYellow, 29564},            // 23 Fuel Cock
    {FK_ENGINESTARTER0, 8, 3735, 0, kYellow, 29563},       // 24 Engine Starter
    {FK_ENGINESTARTER1, 8, 3735, 0, kYellow, 29563},       // 25 Engine Starter
    {FK_BOOSTCUTOUT, 1, 3736, 0, kYellow, 29563},          // 26 Boost Cut-Out
    {kLanding, 1, 3737, 0, kYellow, 29519},                // 27 Landing
    {RECORDTOGGLE, 1, 3738, 0, kYellow, 29519},            // 28 Gun Camera
    {0, 0, 0, 0, kWhite, 0},                               // 29
    {kCanopyEject, 1, 3739, 0, kYellow, 29568},            // 30 Hood Catch
    {0, 0, 0, 0, kWhite, 0},                               // 31
    {FUELGUAGESELECTOR, 1, 3741, 0, kYellow, 29564},       // 32 Fuel Tank Select
    {kSpeedBrake, 1, 3722, 0, kYellow, 29565},             // 33 Dive Brakes
    {0, 0, 3700, 0, kOrange, 0},                           // 34 Altimeter
    {0, 0, 3701, 0, kOrange, 0},                           // 35 Clock
    {0, 0, 3702, 0, kOrange, 0},                           // 36 Air Speed
    {0, 0, 3703, 0, kOrange, 0},                           // 37 Artificial Horizon
    {0, 0, 3704, 0, kOrange, 0},                           // 38 Climb
    {0, 0, 3705, 0, kOrange, 0},                           // 39 Radio Altimeter
    {0, 0, 3706, 0, kOrange, 0},                           // 40 Direction
    {0, 0, 3707, 0, kOrange, 0},                           // 41 Slip/Turn
    {0, 0, 3708, 0, kOrange, 0},                           // 42 Mech. Undercarriage
    {0, 0, 3709, 0, kOrange, 0},                           // 43 Fuel Content
    {0, 0, 3710, 0, kOrange, 0},                           // 44 Fuel Pressure
    {0, 0, 3711, 0, kOrange, 0},                           // 45 Oil Content
    {0, 0, 3712, 0, kOrange, 0},                           // 46 Oil Pressure
    {0, 0, 3713, 0, kOrange, 0},                           // 47 Oil Temp.
    {0, 0, 3714, 0, kOrange, 0},                           // 48 Radiator Temp.
    {0, 0, 3715, 0, kOrange, 0},                           // 49 Boost
    {0, 0, 3716, 0, kOrange, 0},                           // 50 Voltmeter
    {0, 0, 3717, 0, kOrange, 0},                           // 51 Compass
    {0, 0, 3718, 0, kOrange, 0},                           // 52 Pitch
    {0, 0, 3719, 0, kOrange, 0},                           // 53 Flap Indicator
    {0, 0, 3720, 0, kOrange, 0},                           // 54 Gun Ammo.
    {0, 0, 3721, 0, kOrange, 0},                           // 55 Cannon Ammo.
    {0, 0, 3731, 0, kOrange, 0},                           // 56 Engine Speed
    {0, 0, 3727, 0, kOrange, 0},                           // 57 Elevator Trim
    {0, 0, 3724, 0, kOrange, 0},                           // 58 Undercarriage
    {0, 0, 3730, 0, kOrange, 0},                           // 59 Prop Pitch
    {0, 0, 3745, 0, kOrange, 0},                           // 60 Dive Preset
    {FK_MIXTURE1, 4, 3732, 2, kYellow, 0},                 // 61 Mixture (command 348)
    {0, 0, 61242, 0, kOrange, 0},                          // 62 (no text)
    {FK_MIXTURE0, 4, 2300, 2, kYellow, 0},                 // 63 Historic (command 347)
};
// clang-format on

bool InTable(SLong n) {
  return n >= 0 && n < CockpitControls::kCount;
}

}  // namespace cockpit_table

CockpitControls::CockpitControls() {
  ResetForTests();
}

// Rebuilds the whole mutable table from the constant rows and forgets mouse, grab and click. The
// constructor relies on it for the first filling, so it is needed outside tests too.
void CockpitControls::ResetForTests() {
  for (int n = 0; n < kCount; ++n) {
    const cockpit_table::ControlRow& row = cockpit_table::kRows[n];
    CockpitControl& c = table_[static_cast<size_t>(n)];
    c = CockpitControl{};
    // Key bit 0 stands for no key, and each place that sets a key state tests for it first.
    c.keyBit = row.command != 0 ? KeyBit(row.command) : 0;
    c.kind = row.kind;
    c.label = row.label;
    c.axis = row.axis;
    c.colour = row.colour;
    c.clickSound = row.sound;
  }
  ClearGrab();
  mouseX_ = mouseY_ = 0;
  horizontalRange_ = verticalRange_ = 0;
  clickPending_ = false;
}

// Ends the grab without touching the table, so a released lever keeps the value of its drag until
// it is clicked again. It also clears buttonWasDown_, which is why the mouse methods store the
// button state after calling it. A pending click is left for Press or ResetDrag.
void CockpitControls::ClearGrab() {
  active_ = false;
  buttonWasDown_ = false;
  grabbedKind_ = 0;
  grabbedKey_ = 0;
  hoverLabel_ = 0;
  dragAxis_ = 0;
  grabbedIndex_ = 0;
}

void CockpitControls::ResetDrag() {
  ClearGrab();
  clickPending_ = false;
}

// Must be called before the mouse methods of the same frame, because both the grab point and the
// drag distance are taken from the position stored here. The ranges set how far the pointer must
// travel for full deflection.
void CockpitControls::SetMouse(SLong x, SLong y, SLong horizontalRange, SLong verticalRange) {
  mouseX_ = static_cast<SWord>(x);
  mouseY_ = static_cast<SWord>(y);
  horizontalRange_ = horizontalRange;
  verticalRange_ = verticalRange;
}

// Sets the grabbed lever's value from the distance between the pointer and the point where it was
// grabbed. Measuring from that fixed point, not from the last frame, means no error builds up and
// moving back to it returns the value to 0.
void CockpitControls::Drag() {
  SLong d = 0;
  SLong range = 0;
  if (dragAxis_ == CockpitControl::kHorizontal) {
    d = static_cast<SLong>(mouseX_) - grabX_;
    range = horizontalRange_;
  } else if (dragAxis_ == CockpitControl::kVertical) {
    d = static_cast<SLong>(grabY_) - mouseY_;  // upwards is positive
    range = verticalRange_;
  } else {
    return;
  }
  // A quarter of the range is the whole travel; a range too small for that moves nothing.
  const SLong quarter = range / 4;
  if (quarter == 0) return;
  // Multiplying before dividing keeps small movements from rounding to nothing. In a view 800 wide
  // the quarter is 200, so 50 to the right gives a quarter of kMaxValue, and 200 or more gives all
  // of it.
  const SLong value = std::clamp<SLong>(d * kMaxValue / quarter, -kMaxValue, kMaxValue);
  // The mask keeps the index within rows 0 to 63.
  table_[static_cast<size_t>(grabbedIndex_ & 63)].value = static_cast<SWord>(value);
}

// Lets go of a hold control's key. It has to run before ClearGrab, which wipes the kind and key it
// depends on; in the other order the key would stay down.
void CockpitControls::ReleaseHold() {
  if (active_ && grabbedKind_ == CockpitControl::kHold && grabbedKey_ != 0) {
    Key_Tests.SetKeyState(grabbedKey_, false, false);
  }
}

// Handles a mouse call with the pointer over control n. While a lever or hold control is grabbed
// and the button stays down, n is ignored, so the pointer may cross other controls without losing
// the grab. Only a change from up to down starts a new grab; otherwise the grab ends and the
// control's label is shown.
void CockpitControls::HoverOrClick(SLong n, bool down) {
  if (!cockpit_table::InTable(n)) return;
  const bool lever = active_ && grabbedKind_ == CockpitControl::kLever;
  const bool hold = active_ && grabbedKind_ == CockpitControl::kHold;
  if (down && buttonWasDown_ && lever) {
    Drag();
  } else if (down && buttonWasDown_ && hold) {
    if (grabbedKey_ != 0) Key_Tests.SetKeyState(grabbedKey_, true, false);
  } else if (down && !buttonWasDown_) {
    CockpitControl& previous = table_[static_cast<size_t>(grabbedIndex_ & 63)];
    previous.latched = false;
    previous.value = 0;
    CockpitControl& entry = table_[static_cast<size_t>(n)];
    // The lever starts from no travel and without a latch, so the next ReadProportional given a
    // pointer takes the player's current setting as its new base.
    entry.latched = false;
    entry.value = 0;
    active_ = true;
    grabbedKind_ = entry.kind;
    grabbedKey_ = entry.keyBit;
    grabbedIndex_ = n;
    grabX_ = mouseX_;
    grabY_ = mouseY_;
    dragAxis_ = entry.axis;
    // The label disappears while the control is being worked.
    hoverLabel_ = 0;
    // The click is only noted here; Press turns it into a key press for a switch.
    clickPending_ = true;
    if (entry.clickSound != 0)
      _Sound.PlaySample(entry.clickSound, nullptr, cockpit_table::kClickVolume);
    // A hold control's key goes down with the button.
    if (grabbedKind_ == CockpitControl::kHold && grabbedKey_ != 0) {
      Key_Tests.SetKeyState(grabbedKey_, true, false);
    }
  } else {
    // A switch still held down also arrives here on its next call. Its grab ends, but the button
    // is stored as down again below, so it cannot fire a second time until the button has been up.
    ReleaseHold();
    ClearGrab();
    hoverLabel_ = table_[static_cast<size_t>(n)].label;
    hoverColour_ = table_[static_cast<size_t>(n)].colour;
  }
  // Stored last because ClearGrab resets it.
  buttonWasDown_ = down;
}

// Handles the button without a control number, so it can continue or end a grab but not start one.
// Levers and hold controls therefore keep working when the pointer leaves them.
void CockpitControls::MouseButton(bool down) {
  const bool lever = active_ && grabbedKind_ == CockpitControl::kLever;
  const bool hold = active_ && grabbedKind_ == CockpitControl::kHold;
  if (down && lever) {
    Drag();
  } else if (down && hold) {
    if (grabbedKey_ != 0) Key_Tests.SetKeyState(grabbedKey_, true, false);
  } else {
    ReleaseHold();
    ClearGrab();
  }
  // A button pressed away from the controls is remembered as down, so sliding onto a control with
  // it held does not count as a click.
  buttonWasDown_ = down;
}

// A label of 0 means there is nothing to show; the colour is then just that of the last control
// hovered over.
SLong CockpitControls::GetHoverLabel(ULong& colour) const {
  colour = hoverColour_;
  return hoverLabel_;
}

// Passes the grabbed control's key on as a press. Hold controls are left out because the mouse
// methods set their key directly.
void CockpitControls::Press() {
  const bool click = clickPending_;
  // The click is consumed before the early return, so one made on a control without a key cannot
  // linger and set off a later one.
  clickPending_ = false;
  if (!active_ || grabbedKey_ == 0) return;
  // A switch acts once a click; a lever is read by the player's controls on every frame it is
  // held, each read taking its latch.
  const bool lever = grabbedKind_ == CockpitControl::kLever && buttonWasDown_;
  if ((click && grabbedKind_ == CockpitControl::kSwitch) || lever) {
    Key_Tests.SetKeyState(grabbedKey_, false, true);
  }
}

// Returns a lever's travel and, through `value`, the setting it had when first read after the
// grab. Anything that is not a lever gives 0 and leaves `value` alone.
SWord CockpitControls::ReadProportional(SLong n, SLong* value) {
  if (!cockpit_table::InTable(n)) return 0;
  CockpitControl& c = table_[static_cast<size_t>(n)];
  if (c.kind != CockpitControl::kLever) return 0;
  if (value != nullptr) {
    // The first read stores the caller's setting and later reads give the same one back. If the
    // base is 1000, a caller that adds the travel and stores the sum still gets 1000 next time, so
    // the travel is not added again on each frame.
    if (!c.latched) {
      c.latchedValue = *value;
      c.latched = true;
    } else {
      *value = c.latchedValue;
    }
  }
  return c.value;
}

namespace cockpit_controls {

void InstallHooks() {
  // Starts from the hooks already installed, so those not assigned here survive.
  ViewsHooks hooks = GetViewsHooks();
  hooks.readProportional = [](SLong control) { return Cockpit_Controls.ReadProportional(control); };
  hooks.cockpitHoverOrClick = [](SLong control, bool down) {
    Cockpit_Controls.HoverOrClick(control, down);
  };
  hooks.cockpitMouseButton = [](bool down) { Cockpit_Controls.MouseButton(down); };
  hooks.cockpitHoverLabel = [](ULong& colour) { return Cockpit_Controls.GetHoverLabel(colour); };
  hooks.cockpitPress = [] { Cockpit_Controls.Press(); };
  hooks.showCentredString = [](SLong x, SLong y, SLong stringId, ULong colour) {
    // An id with no text, or an empty one, draws nothing.
    const char* text = string_table::Text(stringId);
    if (text != nullptr && text[0] != '\0') OverLay::SetCentredText(x, y, text, colour);
  };
  SetViewsHooks(hooks);
  // The cockpit mouse's drag ranges are the view's size.
  common3d_frame::SetCockpitMouseSink([](SLong x, SLong y, SLong width, SLong height) {
    Cockpit_Controls.SetMouse(x, y, width, height);
  });
}

void ResetForTests() {
  Cockpit_Controls.ResetForTests();
}

}  // namespace cockpit_controls
