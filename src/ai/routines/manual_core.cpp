#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/routines/control_requests.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/routine_support.h"
#include "ai/common/shared_constants.h"
#include "ai/common/shared_helpers.h"
#include "ai/groups/group_queries.h"
#include "ai/routines/manual_routines.h"
#include "ai/combat/selection_support.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace ai::manual {

namespace {

using sim_items::AsAircraft;

// Turn toward the intercept heading with the bank limited to 30 degrees.
constexpr SLong kGentleBankLimit = 5461;
void GentleTurnToIntercept(AirStruc& aircraft) {
  const SLong bank = BankTable(AngleDiff(aircraft.hdg, Intercept().hdg));
  RequestModFastRoll(aircraft, std::clamp(bank, -kGentleBankLimit, kGentleBankLimit));
}

SLong Abs16(Angles a) {
  return std::abs(AngleSigned(a));
}

// Skill bands of the pilots (ai.combatskill).
bool Regular(SLong s) {
  return s < 75;
}
bool Veteran(SLong s) {
  return s >= 90 && s <= 164;
}

// ---- Disengaged ----

constexpr UWord kLevelOffTime = 800;
constexpr SLong kLevelled = 909;
constexpr SLong kHomeDiveFloor = 121920;      // 4,000 ft
constexpr SLong kDisengageDiveFloor = 60960;  // 2,000 ft
constexpr UWord kDiveTime = 1000;
constexpr UWord kShortWait = 400;
constexpr SLong kHomeDivePitch = 54613;  // 60 degrees down
constexpr UWord kHomeRunTime = 30000;
constexpr UWord kOnwardTime = 1500;
// The height band the run home or onward keeps (cm) and the pitches that keep it.
constexpr SLong kLowBand = 137159;
constexpr SLong kHighBand = 152400;
constexpr SLong kBandBottom = 150876;
constexpr SLong kClimbBack = 909;
constexpr SLong kDescend = -182;
constexpr SLong kClimbGently = 183;
// A member more than 8 km from its target gives it up.
constexpr float kMemberGiveUpRange = 800000.0f;
// The waypoint a route is resumed at.
constexpr UByte kResumeWaypoint = 9;
// The channel and file of the route decision.
constexpr SLong kDisengagedChannel = 41;
enum PrintCode : int {
  kPrintStayed = 0,
  kPrintGroupHome = 2,
  kPrintRouteResumed = 4,
  kPrintStayOnTail = 8,
  kPrintSnapShot = 9,
  kPrintTurnToHdgAndPitch = 10
};

// Back on the route at its waypoint named 9; the group's first aircraft keeps its own waypoint.
void ResumeRoute(AirStruc& aircraft) {
  ResumeFollowWP(&aircraft);
  if (FindFormpos0(aircraft) != &aircraft && aircraft.waypoint != nullptr &&
      aircraft.waypoint->Status.size == WAYPOINTSIZE) {
    WayPoint* wp =
        ai_groups::FindWaypointByName(static_cast<WayPoint*>(aircraft.waypoint), kResumeWaypoint);
    if (wp != nullptr) aircraft.waypoint = wp;
  }
}

// The last member of the aircraft's group (from its group leader) with a target that is not a
// player's aircraft; null none.
AirStruc* LastFightingMember(AirStruc& aircraft) {
  AirStruc* last = nullptr;
  ai_groups::ForEachFrom(ai_groups::FindGroupLeader(&aircraft), [&last](AirStruc& m) {
    if (m.ai.unfriendly != nullptr && !selection::IsPlayer(&m)) last = &m;
    return true;
  });
  return last;
}

// The end of the run home or onward: the route, the group's next work, or the group home.
int DisengagedDecision(AirStruc& aircraft) {
  const bool ju87Stays =
      sim_items::AerobaticFactor(aircraft) == 1 && !TLX_Values.Do_You_Want_The_JU87_To_DogFight;
  if ((GoingHome(aircraft) && !selection::Terminator()) || ju87Stays) {
    ResumeRoute(aircraft);
    return kPrintRouteResumed;
  }
  if (FindWorkForGroup(&aircraft)) return kPrintStayed;
  AirStruc* last = LastFightingMember(aircraft);
  if (last == nullptr) {
    AirStruc* g = ai_groups::FindGroupLeader(&aircraft);
    bool resumed = false;
    ai_groups::ForEachFrom(g, [&aircraft, &resumed](AirStruc& m) {
      ResumeRoute(m);
      resumed = resumed || &m == &aircraft;
      return true;
    });
    // The player's seen aircraft stands in its group for the ghost that the group lists: the walk
    // resumes the ghost, and the aircraft that flies this routine would stay in it for ever.
    if (!resumed) ResumeRoute(aircraft);
    item* callee = aircraft.follower;
    if (callee == nullptr) callee = aircraft.fly.nextflight;
    // An aircraft alone has nobody to tell.
    if (callee != nullptr) {
      sim_items::Radio(kGroupHomeScript, kGroupHomeFlags, &aircraft, nullptr, callee);
    }
    return kPrintGroupHome;
  }
  if (last->ai.unfriendly != nullptr &&
      last->DistanceSquared(last->ai.unfriendly->World) > kMemberGiveUpRange * kMemberGiveUpRange) {
    ResumeRoute(*last);
  }
  return kPrintStayed;
}

void TraceDisengaged(AirStruc& aircraft, int code) {
  switch (aircraft.ai.manoeuvre) {
    case MANOEUVRE_STAYONTAIL:
      code = kPrintStayOnTail;
      break;
    case MANOEUVRE_SNAPSHOT:
      code = kPrintSnapShot;
      break;
    case MANOEUVRE_TURNTOHDGANDPITCH:
      code = kPrintTurnToHdgAndPitch;
      break;
    case MANOEUVRE_DISENGAGED:
      if (aircraft.MoveCode() == AUTO_COMBAT) return;
      break;
    default:
      break;
  }
  debug_trace::Trace(kDisengagedChannel, kDisengagedFile, "Disengaged  printcode= %i this= %x \n",
                     code, Uid(&aircraft));
}

// The run of step 3: home, or toward the fight the group still has, in a height band.
void DisengagedRun(AirStruc& aircraft, bool home) {
  item* aim = nullptr;
  if (home) {
    aim = aircraft.ai.homebase;
    RequestThrust(aircraft, 100);
  } else if (AirStruc* last = LastFightingMember(aircraft)) {
    aim = last->ai.unfriendly;
  }
  if (aim == nullptr) {
    // Nothing to fly to: level on the present heading.
    routine::ManualLevel(aircraft);
    return;
  }
  aircraft.CalcRangeHdgPitch(aim->World);
  const SLong y = aircraft.World.Y;
  SLong pitch = AngleSigned(Intercept().pitch);
  if (y <= kLowBand) {
    pitch = kClimbBack;
  } else if (y > kHighBand) {
    pitch = kDescend;
  } else if (y < kBandBottom) {
    pitch = kClimbGently;
  }
  RequestModPitch(aircraft, pitch);
  GentleTurnToIntercept(aircraft);
}

// ---- Regroup ----

constexpr UWord kRegroupTime = 1500;
constexpr SLong kAboveGround = 15240;
constexpr SLong kRegroupChannel = 44;

// ---- Transition ----

constexpr SLong kTransitionThrust = 90;
constexpr UWord kSettleTime = 150;
constexpr SLong kTransitionChannel = 2;
constexpr const char* kTransitionFile = "test2.txt";
// The squared distances (cm^2) of 250 m and 500 m.
constexpr float kNear2 = 6.25e8f;
constexpr float kFar2 = 2.5e9f;

SLong LevelTolerance(SLong s) {
  SLong t = (s < 90 || s > 164) ? 909 : 1092;
  if (Ace(s)) t = 1274;
  if (selection::Terminator()) t = 1456;
  return t;
}

// The settling time before the next choice against a target at squared distance d2.
UWord SettleTime(SLong s, float d2) {
  const int band = d2 < kNear2 ? 0 : d2 > kFar2 ? 2 : 1;
  UWord t = kSettleTime;
  if (Regular(s)) t = static_cast<UWord>(125 + 25 * band);
  if (Veteran(s)) t = static_cast<UWord>(100 + 25 * band);
  if (Ace(s)) t = static_cast<UWord>(75 + 25 * band);
  if (selection::Terminator()) t = static_cast<UWord>(50 + 25 * band);
  return t;
}

// The engagement a shot started, waiting for this aircraft: its enemy, or null.
AirStruc* PendingEnemy(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr || aircraft.ai.engagestarted != 1) return nullptr;
  if (model->EngageAircraft != &aircraft) return nullptr;
  return model->EngageEnemy;
}

