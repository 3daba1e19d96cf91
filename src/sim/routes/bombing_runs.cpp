// AUTO_BOMB: the level run of horizontal bombers, their wingmen dropping with the leader, the
// dive attack of dive bombers and fighter-bombers, and the regroup after it.

#include "sim/routes/bombing_runs.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/routes/bombing_helpers.h"
#include "sim/host/world_events.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/group_walk.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movement_primitives.h"
#include "sim/routes/route_following.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/transients/transient_manager.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace {

using sim_items::AerobaticFactor;
using sim_items::AsAircraft;
using sim_items::Radio;

using manoeuvre_step::kManoeuvreBits;
using manoeuvre_step::SetStep;
using manoeuvre_step::Step;

// Debug channels and their files.
constexpr SLong kChannelDive = 49;
constexpr SLong kChannelStart = 50;

// A formation flying above this height bombs on its lead flight (level run); above the second a
// dive bomber escorted by level bombers keeps with them.
constexpr SLong kHighFormation = 200000;
constexpr SLong kHighDiveFormation = 250000;

// Radio priorities (flags).
constexpr SLong kRadioCall = 0x4C;
constexpr SLong kRadioRelease = 0x51;
constexpr SLong kRadioRunOver = 0x1A;
constexpr SLong kRadioDead = 0x20F;

// The level run.
constexpr double kFallRoot = 4.2;
constexpr double kFallLinear = 0.0015;
constexpr double kWindScale = 0.0001;
constexpr double kThrowSquare = -5.056e-9;
constexpr double kThrowLinear = 9.421e-5;
constexpr SLong kReleaseMargin = 1000;
constexpr SLong kOnHeading = 183;
constexpr SLong kOvershootFallTimes = 3;
constexpr SLong kAlertValue = 60000;
// The level run aims at element 1 of the target group.
constexpr SLong kLevelAimElement = 1;

// The follower's random wait before it drops and before it shuts its doors.
constexpr SLong kFollowerWait = 512;

// The dive attack.
constexpr SLong kDiveAbove = 150000;
constexpr SLong kDiveHeightMargin = 10000;
constexpr SLong kDiveBand = 10000;
constexpr SLong kBelowApproach = 20000;
constexpr SLong kApproachRadius = 550000;
constexpr SLong kWindUpRadius = 500000;
constexpr SLong kRegroupRadius = 600000;
constexpr Angles kPitchDown40 = ANGLES(0xE38E);
constexpr Angles kPitchUp10 = ANGLES(1820);
constexpr Angles kPitchUp20 = ANGLES(0x0E39);
constexpr Angles kRegroupClimb = ANGLES(909);
constexpr SLong kRegroupHeight = 300000;
constexpr UWord kWaitForOthers = 500;
constexpr UWord kWindUpCheck = 1000;
constexpr UWord kChosenWait = 256;
constexpr SLong kBandIndexModulo = 64;
constexpr SLong kDiveBomberCode = 32;
constexpr UByte kAttackBombs = LT_BOMB;
constexpr double kRollInShift = 384, kRollInScale = 10 * 0.3;
constexpr double kDiveShift = 400, kDiveScale = 50 * 0.3;
constexpr SLong kRollInSteep = 13744;
constexpr SLong kBankTurn = 909;
constexpr SLong kRollInBank = 15110;
constexpr SLong kDiveSpeed = 1750000;
constexpr double kBrakeRate = 2.5;
constexpr SLong kPullOutMinPitch = 1820;
constexpr SLong kStrafeAim = 455;
constexpr SLong kStrafeMinTime = 150;
constexpr SLong kDiveBomberFloor = 70000;
constexpr SLong kPullOutDone = 75000;
constexpr SLong kTimeLimit = 32767;
constexpr double kGravityHalf = 0.0490325;
constexpr SLong kDefaultMuzzleVelocity = 8110000;
// The map's movecode of an aircraft standing in a grouped record.
constexpr UByte kMapMoveCode = 51;

// ---- Small helpers ----

UByte FormationPosition(const AirStruc& a) {
  return static_cast<UByte>(a.formation >> 4);
}

bool IsFlightLeader(const AirStruc& a) {
  return FormationPosition(a) == 0;
}

WayPoint* CurrentWaypoint(const AirStruc& a) {
  item* wp = a.waypoint;
  return wp != nullptr && wp->Status.size == WAYPOINTSIZE ? static_cast<WayPoint*>(wp) : nullptr;
}

// The target of the current waypoint; null while it is pending.
item* CurrentWaypointTarget(const AirStruc& a) {
  const WayPoint* wp = CurrentWaypoint(a);
  if (wp == nullptr || wp->target == WayPoint::PendingTarget()) return nullptr;
  return wp->target;
}

