#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ai/common/angle_units.h"
#include "ai/routines/control_requests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/groups/group_queries.h"
#include "ai/guns/gun_step.h"
#include "ai/routines/manual_routines.h"
#include "ai/routines/routine_support.h"
#include "ai/routines/steering_laws.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"

#include "ai/combat/combat_tests.h"

namespace ai::manual {

namespace {

using sim_items::AsAircraft;

// ---- The pursuit family ----

// The pursuit's countdown against an aerobatic target for a pilot below kSkilled, else; and
// what KeepFighting adds when the countdown runs out.
constexpr UWord kShortPursuit = 1700;
constexpr UWord kLongPursuit = 2500;
constexpr UWord kPursuitExtension = 1000;
constexpr SLong kSkilled = 180;
// Inside this range (cm) the pursuits aim off for the lead; a target more than a quarter turn off
// the nose is chased directly.
constexpr SLong kLeadRange = 49999;
constexpr SLong kLeadAngleLimit = 16383;
// The snap shot's lead is taken while the flight path points within this of the target.
constexpr SLong kSnapCone = 5460;
// The throttle of an unskilled pilot starting an attack from below (SetThrustPercent).
constexpr SLong kNoviceAttackThrust = 80;
// Beyond 500 m the intercepts climb toward the target, a degree short of its pitch.
constexpr SLong kInterceptPitchShort = 183;

// How each pursuit routine differs.
enum class Lead { Offset, Tracked, Velocity };
struct Pursuit {
  Lead lead;
  bool needsTarget;
  bool noviceThrottle;  // skill 0: SetThrustPercent(80) at the first step
  SLong exitRange;      // an unskilled pilot inside this range stops pursuing; 0 never
  SLong exitSkill;      // ... when its skill is below this (or the novice rule is on)
  int exitTo;           // MANOEUVRE_TRANSITION, or the manoeuvre taken instead
  bool interceptFar;    // beyond 500 m climb toward the target rather than pursue
};

constexpr Pursuit kTurningFight{Lead::Offset, false, false, 0, 0, MANOEUVRE_TRANSITION, false};
constexpr Pursuit kStayOnTail{Lead::Offset, false, false, 50000, 1, MANOEUVRE_TRANSITION, false};
constexpr Pursuit kSnapShot{Lead::Tracked, false, false, 50000, 1, MANOEUVRE_TRANSITION, false};
constexpr Pursuit kUpAndUnder{Lead::Velocity, true, true, 60000, 1, MANOEUVRE_TRANSITION, false};
constexpr Pursuit kTurnToHdgAndPitch{
    Lead::Tracked, true, false, 30000, 45, MANOEUVRE_BARRELROLLATTACK, false};
constexpr Pursuit kIntercept{Lead::Tracked, true, true, 30000, 45, MANOEUVRE_BARRELROLLATTACK,
                             true};

// The heading of the model's flight path; the aircraft's heading without a model.
SLong FlightPathHeading(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return AngleSigned(aircraft.hdg);
  const double x = model->Vel.x, z = model->Vel.z;
  if (!std::isfinite(x) || !std::isfinite(z) || (x == 0.0 && z == 0.0)) {
    return AngleSigned(aircraft.hdg);
  }
  return static_cast<SLong>(std::lround(std::atan2(x, z) * 32768.0 / std::numbers::pi));
}

SLong Clamp32(double v) {
  constexpr double kMax = 2147483647.0;
  if (!std::isfinite(v)) return 0;
  return static_cast<SLong>(std::clamp(v, -kMax, kMax));
}

// The point a pursuit aims at inside the lead range: the target moved on by its velocity over
// the rounds' time of flight (Range / MuzzleVelocity, scaled by 1/1000).
Coords3D TrackedLead(const AirStruc& aircraft, item& target) {
  Coords3D aim = target.World;
  const SLong muzzle = aircraft.classtype != nullptr ? aircraft.classtype->MuzzleVelocity() : 0;
  if (muzzle == 0 || target.Status.size < MOVINGSIZE) return aim;
  const auto& moving = static_cast<const MovingItem&>(target);
  const double k = static_cast<double>(Intercept().range) / muzzle / 1000.0;
  aim.X = Clamp32(aim.X + moving.vel_x * k);
  aim.Y = Clamp32(aim.Y + moving.vel_y * k);
  aim.Z = Clamp32(aim.Z + moving.vel_z * k);
  return aim;
}

bool UnskilledNear(const AirStruc& aircraft, const Pursuit& p) {
  if (p.exitRange == 0) return false;
  const bool unskilled = aircraft.ai.combatskill < p.exitSkill || TLX_Values.Novice_AI;
  return unskilled && Intercept().range <= p.exitRange;
}

void FlyPursuit(AirStruc& aircraft, const Pursuit& p) {
  auto& ai = aircraft.ai;
  item* target = ai.unfriendly;
  if (target == nullptr) {
    // Nothing to pursue: the next choice is the combat step's.
    EndToSelect(aircraft);
    return;
  }
  const SLong targetClass = AerobaticClassOf(target);
  if (ai.ManStep == 0) {
    // The pursuit step's own first step never runs (step 1 is set here, with the routine's own
    // countdown): its clean start, requests cleared and no close-work limit, is made here once.
    ClearRequests(aircraft);
    if (ACMRecord* laws = ControlRecord(aircraft)) laws->maxdeltaforclosework = 0.0f;
    RequestThrust(aircraft, ThrustFrac());
    if (p.noviceThrottle && ai.combatskill == 0) SetThrustPercent(aircraft, kNoviceAttackThrust);
    aircraft.SetTimer(ai.combatskill < kSkilled && targetClass != 0 ? kShortPursuit : kLongPursuit);
    ai.ManStep = 1;
  }
  if (ManoeuvreTimeLeft(aircraft) <= 0) {
    if (KeepFighting(aircraft) == 0) {
      EndToTransition(aircraft);
      return;
    }
    aircraft.SetTimer(kPursuitExtension);
  }
  aircraft.CalcRangeHdgPitch(target->World);
  if (UnskilledNear(aircraft, p)) {
    ai.manoeuvre = static_cast<UByte>(p.exitTo);
    ai.ManStep = 0;
    return;
  }
  const SLong range = Intercept().range;
  const SLong bearing = AngleSigned(Intercept().hdg);
  if (p.interceptFar && range > kLeadRange) {
    RequestModPitch(aircraft, AngleSigned(Intercept().pitch) - kInterceptPitchShort);
    RequestModFastRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, bearing)));
    return;
  }
  Coords3D aim = target->World;
  if (range <= kLeadRange && std::abs(AngleDiff(aircraft.hdg, bearing)) <= kLeadAngleLimit) {
    switch (p.lead) {
      case Lead::Offset: {
        const Coords3D d = LeadOffset(aircraft, *target);
        aim.X = Clamp32(static_cast<double>(aim.X) + d.X);
        aim.Y = Clamp32(static_cast<double>(aim.Y) + d.Y);
        aim.Z = Clamp32(static_cast<double>(aim.Z) + d.Z);
        break;
      }
      case Lead::Tracked:
      case Lead::Velocity:
        if (std::abs(AngleDiff(FlightPathHeading(aircraft), bearing)) <= kSnapCone) {
          aim = TrackedLead(aircraft, *target);
        }
        break;
    }
  }
  aircraft.CalcRangeHdgPitch(aim);
  PursuitStep(aircraft, AngleSigned(Intercept().hdg), targetClass > 1, target);
}