// ---- Spin recovery ----

constexpr UWord kRecoveryTime = 500;
constexpr float kYawDamping = 0.95f;
constexpr float kYawHalving = 0.5f;
constexpr float kStopped = 0.0005f;
constexpr SLong kFullRudder = 32767;
constexpr SLong kRecoveredPitch = 2730;
constexpr SLong kRecoveredRoll = 4550;
constexpr SLong kSpinChannel = 3;
constexpr const char* kSpinFile = "test7.txt";

// A spin delay setting as a countdown (cs). The settings file may give any number strtof
// takes: it is bounded to 0..65535, and one that is no number takes the setting's default.
UWord SpinDelay(float TLXValues::*setting) {
  float delay = TLX_Values.*setting;
  if (std::isnan(delay)) {
    static const TLXValues defaults;
    delay = defaults.*setting;
  }
  return static_cast<UWord>(std::clamp(delay, 0.0f, 65535.0f));
}

// ---- Lufberry ----

constexpr UWord kLufberryTime = 6000;
constexpr SLong kCirclePerAircraft = 4400;
constexpr float kPredecessorFar2 = 2.5e9f;
// The turn off the bearing to the circle's centre, per circle radius inside three radii.
constexpr double kLufberryTurnIn = 8192.0;

}  // namespace