SLong WaypointHeight(const AirStruc& a) {
  WayPoint* wp = CurrentWaypoint(a);
  return wp != nullptr ? GetWaypointWorldPos(wp).Y : 0;
}

// A leader of the level run: first of its flight, unless a high formation bombs on its lead
// flight.
bool IsLevelLeader(const AirStruc& a) {
  return IsFlightLeader(a) && !(WaypointHeight(a) > kHighFormation && a.fly.leadflight != nullptr);
}

AirStruc* LeaderOrLeadFlight(const AirStruc& a) {
  if (AirStruc* lead = AsAircraft(a.leader)) return group_walk::Live(lead);
  return group_walk::Live(a.fly.leadflight);
}

// Counts the countdown down; true while it ran this frame.
bool CountingDown(AirStruc& a) {
  if (a.manoeuvretime == 0) return false;
  ManoeuvreTimeLeft(a);
  return true;
}

void SetCountdown(AirStruc& a, double centiseconds) {
  a.SetTimer(static_cast<UWord>(std::clamp(centiseconds, 0.0, 65535.0)));
}

void Doors(AirStruc& a, UByte state) {
  GetEngine3dHooks().setBombDoors(&a, state);
}

SLong Release(AirStruc& a, World& world) {
  return GetEngine3dHooks().releaseBombs(&a, &world);
}

unsigned Hex(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// The buddy the AI finds for the aircraft.
item* FindAiBuddy(AirStruc& a) {
  return GetAiHooks().findBuddy(&a);
}

// The player's aircraft when he flies in the squadron, else the buddy.
item* FindBuddyOrPlayer(AirStruc& a) {
  if (AirStruc* player = GetAiHooks().playerInSquadron(&a)) return player;
  return FindAiBuddy(a);
}

void MarkTarget(const item* target) {
  if (target != nullptr) Transient_Manager.AlertGroup(target->UID(), kAlertValue);
}

void RefreshTargetAlert(const item* target) {
  if (target != nullptr) Transient_Manager.RefreshAlert(target);
}

// Back on the route at the next waypoint of the aircraft's own band.
void ToNextBandWaypoint(AirStruc& a) {
  if (WayPoint* wp = CurrentWaypoint(a)) a.waypoint = FindUIDBandNode(wp, a);
  a.SetMoveCode(AUTO_FOLLOWWP);
  a.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  a.SetTimer(0);
  a.ai.unfriendly = nullptr;
}

// The end of a level run (and of a run without a target): the target's alert refreshed, the
// run's state cleared and the doors shut.
void EndRun(AirStruc& a) {
  RefreshTargetAlert(a.ai.unfriendly);
  world_events::Note("run-over", a.UID(),
                     a.ai.unfriendly != nullptr ? a.ai.unfriendly->UID() : UniqueID{0});
  ToNextBandWaypoint(a);
  a.ai.ManStep = 0;
  Doors(a, BOMB_DOORS_CLOSED);
}

void Advance(AirStruc& a) {
  a.CalcVelXYZ();
  AdvanceAndGroundCheck(a, true);
  AutoThrottle(a, true);
}

SLong Cruise(const AirStruc& a) {
  return a.classtype != nullptr ? a.classtype->Cruisevel() : 0;
}

bool IsDiveBomberType(const AirStruc& a) {
  if (a.classtype == nullptr) return false;
  return QavetType(static_cast<int>(a.classtype->qavet_AutoDiveBomb),
                   "classtype->qavet_AutoDiveBomb") == kDiveBomberCode;
}

bool IsGroupRecord(const AirStruc& a) {
  return a.fly.numinsag != 0;
}

// The muzzle speed of the aircraft's guns (the first gun or cannon record).
SLong MuzzleVelocity(AirStruc& a) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  for (int n = 0; n < launcher_record::Count(a); ++n) {
    WeaponLauncherInfo info;
    const UByte* record = engine.findWeaponLauncher(&a, n, -1, info);
    if (record != nullptr && LauncherFamily(record[launcher_record::TYPE]) < LT_BOMB) {
      return info.velocity;
    }
  }
  return kDefaultMuzzleVelocity;
}

// ---- The level run ----

struct LevelAim {
  double fallTime = 0;
  double forwardThrow = 0;
};

