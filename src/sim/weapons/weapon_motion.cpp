// The motion steps that the weapon and transient movers share: straight flight, the ballistic
// step with its drag table, wind drift, the nose that follows the flight path, the ground
// queries, and the bookkeeping of a round's salvo link and its launcher's slot mark.

#include <cmath>
#include <cstdint>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/transients/transient_item.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"

namespace {

// Velocity units per metre per second, and the position step's divisor (0.1 mm per cm).
constexpr int64_t kStepDivisor = 10000;
// Gravity: 10 m/s/s, per centisecond.
constexpr SLong kGravityPerCs = 1000;
// The drag that selects the speed table.
constexpr SLong kTableDrag = 999;
// h = dt x k / 10^11.
constexpr double kDragScale = 1e11;
// Above this height the ground is not asked for.
constexpr SLong kGroundQueryCeiling = 99999;

// The bullet drag table: a band runs from its lower limit (exclusive) up to its upper limit
// (inclusive), so a speed exactly at a limit belongs to the slower band.
struct DragBand {
  double above;
  double value;
};
constexpr DragBand kDragBands[] = {
    {8100000, 140.7789}, {7150000, 140.7789}, {6240000, 156.8505}, {5380000, 172.745},
    {4600000, 183.3931}, {3960000, 173.6688}, {3480000, 146.7976}, {3150000, 110.125},
    {2900000, 89.80821}, {2690000, 81.06469}, {2520000, 69.71346}, {0, 0.0001},
};
// The largest table value; above it (and at speed 0) k is this / 8.
constexpr double kDragCeiling = 183.3931;
constexpr double kDragCeilingK = 22.9241375;

SLong ToLong(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<SLong>(-2147483647 - 1);
  return static_cast<SLong>(v);
}

// One drag step on a velocity component: its square, scaled, taken from its size.
SLong Dragged(SLong v, double h) {
  const double dv = static_cast<double>(v);
  return v > 0 ? ToLong(dv - h * dv * dv) : ToLong(dv + h * dv * dv);
}

void ApplyDrag(TransientItem& it, double k, SLong dt) {
  const double h = static_cast<double>(dt) * k / kDragScale;
  it.vel_x = Dragged(it.vel_x, h);
  it.vel_y = Dragged(it.vel_y, h);
  it.vel_z = Dragged(it.vel_z, h);
}

// The length of the round's velocity.
double VelocityLength(const TransientItem& it) {
  const double x = it.vel_x;
  const double y = it.vel_y;
  const double z = it.vel_z;
  return std::sqrt(x * x + y * y + z * z);
}

// The move along one axis in dt.
SLong PositionStep(SLong velocity, SLong dt) {
  return static_cast<SLong>(static_cast<int64_t>(velocity) * dt / kStepDivisor);
}

void MoveBy(TransientItem& it, SLong dx, SLong dy, SLong dz) {
  if (dx == 0 && dy == 0 && dz == 0) return;
  it.World.X += dx;
  it.World.Y += dy;
  it.World.Z += dz;
  it.uniqueID.loadflag = 1;
}

}  // namespace

bool GroundTestTick(const TransientItem& it) {
  // Bit 2 of the timer: set on every other tick of 4 cs.
  constexpr SLong kAlternateTickBit = 4;
  return (it.timer & kAlternateTickBit) == 0;
}

void AgeTransient(TransientItem& it) {
  it.timer -= FrameTime();
  if (it.timer < 0) it.timer = 0;
}

void MoveByVelocity(TransientItem& it) {
  const SLong dt = FrameTime();
  MoveBy(it, PositionStep(it.vel_x, dt), PositionStep(it.vel_y, dt), PositionStep(it.vel_z, dt));
}

double BulletDragCoefficient(double speed) {
  if (speed <= 0) return kDragCeilingK;
  for (const DragBand& band : kDragBands) {
    if (speed > band.above) {
      return band.value > kDragCeiling ? kDragCeilingK : band.value / 8;
    }
  }
  return kDragCeilingK;
}

