#pragma once
// What the AI answers about an aircraft's group: its buddy, the player in its squadron, its
// first aircraft and its size, a named waypoint of its route, the group's current waypoint,
// whether an aircraft is badly damaged, and the player's and the rearmost aircraft.
//
// A group is walked from its first aircraft (FindFormpos0) flight by flight along
// fly.nextflight, and in each flight from the flight leader along follower.

#include "core/types.h"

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

}  // namespace ai_groups
