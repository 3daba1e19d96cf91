#include "ai/routines/group_threat.h"

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "core/math_lib.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"

namespace ai {

namespace {

// A friend fighting closer than this (4 km) keeps the group in the fight.
constexpr double kFriendNear = 400000.0;
// The wingman's watch: the range an attacker threatens from, and the countdowns after a quiet
// look and after a reaction.
constexpr SLong kThreatRange = 150000;
constexpr UWord kQuietCountdown = 1200;
constexpr UWord kReactCountdown = 200;
// The radio call to the leader that the wingman breaks.
constexpr SLong kBreakingCall = 50333029;
constexpr SLong kBreakingCallFlags = 527;
// The attacker within 45 degrees of the tail: the bearing less the heading in this window.
constexpr UWord kTailFrom = 24576;
constexpr UWord kTailTo = 40959;

// The manoeuvres in which a fighting member leaves its group idle.
bool IdleManoeuvre(SLong m) {
  switch (m) {
    case MANOEUVRE_LOOKROUND:
    case MANOEUVRE_WELDEDWINGMAN:
    case MANOEUVRE_TOPCOVER:
    case MANOEUVRE_DIVEFORHOME:
    case MANOEUVRE_GOHOME:
    case MANOEUVRE_CLIMBFORHOME:
    case MANOEUVRE_STRAIGHTDIVE:
      return true;
    default:
      return false;
  }
}

// Every member of the aircraft's group, from its first aircraft.
template <class Visit>
void ForEachInGroup(const AirStruc& aircraft, Visit visit) {
  ai_groups::ForEachFrom(FindFormpos0(const_cast<AirStruc&>(aircraft)), visit);
}

}  // namespace

bool GroupIdle(const AirStruc& aircraft) {
  bool idle = true;
  ForEachInGroup(aircraft, [&](AirStruc& member) {
    if (member.MoveCode() == AUTO_COMBAT && !IdleManoeuvre(member.ai.manoeuvre)) idle = false;
    return idle;
  });
  return idle;
}

bool NoFriendFightingNear(const AirStruc& aircraft) {
  bool none = true;
  ForEachInGroup(aircraft, [&](AirStruc& member) {
    if (member.MoveCode() != AUTO_COMBAT || member.ai.manoeuvre == MANOEUVRE_TOPCOVER) return true;
    const double dx = static_cast<double>(member.World.X) - aircraft.World.X;
    const double dy = static_cast<double>(member.World.Y) - aircraft.World.Y;
    const double dz = static_cast<double>(member.World.Z) - aircraft.World.Z;
    if (dx * dx + dy * dy + dz * dz < kFriendNear * kFriendNear) none = false;
    return none;
  });
  return none;
}

void SetGroupAttackForm(AirStruc& aircraft, UByte form) {
  ai_groups::ForEachFrom(ai_groups::FindGroupLeader(&aircraft), [&](AirStruc& member) {
    if (member.ai.manoeuvre != MANOEUVRE_FORCETOPCOVER) member.ai.attackform = form;
    return true;
  });
}

bool WingmanThreatCheck(AirStruc& aircraft) {
  if (ManoeuvreTimeLeft(aircraft) > 0) return true;
  bool reacted = false;
  AirStruc* leader = sim_items::AsAircraft(aircraft.leader);
  AirStruc* attacker = sim_items::AsAircraft(aircraft.ai.attacker);
  if (attacker != nullptr && AttackerThreatens(aircraft, *attacker, kThreatRange)) {
    const SLong m = Math_Lib.rnd(2) == 0 ? MANOEUVRE_BREAKTURN : MANOEUVRE_SPLITS;
    SetEngage(&aircraft, attacker, m, 0, 0);
    if (leader != nullptr) {
      sim_items::Radio(kBreakingCall, kBreakingCallFlags, &aircraft, attacker, leader);
    }
    reacted = true;
  }
  if (leader != nullptr) {
    AirStruc* threat = sim_items::AsAircraft(leader->ai.attacker);
    if (threat != nullptr && AttackerThreatens(*leader, *threat, kThreatRange)) {
      WarnAndEngage(aircraft, *leader, threat);
      reacted = true;
    }
  }
  aircraft.SetTimer(reacted ? kReactCountdown : kQuietCountdown);
  return !reacted;
}

bool AttackerThreatens(const AirStruc& aircraft, const AirStruc& attacker, SLong range) {
  if (aircraft.ai.unfriendly == &attacker &&
      ai_groups::IsPlayerAC(const_cast<AirStruc*>(&aircraft)) == nullptr) {
    return false;
  }
  SLong distance = 0;
  Angles bearing = ANGLES_0Deg, pitch = ANGLES_0Deg;
  Math_Lib.RangeHdgPitch(attacker.World.X - aircraft.World.X, attacker.World.Y - aircraft.World.Y,
                         attacker.World.Z - aircraft.World.Z, distance, bearing, pitch);
  const UWord off = static_cast<UWord>(bearing - aircraft.hdg);
  return distance < range && off >= kTailFrom && off <= kTailTo;
}

}  // namespace ai
