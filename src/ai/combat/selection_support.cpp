/*
 * Supplies the measurements the selection works with: random picks, type and speed lookups, and
 * the aspect class. The lookups answer 0 or false for a missing type or a null item, so callers
 * can compare the result directly. AspectClass combines both velocities with the line between the
 * two aircraft.
 */
#include "ai/combat/selection_support.h"

#include <cmath>

#include "ai/common/shared_helpers.h"
#include "core/fixed_point.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/player_aircraft.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"

namespace ai::selection {

// At skill 100 draws above 55536 are Hi and those below 24336 are Lo. The two bands cannot overlap
// for skills 0 to 255, as s*s + (256 - s)^2 stays within 65536.
Draw SkillDraw(const AirStruc& aircraft) {
  const SLong r = Rnd();
  const SLong s = aircraft.ai.combatskill;
  if (r > 65536 - s * s) return Draw::Hi;
  if (r < (256 - s) * (256 - s)) return Draw::Lo;
  return Draw::Mid;
}

// A draw of 40000 with n = 3 gives 120000 >> 16 = 1.
SLong Pick(SLong n) {
  return MulShift(Rnd(), n, 16);
}

SLong AerobaticClass(const item* it) {
  if (it == nullptr || it->Status.size < FORMATIONSIZE || it->Status.size == VIEWPOINTSIZE) {
    return 0;
  }
  const auto* f = static_cast<const FormationItem*>(it);
  return f->classtype != nullptr ? f->classtype->AerobaticClass() : 0;
}

SLong Speed(const item* it) {
  if (it == nullptr || it->Status.size < MOVINGSIZE) return 0;
  return static_cast<const MovingItem*>(it)->vel_;
}

int TypeCode(const AirStruc& aircraft, SLong VehicleInit::*flag, const char* text) {
  if (aircraft.classtype == nullptr) return 0;
  return QavetType(static_cast<int>(aircraft.classtype->*flag), text);
}

bool Fast(const AirStruc& aircraft) {
  if (aircraft.classtype == nullptr) return false;
  return static_cast<double>(aircraft.vel_) > 0.65 * aircraft.classtype->Maxvel();
}

bool IsPlayer(const item* it) {
  // The null test matters when a player pointer is itself null, since a null item would then match
  // it.
  return it != nullptr && (it == Persons2::PlayerSeenAC || it == Persons2::PlayerGhostAC);
}

bool AbovePlayerTarget(const AirStruc& aircraft, const item& target) {
  return !IsPlayer(&aircraft) && IsPlayer(&target) && aircraft.World.Y > target.World.Y;
}

const char* PlaneLabel(const AirStruc& aircraft) {
  switch (
      TypeCode(aircraft, &VehicleInit::qavet_PrintPlaneType, "classtype->qavet_PrintPlaneType")) {
    case kBf109:
      return "AirCombat BF109  ";
    case kBf110:
      return "AirCombat BF110  ";
    case kSpitfire:
      return "AirCombat SPIT  ";
    case kJu87:
      return "AirCombat JU87B  ";
    case kHurricane:
      return "AirCombat HURR  ";
    default:
      return "";
  }
}

bool Terminator() {
  return TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI;
}

namespace {

double Dot(const Coords3D& from, const Coords3D& to, const Vec& v) {
  return (double(to.X) - from.X) * v.x + (double(to.Y) - from.Y) * v.y +
         (double(to.Z) - from.Z) * v.z;
}

// own / (speed x range), 0 where the divisor is 0.
double Share(double dot, SLong speed, SLong range) {
  const double divisor = double(speed) * double(range);
  return divisor != 0.0 ? dot / divisor : 0.0;
}

}  // namespace

SLong AspectClass(const AirStruc& aircraft, const item& target, bool closeAlways) {
  const float own = float(Dot(aircraft.World, target.World, VelocityOf(aircraft)));
  const float its = float(Dot(target.World, aircraft.World, VelocityOf(target)));
  const float d2 = aircraft.DistanceSquared(target.World);
  SLong aspect;
  // Within 600 m, or with closeAlways, the one with more speed towards the other decides: 1 for
  // this aircraft, 3 for the target or a tie. Otherwise a coin gives 1 or 0.
  if (d2 <= k600m || closeAlways) {
    aspect = own > its ? 1 : 3;
  } else {
    aspect = Pick(2) == 0 ? 1 : 0;
  }
  if (d2 < k500m) {
    const SLong range = aircraft.Distance(target.World);
    Intercept().range = range;
    const double a = Share(own, aircraft.vel_, range);
    const double b = Share(its, Speed(&target), range);
    // a and b act as cosines off the line between the two. With 0.9 and -0.8 the sum is 1.45, so 1
    // becomes 0; with 0.5 and 0.5 it is 0.5 and 3 stays.
    if (a * a + b * b > 1.0) aspect = aspect == 1 ? 0 : 4;
  }
  return aspect;
}

}  // namespace ai::selection
