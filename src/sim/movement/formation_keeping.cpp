#include "sim/movement/formation_keeping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/math_lib.h"
#include "sim/movement/movement_primitives.h"
#include "sim/common/sim_shared.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

Coords3D SteeringAimPoint;

namespace {

using sim_shared::GroundUnder;

// Beyond these the leader is hard to follow: bank and pitch (15 degrees; 60 degrees of bank
// for a follower that leads its flight or is within 15000 of the leader).
constexpr SLong kLeaderSteady = 2731;
constexpr SLong kLeaderSteadyNear = 10923;
constexpr float kNearLeader = 15000.0f;
constexpr SLong kGroundClearance = 5000;
// Off the leader's heading by more than this (5 degrees) a follower catches up.
constexpr SLong kHeadingOff = 908;
// The slot: close within 5000, far (the near flag goes) beyond 10000.
constexpr double kCloseSquared = 2.5e7;
constexpr double kFarSquared = 1e8;
// A low slot near the ground is raised.
constexpr SLong kLowSlot = 100000;
constexpr SLong kSlotLift = 10000;
// Lead times of the catch-up, centiseconds.
constexpr SLong kLeadBehindNotClosing = 2000;
constexpr SLong kLeadAheadNotClosing = 6000;
constexpr SLong kLeadMin = 256;
constexpr SLong kLeadMinBomber = 1024;
constexpr SLong kLeadMax = 3000;
constexpr SLong kSlowLeaderLift = 30480;
// Settled on a far slot, the catch-up holds its course for a while.
constexpr float kFarCountdown = 1e12f;
constexpr float kMidCountdown = 1e10f;
constexpr UWord kSlotLongHold = 3000;
constexpr UWord kSlotShortHold = 500;
// A slot this far from a locked follower unlocks it.
constexpr SLong kSnapReach = 1000;
constexpr SLong kInPlace = 50;
constexpr SLong kMinClosing = 5000;
constexpr SLong kFullSpeedAhead = 99999;
constexpr SLong kFullSpeed = 1000000000;
// Reference codes of the heavy bombers, which fly their own formation pace.
constexpr int kHeavyBombers[] = {19, 20, 22};

UWord Reached(const AirStruc& aircraft) {
  return aircraft.formationword & FORMATION_REACHED_BITS;
}

void SetReached(AirStruc& aircraft, UWord state) {
  aircraft.formationword =
      static_cast<UWord>((aircraft.formationword & ~FORMATION_REACHED_BITS) | state);
}

void ClearSlowDown(AirStruc& aircraft) {
  aircraft.formationword &= static_cast<UWord>(~FORMATION_SLOWDOWN_BITS);
}

// The follower asks its leader for a little less speed.
void AskLeaderToSlow(AirStruc& leader) {
  leader.formationword = static_cast<UWord>((leader.formationword | 1) & ~2u);
}

bool HeavyBomber(const AirStruc& aircraft) {
  if (aircraft.classtype == nullptr) return false;
  const int code = QavetType(static_cast<int>(aircraft.classtype->qavet_HeavyBombers),
                             "classtype->qavet_HeavyBombers");
  return std::find(std::begin(kHeavyBombers), std::end(kHeavyBombers), code) !=
         std::end(kHeavyBombers);
}

SLong SignedAbs(Angles a) {
  return std::abs(static_cast<SLong>(AngleSigned(a)));
}

SLong MinvelOf(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->Minvel() : 0;
}

// The follower's slot, a frame step behind the leader's present position: the leader has
// moved already (or moves after), and the follower advances by the same velocity.
Coords3D SlotBehindLeader(const AirStruc& aircraft, const AirStruc& leader) {
  Coords3D slot = aircraft.FormationPos(&leader).pos;
  const SQuad ft = FrameTime();
  slot.X -= static_cast<SLong>(leader.vel_x * ft / 10000);
  slot.Y -= static_cast<SLong>(leader.vel_y * ft / 10000);
  slot.Z -= static_cast<SLong>(leader.vel_z * ft / 10000);
  return slot;
}

bool HardToFollow(const AirStruc& aircraft, const AirStruc& leader, float leaderSquared) {
  const bool leadsFlight = (aircraft.formation & 0xF0) == 0;
  const SLong bankLimit =
      leadsFlight || leaderSquared < kNearLeader * kNearLeader ? kLeaderSteadyNear : kLeaderSteady;
  if (SignedAbs(leader.roll) > bankLimit || SignedAbs(leader.pitch) > kLeaderSteady) return true;
  if (!World_Tick.accelerated && leader.vel_ < MinvelOf(leader)) return true;
  if (aircraft.World.Y < GroundUnder(aircraft) + kGroundClearance) return true;
  // Once in 256 model steps the formation is looked at afresh.
  const Model* model = aircraft.fly.pModel;
  return model != nullptr && (model->StepCount & 0xff) == 0;
}

struct SlotOffset {
  double lateral = 0;  // x, across the leader's track
  double along = 0;    // z, along it
  double squared = 0;  // 3D distance squared
};

SlotOffset OffsetInLeaderAxes(const AirStruc& aircraft, const AirStruc& leader,
                              const Coords3D& slot) {
  const double dx = static_cast<double>(slot.X) - aircraft.World.X;
  const double dy = static_cast<double>(slot.Y) - aircraft.World.Y;
  const double dz = static_cast<double>(slot.Z) - aircraft.World.Z;
  double s, c;
  Math_Lib.SinCos(leader.hdg, s, c);
  SlotOffset o;
  o.lateral = dx * c - dz * s;
  o.along = dx * s + dz * c;
  o.squared = dx * dx + dy * dy + dz * dz;
  return o;
}

// Far from the slot, or not yet flying with the leader: aims at where the slot will be after
// a lead time and flies there. Returns whether its speed is driven by the slot behind it.
bool CatchUp(AirStruc& aircraft, const AirStruc& leader, const Coords3D& slot,
             const SlotOffset& offset, float leaderSquared) {
  const double x = offset.lateral;
  const double z = offset.along;
  double lead;
  bool speedDriven = false;
  if (std::fabs(x) > std::fabs(z)) {
    double s, c;
    Math_Lib.SinCos(leader.hdg, s, c);
    const double across = aircraft.vel_x * c - aircraft.vel_z * s;
    const double most = std::fabs(x) / 10;
    lead = across != 0 ? std::min(20000 * x / across, most) : most;
  } else if (z > 0) {
    // Behind the slot: closing by the speed difference.
    const double closing = static_cast<double>(aircraft.vel_) - leader.vel_;
    lead = closing > 0 ? z * 20000 / closing : kLeadBehindNotClosing;
    speedDriven = true;
  } else {
    const double closing = static_cast<double>(leader.vel_) - aircraft.vel_;
    lead = closing > 0 ? -z * 20000 / closing : kLeadAheadNotClosing;
  }
  const bool bomber = aircraft.classtype != nullptr && aircraft.classtype->AerobaticClass() == 0;
  const SLong leadTime =
      static_cast<SLong>(std::clamp(lead, static_cast<double>(bomber ? kLeadMinBomber : kLeadMin),
                                    static_cast<double>(kLeadMax)));

  Coords3D aim = slot;
  aim.X += static_cast<SLong>(static_cast<SQuad>(leader.vel_x) * leadTime / 10000);
  aim.Y += static_cast<SLong>(static_cast<SQuad>(leader.vel_y) * leadTime / 10000);
  aim.Z += static_cast<SLong>(static_cast<SQuad>(leader.vel_z) * leadTime / 10000);
  if (leader.classtype != nullptr && leader.vel_ < leader.classtype->LandingSpeed()) {
    aim.Y += kSlowLeaderLift;
  }
  // Never dive more than half-way to the ground in one catch-up.
  aim.Y = std::max(aim.Y, static_cast<SLong>(
                              (static_cast<SQuad>(aircraft.World.Y) + GroundUnder(aircraft)) / 2));
  SteeringAimPoint = aim;

  aircraft.CalcRangeHdgPitch(aim);
  // No steeper than the type's best climb, as on the route: the speed only falls to its floor
  // on a climb, so a follower far below its slot would otherwise rise at a stall speed faster
  // than the type can climb at all.
  if (const Angles best = CalcBestClimbPitch(aircraft);
      AngleSigned(Intercept().pitch) > AngleSigned(best)) {
    Intercept().pitch = best;
  }
  const bool pitched = PitchToReqStep(aircraft);
  const SLong delta = AngleSigned(ANGLES(aircraft.hdg - Intercept().hdg));
  const SLong rollStep = RollStepToReq(aircraft, ANGLES(BankForTurn(delta)));
  aircraft.roll = ANGLES(aircraft.roll + rollStep);
  const SLong rate = aircraft.CalcRollTurnRate();
  if (std::abs(rate) >= std::abs(delta)) {
    aircraft.hdg = Intercept().hdg;
  } else {
    aircraft.hdg = ANGLES(aircraft.hdg - rate);
  }
  const bool speedReached = MatchSpeed(aircraft, leader, static_cast<SLong>(z));
  aircraft.CalcVelXYZ();
  if (pitched && speedReached && rollStep == 0 && aircraft.hdg == Intercept().hdg) {
    if (leaderSquared > kFarCountdown) {
      aircraft.SetTimer(kSlotLongHold);
    } else if (leaderSquared > kMidCountdown) {
      aircraft.SetTimer(kSlotShortHold);
    }
  }
  return speedDriven;
}

}  // namespace