void Disengaged(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  if (ai.unfriendly != nullptr) SetUnfriendly(&aircraft, nullptr);
  switch (ai.ManStep) {
    case 0:
      aircraft.SetTimer(kLevelOffTime);
      RequestThrust(aircraft, ThrustFrac());
      ai.ManStep = 1;
      [[fallthrough]];
    case 1: {
      routine::ManualLevel(aircraft);
      const bool done = ManoeuvreTimeLeft(aircraft) <= 0;
      if (done || (Abs16(aircraft.pitch) < kLevelled && Abs16(aircraft.roll) < kLevelled)) {
        const bool dive = aircraft.World.Y > kHomeDiveFloor && GoingHome(aircraft);
        aircraft.SetTimer(dive ? kDiveTime : kShortWait);
        ai.ManStep = 2;
      }
      return;
    }
    case 2: {
      const bool home = GoingHome(aircraft);
      // Going home from above 4,000 ft, the aircraft dives away at 60 degrees; at or below
      // 4,000 ft it levels (step 1 gave it the 400 cs of a level wait there). A dive on below
      // 4,000 ft would set off the combat step's too-low rule long before 2,000 ft, and the
      // aircraft, with no target, would come back here to dive again instead of going home.
      if (!home || aircraft.World.Y <= kHomeDiveFloor) {
        routine::ManualLevel(aircraft);
      } else {
        ZeroRudder(aircraft);
        RequestThrust(aircraft, 100);
        RequestModFastRoll(aircraft, 0);
        RequestModPitch(aircraft, kHomeDivePitch);
      }
      if (home && aircraft.World.Y <= kDisengageDiveFloor) aircraft.SetTimer(0);
      if (ManoeuvreTimeLeft(aircraft) <= 0) {
        aircraft.SetTimer(home ? kHomeRunTime : kOnwardTime);
        ai.ManStep = 3;
      }
      return;
    }
    case 3: {
      DisengagedRun(aircraft, GoingHome(aircraft));
      if (ManoeuvreTimeLeft(aircraft) > 0) return;
      TraceDisengaged(aircraft, DisengagedDecision(aircraft));
      return;
    }
    default:
      ai.ManStep = 0;
      return;
  }
}