LevelAim AimLevelRun(AirStruc& a, item& target) {
  LevelAim aim;
  aim.fallTime = BombFallTime(a.World.Y - target.World.Y);
  SLong wx = 0, wy = 0, wz = 0;
  GetLandscapeHooks().getWindAtAlt(a.World.Y, wx, wy, wz);
  Coords3D point = target.World;
  ElementPosition(&target, kLevelAimElement, point);
  const double drift = aim.fallTime * kWindScale;
  point.X -= static_cast<SLong>(wx * drift);
  point.Y = a.World.Y - static_cast<SLong>(wy * drift);
  point.Z -= static_cast<SLong>(wz * drift);
  a.CalcRangeHdgPitch(point);
  const double t = aim.fallTime;
  aim.forwardThrow = a.vel_ * kThrowSquare * t * t + a.vel_ * kThrowLinear * t;
  return aim;
}

void LevelRunIn(AirStruc& a, World& world) {
  item* target = a.ai.unfriendly;
  const LevelAim aim = AimLevelRun(a, *target);
  const double d = aim.forwardThrow;
  if (d - kReleaseMargin > Intercept().range) {
    // Past the release point: fly on straight, then turn back for another run.
    Intercept().hdg = a.hdg;
    SpeedToward(a, Cruise(a));
    const bool turned = TurnToHdgIntercept(a);
    const bool pitched = PitchToReqStep(a);
    if (turned && pitched) SetCountdown(a, kOvershootFallTimes * aim.fallTime);
  } else {
    PitchToReqStep(a);
    SpeedToward(a, Cruise(a));
    TurnToHdgIntercept(a);
    const SLong off = std::abs(AngleSigned(ANGLES(a.hdg - Intercept().hdg)));
    if (off < kOnHeading && d + kReleaseMargin > Intercept().range) {
      MarkTarget(target);
      if (WaypointHeight(a) > kHighFormation) {
        if (item* buddy = FindBuddyOrPlayer(a)) {
          Radio(RADIO_BOMB_RELEASE, kRadioRelease, &a, nullptr, buddy);
        }
      }
      SetCountdown(a, aim.fallTime);
      Release(a, world);
      SetStep(a, BOMB_LEVEL_RELEASING);
    }
  }
  a.CalcVelXYZ();
}

// ---- The dive attack ----

// The dive's working height: above the target and the waypoint.
SLong DiveHeight(const AirStruc& a, const item& target) {
  return std::max(target.World.Y + kDiveAbove, WaypointHeight(a)) + kDiveHeightMargin;
}

// Pitch down 40 degrees above the band, up 10 below it, level inside.
void PitchForBand(AirStruc& a, SLong low, SLong high) {
  if (a.World.Y > high) {
    Intercept().pitch = kPitchDown40;
  } else if (a.World.Y < low) {
    Intercept().pitch = kPitchUp10;
  } else {
    Intercept().pitch = ANGLES_0Deg;
  }
  PitchToReqStep(a);
}

// Every aircraft of the group at the step.
void GroupToStep(AirStruc& a, UByte step, bool done) {
  group_walk::ForEachMember(a, [&](AirStruc& m, SLong) {
    SetStep(m, step);
    if (done) m.ai.bombingdone = 1;
    return true;
  });
}

void Finished(AirStruc& a) {
  SetStep(a, BOMB_DIVE_REGROUP);
  a.ai.bombingdone = 1;
}

// Another group of the side is winding up on the same target.
bool OtherGroupWindingUp(const AirStruc& a, const item* target) {
  const AiHooks& ai = GetAiHooks();
  for (SLong i = 0; i < AI_KNOWN_AIRCRAFT; ++i) {
    AirStruc* other = ai.knownAircraft(i);
    if (other == nullptr || other == &a) continue;
    if (other->Nationality() != a.Nationality() || other->MoveCode() != AUTO_BOMB) continue;
    if (other->ai.unfriendly != target) continue;
    if (GroupHasStep(*other, BOMB_DIVE_WINDUP) || GroupHasStep(*other, BOMB_DIVE_CHOSEN)) {
      return true;
    }
  }
  return false;
}

// The point the aircraft aims at: its element (a dead one replaced by the next live one),
// shifted to the side by its place with bombs. False when no element stands.
bool DiveAimPoint(AirStruc& a, item& target, double shift, Coords3D& point) {
  SLong element = a.ai.manoeuvre & kManoeuvreBits;
  bool live = ElementPosition(&target, element, point);
  if (!live) {
    element = NextLiveElement(&target, element);
    if (element >= 0) {
      a.ai.manoeuvre = static_cast<UByte>((a.ai.manoeuvre & ~kManoeuvreBits) | element);
      live = ElementPosition(&target, element, point);
    }
  }
  if (a.weap.attackweapon == kAttackBombs) {
    const SLong s = static_cast<SLong>((FormationPosition(a) & 1) != 0 ? shift : -shift);
    point.X += s;
    point.Z += s;
  }
  return live;
}

