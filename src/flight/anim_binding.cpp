// Animation bindings and their update.

#include "flight/anim_binding.h"

#include <algorithm>
#include <cstring>

#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace {

constexpr UByte COMBAT_MOVECODE = 63;
constexpr UByte FOLLOW_THE_LEADER_MOVECODE = 7;
constexpr int GEAR_ANIM_FIRST = 115;
constexpr int GEAR_ANIM_LAST = 118;
constexpr SLong GEAR_UP = 255;

// The bytes a binding of the kind writes.
int Width(SLong kind) {
  // Each kind but VALUE_WORD, DEVICE included, writes a single byte.
  return kind == AnimBinding::VALUE_WORD ? 2 : 1;
}

// Decides whether an unforced update runs. The seen aircraft that fails the first test is not
// ruled out: it falls through to the move code tests like any other.
bool ShownFromModel(const AirStruc& aircraft) {
  if (&aircraft == Persons2::PlayerSeenAC && aircraft.Status.deadtime == 0) {
    const VehicleInit* type = aircraft.classtype;
    if (type != nullptr && type->IsPlane() &&
        static_cast<const SimplePlaneInit*>(type)->PFields().NumEngines > 0)
      return true;
  }
  const UByte code = aircraft.MoveCode();
  if (code == COMBAT_MOVECODE && aircraft.ai.simpleacm == 0) return true;
  return code == FOLLOW_THE_LEADER_MOVECODE;
}

}  // namespace

AnimBinding::AnimBinding(Model& owner, SLong bindingKind, SLong name, const AnimDevice* device,
                         SLong offset, const SWord* value, SLong min, SLong max)
    : kind(bindingKind),
      sourceDevice(device),
      model(&owner),
      nameIndex(name),
      sourceOffset(offset),
      source(value),
      minimum(min),
      maximum(max),
      // Widened: the two ends of a 16-bit range may lie 65535 apart.
      range(static_cast<SLong>(SQuad{max} - SQuad{min})) {
  // Walking the links themselves makes an empty list and a filled one the same case. Appending at
  // the tail means bindings update in the order they were constructed.
  ModelPart** tail = &owner.parts[Model::ANIMATIONS];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = this;
}

// Unlinks the binding from its model's list, so the model must still exist at this point.
AnimBinding::~AnimBinding() {
  for (ModelPart** p = &model->parts[Model::ANIMATIONS]; *p != nullptr; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      break;
    }
  }
}

// Gives -1 unless both bytes of the field lie inside the aircraft. ReadSource takes a negative
// offset as the sign to use the source pointer.
SLong AnimBinding::OffsetInAircraft(const AirStruc& aircraft, const SWord& field) {
  const auto* base = reinterpret_cast<const UByte*>(&aircraft);
  const auto* at = reinterpret_cast<const UByte*>(&field);
  if (at < base || at + sizeof(SWord) > base + sizeof(AirStruc)) return -1;
  return static_cast<SLong>(at - base);
}

// Runs before each Write, since the aircraft passed in may differ from call to call. The pointer
// is cleared first, so a failed check leaves null and Write does nothing.
void AnimBinding::FindDestination(AirStruc& aircraft) {
  destination = nullptr;
  // A group record's block has a layout of its own.
  if (aircraft.Anim.IsNull() || aircraft.fly.numinsag != 0) return;
  // Subtracting the width keeps the second byte of a word inside too: its last valid index is two
  // below the size.
  if (nameIndex < 0 || nameIndex > aircraft_anim::AIRCRAFT_ANIM_SIZE - Width(kind)) return;
  // Nor past the block the aircraft holds.
  if (!aircraft.Anim.Holds(static_cast<size_t>(nameIndex), static_cast<size_t>(Width(kind)))) {
    return;
  }
  destination = aircraft.Anim.At(static_cast<size_t>(nameIndex));
}

