#include "ai/routines/flight_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/common/angle_units.h"
#include "ai/combat/combat_tests.h"
#include "ai/routines/control_requests.h"
#include "ai/common/shared_constants.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/movement/movement_primitives.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"

#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

namespace {

// From this range on the guns take no lead.
constexpr double kNoLeadRange = 100001.0;
// The drop of a round over its time of flight, squared.
constexpr double kBulletDrop = 5000000.0;
// Rounds closing on the target slower than this (1 m/s, in speed units) take no lead: their
// time of flight is rounding noise, negative or beyond any lead worth taking. Above it the time
// of flight within the lead range stays under 10 (1000 s), so the drop stays within 5e8 cm.
constexpr double kLeastClosing = 10000.0;

// One point of a bank table: a heading error and its bank.
struct BankPoint {
  SLong error;
  SLong bank;
};
constexpr BankPoint kBankTable[] = {
    {36, 1820}, {364, 3641}, {1820, 8192}, {8192, 15110}, {32767, 15110}};
constexpr BankPoint kGentleBankTable[] = {{0, 0}, {5461, 10923}, {32767, 10923}};
// The bank of either table for an error of exactly half a turn.
constexpr SLong kHalfTurnBank = 12743;

// Up to the first point's error no bank; then linear between the point before (the origin for
// the second point) and the first point whose error reaches the magnitude. The first point's
// bank only sets the dead band.
template <std::size_t N>
SLong LookUpBank(SLong error, const BankPoint (&table)[N]) {
  const SLong e = AngleSigned(ANGLES(error));
  if (e == -32768) return kHalfTurnBank;
  const SLong m = e < 0 ? -e : e;
  if (m <= table[0].error) return 0;
  SLong bank = table[N - 1].bank;
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i].error < m) continue;
    const BankPoint from = i == 1 ? BankPoint{0, 0} : table[i - 1];
    bank =
        from.bank + (m - from.error) * (table[i].bank - from.bank) / (table[i].error - from.error);
    break;
  }
  return e > 0 ? -bank : bank;
}

// The combat pitch rate is per second, its sine and cosine Q15: per tick it is scaled by
// dt / (100 x 32768).
constexpr double kLiftTurnScale = 3276800.0;
// How far ahead the formation slot is taken (centiseconds), and how much higher it is while the
// leader flies below the follower's least speed.
constexpr SLong kSlotLead = 250;
constexpr SLong kSlowLeaderRise = 15000;

}  // namespace

SLong AngleDiff(SLong a, SLong b) {
  return AngleSigned(ANGLES(a - b));
}

bool BelowSpeedGuard(AirStruc& aircraft, double fraction) {
  // In whole per cent (every guard is one) and whole numbers, so exact at the bound: 0.55 x
  // Maxvel in floating point can lie above the exact product and end a figure flown at it.
  const SQuad percent = std::llround(fraction * 100.0);
  const SQuad maxvel = aircraft.classtype != nullptr ? aircraft.classtype->Maxvel() : 0;
  if (SQuad{aircraft.vel_} * 100 >= percent * maxvel) return false;
  EndToSelect(aircraft);
  return true;
}

bool AboveHoldOff(const AirStruc& aircraft) {
  return aircraft.World.Y > kHoldOffHeight;
}

SLong BankTable(SLong error) {
  return LookUpBank(error, kBankTable);
}

SLong GentleBankTable(SLong error) {
  return LookUpBank(error, kGentleBankTable);
}

SLong TurnToHdg(AirStruc& aircraft, SLong roll) {
  aircraft.roll = ANGLES(aircraft.roll + RollStepToReq(aircraft, ANGLES(roll)));
  return AngleSigned(aircraft.roll);
}

bool PitchTo(AirStruc& aircraft, SLong pitch) {
  Intercept().pitch = ANGLES(pitch);
  return SteerToWaypoint(aircraft);
}

void RollForHeading(AirStruc& aircraft, SLong heading) {
  aircraft.ai.desiredroll = static_cast<SWord>(BankTable(AngleDiff(aircraft.hdg, heading)));
  TurnToHdg(aircraft, aircraft.ai.desiredroll);
}

bool RollForHeadingWithin(AirStruc& aircraft, SLong heading, SLong tolerance) {
  RollForHeading(aircraft, heading);
  return HdgWithin(aircraft, heading, tolerance);
}

