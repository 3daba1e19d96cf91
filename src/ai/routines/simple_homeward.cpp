#include <algorithm>
#include <cstdlib>

#include "ai/common/angle_units.h"
#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/groups/group_queries.h"
#include "ai/combat/selection_support.h"
#include "ai/common/shared_constants.h"
#include "ai/routines/simple_routines.h"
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
#include "world/sim_thread.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"

namespace ai {

namespace {

// Heights (centimetres).
constexpr SLong kDiveHomeHeight = 121920;
// The bank of a homeward turn is held within 30 degrees.
constexpr SLong kHomeBank = 5461;
// A fighting member this far from its target (centimetres) gives it up.
constexpr SLong kGiveUpRange = 800000;
// Debug channels (kRegroupFile and kDisengagedFile are their files).
constexpr SLong kTraceRegroup = 44;
constexpr SLong kTraceDisengaged = 41;

void Level(AirStruc& ac) {
  PitchTo(ac, 0);
  TurnToHdg(ac, 0);
}

// The bearing of the aircraft's home base; with no home base the aircraft's own heading (it
// flies on as it is).
SLong HomeBearing(AirStruc& ac) {
  if (ac.ai.homebase == nullptr) return AngleSigned(ac.hdg);
  ac.CalcRangeHdgPitch(ac.ai.homebase->World);
  return AngleSigned(Intercept().hdg);
}

// Turns toward a heading with the bank held within 30 degrees.
void GentleTurnTo(AirStruc& ac, SLong heading) {
  TurnToHdg(ac, std::clamp<SLong>(BankTable(AngleDiff(ac.hdg, heading)), -kHomeBank, kHomeBank));
}

// The target sits within tolerance of the aircraft's tail, in heading and in pitch (the
// intercept cells point at it).
bool TargetOnTail(const AirStruc& ac, SLong tolerance) {
  const SLong hdgOff = AngleDiff(Intercept().hdg, ac.hdg + kHalfTurn);
  const SLong pitchOff = AngleDiff(Intercept().pitch, -SLong{AngleSigned(ac.pitch)});
  return std::abs(hdgOff) < tolerance && std::abs(pitchOff) < tolerance;
}

// Back on the route toward its waypoint named 9: movecode AUTO_FOLLOWWP, no target, the
// formation-state bits and the countdown cleared. With firstKeepsOwn the group's first aircraft
// keeps its current waypoint (the others search from theirs).
void ResumeHomeRoute(AirStruc& ac, bool firstKeepsOwn = false) {
  const bool keep = firstKeepsOwn && FindFormpos0(ac) == &ac;
  if (!keep && ac.waypoint != nullptr && ac.waypoint->Status.size == WAYPOINTSIZE) {
    ac.waypoint =
        ai_groups::FindWaypointByName(static_cast<WayPoint*>(ac.waypoint), kResumeWaypointName);
  }
  ResumeFollowWP(&ac);
}

// The shared pattern of the dive and climb for home.
void ForHome(AirStruc& ac, SLong pitch) {
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.ai.desiredhdg = static_cast<SWord>(HomeBearing(ac));
    ac.SetTimer(1500);
    ac.ai.ManStep = 1;
  }
  PitchTo(ac, pitch);
  RollForHeading(ac, ac.ai.desiredhdg);
  TimedEnd(ac);
}

// The target of the last member of the aircraft's group that still has one; null when none.
item* LastGroupTarget(AirStruc& ac) {
  item* target = nullptr;
  ai_groups::ForEachFrom(FindFormpos0(ac), [&](AirStruc& m) {
    if (m.ai.unfriendly != nullptr) target = m.ai.unfriendly;
    return true;
  });
  return target;
}

// The step-3 decision of a disengaged aircraft once its countdown has run out. Returns the
// trace code: 4 the route resumed, 2 the group sent home, 0 otherwise.
SLong SimpleDisengagedDecision(AirStruc& ac) {
  const bool goHome = ShouldGoHome(&ac) == 1 && !selection::Terminator();
  const bool noDogfight = ac.classtype != nullptr && ac.classtype->AerobaticClass() == 1 &&
                          !TLX_Values.Do_You_Want_The_JU87_To_DogFight;
  if (goHome || noDogfight) {
    ResumeHomeRoute(ac, true);
    return 4;
  }
  if (FindWorkForGroup(&ac)) return 0;
  AirStruc* first = FindFormpos0(ac);
  AirStruc* lastFighting = nullptr;
  ai_groups::ForEachFrom(first, [&](AirStruc& m) {
    if (m.ai.unfriendly != nullptr && ai_groups::IsPlayerAC(&m) == nullptr) lastFighting = &m;
    return true;
  });
  if (lastFighting == nullptr) {
    bool resumed = false;
    ai_groups::ForEachFrom(first, [&](AirStruc& m) {
      ResumeHomeRoute(m, true);
      resumed = resumed || &m == &ac;
      return true;
    });
    // The player's seen aircraft, which the group lists as its ghost, goes with the group.
    if (!resumed) ResumeHomeRoute(ac, true);
    item* callee = ac.follower != nullptr ? static_cast<item*>(ac.follower) : ac.fly.nextflight;
    sim_items::Radio(kGroupHomeScript, kGroupHomeFlags, &ac, nullptr, callee);
    return 2;
  }
  if (lastFighting->DistanceSquared(lastFighting->ai.unfriendly->World) >
      static_cast<float>(kGiveUpRange) * kGiveUpRange) {
    ResumeHomeRoute(*lastFighting, true);
  }
  return 0;
}

}  // namespace

