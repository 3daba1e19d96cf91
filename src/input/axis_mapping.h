#pragma once
// Which device axis drives each in-game axis, and how raw device readings become the 18 in-game
// axis positions (-32767..32767; -32768 before the first reading). A mapping record is stored
// byte for byte in the input configuration; the same record lists each input that can be
// mapped (an axis slot).

#include <array>
#include <string>
#include <string_view>

#include "core/types.h"

// In-game axes, the index of mappings, bindings and positions.
enum AxisUse : int {
  AU_PITCH = 0,
  AU_ROLL = 1,
  AU_YAW = 2,
  AU_THROTTLE = 3,
  AU_THROTTLE2 = 4,
  AU_PROPPITCH = 5,
  AU_PROPPITCH2 = 6,
  AU_GUNNER_X = 7,
  AU_GUNNER_Y = 8,
  AU_VIEW_X = 9,
  AU_VIEW_Y = 10,
  AU_VIEW_ZOOM = 11,
  AU_VIEW_FOV = 12,
};

namespace axis_mapping {

constexpr int kAxisUses = 18;
// Axes a device can drive; 16 and 17 are the mouse pointer, moved in pointer mode only.
constexpr int kMappedUses = 16;
constexpr int kPointerX = 16;
constexpr int kPointerY = 17;
constexpr int kDeviceSlots = 12;
constexpr int kAxesPerDevice = 8;
constexpr int kRawValues = kDeviceSlots * kAxesPerDevice;
constexpr int kAxisSlots = 96;
constexpr int kMouseSlot = 1;
constexpr int kFirstControllerSlot = 2;
constexpr int kNameBytes = 260;
constexpr SLong kPositionLimit = 32767;
constexpr SLong kNoPosition = -32768;
constexpr SLong kDefaultDeadZone = 750;
constexpr SLong kFullRange = 10000;

// Axis objects: -1 none, 0 X, 1 Y, 2 Z, 3 RX, 4 RY, 5 RZ, 6 SLIDER0 (the mouse wheel), 7 SLIDER1.
constexpr SLong kNoAxis = -1;
constexpr SLong kAxisRz = 5;
constexpr SLong kAxisSlider0 = 6;
// "X" ... "SLIDER1"; null outside 0-7.
const char* AxisObjectName(SLong axis);
// Whether an in-game axis is centred (gets the device's dead zone).
bool IsCentred(int use);
// The names of in-game axes 0-12 ("AU_PITCH" ...), null for the others.
const char* AxisUseName(int use);

}  // namespace axis_mapping

struct AxisMapping {
  static constexpr size_t kBytes = 278;

  SLong device = 0;  // 0 keyboard (no axis), 1 mouse, 2-11 controllers
  SLong deadZone = axis_mapping::kDefaultDeadZone;
  SLong saturation = axis_mapping::kFullRange;  // 0 leaves the device's own
  SLong axis = axis_mapping::kNoAxis;
  UByte inverted = 0;
  std::array<char, axis_mapping::kNameBytes> name{};
  UByte smoothing = 0;  // 0 none, otherwise an even divisor

  AxisMapping() { SetName("Uninitialized"); }
  // The reset values: device 0, dead zone 750, saturation 10000, axis -1, "Uninitialized".
  void Reset() { *this = AxisMapping(); }
  // The name, cut to 259 characters; the rest of the field is cleared.
  void SetName(std::string_view text);
  std::string Name() const;
  // Every field within its range, and no axis on the keyboard.
  bool FieldsValid() const;

  // The 278 bytes of the stored record, little-endian; reading ends the name at byte 259.
  void Write(UByte* out) const;
  void Read(const UByte* in);

  bool operator==(const AxisMapping&) const = default;
};

// The compact form the polling uses, built from the mappings on entering 3D.
struct AxisBinding {
  SLong device = 0;
  SLong axis = axis_mapping::kNoAxis;
  UByte inverted = 0;
  UByte active = 0;  // a device drives it
  UByte mouse = 0;
  UByte smoothing = 0;
};

namespace axis_mapping {

using Bindings = std::array<AxisBinding, kAxisUses>;
using RawValues = std::array<SLong, kRawValues>;
using Positions = std::array<SLong, kAxisUses>;

// Bindings from mappings, and the positions as a flight starts: -32768, the pointer in the
// middle of the screen, mouse-bound axes at rest (the view zoom at its far end).
void BuildBindings(const std::array<AxisMapping, kAxisUses>& mappings, Bindings& bindings,
                   Positions& positions);

// This frame's positions from the raw readings (index device x 8 + axis object). The raw
// values are read, never changed. A binding with no axis, or outside the raw table, drives
// nothing.
void MapAxes(const Bindings& bindings, const RawValues& raw, Positions& positions,
             bool pointerMode);

}  // namespace axis_mapping