void LiftVectorTurn(AirStruc& aircraft, SLong dh, SLong dp, bool gated) {
  dh = AngleSigned(ANGLES(dh));
  dp = AngleSigned(ANGLES(dp));
  // The direction the lift is wanted in: right of the vertical for a target to the right.
  SLong wanted = 0;
  bool roll = true;
  if (dp != 0) {
    wanted = AngleSigned(Math_Lib.ArcTan2Float(dh, dp));
  } else if (gated) {
    wanted = dh > 0 ? kQuarterTurn : dh < 0 ? -kQuarterTurn : 0;
  } else {
    roll = false;
  }
  if (roll) TurnToHdg(aircraft, wanted);
  // The gated turn pulls only within a quarter turn of that bank.
  if (!gated || std::abs(AngleDiff(aircraft.roll, wanted)) < kQuarterTurn) {
    const double rate =
        CombatPitchRate(aircraft) * static_cast<double>(FrameTime()) / kLiftTurnScale;
    SWord sin = 0, cos = 0;
    Math_Lib.SinCosQ15(aircraft.roll, sin, cos);
    const double a = rate * sin;  // the heading step
    const double b = rate * cos;  // the pitch step
    double share = 1.0;
    if (std::abs(dp) < std::abs(b)) share = std::abs(dp) / std::abs(b);
    if (std::abs(dh) < std::abs(a)) share = std::min(share, std::abs(dh) / std::abs(a));
    aircraft.pitch = ANGLES(aircraft.pitch + static_cast<SLong>(share * b));
    aircraft.hdg = ANGLES(aircraft.hdg + static_cast<SLong>(share * a));
  }
  aircraft.fly.cpitch = aircraft.pitch;
  aircraft.hdg = ANGLES(aircraft.hdg - aircraft.CalcRollTurnRate());
}

namespace {

// The formation slot 2.5 s ahead, aimed at (the intercept cells point at it), and whether the
// aircraft is slower than the speed that closes on it.
bool AimAtSlot(AirStruc& aircraft, const AirStruc& leader, SLong bearing, SLong distance) {
  Coords3D slot;
  if (bearing != 0) {
    double sin = 0.0, cos = 0.0;
    Math_Lib.SinCos(ANGLES(leader.hdg + bearing), sin, cos);
    slot = leader.World;
    slot.X += static_cast<SLong>(distance * sin);
    slot.Z += static_cast<SLong>(distance * cos);
  } else {
    slot = aircraft.FormationPos(&leader).pos;
  }
  const SLong minvel = aircraft.classtype != nullptr ? aircraft.classtype->Minvel() : 0;
  if (leader.vel_ < minvel) slot.Y += kSlowLeaderRise;
  slot.X += static_cast<SLong>(SQuad{leader.vel_x} * kSlotLead / 10000);
  slot.Y += static_cast<SLong>(SQuad{leader.vel_y} * kSlotLead / 10000);
  slot.Z += static_cast<SLong>(SQuad{leader.vel_z} * kSlotLead / 10000);
  aircraft.CalcRangeHdgPitch(slot);
  const SQuad wanted =
      std::max<SQuad>(SQuad{leader.vel_} +
                          (SQuad{Intercept().range} - SQuad{leader.vel_} * kSlotLead / 10000) * 100,
                      minvel);
  return aircraft.vel_ < wanted;
}

}  // namespace

void SimpleFormationFollow(AirStruc& aircraft, AirStruc& leader, SLong bearing, SLong distance) {
  const bool slow = AimAtSlot(aircraft, leader, bearing, distance);
  const SLong heading = Intercept().hdg;
  PitchTo(aircraft, Intercept().pitch);
  RollForHeading(aircraft, heading);
  SetThrustPercent(aircraft, slow ? 100 : 0);
}

void FormationFollow(AirStruc& aircraft, AirStruc& leader, SLong bearing, SLong distance) {
  const bool slow = AimAtSlot(aircraft, leader, bearing, distance);
  RequestModPitch(aircraft, Intercept().pitch);
  RequestModFastRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, Intercept().hdg)));
  RequestThrust(aircraft, slow ? 100 : 0);
}

void SetThrustPercent(AirStruc& aircraft, SLong percent) {
  const SLong p = std::clamp<SLong>(percent, 0, 100);
  aircraft.fly.thrustpercent = static_cast<SWord>(p * p / 100);
}

SLong ThrustFrac() {
  if (TLX_Values.Novice_AI && TLX_Values.Novice_AI_Airspeed_Fraction != 0.0f) {
    return static_cast<SLong>(TLX_Values.Novice_AI_Airspeed_Fraction * 100.0f);
  }
  return 100;
}

bool HdgWithin(const AirStruc& aircraft, SLong heading, SLong tolerance) {
  return std::abs(AngleDiff(aircraft.hdg, heading)) < tolerance;
}