void SimpleDiveForHome(AirStruc& ac) {
  ForHome(ac, ac.World.Y > kLowHeight ? -2731 : 0);
}

void SimpleClimbForHome(AirStruc& ac) {
  ForHome(ac, 1820);
}

void SimpleGoHome(AirStruc& ac) {
  // The weave while pursued: a heading offset to one side, then the other, every 500 cs.
  constexpr SLong kWeave = 3641;
  constexpr SLong kPeriod = 1000;
  constexpr SLong kPursuitRange = 200000;
  constexpr SLong kPursuitSkill = 90;
  constexpr SLong kCaughtRange = 50000;
  constexpr SLong kEscapedRange = 390001;
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(kPeriod);
    ac.ai.ManStep = 1;
  }
  const SLong home = HomeBearing(ac);
  const item* target = ac.ai.unfriendly;
  const SLong left = ManoeuvreTimeLeft(ac);
  if (target == nullptr) {
    // Nobody to shake off: home until the countdown runs out.
    ac.ai.desiredhdg = static_cast<SWord>(home);
  } else {
    ac.CalcRangeHdgPitch(target->World);
    const SLong range = Intercept().range;
    if (range < kCaughtRange || range >= kEscapedRange) {
      EndToTransition(ac);
      return;
    }
    const bool pursued =
        TargetOnTail(ac, 1820) && range < kPursuitRange && ac.ai.combatskill >= kPursuitSkill;
    SLong offset = 0;
    if (pursued) offset = left > kPeriod / 2 || left <= 0 ? kWeave : -kWeave;
    ac.ai.desiredhdg = static_cast<SWord>(ANGLES(home + offset));
    if (left <= 0) ac.SetTimer(kPeriod);
  }
  PitchTo(ac, 0);
  RollForHeading(ac, ac.ai.desiredhdg);
  if (target == nullptr && left <= 0) EndToTransition(ac);
}

void SimpleMoveAway(AirStruc& ac) {
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(500);
    ac.ai.ManStep = 1;
  }
  // Away from the target; with none, straight on.
  SLong away = AngleSigned(ac.hdg);
  if (ac.ai.unfriendly != nullptr) {
    ac.CalcRangeHdgPitch(ac.ai.unfriendly->World);
    away = AngleSigned(ANGLES(Intercept().hdg + kHalfTurn));
  }
  PitchTo(ac, -2731);
  RollForHeading(ac, away);
  TimedEnd(ac);
}

void SimpleRegroup(AirStruc& ac) {
  constexpr SLong kAboveGround = 15240;
  if (ac.ai.unfriendly != nullptr) SetUnfriendly(&ac, nullptr);
  if (ac.ai.ManStep == 0) {
    ThrustFracPercent(ac);
    ac.SetTimer(3000);
    ac.ai.ManStep = 1;
  }
  // Toward the group's first aircraft, or home for the first aircraft itself; with neither,
  // straight on.
  AirStruc* first = FindFormpos0(ac);
  const item* toward = first != nullptr && first != &ac ? first : ac.ai.homebase;
  SLong heading = AngleSigned(ac.hdg);
  SLong pitch = 0;
  if (toward != nullptr) {
    Coords3D aim = toward->World;
    aim.Y = std::max(aim.Y, GetLandscapeHooks().groundLevelAt(ac.World) + kAboveGround);
    ac.CalcRangeHdgPitch(aim);
    heading = AngleSigned(Intercept().hdg);
    pitch = AngleSigned(Intercept().pitch);
  }
  PitchTo(ac, pitch);
  RollForHeading(ac, heading);
  if (ManoeuvreTimeLeft(ac) > 0) return;
  if (!FindWorkForGroup(&ac)) {
    debug_trace::Trace(kTraceRegroup, kRegroupFile,
                       "SimpleRegroup()Did not find a new target this= %x\n", unsigned{ac.UID()});
    SetUnfriendly(&ac, nullptr);
    ac.ai.manoeuvre = MANOEUVRE_DISENGAGED;
  }
  ac.ai.ManStep = 0;
}