// ---- The head-on attack ----

constexpr SLong kHeadOnTime = 6000;
constexpr SLong kHeadOnThrust = 90;
// The leader's aim point: 2 km ahead of the target and 750 m above it, reached within 50 m.
constexpr SLong kAheadOfTarget = 200000;
constexpr SLong kAboveTarget = 75000;
constexpr SLong kAimReached = 5000;
// The largest time (cs) the lead of the aim point is taken for in each axis.
constexpr SLong kLeadTimeMax = 6000;
// A wingman aims 250 m ahead of its slot, and its throttle closes on it at this gain.
constexpr SLong kSlotAhead = 25000;
constexpr SLong kSlotGain = 10;
// The wingmen choose among the followers of the leader's target with a place from 16 on, the
// one whose place bit 4 matches their own.
constexpr UWord kWingPlaces = 16;
constexpr UWord kWingBit = 0x10;
// Rolled inverted past 170 degrees, then pulled through to within a quarter turn.
constexpr SLong kInvertedRoll = 30948;
constexpr SLong kPulledThrough = 16383;
constexpr UWord kAttackTime = 1000;
// The attack from below: nose-down limit for the full pull, the aim test ranges and limit, the
// break-away range and time.
constexpr SLong kSteepNoseDown = -8192;
constexpr SLong kAimTestRange = 60000;
constexpr SLong kFireRange = 50000;
constexpr double kFireAim = 1000.0;
constexpr SLong kBreakAwayRange = 35000;
constexpr UWord kBreakAwayTime = 200;
constexpr SLong kBreakAwayElevator = 16384;
constexpr SLong kGunDelay = 100;

