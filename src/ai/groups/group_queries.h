#pragma once
// What the AI answers about an aircraft's group: its buddy, the player in its squadron or
// flight, its first aircraft, leaders and size, the size of the formation it flies in, a named
// waypoint of its route, the group's current waypoint, its damaged members, and the nearest
// enemies the AI knows of.
//
// A group is held together only by links in the aircraft records: a flight is its leader
// followed by the chain of follower links; fly.nextflight on a flight leader names the next
// flight's leader; fly.leadflight on the group's other aircraft names the group's first
// aircraft, and on the first aircraft the first aircraft of the group it follows or escorts.
// A group record (SAG item, fly.numinsag non-zero) stands for a whole group; fly.expandedsag
// names the first aircraft of its expansion (null while unexpanded), and on that first aircraft
// the record it came from.
//
// A group is walked from its first aircraft (FindFormpos0) flight by flight along
// fly.nextflight, and in each flight from the flight leader along follower (ForEachFrom).
// Every walk and climb is bounded, so a corrupt chain that loops ends.

#include "core/types.h"
#include "world/item_air_struc.h"

class AirStruc;
class WayPoint;
class item;

namespace ai_groups {

// The first of leader, follower, next flight and lead flight; null for none.
item* FindBuddy(AirStruc* aircraft);
// The first member of the aircraft's group (from its FindFormpos0) that is the player's ghost
// or seen aircraft; null otherwise.
AirStruc* PlayerInSquadron(AirStruc* aircraft);
// A group record: its expanded aircraft, or itself while unexpanded; an aircraft: the first
// aircraft of its group. Null for anything else.
AirStruc* FindSAGLeader(item* group);
// The aircraft of the item's group; for an unexpanded group record the number it stands for
// (the campaign's SAGCountSquadronSize); 0 for null or an item that is no aircraft.
SLong CountSquadronSize(item* group);
// The waypoint of the chain whose name (wpkind) is the key, searched forward from the given one
// (itself first), then backward; the given one when none has it (null for null).
WayPoint* FindWaypointByName(WayPoint* from, UByte name);
// The waypoint becomes current for every aircraft of the group of FindGroupLeader(aircraft).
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
// The buddy, else the next or lead flight of the aircraft's flight.
item* FindBuddyOrFlight(AirStruc* aircraft);
// The leader (or the aircraft); when that is not at formation place 0 and has a lead flight,
// the lead flight's FindSAGLeader.
AirStruc* FindGroupLeader(AirStruc* aircraft);
// As FindGroupLeader, following only links whose formation-state bits 2-7 are not all clear.
AirStruc* FindLinkedGroupLeader(AirStruc* aircraft);
// The leader (or the aircraft); its lead flight (maybe null) when not at formation place 0.
AirStruc* FindSquadronLeader(AirStruc* aircraft);
// A group record (fly.numinsag non-zero) not yet broken into aircraft.
bool IsUnexpandedSAG(const item* it);
// The aircraft of all the groups of the aircraft's side that fly with its group: the head is
// found by climbing lead flights while each is within 4 km; every group the AI knows whose
// climb ends at the same head adds its squadron size.
SLong CountFormationSize(item* aircraft);
// The player's aircraft in the aircraft's flight (from the top of its leader links along the
// follower chain); null none.
AirStruc* PlayerInFlight(AirStruc* aircraft);
// The player's aircraft in the aircraft's flight or the flight paired with it (chosen by the
// high nibble of its formation byte); null none.
AirStruc* PlayerInPairedFlight(AirStruc* aircraft);
// True when both items (each aircraft replaced by its leader, then by that one's lead flight)
// are the same.
bool SameGroup(item* a, item* b);
// False when the player's controlled aircraft is missing, has no waypoint or is dead, or an
// aircraft the AI knows fights a target less than 4,000,000 (40 km) from it.
bool NoCombatNearPlayer();
// For the group's first aircraft or the player's controlled aircraft: starts the music sequence
// (volume 127, fade 500) and gives true; false for any other aircraft.
bool PlayLeaderSequence(AirStruc* aircraft, SLong sequence);
// The first member of the group of FindGroupLeader that is damaged (AircraftDamaged).
AirStruc* FirstDamagedMember(AirStruc* aircraft);
// Clears formation-state bits 2-7 of every member of the flight and the following flights.
void ClearGroupFormationState(AirStruc* flightLeader);
// 0..3: how many of the aircraft's flights are linked (formation-state bits set).
SLong CountLinkedFlights(AirStruc* aircraft);
// The living enemy aircraft the AI knows within 8 km (squared distance below 6.4e11): their
// number, and the nearest (null none).
SLong CountNearEnemies(AirStruc* aircraft, AirStruc*& nearest);

}  // namespace ai_groups
