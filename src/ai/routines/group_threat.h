#pragma once
// Group and threat tests of the manoeuvre routines: whether the aircraft's group is idle or has
// a friend fighting near, the formation attack set on the group, and the wingman's watch on
// attackers of itself and its leader.

#include "core/types.h"

class AirStruc;

namespace ai {

// 0 as soon as a member of the aircraft's group (from its lead flight's first flight along
// followers and next flights), while the aircraft is in formation, fights in a manoeuvre other
// than look-round, welded wingman, top cover, dive for home, go home, climb for home or
// straight dive; else 1.
bool GroupIdle(const AirStruc& aircraft);
// 0 when a member of the group fighting (not as top cover) is closer than 4 km; else 1.
bool NoFriendFightingNear(const AirStruc& aircraft);
// ai.attackform = form on every member of the group (from its leader) not forced to top cover.
void SetGroupAttackForm(AirStruc& aircraft, UByte form);
// The wingman's watch, run every step of the wingman routines: 1 while its countdown runs or
// when nothing happened (countdown 1200); else 0 after engaging its own threatening attacker
// (break turn or split-S) or warning its leader of one (countdown 200).
bool WingmanThreatCheck(AirStruc& aircraft);
// Whether the attacker, within range (149999 for 150000) and 45 degrees of the aircraft's
// tail, threatens it; never the aircraft's own target unless it is a player's aircraft. Keeps
// the shared intercept cells.
bool AttackerThreatens(const AirStruc& aircraft, const AirStruc& attacker, SLong range);

}  // namespace ai