// The time (cs) the aircraft needs to close dx at the relative speed dv, between 0 and
// kLeadTimeMax; kLeadTimeMax when the speeds are equal.
double LeadTime(SLong dx, SLong ownVel, SLong targetVel) {
  const double dv = static_cast<double>(ownVel) - targetVel;
  if (dv == 0.0) return kLeadTimeMax;
  return std::clamp(dx * 10000.0 / dv, 0.0, static_cast<double>(kLeadTimeMax));
}

// The leader's run to the point ahead of and above the target.
void HeadOnLead(AirStruc& aircraft, item& target) {
  SLong targetHdg = 0;
  if (target.Status.size >= HEADINGSIZE) targetHdg = static_cast<HeadingItem&>(target).hdg;
  double sin = 0.0, cos = 0.0;
  Math_Lib.SinCos(ANGLES(targetHdg), sin, cos);
  Coords3D aim = target.World;
  aim.X += static_cast<SLong>(kAheadOfTarget * sin);
  aim.Y += kAboveTarget;
  aim.Z += static_cast<SLong>(kAheadOfTarget * cos);
  const SLong toAim = Math_Lib.Distance3D(aim.X - aircraft.World.X, aim.Y - aircraft.World.Y,
                                          aim.Z - aircraft.World.Z);
  if (target.Status.size >= MOVINGSIZE) {
    const auto& t = static_cast<const MovingItem&>(target);
    const double tx = LeadTime(aim.X - aircraft.World.X, aircraft.vel_x, t.vel_x);
    const double tz = LeadTime(aim.Z - aircraft.World.Z, aircraft.vel_z, t.vel_z);
    const double k = 0.5 * 0.0001 * (tx + tz);
    aim.X = Clamp32(aim.X + t.vel_x * k);
    aim.Y = Clamp32(aim.Y + t.vel_y * k);
    aim.Z = Clamp32(aim.Z + t.vel_z * k);
  }
  aircraft.CalcRangeHdgPitch(aim);
  RequestModPitch(aircraft, AngleSigned(Intercept().pitch));
  RequestModFastRoll(aircraft, GentleBankTable(AngleDiff(aircraft.hdg, Intercept().hdg)));
  if (toAim < kAimReached) aircraft.ai.ManStep = 2;
  TimedEnd(aircraft);
}

// The target a wingman takes once its leader rolls in: among the followers of the leader's
// target, the first with a wing place whose bit 4 matches its own; else the leader's target.
item* WingmanChoice(const AirStruc& aircraft, item* leaderTarget) {
  AirStruc* t = AsAircraft(leaderTarget);
  if (t == nullptr) return leaderTarget;
  int n = 0;
  for (FormationItem* f = t->follower; f != nullptr && n < ai_groups::kMaxGroupChain;
       f = f->follower, ++n) {
    if (f->formation >= kWingPlaces &&
        (f->formation & kWingBit) == (aircraft.formation & kWingBit)) {
      return f;
    }
  }
  return leaderTarget;
}