double SkillShift(const AirStruc& a, double base, double scale) {
  return (base - a.ai.combatskill) * scale;
}

// Level through a wide turn: past 5 degrees the aircraft banks hard and turns by the bank.
void RollInTurn(AirStruc& a) {
  const SLong delta = AngleSigned(ANGLES(a.hdg - Intercept().hdg));
  if (std::abs(delta) > kBankTurn) {
    a.roll = ANGLES(a.roll + RollStepToReq(a, ANGLES(delta > 0 ? kRollInBank : -kRollInBank)));
    SLong rate = a.CalcRollTurnRate();
    if (std::abs(rate) > std::abs(delta)) rate = delta;
    a.hdg = ANGLES(a.hdg - rate);
  } else {
    TurnToHdgIntercept(a);
  }
}

void DiveBrakes(AirStruc& a, bool out) {
  if (IsGroupRecord(a) || a.Anim.IsNull()) return;
  const SLong step = static_cast<SLong>(kBrakeRate * FrameTime());
  const SLong now = aircraft_anim::Byte(a, DIVE_BRAKE_BYTE);
  aircraft_anim::SetByte(
      a, DIVE_BRAKE_BYTE,
      static_cast<UByte>(std::clamp<SLong>(out ? now + step : now - step, 0, 255)));
}

void DiveApproach(AirStruc& a, item& target) {
  const SLong h = DiveHeight(a, target);
  CircleToPoint(a, target.World, kApproachRadius);
  PitchForBand(a, h - kBelowApproach, h);
  SpeedToward(a, Cruise(a));
  if (a.manoeuvretime == 0) {
    if (OtherGroupWindingUp(a, &target)) {
      a.SetTimer(kWaitForOthers);
    } else {
      GroupToStep(a, BOMB_DIVE_WINDUP, false);
    }
  } else {
    CountingDown(a);
  }
  Advance(a);
}

void ChooseElement(AirStruc& a, item& target) {
  const UWord uid = a.UID();
  const SLong index = (uid - GetBandFromUID(uid)) % kBandIndexModulo;
  const SLong element = NearestLiveElement(&target, index);
  if (element < 0) {
    if (item* buddy = FindAiBuddy(a)) Radio(RADIO_BOMB_DEAD, kRadioDead, &a, nullptr, buddy);
    Finished(a);
    return;
  }
  a.ai.manoeuvre = static_cast<UByte>((a.ai.manoeuvre & ~kManoeuvreBits) | element);
  SetStep(a, BOMB_DIVE_CHOSEN);
  a.SetTimer(kChosenWait);
}

void DiveWindUp(AirStruc& a, item& target) {
  const SLong h = DiveHeight(a, target);
  const UByte step = Step(a);
  AirStruc* lead = LeaderOrLeadFlight(a);
  if (step == BOMB_DIVE_WINDUP && lead != nullptr && lead->MoveCode() == AUTO_BOMB &&
      Step(*lead) == BOMB_DIVE_WINDUP) {
    FormationKeep(a, *lead);
  } else {
    CircleToPoint(a, target.World, kWindUpRadius);
    PitchForBand(a, h - kDiveBand, h + kDiveBand);
    SpeedToward(a, Cruise(a));
    Advance(a);
  }
  if (step == BOMB_DIVE_WINDUP) {
    if (a.formation != 0) {
      // One at a time: a wingman waits for the one before it to be rolling in.
      if (!GroupHasStep(a, BOMB_DIVE_ROLLIN) || GroupHasStep(a, BOMB_DIVE_CHOSEN)) return;
    } else {
      if (CountingDown(a)) return;
      if (TargetDamageLevel(&target)) {
        GroupToStep(a, BOMB_DIVE_REGROUP, true);
        return;
      }
      a.SetTimer(kWindUpCheck);
    }
    ChooseElement(a, target);
    return;
  }
  // Step 2: the element is chosen; when the wait is over the attack begins with what is left.
  if (CountingDown(a)) return;
  if (!IsGroupRecord(a) && !a.HasBombLoad()) {
    Finished(a);
    return;
  }
  a.weap.attackweapon = a.SelectBombKind() ? a.weap.selected : 0;
  SetStep(a, BOMB_DIVE_ROLLIN);
  if (IsFlightLeader(a) && a.follower != nullptr) {
    const SLong script =
        a.weap.attackweapon == kAttackBombs ? RADIO_BOMB_DOORS : RADIO_BOMB_ROLL_IN;
    Radio(script, kRadioCall, &a, nullptr, a.follower);
  }
}

