// The gun step of an AI fighter: crowd control, the ahead test, the firing range and the aiming
// cone by skill after the gun lead, the burst and the wingman's rare remark.

#include "ai/guns/gun_step.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ai/combat/combat_tests.h"
#include "ai/routines/flight_path.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_helpers.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"

namespace ai {

namespace {

// The ahead test: the target within about 25.8 degrees of the flight path and 650 m.
constexpr double kAheadCos = 0.9;
constexpr SLong kLongestRange = 65000;

// Firing ranges (cm).
constexpr SLong kRangeDefault = 50000;
constexpr SLong kRangeMidSkill = 45000;
constexpr SLong kRangeAce = 40000;
constexpr SLong kRangeClosing = 65000;
constexpr SLong kRangeStrafe = 60000;
// Within this of the target's tail line (90 degrees) the pilot is behind it.
constexpr SLong kTailLineCone = 16384;

// Aiming cones (16-bit angle units, heading and pitch alike).
constexpr SLong kConeDefault = 91;
constexpr SLong kConeNovice = 144;
constexpr SLong kConeMidSkill = 137;
constexpr SLong kConeAce = 122;
constexpr SLong kConeAtBomber = 144;

// The wingman's remark when the leader's target is outside the cone, one time in 100.
constexpr SLong kChatterScript = 67109934;
constexpr SLong kChatterFlags = 79;
constexpr SLong kChatterOdds = 100;

constexpr SLong kAimChannel = 42;
constexpr const char* kAimFile = "test42.txt";
// The first launcher's type above this (movable guns and turrets) marks the aircraft traced.
constexpr UByte kTracedLauncherType = 111;

// The pilot's skill bands.
bool Novice(SLong s) {
  return s < 75;
}
bool MidSkill(SLong s) {
  return s >= 90 && s <= 164;
}

struct Velocity {
  double x = 0, y = 0, z = 0;
};

Velocity VelocityOfItem(const item& it) {
  if (it.Status.size < MOVINGSIZE) return {};
  const auto& m = static_cast<const MovingItem&>(it);
  return {static_cast<double>(m.vel_x), static_cast<double>(m.vel_y), static_cast<double>(m.vel_z)};
}

// A target of the other side; an item without a side (no mobile) counts as one.
bool Hostile(const AirStruc& aircraft, const item* target) {
  if (target == nullptr) return false;
  if (target->Status.size < MOBILESIZE) return true;
  return static_cast<const MobileItem*>(target)->Nationality() != aircraft.Nationality();
}

// A coordinate moved by an offset, kept within the coordinates' range (a wild lead aims far
// off and fires nothing).
SLong Offset(SLong at, SLong by) {
  const long long sum = static_cast<long long>(at) + by;
  return static_cast<SLong>(std::clamp<long long>(sum, std::numeric_limits<SLong>::min(),
                                                  std::numeric_limits<SLong>::max()));
}

// The firing range (cm) for the pilot's skill and the geometry; the intercept results hold the
// bearing to the target.
SLong FiringRange(const AirStruc& aircraft, const item& target, double ahead) {
  const SLong s = aircraft.ai.combatskill;
  const bool rear = InTargetsRearCone(aircraft, kTailLineCone);
  SLong range = kRangeDefault;
  if (rear && MidSkill(s)) range = kRangeMidSkill;
  if (rear && (Ace(s) || selection::Terminator())) range = kRangeAce;
  // Closing: the velocity of the aircraft relative to the target points at the target.
  const Velocity own = VelocityOfItem(aircraft);
  const Velocity other = VelocityOfItem(target);
  const double rx = static_cast<double>(target.World.X) - aircraft.World.X;
  const double ry = static_cast<double>(target.World.Y) - aircraft.World.Y;
  const double rz = static_cast<double>(target.World.Z) - aircraft.World.Z;
  const double closing = (own.x - other.x) * rx + (own.y - other.y) * ry + (own.z - other.z) * rz;
  if (ahead > 0 && closing > 0) range = kRangeClosing;
  if (aircraft.ai.manoeuvre == MANOEUVRE_STRAFFE) range = kRangeStrafe;
  return range;
}

SLong AimingCone(const AirStruc& aircraft, const item& target) {
  const SLong s = aircraft.ai.combatskill;
  SLong cone = kConeDefault;
  if (Novice(s)) cone = kConeNovice;
  if (MidSkill(s)) cone = kConeMidSkill;
  // The Terminator aims as tightly as an ace.
  if (Ace(s) || selection::Terminator()) cone = kConeAce;
  if (AerobaticClassOf(&aircraft) == 2 && AerobaticClassOf(&target) == 0) cone = kConeAtBomber;
  return cone;
}

// The aim trace of an aircraft within its cone.
void TraceAim(const AirStruc& aircraft, const Coords3D& lead, SLong eh, SLong ep) {
  if (!debug_trace::ChannelOn(kAimChannel)) return;
  const UByte* first = launcher_record::Record(aircraft, 0);
  const SLong cls = AerobaticClassOf(&aircraft);
  bool marked = cls == 0;
  if (first != nullptr && first[launcher_record::TYPE] > kTracedLauncherType) {
    const int gunner = PlaneType(aircraft, QAVET_RearGunner);
    marked = marked || (gunner == 24 && cls == 2) || ((gunner == 32 || gunner == 17) && cls == 1);
  }
  if (&aircraft != Persons2::PlayerSeenAC && marked) {
    auto uid = [](const item* it) { return it != nullptr ? unsigned{it->UID()} : 0u; };
    debug_trace::Trace(kAimChannel, kAimFile,
                       "AutoShoot1 this= %x Persons2::PlayerGhostAC= %x Persons2::PlayerSeenAC= "
                       "%x Manual_Pilot.ControlledAC2= %x\n",
                       uid(&aircraft), uid(Persons2::PlayerGhostAC), uid(Persons2::PlayerSeenAC),
                       uid(Manual_Pilot.ControlledAC2));
    const unsigned weapon = first != nullptr ? first[launcher_record::WEAPONS] : 0u;
    const unsigned family = first != nullptr ? LauncherFamily(first[launcher_record::TYPE]) : 0u;
    debug_trace::Trace(kAimChannel, kAimFile,
                       "AutoShoot1 weapon= %x (weapon->LauncherType & LT_MASK)= %x "
                       "adptr->weaponlaunchers[0].LauncherType & LT_MASK= %x\n",
                       weapon, family, family);
    debug_trace::Trace(kAimChannel, kAimFile, "  \n");
  }
  debug_trace::Trace(kAimChannel, kAimFile,
                     "AutoShoot2  dx= %i dy= %i dz= %i herror= %i perror1= %i Range= %.1f\n",
                     int(lead.X), int(lead.Y), int(lead.Z), int(eh), int(ep),
                     double(Intercept().range));
}

}  // namespace

void AutoShoot(AirStruc& aircraft, SLong) {
  if (!Hostile(aircraft, aircraft.ai.unfriendly)) return;
  ThinOutCrowds(aircraft);
  const item* target = aircraft.ai.unfriendly;
  if (!Hostile(aircraft, target)) return;

  // Ahead along the flight path, within about 25.8 degrees of it and 650 m.
  const double ahead = (static_cast<double>(target->World.X) - aircraft.World.X) * aircraft.vel_x +
                       (static_cast<double>(target->World.Y) - aircraft.World.Y) * aircraft.vel_y +
                       (static_cast<double>(target->World.Z) - aircraft.World.Z) * aircraft.vel_z;
  if (ahead < 0) return;
  const SLong distance = DistanceBetween(aircraft.World, target->World);
  if (aircraft.vel_ * kAheadCos * distance > ahead || distance > kLongestRange) return;

  aircraft.CalcRangeHdgPitch(target->World);
  if (distance > FiringRange(aircraft, *target, ahead)) return;

  // The aim point leads the target by the rounds' flight time.
  Intercept().range = distance;
  const Coords3D lead = LeadOffset(aircraft, *target);
  const Coords3D aim{Offset(target->World.X, lead.X), Offset(target->World.Y, lead.Y),
                     Offset(target->World.Z, lead.Z)};
  aircraft.CalcRangeHdgPitch(aim);
  const SLong eh = std::abs(AngleDiff(Intercept().hdg, aircraft.hdg));
  const SLong ep = std::abs(AngleDiff(Intercept().pitch, aircraft.pitch));

  const SLong cone = AimingCone(aircraft, *target);
  const bool inCone = eh <= cone && ep <= cone;
  if (inCone && !TLX_Values.Testing_Do_Not_Shoot) FireGuns(aircraft, kAutoShootRefire, 1);
  if (!inCone && aircraft.follower != nullptr) {
    const bool speaks = MulShift(Rnd(), kChatterOdds, 16) == 0;
    if (speaks && TLX_Values.Permit_Annoying_Radio_chatter) {
      sim_items::Radio(kChatterScript, kChatterFlags, aircraft.follower, aircraft.ai.unfriendly,
                       &aircraft);
    }
  }
  if (inCone) TraceAim(aircraft, lead, eh, ep);
}

}  // namespace ai
