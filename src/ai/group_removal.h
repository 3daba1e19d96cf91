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

}  // namespace ai_groups
