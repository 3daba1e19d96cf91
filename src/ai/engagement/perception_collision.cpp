// The collision avoidance of enemy aircraft against the player's aircraft, and the intercept
// values between two items.

#include <cmath>

#include "ai/common/angle_units.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/perception.h"
#include "ai/engagement/perception_support.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "world/engine3d_hooks.h"
#include "world/manoeuvre.h"
#include "world/shape_header.h"
#include "world/sim_thread.h"

namespace ai {

namespace {

using namespace perception_detail;

constexpr float kAvoidRange2 = 1.6e9f;   // 400 m
constexpr double kOutsideLimit = 700.0;  // centiseconds
constexpr SLong kEscapePitch = 5461;     // 30 degrees
constexpr SLong kNoseMargin = -910;      // 5 degrees
constexpr UWord kAvoidCountdown = 200;

// A dead aircraft still counts when it is a multiplayer player's.
bool CountsAsAlive(const AirStruc& ac) {
  return ac.Status.deaded == 0 || ac.uniqueID.commsplayer != 0;
}

// Such a record stands for aircraft that exist on their own, so CollisionAvoidance passes over it.
bool IsExpandedSag(const AirStruc& ac) {
  return ac.fly.numinsag != 0 && ac.fly.expandedsag != nullptr;
}

// Without shape data the size is 0, and the full distance then counts as clearance.
double ShapeSize(const AirStruc& ac) {
  const ShapeHeader* header = GetEngine3dHooks().getShapeData(ac.shape);
  return header != nullptr ? double(header->size) : 0.0;
}

bool WithinQuarter(SLong a) {
  return a > -kQuarterTurn && a < kQuarterTurn;
}

}  // namespace

// Works out a time to collision from distance, shape sizes and closing speed, and below a limit
// sends a up or down and a quarter turn to the side. The tests run from cheap to costly, and b is
// never changed.
void CollisionAvoidance(AirStruc* a, AirStruc* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  if (a->Nationality() == b->Nationality() || ClassOf(a) == 0) return;
  if (!CountsAsAlive(*a) || !CountsAsAlive(*b) || IsExpandedSag(*a) || IsExpandedSag(*b)) return;
  if (b != Persons2::PlayerGhostAC) return;
  // A manoeuvre already under way is left alone, so that its step and timer do not start over on
  // each call.
  if (a->ai.manoeuvre == MANOEUVRE_COLLISIONAVOIDANCE || a->ai.manoeuvre == MANOEUVRE_STRAFFE) {
    return;
  }
  const float d2 = a->DistanceSquared(b->World);
  if (!(d2 < kAvoidRange2)) return;

  const double px = double(b->World.X) - a->World.X;
  const double py = double(b->World.Y) - a->World.Y;
  const double pz = double(b->World.Z) - a->World.Z;
  // The sign of this product tells whether a flies towards b; below zero b lies behind and a has
  // nothing to steer clear of.
  const double facing = px * a->vel_x + py * a->vel_y + pz * a->vel_z;
  if (facing < 0) return;
  const double closure = px * (double(a->vel_x) - b->vel_x) + py * (double(a->vel_y) - b->vel_y) +
                         pz * (double(a->vel_z) - b->vel_z);
  // Not closing (or keeping the distance): no collision to avoid, and nothing to divide by.
  if (closure <= 0) return;

  const double dist = std::sqrt(double(d2));
  const double clearance = dist - 8.0 * (ShapeSize(*a) + ShapeSize(*b));
  const double playerClearance = clearance * 4.0;
  // Closure is the closing speed times dist, so multiplying by dist leaves clearance over speed.
  // With dist 20000, sizes adding up to 250 and a closing speed of 1000000, clearance is 18000 and
  // t is 720, just outside the limit of 700. Overlapping sizes make t negative, which counts as
  // urgent.
  const double t = playerClearance * 10000.0 * dist / closure;

  a->CalcRangeHdgPitch(b->World);
  // Own angle minus the angle to the player: a positive hdgOff means the player's bearing is lower
  // than the heading, a negative pitchOff that the player is above the nose.
  const SLong hdgOff = AngleSigned(ANGLES(SLong(a->hdg) - SLong(Intercept().hdg)));
  const SLong pitchOff = AngleSigned(ANGLES(SLong(a->pitch) - SLong(Intercept().pitch)));
  double limit = kOutsideLimit;
  if (WithinQuarter(hdgOff)) {
    limit = WithinQuarter(pitchOff) ? TLX_Values.Collision_Avoidance_Rear_End * 100.0
                                    : TLX_Values.Collision_Avoidance_Head_On * 100.0;
  }
  if (t > limit) return;
  debug_trace::Trace(1, "test1.txt",
                     "CollisionAvoidance  timetocollide= %.2f  crudedist2= %.5e crudedist= %.5e "
                     "closure= %.5e temp= %5e temp1= %5e facing= %5e temp2= %5e\n",
                     t, playerClearance, dist, closure, double(d2), clearance, facing, dist);

  // The aircraft climbs unless the player is 5 degrees or more above its nose. With pitch 0 and
  // the player at 1820, pitchOff is -1820 and the wanted pitch -5461, a dive.
  a->ai.desiredpitch = AngleSigned(
      ANGLES(SLong(a->pitch) + (pitchOff > kNoseMargin ? kEscapePitch : -kEscapePitch)));
  // The turn leads away from the player: heading 1000 with bearing 0 gives 17384.
  a->ai.desiredhdg =
      AngleSigned(ANGLES(SLong(a->hdg) + (hdgOff > 0 ? kQuarterTurn : -kQuarterTurn)));
  if (a->ai.unfriendly == nullptr) {
    SetEngage(a, b, MANOEUVRE_COLLISIONAVOIDANCE, a->ai.desiredhdg, a->ai.desiredpitch);
    return;
  }
  // An aircraft already engaged keeps its opponent; the manoeuvre alone changes and begins at step
  // 0.
  a->ai.manoeuvre = MANOEUVRE_COLLISIONAVOIDANCE;
  a->SetMoveCode(AUTO_COMBAT);
  a->ai.ManStep = 0;
  a->SetTimer(kAvoidCountdown);
}

void RangeHdgPitchBetween(const item& from, const item& to) {
  InterceptResults& r = Intercept();
  Math_Lib.RangeHdgPitch(to.World.X - from.World.X, to.World.Y - from.World.Y,
                         to.World.Z - from.World.Z, r.range, r.hdg, r.pitch);
}

// Intercept() is shared, so it is saved and put back for callers still working with their own
// values.
SLong RangeBetween(const item& from, const item& to) {
  const InterceptResults saved = Intercept();
  RangeHdgPitchBetween(from, to);
  const SLong range = Intercept().range;
  Intercept() = saved;
  return range;
}

UWord HeadingBetween(const item& from, const item& to) {
  const InterceptResults saved = Intercept();
  RangeHdgPitchBetween(from, to);
  const UWord hdg = static_cast<UWord>(Intercept().hdg);
  Intercept() = saved;
  return hdg;
}

}  // namespace ai