bool MatchSpeed(AirStruc& aircraft, const AirStruc& leader, SLong z) {
  if (z > kFullSpeedAhead) return SpeedToward(aircraft, kFullSpeed);
  double root;
  double sign;
  if (z <= 0) {
    root = static_cast<double>(aircraft.CalcClimbRate(kFullSpeed)) * 2000.0 * -z;
    sign = -1;
  } else {
    root = -static_cast<double>(aircraft.CalcClimbRate(0)) * 2000.0 * z;
    sign = 1;
  }
  SLong wanted = leader.vel_;
  if (root > 0) wanted += static_cast<SLong>(sign * std::sqrt(root));
  wanted = std::max(wanted, MinvelOf(aircraft));
  const SLong before = aircraft.vel_;
  SpeedToward(aircraft, wanted);
  if ((before < wanted && aircraft.vel_ > wanted) || (before > wanted && aircraft.vel_ < wanted)) {
    aircraft.vel_ = wanted;
  }
  return aircraft.vel_ == wanted;
}

bool MatchLeader(AirStruc& aircraft, const AirStruc& leader) {
  Intercept().pitch = leader.pitch;
  PitchToReqStep(aircraft);
  aircraft.hdg = leader.hdg;
  aircraft.roll = ANGLES(aircraft.roll + RollStepToReq(aircraft, leader.roll));

  const SLong closing =
      std::max<SLong>(kMinClosing, std::abs(static_cast<SLong>(aircraft.vel_ - leader.vel_)));
  aircraft.vel_ = leader.vel_ + closing;
  const double dx = static_cast<double>(SteeringAimPoint.X) - aircraft.World.X;
  const double dy = static_cast<double>(SteeringAimPoint.Y) - aircraft.World.Y;
  const double dz = static_cast<double>(SteeringAimPoint.Z) - aircraft.World.Z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  aircraft.vel_x = leader.vel_x;
  aircraft.vel_y = leader.vel_y;
  aircraft.vel_z = leader.vel_z;
  if (length > 0) {
    aircraft.vel_x += static_cast<SLong>(closing * dx / length);
    aircraft.vel_y += static_cast<SLong>(closing * dy / length);
    aircraft.vel_z += static_cast<SLong>(closing * dz / length);
  }
  return std::fabs(dx) <= kInPlace && std::fabs(dy) <= kInPlace && std::fabs(dz) <= kInPlace;
}