// A wingman keeps 250 m ahead of its slot on the group leader until the leader rolls in. It
// gives up (as on its countdown) once the leader has left the head-on attack, so a leader that
// never rolls in, turns to other work or is lost does not keep it waiting.
void HeadOnWingman(AirStruc& aircraft, AirStruc& g) {
  if (g.ai.manoeuvre != MANOEUVRE_HEADONATTACK) {
    EndToTransition(aircraft);
    return;
  }
  const SLong dt = FrameTime();
  Coords3D aim = aircraft.FormationPos(&g).pos;
  aim.X -= static_cast<SLong>(SQuad{g.vel_x} * dt / 10000);
  aim.Y -= static_cast<SLong>(SQuad{g.vel_y} * dt / 10000);
  aim.Z -= static_cast<SLong>(SQuad{g.vel_z} * dt / 10000);
  if (g.vel_ != 0) {
    aim.X += static_cast<SLong>(SQuad{g.vel_x} * kSlotAhead / g.vel_);
    aim.Y += static_cast<SLong>(SQuad{g.vel_y} * kSlotAhead / g.vel_);
    aim.Z += static_cast<SLong>(SQuad{g.vel_z} * kSlotAhead / g.vel_);
  }
  aircraft.CalcRangeHdgPitch(aim);
  RequestModFastRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, Intercept().hdg)));
  RequestModPitch(aircraft, AngleSigned(Intercept().pitch));
  // How far ahead along the leader's track the aim point lies.
  double sin = 0.0, cos = 0.0;
  Math_Lib.SinCos(g.hdg, sin, cos);
  const double along = (aim.X - aircraft.World.X) * sin + (aim.Z - aircraft.World.Z) * cos;
  const double wanted = g.vel_ + (along - kSlotAhead) * kSlotGain;
  RequestThrust(aircraft, wanted > aircraft.vel_ ? 100 : 50);
  if (g.ai.manoeuvre == MANOEUVRE_HEADONATTACK && g.ai.ManStep >= 2) {
    SetUnfriendly(&aircraft, WingmanChoice(aircraft, g.ai.unfriendly));
    aircraft.ai.ManStep = 2;
    return;
  }
  // The countdown set at step 0 bounds the wait.
  TimedEnd(aircraft);
}

// The attack from below and behind after the half roll: toward the mirror of the target's
// heading about the bearing, firing when the aim is good enough close in.
void HeadOnAttackRun(AirStruc& aircraft, item& target) {
  aircraft.CalcRangeHdgPitch(target.World);
  const SLong range = Intercept().range;
  const SLong bearing = AngleSigned(Intercept().hdg);
  const SLong pitchTo = AngleSigned(Intercept().pitch);
  SLong targetHdg = 0;
  if (target.Status.size >= HEADINGSIZE) targetHdg = static_cast<HeadingItem&>(target).hdg;
  const SLong aimHdg = AngleSigned(ANGLES(2 * bearing - targetHdg - kHalfTurn));
  const SLong dh = AngleDiff(aircraft.hdg, aimHdg);
  SLong bank = -2 * dh;
  if (AngleSigned(aircraft.pitch) < kSteepNoseDown) {
    RequestMaxPull(aircraft);
  } else {
    RequestModPitch(aircraft, 2 * pitchTo);
    bank = AngleSigned(ANGLES(bank));
  }
  RequestModFastRoll(aircraft, bank);
  RequestRudder(aircraft, 0);
  if (range < kAimTestRange) {
    const SLong m = std::max(std::abs(dh), std::abs(AngleDiff(aircraft.pitch, pitchTo)));
    if (range < kFireRange && static_cast<double>(range) * m * 0.0001 < kFireAim) {
      FireGuns(aircraft, kGunDelay, 1);
    }
  }
  TimedEnd(aircraft);
  if (aircraft.ai.manoeuvre == MANOEUVRE_HEADONATTACK && aircraft.ai.ManStep == 4 &&
      range < kBreakAwayRange) {
    aircraft.SetTimer(kBreakAwayTime);
    aircraft.ai.ManStep = 5;
  }
}

// ---- The break turn ----

constexpr UWord kBreakTime = 700;
constexpr UWord kBf110BreakTime = 830;
constexpr SLong kClumsyFlyer = 120;
constexpr SLong kRandomBank = 10923;  // 60 degrees
constexpr SLong kBreakBank = 15474;   // 85 degrees
constexpr SLong kBankReached = 909;

}  // namespace

