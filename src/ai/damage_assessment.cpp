/*
 * Judges damage by comparing an aircraft's animation bytes with limits chosen by its type.
 * FighterDamaged first settles whose bytes to read, then takes the limits from LimitsOf, then
 * picks one of two byte layouts from the shape's animation type. One part or the sum over its
 * limit is enough for true. Nothing is written, so the test can be repeated freely.
 */
#include "ai/damage_assessment.h"

#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"

namespace ai_damage {

namespace {

using namespace aircraft_anim;

constexpr SWord kAircraftAnimType = 1;
// The short layout: both wings (outer, inner), both engines, then Other.
constexpr int kShortLeftOut = 24;
constexpr int kShortLeftIn = 25;
constexpr int kShortRightOut = 26;
constexpr int kShortRightIn = 27;
constexpr int kShortEngineLeft = 28;
constexpr int kShortEngineRight = 29;
constexpr int kShortOther = 30;
// One more than the last index: byte 30 can be read only from a block of at least 31 bytes.
constexpr int kShortSize = 31;
constexpr int kEngineLimit = 150;
// Exclusive, unlike the other limits: a canopy at 127 passes and one at 128 fails, whereas an
// engine at exactly 150 still passes.
constexpr int kCanopyLimit = 128;

// The highest damage still accepted. The wing figures apply to the mean of the outer and inner
// byte, the others to a single byte or to the sum.
struct Limits {
  int leftWing;
  int rightWing;
  int tail;
  int front;
  int other;
  int total;
};

Limits LimitsOf(const AirStruc& aircraft) {
  constexpr Limits kMesserschmitt{120, 120, 170, 180, 210, 650};
  constexpr Limits kStuka{110, 110, 160, 160, 195, 630};
  constexpr Limits kOthers{115, 130, 165, 170, 205, 640};
  // Without a class there is no type code to look up, so the general limits apply.
  if (aircraft.classtype == nullptr) return kOthers;
  const int code = QavetType(static_cast<int>(aircraft.classtype->qavet_FlyableAirCraft),
                             "classtype->qavet_FlyableAirCraft");
  constexpr int kBf109 = 23;
  constexpr int kBf110 = 24;
  constexpr int kJu87 = 32;
  if (code == kBf109 || code == kBf110) return kMesserschmitt;
  if (code == kJu87) return kStuka;
  return kOthers;
}

}  // namespace

bool FighterDamaged(AirStruc* aircraft) {
  if (aircraft == nullptr) return false;
  // The ghost's damage lives in the seen aircraft's block; the layout is the one asked about.
  const AirStruc* bytes = aircraft;
  // A ghost without a seen aircraft falls through and is judged on its own bytes.
  if (aircraft == Persons2::PlayerGhostAC && Persons2::PlayerSeenAC != nullptr) {
    bytes = Persons2::PlayerSeenAC;
  }
  if (bytes->Anim.IsNull()) return false;
  auto b = [bytes](int n) { return static_cast<int>(Byte(*bytes, n)); };
  const Limits limits = LimitsOf(*aircraft);
  const bool fullLayout =
      GetEngine3dHooks().getShapeData(aircraft->shape)->AnimType == kAircraftAnimType;
  if (fullLayout) {
    int total = 0;
    // The range must stay contiguous from LEFTWINGOUT to Other; bytes in it that have no limit of
    // their own below still count in the total.
    for (int n = LEFTWINGOUT; n <= Other; ++n) total += b(n);
    // The wing mean is a whole-number division, so one half may be far over: 200 outside and 40
    // inside give 120, within a limit of 120, and 120 with 121 also gives 120.
    const bool within = (b(LEFTWINGOUT) + b(LEFTWINGIN)) / 2 <= limits.leftWing &&
                        (b(RIGHTWINGOUT) + b(RIGHTWINGIN)) / 2 <= limits.rightWing &&
                        b(ENGINELEFT) <= kEngineLimit && b(ENGINERIGHT) <= kEngineLimit &&
                        b(TAIL) <= limits.tail && b(FRONT) <= limits.front &&
                        b(CANOPY) < kCanopyLimit && b(Other) <= limits.other &&
                        total <= limits.total;
    return !within;
  }
  // The short layout lies within the block of a shape of that layout only.
  if (GetEngine3dHooks().shapeAnimSize(bytes->shape) < kShortSize) return false;
  int total = 0;
  for (int n = kShortLeftOut; n <= kShortOther; ++n) total += b(n);
  // Tail, front and canopy have no byte here, and the last byte counts only in the sum. The sum
  // can decide alone: under the general limits, wings at 115 and 130 and both engines at 150 pass
  // singly but add up to 790, over 640.
  const bool within = (b(kShortLeftOut) + b(kShortLeftIn)) / 2 <= limits.leftWing &&
                      (b(kShortRightOut) + b(kShortRightIn)) / 2 <= limits.rightWing &&
                      b(kShortEngineLeft) <= kEngineLimit && b(kShortEngineRight) <= kEngineLimit &&
                      total <= limits.total;
  return !within;
}

}  // namespace ai_damage