void Regroup(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  if (ai.unfriendly != nullptr) SetUnfriendly(&aircraft, nullptr);
  if (ai.ManStep == 0) {
    RequestThrust(aircraft, ThrustFrac());
    aircraft.SetTimer(kRegroupTime);
    ai.ManStep = 1;
  }
  AirStruc* first = FindFormpos0(aircraft);
  const item* aim = nullptr;
  Coords3D to{};
  if (first != nullptr && first != &aircraft) {
    to = first->World;
    const SLong floor = GetLandscapeHooks().groundLevelAt(aircraft.World) + kAboveGround;
    to.Y = std::max(to.Y, floor);
    aim = first;
  } else if (ai.homebase != nullptr) {
    to = ai.homebase->World;
    aim = ai.homebase;
  }
  if (aim != nullptr) {
    aircraft.CalcRangeHdgPitch(to);
    RequestModPitch(aircraft, AngleSigned(Intercept().pitch));
    GentleTurnToIntercept(aircraft);
  } else {
    routine::ManualLevel(aircraft);
  }
  if (ManoeuvreTimeLeft(aircraft) > 0) return;
  if (!FindWorkForGroup(&aircraft)) {
    debug_trace::Trace(kRegroupChannel, kRegroupFile,
                       "Regroup()  The Regroup maneuver was called, which calles Disengage "
                       "this= %x\n",
                       Uid(&aircraft));
    ai.manoeuvre = MANOEUVRE_DISENGAGED;
    SetUnfriendly(&aircraft, nullptr);
  }
  ai.ManStep = 0;
}

void Transition(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  const SLong s = ai.combatskill;
  switch (ai.ManStep) {
    case 0: {
      ClearRequests(aircraft);
      aircraft.SetTimer(kTransitionTime);
      const bool novice = TLX_Values.Novice_AI && TLX_Values.Novice_AI_Airspeed_Fraction != 0.0f;
      RequestThrust(aircraft, novice ? ThrustFrac() : kTransitionThrust);
      ai.ManStep = 1;
      [[fallthrough]];
    }
    case 1: {
      routine::ManualLevel(aircraft);
      const SLong t = LevelTolerance(s);
      debug_trace::Trace(kTransitionChannel, kTransitionFile,
                         "Transition PHASE1  this= %x ManoeuvreTimeLeft ()= %i pitch= %d roll= %d "
                         "Test= %d ANGLES_3Deg= %d ANGLES_4Deg= %d ANGLES_2Deg= %d\n",
                         Uid(&aircraft), int{aircraft.manoeuvretime},
                         int{AngleSigned(aircraft.pitch)}, int{AngleSigned(aircraft.roll)}, int{t},
                         546, 728, 364);
      const bool running = ManoeuvreTimeLeft(aircraft) > 0;
      if (running && (Abs16(aircraft.pitch) >= t || Abs16(aircraft.roll) >= t)) return;
      UWord settle = kSettleTime;
      if (ai.unfriendly != nullptr) {
        settle = SettleTime(s, aircraft.DistanceSquared(ai.unfriendly->World));
      }
      // Only an engagement waiting for this aircraft is worth the wait.
      aircraft.SetTimer(PendingEnemy(aircraft) != nullptr ? settle : 0);
      ai.ManStep = 2;
      return;
    }
    case 2:
    default: {
      routine::ManualLevel(aircraft);
      if (ManoeuvreTimeLeft(aircraft) > 0) return;
      if (AirStruc* enemy = PendingEnemy(aircraft)) {
        // The chooser's pick without its rule that keeps a transition going (that rule would
        // only start another transition and lose the engagement).
        ai.manoeuvre = static_cast<UByte>(EngagedManoeuvre(aircraft, *enemy));
        aircraft.fly.pModel->EngageAircraft = nullptr;
        aircraft.fly.pModel->EngageEnemy = nullptr;
        ai.engagestarted = 0;
      } else {
        EndToSelect(aircraft);
      }
      ai.ManStep = 0;
      return;
    }
  }
}