void DiveRollIn(AirStruc& a, item& target) {
  if (!IsDiveBomberType(a) || a.weap.attackweapon != kAttackBombs) {
    MarkTarget(&target);
    SetStep(a, BOMB_DIVE_DIVE);
    Advance(a);
    return;
  }
  Coords3D aim;
  DiveAimPoint(a, target, SkillShift(a, kRollInShift, kRollInScale), aim);
  a.CalcRangeHdgPitch(aim);
  if (AngleSigned(Intercept().pitch) < -kRollInSteep) {
    MarkTarget(&target);
    SetStep(a, BOMB_DIVE_DIVE);
    if (IsFlightLeader(a) && a.follower != nullptr) {
      Radio(RADIO_BOMB_DOORS, kRadioCall, &a, nullptr, a.follower);
    }
  }
  Intercept().pitch = ANGLES_0Deg;
  PitchToReqStep(a);
  RollInTurn(a);
  SpeedToward(a, Cruise(a));
  Advance(a);
}

void DiveDown(AirStruc& a, item& target) {
  DiveBrakes(a, true);
  Coords3D aim;
  const bool live = DiveAimPoint(a, target, SkillShift(a, kDiveShift, kDiveScale), aim);
  a.CalcRangeHdgPitch(aim);
  const SLong pitchOff = std::abs(AngleSigned(ANGLES(a.pitch - Intercept().pitch)));
  const SLong hdgOff = std::abs(AngleSigned(ANGLES(a.hdg - Intercept().hdg)));
  const SLong range = Intercept().range;
  PitchToReqStep(a);
  SpeedToward(a, kDiveSpeed);
  RollInTurn(a);
  // The time to the release height, with the height the pull-out will lose. A stopped dive
  // (no sink) and a type without a pitch rate give no time.
  double time = 1;
  if (a.vel_y < 0) {
    const SLong rate = a.classtype != nullptr ? a.classtype->MaxPitchRate() : 0;
    double loss = 0;
    if (rate > 0) {
      loss = (AngleSigned(a.pitch) * -100.0 / rate) * a.vel_y / -20000.0 * 11.0 / 10.0;
    }
    time = (static_cast<double>(a.World.Y) - aim.Y - loss - kDiveHeightMargin) * -10000.0 / a.vel_y;
    if (time >= kTimeLimit) time = 1;
  }
  if (!IsDiveBomberType(a) && pitchOff < kStrafeAim && hdgOff < kStrafeAim && live &&
      range < (MuzzleVelocity(a) + a.vel_) / 100 && time > kStrafeMinTime) {
    if (IsGroupRecord(a)) {
      GetEngine3dHooks().damageRandomGroupElement(&target, 2 * GetAiHooks().countSquadronSize(&a));
    } else {
      GetAiHooks().fireAtTarget(&a);
      GetAiHooks().fireAtTarget(&a);
    }
  }
  if (time < 0 || (IsDiveBomberType(a) && a.World.Y - target.World.Y < kDiveBomberFloor)) {
    SetStep(a, BOMB_DIVE_PULLOUT);
  }
  Advance(a);
}

void DivePullOut(AirStruc& a, item& target, World& world) {
  if (AngleSigned(a.pitch) > kPullOutMinPitch) DiveBrakes(a, false);
  Coords3D aim;
  const bool live = DiveAimPoint(a, target, SkillShift(a, kDiveShift, kDiveScale), aim);
  Intercept().hdg = a.hdg;
  Intercept().pitch = kPitchUp20;
  PitchToReqStep(a);
  TurnToHdgIntercept(a);
  SpeedToward(a, a.BestClimbSpeed());
  if (a.weap.attackweapon == kAttackBombs && live) {
    // Along the axis the aircraft moves fastest on; moving on neither (stopped) there is no
    // time to the aim point.
    const SLong vx = std::abs(a.vel_x);
    const SLong vz = std::abs(a.vel_z);
    const SLong v = std::max(vx, vz);
    if (v > 0) {
      const double distance = vx >= vz ? std::abs(static_cast<double>(aim.X) - a.World.X)
                                       : std::abs(static_cast<double>(aim.Z) - a.World.Z);
      const double t = distance * 10000.0 / v;
      const double bombAt = a.vel_y * t * kWindScale + a.World.Y - kGravityHalf * t * t;
      if (aim.Y < bombAt) {
        Release(a, world);
        Release(a, world);
        if (IsFlightLeader(a) && a.follower != nullptr) {
          Radio(RADIO_BOMB_RELEASE, kRadioRelease, &a, nullptr, a.follower);
        }
      }
    }
  }
  if (AngleSigned(a.pitch) > 0 && a.World.Y - aim.Y > kPullOutDone) Finished(a);
  Advance(a);
}

