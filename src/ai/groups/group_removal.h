#pragma once
// Taking aircraft and group records out of their formations.
//
// RemoveAcFromGroup: the aircraft's successor (its follower, else its next flight) takes over
// its place, every link of its group and of the groups the AI knows that named it, and the
// known-aircraft entry it held as its group's first aircraft; its target and attacker links
// are broken on both sides. A group record whose last aircraft leaves takes the movecode of a
// group with no aircraft left, and every reference to it goes.
//
// The formation byte (`formation`): 0 for the group's first aircraft; the low nibble numbers
// the flight in the group, the high nibble the place in the flight, so values below 16 are the
// places of flight leaders.
//
// Every function takes null and does nothing (RemoveFromFlight gives null).

class AirStruc;

namespace ai_groups {

// The movecode of a group record with no aircraft left.
constexpr int kMoveCodeGroupGone = 52;

// The aircraft leaves its group; for a group record RemoveSAGFromGroup.
void RemoveAcFromGroup(AirStruc* aircraft);
// For a group record: every reference to it in the groups the AI knows goes (a known aircraft
// that targeted it goes back to its route), and its own target, attacker, sightings and flight
// links are cleared. For an aircraft RemoveAcFromGroup.
void RemoveSAGFromGroup(AirStruc* group);
// The aircraft leaves its flight (its pilot is gone): the chain closes behind it, its follower
// takes over a flight it led (the aircraft's own links stay as they were, with its follower as
// its leader), and it gets movecode AUTO_NOPPILOT (side kept). Returns its former follower.
AirStruc* RemoveFromFlight(AirStruc* aircraft);
// The flight leaves its group's chain of flights; the next flight takes its place (and, when it
// led the group, the group's lead).
void RemoveFlightFromGroup(AirStruc* flightLeader);
// AIGroupRelease, what a movecode change (SetMoveCode) runs first: the group checks, and for a
// group record RemoveSAGFromGroup. An aircraft keeps its group.
void AIGroupRelease(AirStruc* aircraft);

}  // namespace ai_groups