void SpinRecovery(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  const SLong s = ai.combatskill;
  Model* model = aircraft.fly.pModel;
  switch (ai.ManStep) {
    case 0:
      RequestThrust(aircraft, 100);
      if (Regular(s)) {
        aircraft.SetTimer(SpinDelay(&TLXValues::Spin_AISkill_LessOrEqual_Regular));
      } else if (Veteran(s)) {
        aircraft.SetTimer(SpinDelay(&TLXValues::Spin_AISkill_Equal_Veteran));
      } else if (Ace(s)) {
        aircraft.SetTimer(SpinDelay(&TLXValues::Spin_AISkill_GreaterOrEqual_Ace));
      }
      ai.ManStep = 1;
      [[fallthrough]];
    case 1:
      if (ManoeuvreTimeLeft(aircraft) <= 0) {
        aircraft.SetTimer(kRecoveryTime);
        ai.ManStep = 2;
      }
      return;
    case 2: {
      float yaw = 0.0f;
      if (model != nullptr) {
        model->Elevator = 0;
        model->Aileron = 0;
        model->Rudder = model->RotVel.y > 0.0f ? kFullRudder : -kFullRudder;
        model->RotVel.y *= kYawDamping;
        yaw = model->RotVel.y;
      }
      debug_trace::Trace(kSpinChannel, kSpinFile,
                         "SpinRecovery  PHASE2  this= %x rotvelymod= %.6f\n", Uid(&aircraft),
                         double{yaw});
      if (std::fabs(yaw) < kStopped) ai.ManStep = 3;
      TimedEnd(aircraft);
      return;
    }
    case 3:
    default: {
      float yaw = 0.0f;
      if (model != nullptr) {
        model->Rudder = 0;
        model->RotVel.y *= kYawHalving;
        yaw = model->RotVel.y;
      }
      debug_trace::Trace(kSpinChannel, kSpinFile,
                         "SpinRecovery  PHASE3  this= %x ManoeuvreTimeLeft()= %i rotvelymod= %.6f "
                         "pitch= %d roll= %d ANGLES_15= %d ANGLES_25= %d\n",
                         Uid(&aircraft), int{aircraft.manoeuvretime}, double{yaw},
                         int{AngleSigned(aircraft.pitch)}, int{AngleSigned(aircraft.roll)}, 2731,
                         4551);
      if (std::fabs(yaw) > kStopped) {
        ai.ManStep = 2;
        return;
      }
      routine::ManualLevel(aircraft);
      const bool running = ManoeuvreTimeLeft(aircraft) > 0;
      if (running &&
          (Abs16(aircraft.pitch) > kRecoveredPitch || Abs16(aircraft.roll) > kRecoveredRoll)) {
        return;
      }
      EndToTransition(aircraft);
      return;
    }
  }
}

void Lufberry(AirStruc& aircraft) {
  auto& ai = aircraft.ai;
  if (aircraft.leader == nullptr && aircraft.follower == nullptr) {
    EndToSelect(aircraft);
    return;
  }
  if (ai.ManStep == 0) {
    aircraft.SetTimer(kLufberryTime);
    RequestRudder(aircraft, 0);
    ai.ManStep = 1;
  }
  AirStruc* g = ai_groups::FindGroupLeader(&aircraft);
  double x = 0.0, y = 0.0, z = 0.0;
  SLong count = 0;
  AirStruc* predecessor = nullptr;
  AirStruc* lastSeen = nullptr;
  ai_groups::ForEachFrom(g, [&](AirStruc& m) {
    x += m.World.X;
    y += m.World.Y;
    z += m.World.Z;
    ++count;
    if (m.follower == &aircraft || m.fly.nextflight == &aircraft) predecessor = &m;
    lastSeen = &m;
    return true;
  });
  if (g == &aircraft) predecessor = lastSeen;
  if (count == 0) {
    // The aircraft is not found in a group: circle about itself.
    x = aircraft.World.X;
    y = aircraft.World.Y;
    z = aircraft.World.Z;
    count = 1;
  }
  const Coords3D centre{static_cast<SLong>(x / count), static_cast<SLong>(y / count),
                        static_cast<SLong>(z / count)};
  const bool far = predecessor == nullptr || predecessor == &aircraft ||
                   aircraft.DistanceSquared(predecessor->World) > kPredecessorFar2;
  RequestThrust(aircraft, far ? 100 : 50);
  aircraft.CalcRangeHdgPitch(centre);
  const double m = static_cast<double>(kCirclePerAircraft) * count;
  const double range = Intercept().range;
  SLong wanted = AngleSigned(Intercept().hdg);
  if (range <= 3.0 * m) wanted += static_cast<SLong>((3.0 - range / m) * kLufberryTurnIn);
  RequestModFastRoll(aircraft, BankTable(AngleDiff(aircraft.hdg, wanted)));
  RequestModVelPitch(aircraft, AngleSigned(Intercept().pitch) / 2);
  TimedEnd(aircraft);
}

}  // namespace ai::manual