void DiveRegroup(AirStruc& a, item& target) {
  AirStruc* lead = LeaderOrLeadFlight(a);
  if (lead != nullptr && lead->MoveCode() == AUTO_BOMB && Step(*lead) == BOMB_DIVE_REGROUP) {
    FormationKeep(a, *lead);
  } else {
    CircleToPoint(a, target.World, kRegroupRadius);
    Intercept().pitch = a.World.Y - target.World.Y < kRegroupHeight ? kRegroupClimb : ANGLES_0Deg;
    PitchToReqStep(a);
    SpeedToward(a, Cruise(a));
    Advance(a);
  }
  if (!IsFlightLeader(a)) return;
  SLong done = 0;
  SLong members = 0;
  group_walk::ForEachMember(a, [&](AirStruc& m, SLong) {
    ++members;
    if (m.ai.bombingdone != 0) ++done;
    return true;
  });
  const SLong squadron = GetAiHooks().countSquadronSize(&a);
  if (done < members && done < squadron - 1) return;
  RefreshTargetAlert(&target);
  item* waypoint = a.waypoint;
  group_walk::ForEachMember(a, [&](AirStruc& m, SLong) {
    const UByte code = m.MoveCode();
    if ((code == AUTO_BOMB || code == kMapMoveCode) && m.waypoint == waypoint) {
      ToNextBandWaypoint(m);
      SetStep(m, 0);
      // Ready for the next target of the route.
      m.ai.bombingdone = 0;
    }
    return true;
  });
}

void TraceAutoBomb(const AirStruc& a) {
  const WayPoint* wp = CurrentWaypoint(a);
  debug_trace::Append("test49.txt",
                      " AutoBomb()1 Post of Tessak  this= %x waypoint= %x waypoint->wpname= %x "
                      "ai.unfriendly= %x ai.ManStep= %x Persons2::PlayerGhostAC= %x "
                      "Manual_Pilot.ControlledAC2= %x Persons2::PlayerSeenAC= %x fly.numinsag= %x "
                      "fly.expandedsag= %x\n",
                      Hex(&a), Hex(wp), wp != nullptr ? wp->wpnumber : 0u, Hex(a.ai.unfriendly),
                      static_cast<unsigned>(a.ai.ManStep), Hex(Persons2::PlayerGhostAC),
                      Hex(Manual_Pilot.ControlledAC2), Hex(Persons2::PlayerSeenAC),
                      static_cast<unsigned>(a.fly.numinsag), Hex(a.fly.expandedsag));
}

}  // namespace

double BombFallTime(SLong height) {
  // An aircraft below its target (a hill-top target) drops as from the target's height.
  const double h = std::max<SLong>(height, 0);
  return kFallRoot * std::sqrt(h) + kFallLinear * h;
}

void StartBombing(AirStruc& aircraft) {
  AirStruc& a = aircraft;
  item* target = CurrentWaypointTarget(a);
  a.ai.unfriendly = target;
  a.SetMoveCode(AUTO_BOMB);
  world_events::Note("bomb-run", a.UID(), target != nullptr ? target->UID() : UniqueID{0});
  const bool dives = AerobaticFactor(a) > 0;
  a.ai.ManStep = dives ? BOMB_DIVE_WINDUP : BOMB_LEVEL_DOORS;
  if (Manual_Pilot.controlmode == CONTROL_BY_HAND && &a == Persons2::PlayerGhostAC &&
      FindFormpos0(a) != &a && dives) {
    a.ai.ManStep = BOMB_DIVE_ROLLIN;
  }
  if (debug_trace::ChannelOn(kChannelStart)) {
    {
      const WayPoint* wp = CurrentWaypoint(a);
      debug_trace::Append(
          "test50.txt",
          " StartBombing()   a= %x a->ai.unfriendly= %x ai.ManStep= %.0f waypoint= %x "
          "waypoint->target= %x Persons2::PlayerGhostAC= %x "
          "Manual_Pilot.ControlledAC2= %x Persons2::PlayerSeenAC= %x\n",
          Hex(&a), Hex(a.ai.unfriendly), static_cast<double>(a.ai.ManStep), Hex(wp), Hex(target),
          Hex(Persons2::PlayerGhostAC), Hex(Manual_Pilot.ControlledAC2),
          Hex(Persons2::PlayerSeenAC));
    }
  }
  a.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
  a.SetTimer(0);
  if (IsFlightLeader(a) && target != nullptr) {
    if (item* buddy = FindAiBuddy(a)) Radio(RADIO_BOMB_START, kRadioCall, &a, target, buddy);
  }
  GetCampaignHooks().noteContact(&a, target);
}

