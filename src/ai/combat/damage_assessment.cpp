/*
 * Gathers an aircraft's damage bytes into one DamageBytes array and judges them by several sets of
 * limits. ReadDamage settles which record and which layout to read, and leaves the result invalid
 * with a count of 0 when the animation block cannot hold that layout. The judgements and the wing
 * sum read through it, so a missing block counts as no damage. Wings and engines share indices 0
 * to 5 in both layouts, while index 6 is the tail in the full one and Other in the short one,
 * which is why the judgements branch on d.full.
 */
#include "ai/combat/damage_assessment.h"

#include "ai/combat/combat_tests.h"
#include "core/debug_trace.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/vehicle_types.h"

namespace ai {

namespace {

using namespace aircraft_anim;

constexpr SWord kFullAnimType = 1;
// Both ends of the range count. The result must not exceed the fifteen elements of
// DamageBytes::byte, which the full read fills without a further check.
constexpr int kFullCount = Other - LEFTWINGOUT + 1;
// Full layout indices.
constexpr int kLeftOut = 0, kLeftIn = 1, kRightOut = 2, kRightIn = 3, kEngineLeft = 4,
              kEngineRight = 5, kTail = 6, kFinLeft = 7, kFinRight = 8, kFront = 9, kLeftWheel = 10,
              kRightWheel = 11, kFuelTank = 12, kCanopy = 13, kOtherParts = 14;

// AircraftDamaged: a wing or engine byte above this is damage (63 in a campaign); a byte of the
// rest at 128 or more.
constexpr int kDamagedLimit = 94;
constexpr int kCampaignDamagedLimit = 63;
// Compared with >=, so 128 itself is damage, while the wing and engine limits above are compared
// with > and may be reached.
constexpr int kPartLimit = 128;

// FighterDamaged accepts an engine at exactly 150 but a canopy only below its limit of 128.
constexpr int kEngineLimit = 150;
constexpr int kCanopyLimit = 128;
constexpr SLong kFighterTraceChannel = 55;

// The highest values FighterDamaged still accepts. The wing figures apply to the average of the
// outer and inner byte, the total to the sum of all bytes in the layout read.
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
  // Without a type there is no plane-type code to ask for, so the general limits apply.
  if (aircraft.classtype == nullptr) return kOthers;
  const int code = PlaneType(aircraft, QAVET_FlyableAirCraft);
  constexpr int kBf109 = 23;
  constexpr int kBf110 = 24;
  constexpr int kJu87 = 32;
  if (code == kBf109 || code == kBf110) return kMesserschmitt;
  if (code == kJu87) return kStuka;
  return kOthers;
}

// An aircraft whose shape has no header is treated as having the short layout.
bool HasFullAnimation(const AirStruc& aircraft) {
  const ShapeHeader* header = GetEngine3dHooks().getShapeData(aircraft.shape);
  return header != nullptr && header->AnimType == kFullAnimType;
}

}  // namespace

DamageBytes ReadDamage(const AirStruc& aircraft, bool fullLayout) {
  const AirStruc* source = &aircraft;
  // Only the source of the bytes changes here; the caller has already chosen the layout from the
  // ghost, and the size checks below are made on the seen aircraft.
  if (&aircraft == Persons2::PlayerGhostAC && Persons2::PlayerSeenAC != nullptr) {
    source = Persons2::PlayerSeenAC;
  }
  DamageBytes d;
  d.full = fullLayout;
  if (source->Anim.IsNull()) return d;
  if (fullLayout) {
    // The full layout lies in an aircraft record's block.
    if (source->Status.size != AIRSTRUCSIZE) return d;
    for (int n = 0; n < kFullCount; ++n) d.byte[n] = Byte(*source, LEFTWINGOUT + n);
    d.count = kFullCount;
  } else {
    // The short layout lies within the block of a shape of that layout only.
    if (GetEngine3dHooks().shapeAnimSize(source->shape) < kShortDamageFirst + kShortDamageCount) {
      // Offsets 24 to 30 are read, so a block of fewer than 31 bytes is refused.
      return d;
    }
    for (int n = 0; n < kShortDamageCount; ++n) d.byte[n] = Byte(*source, kShortDamageFirst + n);
    d.count = kShortDamageCount;
  }
  // Set only after the bytes are in; each early return above leaves valid false and count 0.
  d.valid = true;
  return d;
}

DamageBytes ReadDamage(const AirStruc& aircraft) {
  // A record with a non-zero numinsag takes the short layout whatever its shape says.
  return ReadDamage(aircraft, aircraft.fly.numinsag == 0 && HasFullAnimation(aircraft));
}

int WingDamageSum(const AirStruc& aircraft) {
  const DamageBytes d = ReadDamage(aircraft);
  // Both layouts begin with the four wing bytes.
  return d.valid ? d.byte[0] + d.byte[1] + d.byte[2] + d.byte[3] : 0;
}

bool AnyDamage(const AirStruc& aircraft) {
  const DamageBytes d = ReadDamage(aircraft);
  // An invalid result has a count of 0, so the loop is skipped and the answer is false.
  for (int n = 0; n < d.count; ++n) {
    if (d.byte[n] != 0) return true;
  }
  return false;
}

