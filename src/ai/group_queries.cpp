/*
 * Answers questions about an aircraft's group by following its formation links, and hands one
 * waypoint to the whole group. AnyInGroup is the shared walk: it starts at the aircraft
 * FindFormpos0 gives, follows nextflight from flight to flight and follower within each, and stops
 * once the visitor returns true. The player search uses that early stop, while counting, waypoint
 * setting and the rearmost search return false to reach the end.
 */
#include "ai/group_queries.h"

#include "sim/routes.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "sim/sim_item_helpers.h"

namespace ai_groups {

namespace {

// Bounds flights and members separately, so a looped chain ends the walk or the waypoint search
// instead of hanging it.
constexpr int kMaxChain = 4096;
constexpr UByte kBadDamage = 63;
// The damage bytes of an aircraft, wings to wheels.
constexpr int kFirstDamageByte = aircraft_anim::LEFTWINGOUT;
constexpr int kLastDamageByte = aircraft_anim::RIGHTWHEEL;

using sim_items::AsAircraft;

// Calls visit(member) for every aircraft of the aircraft's group until it returns true; true
// when it did.
template <typename Visit>
bool AnyInGroup(AirStruc& aircraft, Visit visit) {
  AirStruc* flight = FindFormpos0(aircraft);
  for (int f = 0; flight != nullptr && f < kMaxChain; ++f, flight = flight->fly.nextflight) {
    FormationItem* it = flight;
    for (int m = 0; it != nullptr && m < kMaxChain; ++m, it = it->follower) {
      // An entry that is no aircraft is skipped, but the walk still goes on to its follower.
      if (AirStruc* member = AsAircraft(it); member != nullptr && visit(*member)) return true;
    }
  }
  return false;
}

}  // namespace

item* FindBuddy(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  // The order decides the answer: a wingman gets its leader, a leader its first follower, and an
  // aircraft with neither looks to the other flights.
  if (aircraft->leader != nullptr) return aircraft->leader;
  if (aircraft->follower != nullptr) return aircraft->follower;
  if (aircraft->fly.nextflight != nullptr) return aircraft->fly.nextflight;
  return aircraft->fly.leadflight;
}

AirStruc* PlayerInSquadron(AirStruc* aircraft) {
  if (aircraft == nullptr) return nullptr;
  AirStruc* found = nullptr;
  AnyInGroup(*aircraft, [&found](AirStruc& member) {
    if (&member == Persons2::PlayerGhostAC || &member == Persons2::PlayerSeenAC) {
      found = &member;
      return true;
    }
    return false;
  });
  return found;
}

AirStruc* FindSAGLeader(item* group) {
  AirStruc* aircraft = AsAircraft(group);
  if (aircraft == nullptr) return nullptr;
  if (aircraft->fly.numinsag != 0) {
    return aircraft->fly.expandedsag != nullptr ? aircraft->fly.expandedsag : aircraft;
  }
  return FindFormpos0(*aircraft);
}

SLong CountSquadronSize(item* group) {
  AirStruc* aircraft = AsAircraft(group);
  if (aircraft == nullptr) return 0;
  // An unexpanded record has no aircraft to walk, so its stored number is the answer: numinsag 12
  // gives 12. An expanded one is counted from its expandedsag aircraft.
  if (aircraft->fly.numinsag != 0 && aircraft->fly.expandedsag == nullptr) {
    return aircraft->fly.numinsag;
  }
  SLong count = 0;
  AnyInGroup(*FindSAGLeader(aircraft), [&count](AirStruc&) {
    ++count;
    return false;
  });
  return count;
}

WayPoint* FindWaypointByName(WayPoint* from, UByte name) {
  WayPoint* w = from;
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = w->nextwp) {
    if (w->wpkind == name) return w;
  }
  // The forward pass has already tested the given waypoint, so the backward pass starts one before
  // it. A match ahead wins even when one behind is nearer.
  w = from != nullptr ? from->prevwp : nullptr;
  for (int i = 0; w != nullptr && i < kMaxChain; ++i, w = w->prevwp) {
    if (w->wpkind == name) return w;
  }
  return from;
}

void SetGroupWaypoint(AirStruc* aircraft, WayPoint* waypoint) {
  if (aircraft == nullptr) return;
  AnyInGroup(*aircraft, [waypoint](AirStruc& member) {
    // Members share the one waypoint object, and a null waypoint is stored as well.
    member.waypoint = waypoint;
    return false;
  });
}

bool IsBadlyDamaged(AirStruc* aircraft) {
  if (aircraft == nullptr || aircraft->Anim.IsNull()) return false;
  for (int n = kFirstDamageByte; n <= kLastDamageByte; ++n) {
    const UByte damage = aircraft_anim::Byte(*aircraft, n);
    // The limit itself still passes: 63 is not bad damage, 64 is.
    if (damage > kBadDamage) return true;
  }
  return false;
}

AirStruc* IsPlayerAC(item* it) {
  AirStruc* aircraft = AsAircraft(it);
  // Without this test a null item would match a player pointer that is null.
  if (aircraft == nullptr) return nullptr;
  return aircraft == Persons2::PlayerGhostAC || aircraft == Persons2::PlayerSeenAC ? aircraft
                                                                                   : nullptr;
}

AirStruc* RearmostOf(item* it) {
  AirStruc* aircraft = AsAircraft(it);
  if (aircraft == nullptr) return nullptr;
  AirStruc* last = nullptr;
  AnyInGroup(*aircraft, [&last](AirStruc& member) {
    // Each visit overwrites the last, so flights A-B and C-D leave D as the result.
    last = &member;
    return false;
  });
  return last;
}

}  // namespace ai_groups

// Stand-ins until the formation queries are built.
namespace ai_groups {
item* FindNonPlayerMember(AirStruc*) { return nullptr; }
item* FindBuddyOrPlayer(AirStruc* aircraft) { return FindBuddy(aircraft); }
item* FindBuddyOrFlight(AirStruc* aircraft) { return FindBuddy(aircraft); }
AirStruc* FindGroupLeader(AirStruc* aircraft) { return aircraft; }
AirStruc* FindLinkedGroupLeader(AirStruc* aircraft) { return aircraft; }
AirStruc* FindSquadronLeader(AirStruc* aircraft) { return aircraft; }
bool IsUnexpandedSAG(const item*) { return false; }
SLong CountFormationSize(item* aircraft) { return CountSquadronSize(aircraft); }
AirStruc* PlayerInFlight(AirStruc*) { return nullptr; }
AirStruc* PlayerInPairedFlight(AirStruc*) { return nullptr; }
bool SameGroup(item* a, item* b) { return a == b; }
bool NoCombatNearPlayer() { return true; }
bool PlayLeaderSequence(AirStruc*, SLong) { return false; }
AirStruc* FirstDamagedMember(AirStruc*) { return nullptr; }
void ClearGroupFormationState(AirStruc*) {}
SLong CountLinkedFlights(AirStruc*) { return 0; }
// The out parameter is written on every call, so a caller's old pointer does not survive.
SLong CountNearEnemies(AirStruc*, AirStruc*& nearest) { nearest = nullptr; return 0; }
}  // namespace ai_groups
