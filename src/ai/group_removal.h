#pragma once
// Taking an aircraft out of its formation (RemoveAcFromGroup): its successor (its follower,
// else its next flight) takes over its place, every link of the group that named it, and the
// known-aircraft entry it held as its group's first aircraft; its target and attacker links
// are broken on both sides.
//
// This is the least form the damage and death code need: a group record standing for several
// aircraft only loses its target links, and the group records of other groups are not
// searched for links to the aircraft.

class AirStruc;

namespace ai_groups {

void RemoveAcFromGroup(AirStruc* aircraft);
// For a group record: every reference to it removed; for an aircraft RemoveAcFromGroup.
void RemoveSAGFromGroup(AirStruc* group);
// The aircraft leaves its flight (its pilot is gone): the chain closes behind it, a follower
// takes over a flight it led, and it gets movecode AUTO_NOPPILOT. Returns its former follower.
AirStruc* RemoveFromFlight(AirStruc* aircraft);
// The flight leaves its group's chain of flights; a next flight takes its place.
void RemoveFlightFromGroup(AirStruc* flightLeader);
// AIGroupRelease: the group checks and the removal that come before a movecode change.
void AIGroupRelease(AirStruc* aircraft);

}  // namespace ai_groups
