#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ai/common/angle_units.h"
#include "ai/combat/damage_assessment.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/group_threat.h"
#include "ai/routines/routine_support.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/routines/simple_routines.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"

namespace ai {

namespace {

// The on-target bit of the formation-state word.
constexpr UWord kOnTargetBit = 0x0004;

constexpr SLong kEighth = 8192;

// ---- The pursuit ----
constexpr UWord kPursuitTime = 1500;
constexpr UWord kOnTargetTime = 1000;
// The lift-vector turn takes over within 45 degrees and inside this range.
constexpr SLong kLiftTurnRange = 49999;
constexpr SLong kOnTargetError = 1820;
// The bank of the far pursuit: full bank at this heading error, ten times the error below it.
constexpr SLong kFullBankError = 1375;
constexpr SLong kPursuitBank = 13744;
constexpr SLong kLowFloor = 30480;
constexpr SLong kLostRange = 150000;
constexpr SLong kSteepPitch = 5461;

// ---- The bomber attack ----
constexpr double kLeadRangeSq = 9e8;  // 300 m, squared
constexpr double kAimAheadFactor = 1.25;
constexpr double kMostAimAhead = 100.0;
constexpr SLong kWobbleRange = 30000;
constexpr SLong kWobbleSkill = 448;
// The bank: five times the heading error, full bank beyond this error.
constexpr SLong kAttackBankError = 2748;

// ---- Close formation ----
constexpr UWord kWingmanTime = 3000;
constexpr SLong kMoraleRise = 60;
constexpr SLong kNearError = 1820;
constexpr SLong kLeaderSteepRoll = 15110;
constexpr UByte kCloseMorale = 195;
constexpr SLong kCloseSpacingPerMorale = 256;
constexpr SLong kSpacing = 50000;
constexpr SQuad kMostSpeedOffset = 200000;
constexpr SQuad kSpeedMargin = 200000;
constexpr SWord kWingmanChase = 200;

// ---- The transition ----
constexpr SLong kLevelTolerance = 728;
constexpr UWord kSimpleSettleTime = 50;
constexpr double kNearSq = 6.25e8;  // 250 m, squared
constexpr double kFarSq = 2.5e9;    // 500 m, squared
constexpr SLong kTraceTransition = 17;
constexpr const char* kSimpleTransitionFile = "test7.txt";

// ---- The default figure ----
constexpr UWord kDefaultTime = 500;

// ---- Ramming ----
constexpr SLong kImpactRange = 1000;
constexpr double kLeadClosing = 100000.0;
constexpr double kWingClosing = 500000.0;
constexpr SLong kTailBearing = 24576;

// The aerobatic class of the target; 2 for a target that is not an aircraft with a type.
SLong TargetClass(const AirStruc& aircraft) {
  const AirStruc* target = TargetAircraft(aircraft);
  if (target == nullptr || target->classtype == nullptr) return 2;
  return target->classtype->AerobaticClass();
}

// The tracked velocity of an item (0 for one that does not move).
Coords3D VelocityCoords(const item& it) {
  if (it.Status.size < MOVINGSIZE) return {};
  const auto& moving = static_cast<const MovingItem&>(it);
  return {moving.vel_x, moving.vel_y, moving.vel_z};
}

// A point moved by an offset, each axis kept inside 32 bits.
Coords3D OffsetPoint(const Coords3D& at, const Coords3D& by) {
  auto axis = [](SLong p, SLong d) {
    constexpr SQuad kMax = std::numeric_limits<SLong>::max();
    return static_cast<SLong>(std::clamp<SQuad>(SQuad{p} + d, -kMax, kMax));
  };
  return {axis(at.X, by.X), axis(at.Y, by.Y), axis(at.Z, by.Z)};
}

// A point plus a velocity times t (with t in the units of distance / speed that make the
// product centimetres), each axis kept inside 32 bits.
Coords3D Ahead(const Coords3D& at, const Coords3D& vel, double t) {
  auto axis = [t](SLong p, SLong v) {
    constexpr double kMax = 2147483647.0;
    const double x = p + v * t;
    return static_cast<SLong>(std::isfinite(x) ? std::clamp(x, -kMax, kMax) : p);
  };
  return {axis(at.X, vel.X), axis(at.Y, vel.Y), axis(at.Z, vel.Z)};
}

double DotProduct(const Coords3D& a, const Coords3D& b) {
  return static_cast<double>(a.X) * b.X + static_cast<double>(a.Y) * b.Y +
         static_cast<double>(a.Z) * b.Z;
}

Coords3D Difference(const Coords3D& a, const Coords3D& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

double DistanceSq(const Coords3D& a, const Coords3D& b) {
  const Coords3D d = Difference(a, b);
  return DotProduct(d, d);
}

// The intercept to the target plus the gun lead.
void InterceptWithLead(AirStruc& aircraft, const item& target) {
  aircraft.CalcRangeHdgPitch(target.World);
  aircraft.CalcRangeHdgPitch(OffsetPoint(target.World, LeadOffset(aircraft, target)));
}

// ---- Ramming ----

// The closing speed of the aircraft on the target along the line between them.
double ClosingSpeed(const AirStruc& aircraft, const item& target, double range) {
  if (!(range > 0.0)) return 0.0;
  const Coords3D own{aircraft.vel_x, aircraft.vel_y, aircraft.vel_z};
  const Coords3D rel = Difference(own, VelocityCoords(target));
  return DotProduct(rel, Difference(target.World, aircraft.World)) / range;
}

// The parts of an item that a collision hits, by the bearing of the other item off its nose
// (a signed 16-bit angle).
struct HitParts {
  int part[3];
  int count;
};
HitParts PartsByBearing(SLong bearing) {
  using namespace aircraft_anim;
  const SLong off = std::abs(bearing);
  if (off <= kEighth) return {{FRONT, ENGINELEFT, ENGINERIGHT}, 3};
  if (off > kTailBearing) return {{TAIL, FINLEFT, FINRIGHT}, 3};
  return {{bearing < 0 ? LEFTWINGIN : RIGHTWINGIN, 0, 0}, 1};
}

// One hit through the damage stream: the part's byte to 255. Only the block of an aircraft
// whose shape has the full damage animation holds these parts (a group record's block and the
// short layout are laid out otherwise, and may be shorter).
void Hit(item& it, item& hitter, int part) {
  if (part < 0 || !it.Anim.Holds(static_cast<size_t>(part)) || it.Status.size != AIRSTRUCSIZE) {
    return;
  }
  if (!ReadDamage(static_cast<const AirStruc&>(it)).full) return;
  GetEngine3dHooks().updateDamageState(&it, &hitter, it.Anim.At(static_cast<size_t>(part)), 255, 4,
                                       0);
}

}  // namespace

void SimpleTurningFight(AirStruc& aircraft) {
  if (TargetClass(aircraft) == 0) {
    SimpleBomberAttack(aircraft);
    return;
  }
  if (aircraft.ai.ManStep == 0) {
    aircraft.SetTimer(kPursuitTime);
    aircraft.ai.ManStep = 1;
  }
  item* target = aircraft.ai.unfriendly;
  if (target == nullptr) return;
  if (ManoeuvreTimeLeft(aircraft) <= 0) EndToTransition(aircraft);

  aircraft.CalcRangeHdgPitch(target->World);
  const SLong e = std::abs(AngleDiff(Intercept().hdg, aircraft.hdg));
  SetThrustPercent(aircraft, ThrustFrac());
  if (e <= kEighth - 1 && Intercept().range < kLiftTurnRange) {
    InterceptWithLead(aircraft, *target);
    LiftVectorTurn(aircraft, AngleDiff(Intercept().hdg, aircraft.hdg),
                   AngleDiff(Intercept().pitch, aircraft.pitch), false);
  } else {
    PitchTo(aircraft, AngleSigned(Intercept().pitch));
    const SLong error = AngleDiff(Intercept().hdg, aircraft.hdg);
    const SLong bank = error >= kFullBankError ? kPursuitBank : std::max(10 * error, -kPursuitBank);
    TurnToHdg(aircraft, bank);
  }

  if (aircraft.ai.manoeuvre == MANOEUVRE_DIVEANDZOOM) return;
  // On target: the heading error to the target itself (not to the led aim point, which the
  // lift-vector turn has already turned toward) and the pitch error to the aim.
  if (e < kOnTargetError &&
      std::abs(AngleDiff(Intercept().pitch, aircraft.pitch)) < kOnTargetError) {
    aircraft.formationword |= kOnTargetBit;
    aircraft.SetTimer(kOnTargetTime);
  }
  const AirStruc* lead = aircraft.fly.leadflight;
  if (lead != nullptr && lead->ai.manoeuvre == MANOEUVRE_TOPCOVER) EndToTransition(aircraft);
  if ((aircraft.manoeuvretime == 0 && aircraft.World.Y < kLowFloor) ||
      Intercept().range > kLostRange || std::abs(AngleSigned(aircraft.pitch)) > kSteepPitch) {
    EndToTransition(aircraft);
  }
  if (Math_Lib.Rnd() < (256 - FlyingFactor(aircraft)) / 16) {
    aircraft.ai.manoeuvre = MANOEUVRE_SCISSORS;
    aircraft.ai.ManStep = 0;
  }
}

void SimpleSnapShot(AirStruc& aircraft) {
  SimpleTurningFight(aircraft);
}

void SimpleStayOnTail(AirStruc& aircraft) {
  SimpleTurningFight(aircraft);
}

void SimpleBomberAttack(AirStruc& aircraft) {
  item* target = aircraft.ai.unfriendly;
  if (aircraft.ai.ManStep == 0) {
    aircraft.SetTimer(kPursuitTime);
    aircraft.ai.ManStep = 1;
  }
  if (target != nullptr) {
    SetThrustPercent(aircraft, 100);
    // The aim point: the gun lead close in; farther out where the target will be when the
    // aircraft has closed the distance along the target's track.
    Coords3D aim;
    if (DistanceSq(target->World, aircraft.World) < kLeadRangeSq) {
      aircraft.CalcRangeHdgPitch(target->World);
      aim = OffsetPoint(target->World, LeadOffset(aircraft, *target));
    } else {
      const Coords3D tvel = VelocityCoords(*target);
      const double speed = std::sqrt(DotProduct(tvel, tvel));
      double t = 0.0;
      if (speed > 0.0) {
        const double along = DotProduct(Difference(target->World, aircraft.World), tvel) / speed;
        const Coords3D own{aircraft.vel_x, aircraft.vel_y, aircraft.vel_z};
        const double closure = DotProduct(Difference(own, tvel), tvel) / speed;
        // No closure (or an opening one) leads by nothing.
        if (closure > 0.0) t = std::clamp(kAimAheadFactor * along / closure, 0.0, kMostAimAhead);
      }
      aim = Ahead(target->World, tvel, t);
    }
    aircraft.CalcRangeHdgPitch(aim);
    if (Intercept().range < kWobbleRange) {
      const SLong r = TickRandomByte();
      const SLong spread = kWobbleSkill - aircraft.ai.combatskill;
      Intercept().pitch = ANGLES(Intercept().pitch + spread * (2 * r) / 128);
      Intercept().hdg = ANGLES(Intercept().hdg + spread * r / 128);
    }
    const SLong error = AngleDiff(Intercept().hdg, aircraft.hdg);
    PitchTo(aircraft, AngleSigned(Intercept().pitch));
    const SLong bank = error > kAttackBankError    ? kPursuitBank
                       : error < -kAttackBankError ? -kPursuitBank
                                                   : 5 * error;
    TurnToHdg(aircraft, bank);
  }
  // One pass of at most 15 s: it ends into the transition when its countdown runs out.
  TimedEnd(aircraft);
}

void SimpleWeldedWingMan(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    aircraft.fly.thrustpercent = 100;
    aircraft.SetTimer(kWingmanTime);
    aircraft.ai.ManStep = 1;
  }
  if (!WingmanThreatCheck(aircraft)) return;
  AirStruc* leader = aircraft.leader != nullptr ? static_cast<AirStruc*>(aircraft.leader)
                                                : aircraft.fly.leadflight;
  const AirStruc* lead = aircraft.fly.leadflight;
  if (leader == nullptr || (lead != nullptr && lead->ai.manoeuvre == MANOEUVRE_TOPCOVER)) {
    EndToTransition(aircraft);
    return;
  }
  Coords3D aim = leader->World;
  aim.Y += aircraft.ai.morale * kMoraleRise;
  aircraft.CalcRangeHdgPitch(aim);
  const SLong dh = AngleDiff(Intercept().hdg, aircraft.hdg);
  const SLong dp = AngleDiff(Intercept().pitch, aircraft.pitch);
  const SLong leaderRoll = AngleSigned(leader->roll);
  if (std::abs(dh) > kNearError || std::abs(dp) > kNearError ||
      std::abs(leaderRoll) > kLeaderSteepRoll) {
    LiftVectorTurn(aircraft, dh, dp, true);
  } else {
    TurnToHdg(aircraft, std::clamp<SLong>(leaderRoll + 4 * dh, -kQuarterTurn, kQuarterTurn));
    PitchTo(aircraft, AngleSigned(Intercept().pitch));
  }
  const SQuad spacing = aircraft.ai.morale > kCloseMorale
                            ? SQuad{aircraft.ai.morale} * kCloseSpacingPerMorale
                            : SQuad{kSpacing};
  const SQuad offset = std::clamp<SQuad>(25 * (SQuad{Intercept().range} - spacing),
                                         -kMostSpeedOffset, kMostSpeedOffset);
  const SQuad leaderVel = leader->vel_;
  if (leaderVel + offset < aircraft.vel_) {
    aircraft.fly.thrustpercent = 0;
    if (aircraft.vel_ > leaderVel + kSpeedMargin) {
      aircraft.vel_ = static_cast<SLong>(leaderVel + kSpeedMargin);
    }
  } else {
    // Written directly: above the usual 100, to catch up.
    aircraft.fly.thrustpercent = kWingmanChase;
    if (aircraft.vel_ < leaderVel - kSpeedMargin) {
      aircraft.vel_ = static_cast<SLong>(leaderVel - kSpeedMargin);
    }
  }
}

void SimpleTransition(AirStruc& aircraft) {
  AirStrucAi& ai = aircraft.ai;
  if (ai.ManStep == 0) {
    aircraft.SetTimer(kTransitionTime);
    SetThrustPercent(aircraft, ThrustFrac());
    ai.ManStep = 1;
  }
  if (ai.ManStep == 1) {
    PitchTo(aircraft, 0);
    TurnToHdg(aircraft, 0);
    const SLong left = ManoeuvreTimeLeft(aircraft);
    const SLong pitch = AngleSigned(aircraft.pitch);
    const SLong roll = AngleSigned(aircraft.roll);
    debug_trace::Trace(kTraceTransition, kSimpleTransitionFile,
                       "Simple Transition PHASE1  ManoeuvreTimeLeft ()= %i pitch= %d roll= %d "
                       "ANGLES_4= %d\n",
                       static_cast<int>(left), static_cast<int>(pitch), static_cast<int>(roll),
                       static_cast<int>(kLevelTolerance));
    if (left > 0 && (std::abs(pitch) >= kLevelTolerance || std::abs(roll) >= kLevelTolerance)) {
      return;
    }
    UWord settle = kSimpleSettleTime;
    if (ai.unfriendly != nullptr) {
      const double d2 = DistanceSq(ai.unfriendly->World, aircraft.World);
      const int band = d2 < kNearSq ? 0 : d2 > kFarSq ? 2 : 1;
      // Later rows override earlier ones.
      static constexpr UWord kNovice[3] = {100, 175, 200};
      static constexpr UWord kRegular[3] = {75, 125, 150};
      static constexpr UWord kAce[3] = {50, 75, 100};
      static constexpr UWord kTerminator[3] = {25, 50, 75};
      const SLong s = ai.combatskill;
      if (s < 75) settle = kNovice[band];
      if (s >= 90 && s <= 164) settle = kRegular[band];
      if (s > 179 && s != 255) settle = kAce[band];
      if (selection::Terminator()) settle = kTerminator[band];
    }
    aircraft.SetTimer(settle);
    ai.ManStep = 2;
    return;
  }
  PitchTo(aircraft, 0);
  TurnToHdg(aircraft, 0);
  if (ManoeuvreTimeLeft(aircraft) > 0) return;
  Model* model = aircraft.fly.pModel;
  AirStruc* enemy = model != nullptr && model->EngageAircraft == &aircraft && ai.engagestarted == 1
                        ? model->EngageEnemy
                        : nullptr;
  if (enemy != nullptr) {
    // The chooser's pick without its rule that keeps a transition going (that rule would
    // only start another transition and lose the engagement).
    ai.manoeuvre = static_cast<UByte>(EngagedManoeuvre(aircraft, *enemy));
    model->EngageAircraft = nullptr;
    model->EngageEnemy = nullptr;
    ai.engagestarted = 0;
  } else {
    EndToSelect(aircraft);
  }
  ai.ManStep = 0;
}

void SimpleDefault(AirStruc& aircraft) {
  if (aircraft.ai.ManStep == 0) {
    SetThrustPercent(aircraft, ThrustFrac());
    const bool left = aircraft.ai.unfriendly == nullptr || routine::TargetLeftOrAhead(aircraft);
    aircraft.ai.desiredroll = static_cast<SWord>(left ? -kQuarterTurn : kQuarterTurn);
    aircraft.SetTimer(kDefaultTime);
    aircraft.ai.ManStep = 1;
  }
  TurnToHdg(aircraft, aircraft.ai.desiredroll);
  PitchTo(aircraft, 0);
  TimedEnd(aircraft);
}

void SimpleCollide(AirStruc& aircraft) {
  AirStrucAi& ai = aircraft.ai;
  if (ai.ManStep == 0) {
    ai.ManStep = 1;
    return;
  }
  item* target = ai.unfriendly;
  if (target == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (ai.ManStep == 1) {
    aircraft.CalcRangeHdgPitch(target->World);
    const SLong range = Intercept().range;
    if (range < kImpactRange) ai.ManStep = 2;
    const double closing = ClosingSpeed(aircraft, *target, range);
    if (closing > kLeadClosing) {
      aircraft.CalcRangeHdgPitch(Ahead(target->World, VelocityCoords(*target), range / closing));
    }
    SetThrustPercent(aircraft, 100);
    PitchTo(aircraft, AngleSigned(Intercept().pitch));
    RollForHeading(aircraft, AngleSigned(Intercept().hdg));
    return;
  }
  // The impact.
  aircraft.CalcRangeHdgPitch(target->World);
  const SLong bearing = AngleDiff(Intercept().hdg, aircraft.hdg);
  const double closing = ClosingSpeed(aircraft, *target, Intercept().range);
  using namespace aircraft_anim;
  if (closing > kWingClosing) {
    Hit(aircraft, *target, LEFTWINGIN);
    Hit(aircraft, *target, RIGHTWINGIN);
    Hit(*target, aircraft, LEFTWINGIN);
    return;
  }
  const HitParts own = PartsByBearing(bearing);
  for (int i = 0; i < own.count; ++i) Hit(aircraft, *target, own.part[i]);
  // The bearing of the aircraft from the target, off the target's nose.
  const AirStruc* hit = TargetAircraft(aircraft);
  if (hit == nullptr) return;
  const SLong back = ANGLES(Intercept().hdg + 32768);
  const SLong theirs = AngleDiff(back, hit->hdg);
  const HitParts other = PartsByBearing(theirs);
  for (int i = 0; i < other.count; ++i) Hit(*target, aircraft, other.part[i]);
}

}  // namespace ai