void AutoBomb(MobileItem& item, World& world) {
  AirStruc* aircraft = AsAircraft(&item);
  if (aircraft == nullptr) return;
  AirStruc& a = *aircraft;
  if (a.ai.unfriendly == nullptr) {
    a.ai.unfriendly = CurrentWaypointTarget(a);
    if (a.ai.unfriendly == nullptr && !IsLevelLeader(a)) {
      if (const AirStruc* lead = AsAircraft(a.leader)) a.ai.unfriendly = lead->ai.unfriendly;
      if (a.ai.unfriendly == nullptr && a.fly.leadflight != nullptr) {
        a.ai.unfriendly = a.fly.leadflight->ai.unfriendly;
      }
    }
    if (a.ai.unfriendly == nullptr) {
      TraceAutoBomb(a);
      // Nothing to bomb: back to the route as at the end of a run.
      EndRun(a);
      return;
    }
  }
  route_following::ApplyForcedSkills(a);
  if (AerobaticFactor(a) > 0) {
    AutoBombDive(a, world);
  } else {
    AutoLevelBomb(a, world);
  }
}

void AutoLevelBomb(AirStruc& aircraft, World& world) {
  AirStruc& a = aircraft;
  if (!IsLevelLeader(a)) {
    if (Step(a) == 0) SetStep(a, BOMB_FOLLOW_DOORS);
    AutoBombFollower(a, world);
    return;
  }
  if (Step(a) == BOMB_LEVEL_DOORS) {
    if (a.HasLoadedLauncher(LT_BOMB) || a.HasLauncherKind24()) {
      Doors(a, BOMB_DOORS_OPEN);
      SetStep(a, BOMB_LEVEL_RUN);
      item* callee = a.follower != nullptr ? static_cast<item*>(a.follower) : a.fly.nextflight;
      if (callee != nullptr) Radio(RADIO_BOMB_DOORS, kRadioCall, &a, nullptr, callee);
    } else {
      SetStep(a, BOMB_LEVEL_NO_BOMBS);
    }
  }
  if (CountingDown(a)) {
    // Flying on straight (after the release, or past the release point before turning back).
  } else if (Step(a) >= BOMB_LEVEL_RELEASING) {
    if (a.follower != nullptr) Radio(RADIO_BOMB_RUN_OVER, kRadioRunOver, &a, nullptr, a.follower);
    EndRun(a);
  } else if (a.ai.unfriendly != nullptr) {
    LevelRunIn(a, world);
  }
  if (a.MoveCode() == AUTO_BOMB && Step(a) == BOMB_LEVEL_RELEASING) {
    if (Release(a, world) == 0) SetStep(a, BOMB_LEVEL_RELEASED);
  }
  AdvanceAndGroundCheck(a, true);
  AutoThrottle(a, true);
}