// An offset is applied to the aircraft given here, so one binding can serve several; the pointer
// form reads the same variable whichever aircraft is passed.
bool AnimBinding::ReadSource(const AirStruc& aircraft, SLong& value) const {
  if (sourceOffset >= 0) {
    if (static_cast<size_t>(sourceOffset) > sizeof(AirStruc) - sizeof(SWord)) return false;
    SWord v;
    // Copying the bytes asks nothing of the offset's alignment.
    std::memcpy(&v, reinterpret_cast<const UByte*>(&aircraft) + sourceOffset, sizeof v);
    value = v;
    return true;
  }
  if (source == nullptr) return false;
  value = *source;
  return true;
}

void AnimBinding::Write(const AirStruc& aircraft) const {
  if (destination == nullptr) return;
  if (kind == DEVICE) {
    if (sourceDevice == nullptr) return;
    SLong out = minimum;
    // An inactive device shows the minimum. With a range of 0 to 255, an active one at 0.5 gives
    // 127.5, stored as 127.
    if (sourceDevice->AnimActive()) {
      const float v = sourceDevice->AnimValue() * 255.0f;
      // Held within the range; a value that is no number shows the minimum, and so does
      // every value of a range whose ends cross.
      const SLong top = std::max(minimum, maximum);
      if (v >= static_cast<float>(top)) {
        out = top;
      } else if (v > static_cast<float>(minimum)) {
        out = static_cast<SLong>(v);
      }
    }
    *destination = static_cast<UByte>(out);
    return;
  }
  // An empty range scales nothing: the field keeps what it shows.
  if (range == 0) return;
  SLong value;
  if (!ReadSource(aircraft, value)) return;
  // Scales by the width of the range: with a range of 32767, a value of 16384 gives 127 and 32767
  // gives 255.
  SLong out = static_cast<SLong>(SQuad{value} * 255 / range);
  switch (kind) {
    case VALUE_BYTE:
    case DEVICE_BYTE:
      *destination = static_cast<UByte>(out);
      break;
    case VALUE_WORD:
      // A falling range counts down from 255: fully out shows 0.
      if (range < 0) out += 255;
      // Stored low byte first whatever the host's byte order. With a range of -1000, a value of
      // 1000 gives -255 + 255 = 0, and a value of 0 gives 255.
      destination[0] = static_cast<UByte>(out & 0xff);
      destination[1] = static_cast<UByte>((out >> 8) & 0xff);
      break;
    default:
      break;
  }
}

AnimBinding* FirstAnimBinding(const Model& model) {
  return static_cast<AnimBinding*>(model.parts[Model::ANIMATIONS]);
}

// With force set, the visibility test is skipped and every binding in the list is updated.
void UpdateAnimBindings(Model& model, AirStruc& aircraft, bool force) {
  if (!force && !ShownFromModel(aircraft)) return;
  for (AnimBinding* b = FirstAnimBinding(model); b != nullptr; b = b->Next()) {
    b->FindDestination(aircraft);
    b->Write(aircraft);
  }
}

void RefreshDeviceAnimBindings(Model& model, AirStruc& aircraft) {
  for (AnimBinding* b = FirstAnimBinding(model); b != nullptr; b = b->Next()) {
    b->FindDestination(aircraft);
    // Destinations are refreshed for all kinds, but only DEVICE_BYTE bindings are written, and
    // without asking ShownFromModel.
    if (b->kind == AnimBinding::DEVICE_BYTE) b->Write(aircraft);
  }
}

// Only exactly 255 shows as 255; any other value, even 254, shows as 0. The four bytes 115 to 118
// are set alike, and a group record is left alone, as in FindDestination.
void SetGearAnim(AirStruc& aircraft, SLong value) {
  if (aircraft.fly.numinsag != 0) return;
  const UByte shown = value == GEAR_UP ? UByte{255} : UByte{0};
  for (int n = GEAR_ANIM_FIRST; n <= GEAR_ANIM_LAST; ++n) {
    aircraft_anim::SetByte(aircraft, n, shown);
  }
}
