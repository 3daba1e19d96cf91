#pragma once
// Walking an air group: from the group's first aircraft (FindFormpos0) every flight along
// fly.nextflight, each from its leader along the follower links. The group's links name the
// player's ghost aircraft where the player flies; the walk gives the seen aircraft in its place,
// the record that moves and whose state is current during a tick.

#include "sim/routes/routes.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"

namespace group_walk {

// Flights of one group and aircraft of one flight, at most (a guard against a looped chain).
constexpr int MAX_CHAIN = 256;

// The record that stands for a group member: the seen aircraft for the ghost, else the member.
inline AirStruc* Live(AirStruc* member) {
  if (member != nullptr && member == Persons2::PlayerGhostAC && Persons2::PlayerSeenAC != nullptr) {
    return Persons2::PlayerSeenAC;
  }
  return member;
}

// Calls visit(aircraft, place) for every aircraft of the group in order, place 0 being the
// group's first; stops early when visit returns false.
template <class Visit>
void ForEachMember(AirStruc& aircraft, Visit visit) {
  AirStruc* first = FindFormpos0(aircraft);
  if (first == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
    first = Persons2::PlayerGhostAC;
  }
  SLong place = 0;
  int flights = 0;
  for (AirStruc* flight = first; flight != nullptr && flights < MAX_CHAIN;
       flight = flight->fly.nextflight, ++flights) {
    int members = 0;
    for (FormationItem* m = flight; m != nullptr && members < MAX_CHAIN;
         m = m->follower, ++members) {
      if (m->Status.size != AIRSTRUCSIZE) continue;
      if (!visit(*Live(static_cast<AirStruc*>(m)), place++)) return;
    }
  }
}

}  // namespace group_walk