void FormationSnap(AirStruc& aircraft, AirStruc& leader) {
  // Level with its leader the follower flies on by the leader's velocity, which it has just
  // taken, and stays in its slot by itself; one off the leader's heading or pitch has lost the
  // lock and flies on to catch up. Only a banked follower, which the common velocity would
  // carry out of its slot in the turn, is put back into it.
  if (!aircraft.CopyLeaderAttitude(leader)) {
    const Coords3D slot = SlotBehindLeader(aircraft, leader);
    if (aircraft.Distance(slot) > kSnapReach) {
      SetReached(aircraft, 0);
    } else {
      aircraft.World = slot;
    }
  }
  AdvanceAndGroundCheck(aircraft, true);
  // The throttle runs for every follower: it burns the fuel and counts the model's frames.
  AutoThrottle(aircraft, true);
  aircraft.uniqueID.loadflag = 1;
}

void FormationKeep(AirStruc& aircraft, AirStruc& leader) {
  const float leaderSquared = aircraft.DistanceSquared(leader.World);
  if (HardToFollow(aircraft, leader, leaderSquared)) SetReached(aircraft, 0);

  if (Reached(aircraft) == FORMATION_LOCKED) {
    // A heavy bomber flies its own pace: its followers' requests to slow down go no further
    // up. Either way the follower stays in its slot (held back, it would hang in the air while
    // its followers ask it again every frame).
    const bool ownPace = (aircraft.formationword & FORMATION_SLOWDOWN_BITS) != 0 &&
                         HeavyBomber(leader) && !HeavyBomber(aircraft);
    if (!ownPace) AskLeaderToSlow(leader);
    ClearSlowDown(aircraft);
    FormationSnap(aircraft, leader);
    return;
  }

  bool speedDriven = false;
  if (ManoeuvreTimeLeft(aircraft) <= 0) {
    Coords3D slot = SlotBehindLeader(aircraft, leader);
    if (slot.Y < kLowSlot && slot.Y - GetLandscapeHooks().groundLevelAt(slot) < kGroundClearance) {
      slot.Y += kSlotLift;
    }
    SteeringAimPoint = slot;
    const SlotOffset offset = OffsetInLeaderAxes(aircraft, leader, slot);
    if (offset.squared > kFarSquared) aircraft.ai.formationnear = 0;
    SetReached(aircraft, offset.squared < kCloseSquared ? FORMATION_CLOSE : 0);

    const bool close = Reached(aircraft) == FORMATION_CLOSE;
    if (!close || aircraft.vel_ <= MinvelOf(aircraft) ||
        SignedAbs(ANGLES(aircraft.hdg - leader.hdg)) > kHeadingOff ||
        SignedAbs(leader.roll) > kLeaderSteadyNear) {
      speedDriven = CatchUp(aircraft, leader, slot, offset, leaderSquared);
    } else {
      aircraft.CalcRangeHdgPitch(slot);
      MatchSpeed(aircraft, leader, static_cast<SLong>(offset.along));
      if (MatchLeader(aircraft, leader) || World_Tick.accelerated) {
        SetReached(aircraft, FORMATION_LOCKED);
      }
    }
  }

  if (!speedDriven) {
    AskLeaderToSlow(leader);
    ClearSlowDown(aircraft);
  }
  AdvanceAndGroundCheck(aircraft, true);
  AutoThrottle(aircraft, true);
}

namespace formation_keeping {
void ResetForTests() {
  SteeringAimPoint = Coords3D{};
}
}  // namespace formation_keeping