bool AircraftDamaged(const AirStruc& aircraft) {
  const DamageBytes d = ReadDamage(aircraft);
  if (!d.valid) return false;
  const int limit =
      IsCampaignMode(GetFrontendHooks().gameMode()) ? kCampaignDamagedLimit : kDamagedLimit;
  // Wings and engines come first in both layouts.
  for (int n = 0; n <= kEngineRight; ++n) {
    // Outside a campaign a byte of 94 passes and 95 is damage; in a campaign 64 is enough.
    if (d.byte[n] > limit) return true;
  }
  // The short layout has one byte left after the engines. It must be tested here, because the loop
  // below would read its index 6 as the tail and go on past the seven bytes.
  if (!d.full) return d.byte[kShortOtherIndex] >= kPartLimit;
  for (int n = kTail; n <= kOtherParts; ++n) {
    if (d.byte[n] >= kPartLimit) return true;
  }
  return false;
}

bool FighterDamaged(AirStruc* aircraft) {
  if (aircraft == nullptr) return false;
  // The layout follows the shape alone here; numinsag is not consulted as it is in the
  // one-argument ReadDamage.
  const DamageBytes d = ReadDamage(*aircraft, HasFullAnimation(*aircraft));
  if (!d.valid) return false;
  const Limits limits = LimitsOf(*aircraft);
  // Integer division rounds down: 121 and 120 average to 120, which a wing limit of 120 still
  // accepts. One heavily hit half can also be offset by the other, as 200 and 40 give 120.
  const int leftAverage = (d.byte[kLeftOut] + d.byte[kLeftIn]) / 2;
  const int rightAverage = (d.byte[kRightOut] + d.byte[kRightIn]) / 2;
  int total = 0;
  for (int n = 0; n < d.count; ++n) total += d.byte[n];
  const unsigned uid = aircraft->UID();
  if (d.full) {
    const auto& b = d.byte;
    // Fins, wheels and fuel tank have no limit of their own and count only through the total.
    const bool within = leftAverage <= limits.leftWing && rightAverage <= limits.rightWing &&
                        b[kEngineLeft] <= kEngineLimit && b[kEngineRight] <= kEngineLimit &&
                        b[kTail] <= limits.tail && b[kFront] <= limits.front &&
                        b[kCanopy] < kCanopyLimit && b[kOtherParts] <= limits.other &&
                        total <= limits.total;
    // The traces below are written only for an aircraft that has passed a limit.
    if (within) return false;
    constexpr const char* kFile = "test55.txt";
    constexpr SLong ch = kFighterTraceChannel;
    debug_trace::Trace(ch, kFile, "FighterDamaged() Complex ac= %x wingleftdamage= %i\n", uid,
                       leftAverage);
    debug_trace::Trace(ch, kFile,
                       "FighterDamaged() LEFTWINGOUT= %i LEFTWINGIN= %i RIGHTWINGOUT= %i "
                       "RIGHTWINGIN= %i\n",
                       b[kLeftOut], b[kLeftIn], b[kRightOut], b[kRightIn]);
    debug_trace::Trace(ch, kFile,
                       "FighterDamaged() ENGINERIGHT= %i ENGINELEFT= %i TAIL= %i FRONT= %i\n",
                       b[kEngineRight], b[kEngineLeft], b[kTail], b[kFront]);
    debug_trace::Trace(ch, kFile,
                       "FighterDamaged() FINLEFT= %i FINRIGHT= %i FUELTANK= %i CANOPY= %i\n",
                       b[kFinLeft], b[kFinRight], b[kFuelTank], b[kCanopy]);
    debug_trace::Trace(ch, kFile,
                       "FighterDamaged() Other= %i LEFTWHEEL= %i RIGHTWHEEL= %i wingleftave= %i "
                       "wingrightave= %i Total= %i\n",
                       b[kOtherParts], b[kLeftWheel], b[kRightWheel], leftAverage, rightAverage,
                       total);
    debug_trace::Trace(ch, kFile, "\t\t\n");
    return true;
  }
  // In the short layout Other has no limit of its own and counts only through the total, which is
  // the sum of seven bytes held against the same figure as the fifteen.
  const bool within = leftAverage <= limits.leftWing && rightAverage <= limits.rightWing &&
                      d.byte[kEngineLeft] <= kEngineLimit && d.byte[kEngineRight] <= kEngineLimit &&
                      total <= limits.total;
  if (within) return false;
  constexpr const char* kFile = "test55.txt";
  debug_trace::Trace(kFighterTraceChannel, kFile,
                     "FighterDamaged() Simple ac= %x wingleftdamage= %i\n", uid, leftAverage);
  debug_trace::Trace(kFighterTraceChannel, kFile,
                     "FighterDamaged() Other= %i ENGINELEFT= %i ENGINERIGHT= %i wingleftave= %i "
                     "wingrightave= %i Total= %i\n",
                     d.byte[kShortOtherIndex], d.byte[kEngineLeft], d.byte[kEngineRight],
                     leftAverage, rightAverage, total);
  debug_trace::Trace(kFighterTraceChannel, kFile, "\t\t\n");
  return true;
}

}  // namespace ai