bool RollWithin(const AirStruc& aircraft, SLong roll, SLong tolerance) {
  return std::abs(AngleDiff(aircraft.roll, roll)) < tolerance;
}

bool PitchRefWithin(const AirStruc& aircraft, SLong pitch, SLong tolerance) {
  return std::abs(AngleDiff(aircraft.fly.cpitch, pitch)) < tolerance;
}

SLong TickRandomByte() {
  return static_cast<SByte>(World_Tick.frameRandom[0] & 0xFF);
}

void EndToTransition(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_TRANSITION;
  aircraft.ai.ManStep = 0;
}

void EndToSelect(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_SELECT;
}

void TimedEnd(AirStruc& aircraft) {
  if (ManoeuvreTimeLeft(aircraft) <= 0) EndToTransition(aircraft);
}

SLong CombatPitchRate(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return 0;
  if (type->AerobaticClass() == 0) return type->MaxPitchRate();
  const double s = FlyingFactor(aircraft) / 255.0;
  // A standing aircraft counts as moving at the smallest speed.
  const double v = aircraft.vel_ > 0 ? static_cast<double>(aircraft.vel_) : 1.0;
  const double glimit = 7.161e9 * s / v;
  double k = 8192.0;
  switch (PlaneType(aircraft, QAVET_MaxPitchRate)) {
    case 17:
      k = 5278.0;
      break;  // Defiant
    case 23:
      k = 7462.0;
      break;  // Bf 109
    case 24:
      k = 7280.0;
      break;  // Bf 110
    case 25:
      k = 8372.0;
      break;  // Spitfire
    case 32:
      k = 5096.0;
      break;  // Ju 87
    case 44:
      k = 7098.0;
      break;  // Hurricane
    default:
      break;
  }
  // Without a model the air is taken at sea level.
  const double density =
      aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->AmbDensity : kSeaLevelDensity;
  double rate = glimit;
  if (type->Maxvel() > 0) {
    rate = std::min(s * k * v * density / (type->Maxvel() * kSeaLevelDensity), glimit);
  }
  // The same four wing bytes as the roll mover's (at most 1020: never below 4/1024).
  if (aircraft.fly.numinsag == 0) {
    using namespace aircraft_anim;
    const SLong wings = Byte(aircraft, LEFTWINGOUT) + Byte(aircraft, LEFTWINGIN) +
                        Byte(aircraft, RIGHTWINGOUT) + Byte(aircraft, RIGHTWINGIN);
    rate *= 1.0 - wings / 1024.0;
  }
  if (!std::isfinite(rate) || rate <= 0.0) return 0;
  if (rate >= static_cast<double>(std::numeric_limits<SLong>::max())) {
    return std::numeric_limits<SLong>::max();
  }
  return static_cast<SLong>(rate);
}

Coords3D LeadOffset(const AirStruc& aircraft, const item& target) {
  const double range = Intercept().range;
  if (range >= kNoLeadRange) return {};
  const double dt = FrameTime();
  SLong tvx = 0, tvy = 0, tvz = 0, tv = 0;
  bool moved = false;
  if (target.Status.size >= MOVINGSIZE) {
    const auto& m = static_cast<const MovingItem&>(target);
    tvx = m.vel_x;
    tvy = m.vel_y;
    tvz = m.vel_z;
    tv = m.vel_;
  }
  if (target.Status.size == AIRSTRUCSIZE) moved = static_cast<const AirStruc&>(target).ai.moved;
  // The distance the round has to cover, as of the next move of both.
  double w = range - dt * aircraft.vel_ * 0.0001;
  if (!moved) w += dt * tv * 0.0001;
  const double own = aircraft.vel_ > 0 ? static_cast<double>(aircraft.vel_) : 1.0;
  // The target's speed along the aircraft's flight path.
  const double along =
      (static_cast<double>(aircraft.vel_x) * tvx + static_cast<double>(aircraft.vel_y) * tvy +
       static_cast<double>(aircraft.vel_z) * tvz) /
      own;
  const SLong muzzle = aircraft.classtype != nullptr ? aircraft.classtype->MuzzleVelocity() : 0;
  const double closing = muzzle + static_cast<double>(aircraft.vel_) - along;
  if (!(closing >= kLeastClosing)) return {};
  const double b = w / closing;
  const double dx = tvx * b;
  const double dy = tvy * b + kBulletDrop * b * b;
  const double dz = tvz * b;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return {};
  auto clamp = [](double x) {
    constexpr double kMax = std::numeric_limits<SLong>::max();
    return static_cast<SLong>(std::clamp(x, -kMax, kMax));
  };
  return {clamp(dx), clamp(dy), clamp(dz)};
}

}  // namespace ai