void TurningFight(AirStruc& aircraft) {
  FlyPursuit(aircraft, kTurningFight);
}

void StayWithPrey(AirStruc& aircraft) {
  FlyPursuit(aircraft, kTurningFight);
}

void SnapShot(AirStruc& aircraft) {
  FlyPursuit(aircraft, kSnapShot);
}

void StayOnTail(AirStruc& aircraft) {
  FlyPursuit(aircraft, kStayOnTail);
}

void UpAndUnder(AirStruc& aircraft) {
  FlyPursuit(aircraft, kUpAndUnder);
}

void TurnToHdgAndPitch(AirStruc& aircraft) {
  FlyPursuit(aircraft, kTurnToHdgAndPitch);
}

void InterceptHigh(AirStruc& aircraft) {
  FlyPursuit(aircraft, kIntercept);
}

void InterceptLow(AirStruc& aircraft) {
  FlyPursuit(aircraft, kIntercept);
}

void HeadOnAttack(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  item* target = ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  switch (ai.ManStep) {
    case 0: {
      if (aircraft.World.Y < target->World.Y) {
        EndToSelect(aircraft);
        return;
      }
      if (aircraft.formation == 0) {
        AirStruc* leader = ai_groups::FindSAGLeader(target);
        if (leader != nullptr && leader != target) SetUnfriendly(&aircraft, leader);
      }
      RequestRudder(aircraft, 0);
      RequestThrust(aircraft, kHeadOnThrust);
      aircraft.SetTimer(kHeadOnTime);
      ai.ManStep = 1;
      return;
    }
    case 1: {
      AirStruc* g = aircraft.formation != 0 ? ai_groups::FindGroupLeader(&aircraft) : nullptr;
      if (g != nullptr && g != &aircraft) {
        HeadOnWingman(aircraft, *g);
      } else {
        HeadOnLead(aircraft, *target);
      }
      return;
    }
    case 2:
      RequestElevator(aircraft, 0);
      RequestRudder(aircraft, 0);
      RequestModFastRoll(aircraft, kHalfTurn);
      if (std::abs(AngleSigned(aircraft.roll)) > kInvertedRoll) ai.ManStep = 3;
      return;
    case 3:
      RequestAileron(aircraft, 0);
      RequestMaxPull(aircraft);
      if (std::abs(AngleSigned(aircraft.roll)) <= kPulledThrough) {
        aircraft.SetTimer(kAttackTime);
        ai.ManStep = 4;
      }
      return;
    case 4:
      HeadOnAttackRun(aircraft, *target);
      return;
    case 5:
      RequestModFastRoll(aircraft, 0);
      RequestElevator(aircraft, 2 * AngleSigned(aircraft.pitch) + kBreakAwayElevator);
      TimedEnd(aircraft);
      return;
    default:
      EndToTransition(aircraft);
      return;
  }
}

void BreakTurn(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  if (ai.ManStep == 0) {
    const bool target = ai.unfriendly != nullptr;
    if (target) aircraft.CalcRangeHdgPitch(ai.unfriendly->World);
    RequestRudder(aircraft, 0);
    RequestThrust(aircraft, 100);
    aircraft.SetTimer(routine::TwinFighter(aircraft) ? kBf110BreakTime : kBreakTime);
    if (FlyingFactor(aircraft) <= kClumsyFlyer) {
      ai.desiredroll = static_cast<SWord>(routine::Heads() ? -kRandomBank : kRandomBank);
    } else if (!target) {
      // Nobody to break toward (the intercept is another routine's): a side at random.
      ai.desiredroll = static_cast<SWord>(routine::Heads() ? -kBreakBank : kBreakBank);
    } else {
      // Break toward the side the target is on.
      ai.desiredroll = static_cast<SWord>(
          AngleDiff(aircraft.hdg, Intercept().hdg) < 0 ? kBreakBank : -kBreakBank);
    }
    ai.ManStep = 1;
  }
  RequestModFastRoll(aircraft, ai.desiredroll);
  if (RollWithin(aircraft, ai.desiredroll, kBankReached)) RequestMaxPull(aircraft);
  TimedEnd(aircraft);
}

}  // namespace ai::manual