void MoveBallistic(TransientItem& it, SLong drag) {
  const SLong dt = FrameTime();
  if (drag != 0) {
    const double k = drag == kTableDrag && TLX_Values.Bullet_DragGravity
                         ? BulletDragCoefficient(VelocityLength(it))
                         : static_cast<double>(drag);
    ApplyDrag(it, k, dt);
  }
  it.vel_y -= kGravityPerCs * dt;
  MoveByVelocity(it);
}

void MoveBallisticFloat(TransientItem& it, SLong drag) {
  const SLong dt = FrameTime();
  if (drag == 0) {
    it.vel_y -= kGravityPerCs * dt;
    MoveByVelocity(it);
    return;
  }
  ApplyDrag(it, static_cast<double>(drag), dt);
  it.vel_y -= kGravityPerCs * dt;
  const double f = 0.0001 * static_cast<double>(dt);
  MoveBy(it, ToLong(f * it.vel_x), ToLong(f * it.vel_y), ToLong(f * it.vel_z));
}

void DriftWithWind(TransientItem& it) {
  SLong x = 0;
  SLong y = 0;
  SLong z = 0;
  GetLandscapeHooks().getWindAtAlt(it.World.Y, x, y, z);
  if (x == 0 && y == 0 && z == 0) return;
  const SLong dt = FrameTime();
  MoveBy(it, PositionStep(x, dt), 0, PositionStep(z, dt));
}

void FollowFlightPath(TransientItem& it) {
  const SLong dt = FrameTime();
  const SLong d = static_cast<SLong>(it.delay) - it.timer;
  if (d > 0) {
    // The store wobbles off the rack, the swing dying away over 5 seconds.
    double s = 0;
    double c = 0;
    Math_Lib.SinCos(static_cast<SLong>(static_cast<UWord>(950 * d)), s, c);
    const double swing = static_cast<double>(dt) * 1000.0 * s * (1.0 - 0.002 * d);
    it.pitch = static_cast<Angles>(static_cast<UWord>(it.pitch - ToLong(swing)));
    if (d > 500) it.delay = 0;
    return;
  }
  // Nose below or above the path: cos(pitch) x vel_y / horizontal < sin(pitch), multiplied out
  // by the horizontal speed so that a store falling straight down needs no division.
  const double vx = it.vel_x;
  const double vz = it.vel_z;
  const double horizontal = std::sqrt(vx * vx + vz * vz);
  if (horizontal == 0 && it.vel_y == 0) return;
  double s = 0;
  double c = 0;
  Math_Lib.SinCos(it.pitch, s, c);
  const bool pathBelow = c * static_cast<double>(it.vel_y) < s * horizontal;
  const SLong turn = 10 * dt;
  it.pitch = static_cast<Angles>(static_cast<UWord>(it.pitch + (pathBelow ? -turn : turn)));
}

SLong GroundBelow(const item& it) {
  if (it.World.Y > kGroundQueryCeiling) return 0;
  return GetLandscapeHooks().groundLevelAt(it.World);
}

SLong GroundBelowWithSurface(const item& it, SLong& surface) {
  surface = 0;
  if (it.World.Y > kGroundQueryCeiling) return 0;
  SLong s = 0;
  const SLong ground = GetLandscapeHooks().groundLevelWithSurface(it.World, s);
  surface = s & 31;
  return ground;
}

void ClearWeaponSlotMark(item* aircraft, TransientItem* round, SLong slot) {
  if (aircraft == nullptr || aircraft->Status.size != AIRSTRUCSIZE) return;
  auto& marks = static_cast<AirStruc*>(aircraft)->weap.lastround;
  if (round == nullptr) {
    for (item*& mark : marks) mark = nullptr;
    return;
  }
  // The round's own record first; any other record that still names it lets go too, so that
  // no record keeps a round that is about to be freed.
  if (slot >= 0 && slot < static_cast<SLong>(std::size(marks)) && marks[slot] == round) {
    marks[slot] = nullptr;
  }
  for (item*& mark : marks) {
    if (mark == round) mark = nullptr;
  }
}

void EndSalvoLink(TransientItem& round, UByte state) {
  round.linkstate = state;
  if (round.prevround != nullptr) {
    round.prevround->SetFlag(TRANS_HELD, false);
    round.prevround = nullptr;
  }
}