void AutoBombFollower(AirStruc& aircraft, World& world) {
  AirStruc& a = aircraft;
  AirStruc* lead = AsAircraft(a.leader);
  if (lead == nullptr) lead = a.fly.leadflight;
  if (lead == nullptr) {
    AirStruc* first = FindFormpos0(a);
    if (first != &a) lead = first;
  }
  if (lead != nullptr && lead->fly.expandedsag != nullptr) lead = lead->fly.expandedsag;
  lead = group_walk::Live(lead);
  // A lead shot down or blown up in the run (its record stays, dead) will never release nor
  // go back to its route: the wingman would wait on it for ever.
  if (lead == nullptr || lead == &a || lead->Status.deaded != 0) {
    // Nobody to drop with: the run is over for this aircraft.
    EndRun(a);
    return;
  }
  FormationKeep(a, *lead);
  const bool counting = CountingDown(a);
  switch (Step(a)) {
    case BOMB_FOLLOW_DOORS:
      Doors(a, BOMB_DOORS_OPEN);
      if (Step(*lead) == BOMB_LEVEL_RELEASING) {
        a.SetTimer(static_cast<UWord>(Math_Lib.Rnd() % kFollowerWait));
        SetStep(a, BOMB_FOLLOW_WAITING);
        if (IsFlightLeader(a)) Radio(RADIO_BOMB_FOLLOW, kRadioRelease, lead, nullptr, &a);
      }
      break;
    case BOMB_FOLLOW_WAITING:
      if (!counting) SetStep(a, BOMB_FOLLOW_FIRST_DROP);
      break;
    case BOMB_FOLLOW_FIRST_DROP:
      Release(a, world);
      SetStep(a, BOMB_FOLLOW_RELEASING);
      break;
    case BOMB_FOLLOW_RELEASING:
      if (Release(a, world) == 0) {
        SetStep(a, BOMB_FOLLOW_CLOSING);
        a.SetTimer(static_cast<UWord>(Math_Lib.Rnd() % kFollowerWait));
      }
      break;
    case BOMB_FOLLOW_CLOSING:
      if (!counting) {
        Doors(a, BOMB_DOORS_CLOSED);
        SetStep(a, BOMB_FOLLOW_DONE);
      }
      break;
    default:
      break;
  }
  const UByte step = Step(a);
  // A leader that leaves the run without dropping (it had no bombs, or lost its target) takes
  // its waiting wingmen with it, their doors shut, instead of leaving them waiting for ever.
  const bool waiting = step == BOMB_FOLLOW_DOORS;
  if ((step == BOMB_FOLLOW_START || step == BOMB_FOLLOW_DONE || waiting) &&
      lead->MoveCode() == AUTO_FOLLOWWP) {
    world_events::Note("run-over", a.UID(),
                       a.ai.unfriendly != nullptr ? a.ai.unfriendly->UID() : UniqueID{0});
    if (waiting) {
      Doors(a, BOMB_DOORS_CLOSED);
      SetStep(a, BOMB_FOLLOW_START);
    }
    a.SetMoveCode(AUTO_FOLLOWWP);
    a.formationword &= static_cast<UWord>(~FORMATION_REACHED_BITS);
    if (AerobaticFactor(*lead) == AerobaticFactor(a)) {
      a.waypoint = lead->waypoint;
    } else if (WayPoint* wp = CurrentWaypoint(a)) {
      a.waypoint = FindUIDBandNode(wp, a);
    }
    a.SetTimer(0);
    a.ai.unfriendly = nullptr;
  }
}

void AutoBombDive(AirStruc& aircraft, World& world) {
  AirStruc& a = aircraft;
  if (a.ai.unfriendly == nullptr) a.ai.unfriendly = CurrentWaypointTarget(a);
  if (WaypointHeight(a) > kHighDiveFormation) {
    const AirStruc* groupLeader = FindGroupLeader(a);
    const AirStruc* lead = groupLeader != nullptr ? groupLeader->fly.leadflight : nullptr;
    if (lead != nullptr && AerobaticFactor(*lead) == 0) {
      AutoBombFollower(a, world);
      return;
    }
  }
  if (debug_trace::ChannelOn(kChannelDive)) {
    {
      const WayPoint* wp = CurrentWaypoint(a);
      debug_trace::Append(
          "test49.txt",
          " AutoBombDive()1   this= %x ai.unfriendly= %x ai.ManStep= %.0f waypoint= %x "
          "waypoint->target= %x thetarget= %x Persons2::PlayerGhostAC= %x "
          "Manual_Pilot.ControlledAC2= %x Persons2::PlayerSeenAC= %x\n",
          Hex(&a), Hex(a.ai.unfriendly), static_cast<double>(a.ai.ManStep), Hex(wp),
          Hex(CurrentWaypointTarget(a)), Hex(a.ai.unfriendly), Hex(Persons2::PlayerGhostAC),
          Hex(Manual_Pilot.ControlledAC2), Hex(Persons2::PlayerSeenAC));
    }
  }
  item* target = a.ai.unfriendly;
  if (target == nullptr) {
    EndRun(a);
    return;
  }
  switch (Step(a)) {
    case BOMB_DIVE_APPROACH: {
      const AirStruc* leadFlight = a.fly.leadflight;
      if (!IsFlightLeader(a) || (leadFlight != nullptr && AerobaticFactor(*leadFlight) == 0)) {
        AutoBombFollower(a, world);
      } else {
        DiveApproach(a, *target);
      }
      break;
    }
    case BOMB_DIVE_WINDUP:
    case BOMB_DIVE_CHOSEN:
      DiveWindUp(a, *target);
      break;
    case BOMB_DIVE_ROLLIN:
      DiveRollIn(a, *target);
      break;
    case BOMB_DIVE_DIVE:
      DiveDown(a, *target);
      break;
    case BOMB_DIVE_PULLOUT:
      DivePullOut(a, *target, world);
      break;
    default:
      if (Step(a) != BOMB_DIVE_REGROUP) Finished(a);
      DiveRegroup(a, *target);
      break;
  }
}