void SimpleDisengaged(AirStruc& ac) {
  constexpr SLong kLevelWithin = 909;
  constexpr SLong kHoldHeight = 60960;
  switch (ac.ai.ManStep) {
    case 0:
      if (ac.ai.unfriendly != nullptr) SetUnfriendly(&ac, nullptr);
      ac.SetTimer(800);
      ThrustFracPercent(ac);
      ac.ai.ManStep = 1;
      [[fallthrough]];
    case 1: {
      Level(ac);
      const bool level = std::abs(AngleSigned(ac.pitch)) < kLevelWithin &&
                         std::abs(AngleSigned(ac.roll)) < kLevelWithin;
      if (ManoeuvreTimeLeft(ac) <= 0 || level) {
        const bool diveHome = ac.World.Y > kDiveHomeHeight && ShouldGoHome(&ac) == 1;
        ac.SetTimer(diveHome ? 1000 : 400);
        ac.ai.ManStep = 2;
      }
      break;
    }
    case 2: {
      const bool goingHome = ShouldGoHome(&ac) == 1;
      // As the manual routine reads it: going home from above 4,000 ft the aircraft dives away
      // at 60 degrees; at or below 4,000 ft (or not going home) it levels, and going home at or
      // below 2,000 ft it ends the wait at once.
      if (goingHome && ac.World.Y > kDiveHomeHeight) {
        if (ac.fly.pModel != nullptr) ac.fly.pModel->Rudder = 0;
        SetThrustPercent(ac, 100);
        TurnToHdg(ac, 0);
        PitchTo(ac, 54613);
      } else {
        Level(ac);
      }
      if (goingHome && ac.World.Y <= kHoldHeight) ac.SetTimer(0);
      if (ManoeuvreTimeLeft(ac) <= 0) {
        ac.SetTimer(goingHome ? 30000 : 1500);
        ac.ai.ManStep = 3;
      }
      break;
    }
    default: {
      const bool goingHome = ShouldGoHome(&ac) == 1;
      const item* aimAt = goingHome ? ac.ai.homebase : LastGroupTarget(ac);
      if (goingHome) SetThrustPercent(ac, 100);
      const SLong y = ac.World.Y;
      SLong heading = AngleSigned(ac.hdg);
      if (aimAt != nullptr) {
        ac.CalcRangeHdgPitch(aimAt->World);
        heading = AngleSigned(Intercept().hdg);
      }
      // Toward a height of about 5000 ft: a 5-degree climb from low down, a gentle descent or
      // climb near it, the aim's pitch within the band.
      SLong pitch = 0;
      if (y <= 137159) {
        pitch = 909;
      } else if (y > 152400) {
        pitch = -182;
      } else if (y < 150876) {
        pitch = 183;
      } else {
        // With nothing to fly at the aircraft holds level on its heading.
        pitch = aimAt != nullptr ? AngleSigned(Intercept().pitch) : 0;
      }
      PitchTo(ac, pitch);
      GentleTurnTo(ac, heading);
      if (ManoeuvreTimeLeft(ac) > 0) break;
      SLong code = SimpleDisengagedDecision(ac);
      if (code == 0) {
        if (ac.ai.manoeuvre == MANOEUVRE_STAYONTAIL) code = 8;
        if (ac.ai.manoeuvre == MANOEUVRE_SNAPSHOT) code = 9;
        if (ac.ai.manoeuvre == MANOEUVRE_TURNTOHDGANDPITCH) code = 10;
      }
      if (ac.ai.manoeuvre == MANOEUVRE_DISENGAGED && ac.MoveCode() == AUTO_COMBAT) {
        // Still disengaged: another leg toward the group's fight.
        ac.SetTimer(1500);
      } else {
        debug_trace::Trace(kTraceDisengaged, kDisengagedFile,
                           "Disengaged  printcode= %i this= %x \n", int(code), unsigned{ac.UID()});
      }
      break;
    }
  }
}

void SimpleScrewYouGuysImGoingHome(AirStruc& ac) {
  constexpr SLong kLevelWithin = 545;
  constexpr SLong kCeiling = 457200;
  if (ac.ai.unfriendly != nullptr) SetUnfriendly(&ac, nullptr);
  switch (ac.ai.ManStep) {
    case 0:
      ac.SetTimer(1000);
      ThrustFracPercent(ac);
      ac.ai.ManStep = 1;
      [[fallthrough]];
    case 1: {
      Level(ac);
      const bool level = std::abs(AngleSigned(ac.pitch)) < kLevelWithin &&
                         std::abs(AngleSigned(ac.roll)) < kLevelWithin;
      if (ManoeuvreTimeLeft(ac) <= 0 || level) {
        ac.SetTimer(100);
        ac.ai.ManStep = 2;
      }
      break;
    }
    case 2:
      Level(ac);
      if (ManoeuvreTimeLeft(ac) <= 0) {
        ac.SetTimer(3000);
        ac.ai.ManStep = 3;
      }
      break;
    default: {
      const SLong home = HomeBearing(ac);
      PitchTo(ac, ac.World.Y < kCeiling ? 1820 : 0);
      RollForHeading(ac, home);
      if (ManoeuvreTimeLeft(ac) <= 0) ResumeHomeRoute(ac);
      break;
    }
  }
}

}  // namespace ai
