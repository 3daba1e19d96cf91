/*
 * Turns one frame's raw device readings into in-game axis positions, and converts mapping records
 * to and from their stored bytes. BuildBindings has to run first: it copies the mappings into
 * compact bindings and sets the starting positions. MapAxes then updates those positions in place,
 * so mouse-driven levers, smoothed axes and the pointer build on the result of the previous call.
 * The arrays belong to the caller; no state is kept here between calls.
 */
#include "input/axis_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace axis_mapping {

namespace {

constexpr const char* kAxisObjectNames[kAxesPerDevice] = {"X",  "Y",  "Z",       "RX",
                                                          "RY", "RZ", "SLIDER0", "SLIDER1"};
constexpr const char* kAxisUseNames[] = {
    "AU_PITCH",     "AU_ROLL",       "AU_YAW",      "AU_THROTTLE", "AU_THROTTLE2",
    "AU_PROPPITCH", "AU_PROPPITCH2", "AU_GUNNER_X", "AU_GUNNER_Y", "AU_VIEW_X",
    "AU_VIEW_Y",    "AU_VIEW_ZOOM",  "AU_VIEW_FOV"};

// Lowest byte first whatever the host's byte order. The cast to unsigned keeps the bit pattern of
// a negative value: -1 is stored as four bytes of FF.
void PutLong(UByte* out, SLong v) {
  const auto u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(u >> (8 * i));
}

SLong GetLong(const UByte* in) {
  ULong u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<ULong>(in[i]) << (8 * i);
  return static_cast<SLong>(u);
}

// Sums of mouse movements are taken wide: a sensitivity from the configuration file has no
// upper bound, so a frame's movement can reach the ends of 32 bits.
SLong ClampPosition(int64_t v) {
  return static_cast<SLong>(std::clamp<int64_t>(v, -kPositionLimit, kPositionLimit));
}

}  // namespace

const char* AxisObjectName(SLong axis) {
  return axis >= 0 && axis < kAxesPerDevice ? kAxisObjectNames[axis] : nullptr;
}

// The uses without a name, 13 to 15, count as centred; an index outside 0-17 does not.
bool IsCentred(int use) {
  switch (use) {
    case AU_THROTTLE:
    case AU_THROTTLE2:
    case AU_PROPPITCH:
    case AU_PROPPITCH2:
    case AU_VIEW_ZOOM:
    case AU_VIEW_FOV:
    case kPointerX:
    case kPointerY:
      return false;
    default:
      return use >= 0 && use < kAxisUses;
  }
}

// The name table ends at AU_VIEW_FOV, so this bound must move together with the table.
const char* AxisUseName(int use) {
  return use >= 0 && use <= AU_VIEW_FOV ? kAxisUseNames[use] : nullptr;
}

void BuildBindings(const std::array<AxisMapping, kAxisUses>& mappings, Bindings& bindings,
                   Positions& positions) {
  for (int i = 0; i < kAxisUses; ++i) {
    const AxisMapping& m = mappings[static_cast<size_t>(i)];
    AxisBinding& b = bindings[static_cast<size_t>(i)];
    b.device = m.device;
    b.axis = m.axis;
    b.inverted = m.inverted;
    // Device 0 is the keyboard, which has no axes, so it also stands for "not mapped".
    b.active = m.device != 0 ? 1 : 0;
    b.mouse = m.device == kMouseSlot ? 1 : 0;
    b.smoothing = m.smoothing;
    positions[static_cast<size_t>(i)] = kNoPosition;
  }
  positions[kPointerX] = 16383;
  positions[kPointerY] = 8191;
  // Must follow the loop above, which sets every use to kNoPosition. Mouse movement is added to
  // the old position, so a lever left at -32768 would start at its low end instead of at 0.
  for (int i = 0; i < kMappedUses; ++i) {
    if (mappings[static_cast<size_t>(i)].device != kMouseSlot) continue;
    positions[static_cast<size_t>(i)] = i == AU_VIEW_ZOOM ? -kPositionLimit : 0;
  }
}

