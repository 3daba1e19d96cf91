#pragma once
// What the AI answers about an aircraft's group: its buddy, the player in its squadron, its
// first aircraft and its size, a named waypoint of its route, the group's current waypoint,
// whether an aircraft is badly damaged, and the player's and the rearmost aircraft.
//
// A group is walked from its first aircraft (FindFormpos0) flight by flight along
// fly.nextflight, and in each flight from the flight leader along follower.

#include "core/types.h"
#include "world/item_air_struc.h"

class AirStruc;
class WayPoint;
class item;

namespace ai_groups {

// The first of leader, follower, next flight and lead flight; null for none.
item* FindBuddy(AirStruc* aircraft);
// The player's ghost or seen aircraft when it flies in the aircraft's group; null otherwise.
AirStruc* PlayerInSquadron(AirStruc* aircraft);
// A group record: its expanded aircraft, or itself while unexpanded; an aircraft: the first
// aircraft of its group. Null for anything else.
AirStruc* FindSAGLeader(item* group);
// The aircraft of the item's squadron (a group record: the aircraft it stands for); 0 for an
// item that is no aircraft.
SLong CountSquadronSize(item* group);
// The waypoint of the chain whose name (wpkind) is the key, searched forward from the given one
// (itself first), then backward; the given one when none has it.
WayPoint* FindWaypointByName(WayPoint* from, UByte name);
// The waypoint becomes current for every aircraft of the aircraft's group.
void SetGroupWaypoint(AirStruc* aircraft, WayPoint* waypoint);
// A damage byte above 63, or a part destroyed.
bool IsBadlyDamaged(AirStruc* aircraft);
// The item itself when it is the player's aircraft (ghost or seen); null otherwise.
AirStruc* IsPlayerAC(item* it);
// The last follower of the last flight of the item's group; null for an item that is no
// aircraft.
AirStruc* RearmostOf(item* it);

// Flights of one group and aircraft of one flight, at most (a guard against a looped chain).
constexpr int kMaxGroupChain = 256;

// Calls visit(member) for every aircraft of the group that starts at first (not its
// FindFormpos0): each flight along fly.nextflight, each from its leader along the follower
// links. Stops early when visit returns false. No record is substituted for the player's.
template <class Visit>
void ForEachFrom(AirStruc* first, Visit visit) {
  int flights = 0;
  for (AirStruc* flight = first; flight != nullptr && flights < kMaxGroupChain;
       flight = flight->fly.nextflight, ++flights) {
    int members = 0;
    for (FormationItem* m = flight; m != nullptr && members < kMaxGroupChain;
         m = m->follower, ++members) {
      if (m->Status.size != AIRSTRUCSIZE) continue;
      if (!visit(*static_cast<AirStruc*>(m))) return;
    }
  }
}

// The first of leader, follower, next flight and lead flight that is not the player's aircraft.
item* FindNonPlayerMember(AirStruc* aircraft);
// The player's controlled aircraft when the player flies in the aircraft's squadron and the
// aircraft is not the player's; else FindBuddy.
item* FindBuddyOrPlayer(AirStruc* aircraft);
// The buddy, else the next or lead flight.
item* FindBuddyOrFlight(AirStruc* aircraft);
// The leader (or the aircraft), then its lead flight's FindSAGLeader when not at formpos 0.
AirStruc* FindGroupLeader(AirStruc* aircraft);
// As FindGroupLeader, following only links whose formation-state bits 2-7 are not all clear.
AirStruc* FindLinkedGroupLeader(AirStruc* aircraft);
// The leader (or the aircraft); its lead flight (maybe null) when not at formpos 0.
AirStruc* FindSquadronLeader(AirStruc* aircraft);
// A group record (fly.numinsag non-zero) not yet broken into aircraft.
bool IsUnexpandedSAG(const item* it);
// The aircraft of all the groups of the aircraft's side that fly with its group (lead-flight
// chains within 4 km ending at the same head).
SLong CountFormationSize(item* aircraft);
// The player's aircraft in the aircraft's flight; null none.
AirStruc* PlayerInFlight(AirStruc* aircraft);
// The player's aircraft in the aircraft's flight or the flight paired with it; null none.
AirStruc* PlayerInPairedFlight(AirStruc* aircraft);
// True when both items (each replaced by its leader, then that one's lead flight) are the same.
bool SameGroup(item* a, item* b);
// False when the player's controlled aircraft has no waypoint or is dead, or an aircraft the AI
// knows fights a target within 4 km of it.
bool NoCombatNearPlayer();
// For the group's first aircraft or the player's: starts the music sequence (true).
bool PlayLeaderSequence(AirStruc* aircraft, SLong sequence);
// The first member of the group of FindGroupLeader that is badly damaged (AircraftDamaged).
AirStruc* FirstDamagedMember(AirStruc* aircraft);
// Clears formation-state bits 2-7 of every member of the flight and the following flights.
void ClearGroupFormationState(AirStruc* flightLeader);
// 0..3: how many of the aircraft's flights are linked (formation-state bits set).
SLong CountLinkedFlights(AirStruc* aircraft);
// The living enemy aircraft the AI knows within 8 km (squared distance below 6.4e11): their
// number, and the nearest (null none).
SLong CountNearEnemies(AirStruc* aircraft, AirStruc*& nearest);

}  // namespace ai_groups