void MapAxes(const Bindings& bindings, const RawValues& raw, Positions& positions,
             bool pointerMode) {
  for (int i = 0; i < kMappedUses; ++i) {
    const AxisBinding& b = bindings[static_cast<size_t>(i)];
    // A use that nothing drives keeps the position it has, which after BuildBindings is
    // kNoPosition.
    if (b.active == 0) continue;
    // An axis of none would index the previous device's last axis: it drives nothing.
    if (b.axis < 0 || b.axis >= kAxesPerDevice || b.device < 0 || b.device >= kDeviceSlots) {
      continue;
    }
    SLong& position = positions[static_cast<size_t>(i)];
    // A copy: another axis bound to the same input reads it as the device gave it.
    int64_t value = raw[static_cast<size_t>(b.device * kAxesPerDevice + b.axis)];
    // Negated in 64 bits, because the opposite of -2147483648 does not fit in 32.
    if (b.inverted != 0) value = -value;
    if (b.mouse != 0) {
      // In pointer mode the movement goes to the pointer. The view axes hold one frame's movement,
      // so they are zeroed; otherwise the last movement would be reported again each frame. Other
      // mouse-driven axes stay where they are.
      if (pointerMode) {
        if (i == AU_VIEW_X || i == AU_VIEW_Y) position = 0;
      } else if (i == AU_VIEW_X || i == AU_VIEW_Y || i == AU_VIEW_ZOOM) {
        // This frame's movement.
        position = static_cast<SLong>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
      } else {
        // The mouse moves the axis like a lever: it stays where it is left.
        position = ClampPosition(position + value);
      }
    } else if (b.smoothing != 0) {
      // A running average: each call adds 1/k of the reading and takes away 1/k of the old
      // position. With k = 4, a position of 0 and a steady reading of 1000, the results are 250,
      // 438 and 579. It stops moving once both truncated quotients are equal.
      const int64_t k = b.smoothing;
      position = static_cast<SLong>(position + value / k - position / k);
    } else {
      position = static_cast<SLong>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
  }
  if (pointerMode) {
    // The pointer reads mouse X and Y straight from the raw table (indices 8 and 9), so the
    // mappings and their inversion have no effect on it.
    const size_t mouseX = static_cast<size_t>(kMouseSlot * kAxesPerDevice + 0);
    positions[kPointerX] = ClampPosition(int64_t{positions[kPointerX]} + raw[mouseX]);
    positions[kPointerY] = ClampPosition(int64_t{positions[kPointerY]} + raw[mouseX + 1]);
  }
}

}  // namespace axis_mapping

void AxisMapping::SetName(std::string_view text) {
  // Cleared first because Write stores the whole field and operator== compares all of it: remains
  // of a longer name would make two equal names differ.
  name.fill(0);
  const size_t n = std::min(text.size(), name.size() - 1);
  std::memcpy(name.data(), text.data(), n);
}

std::string AxisMapping::Name() const {
  return std::string(name.data(), strnlen(name.data(), name.size()));
}

bool AxisMapping::FieldsValid() const {
  using namespace axis_mapping;
  if (axis < kNoAxis || axis >= kAxesPerDevice) return false;
  if (deadZone < 0 || deadZone > kFullRange) return false;
  if (device < 0 || device >= kDeviceSlots) return false;
  if (saturation < 0 || saturation > kFullRange) return false;
  if (smoothing % 2 != 0) return false;
  // BuildBindings treats device 0 as unmapped, so an axis stored with it could never drive
  // anything.
  if (device == 0 && axis != kNoAxis) return false;
  return true;
}

// Needs room for 278 bytes: four longs at 0, 4, 8 and 12, the inversion at 16, the name at 17 to
// 276 and the smoothing at 277. Read must keep the same offsets.
void AxisMapping::Write(UByte* out) const {
  axis_mapping::PutLong(out, device);
  axis_mapping::PutLong(out + 4, deadZone);
  axis_mapping::PutLong(out + 8, saturation);
  axis_mapping::PutLong(out + 12, axis);
  out[16] = inverted;
  std::memcpy(out + 17, name.data(), name.size());
  out[277] = smoothing;
}

// Takes the values as they are found; the ranges are checked only by FieldsValid, which the caller
// runs separately.
void AxisMapping::Read(const UByte* in) {
  device = axis_mapping::GetLong(in);
  deadZone = axis_mapping::GetLong(in + 4);
  saturation = axis_mapping::GetLong(in + 8);
  axis = axis_mapping::GetLong(in + 12);
  inverted = in[16];
  std::memcpy(name.data(), in + 17, name.size());
  name[name.size() - 1] = 0;
  smoothing = in[277];
}
