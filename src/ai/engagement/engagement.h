#pragma once
// Starting, changing and ending an aircraft's fight: SetEngage, the one place where an aircraft
// is given a target and a manoeuvre and put into combat; SetUnfriendly, which keeps the target
// link and its back link (the target's ai.attacker) consistent; ResumeFollowWP, which ends a
// fight; and the tests that send aircraft home.

#include "core/types.h"

class AirStruc;
class item;
struct RadioCall;

namespace ai {

// The caller engages the target with a manoeuvre (0 lets the combat step choose) and its two
// parameters (ai.desiredhdg, ai.desiredpitch); a null target breaks off.
void SetEngage(AirStruc* caller, item* target, SLong manoeuvre, SLong p1, SLong p2);
// The aircraft's target and the target's attacker link; null breaks the link.
void SetUnfriendly(AirStruc* aircraft, item* target);
// Back on the route: movecode AUTO_FOLLOWWP (side kept), the formation-state bits and the
// countdown cleared, no target.
void ResumeFollowWP(AirStruc* aircraft);
// 1 when the aircraft should go home (fuel, rounds, damage); 0 for a bomber.
SLong ShouldGoHome(AirStruc* aircraft);
// ShouldGoHome says 1.
inline bool GoingHome(AirStruc& aircraft) {
  return ShouldGoHome(&aircraft) == 1;
}
// More than ratio of the group (2 to 6 aircraft, the player's ghost not counted) should go
// home.
bool ShouldGroupGoHome(AirStruc& aircraft, float ratio);
// The members of the aircraft's group that have a target.
SLong CountEngagedInGroup(AirStruc& aircraft);

// The reaction of an aircraft that a shot from the shooter passed (or that a multiplayer
// message says the player shot at): refusals, the call for help, the manoeuvre of the
// engagement chooser. False when refused.
bool StartEngagement(AirStruc* aircraft, AirStruc* shooter);
// The aircraft's call that it is under attack (to its leader, its buddy or the player).
void CallUnderAttack(AirStruc& aircraft, AirStruc& shooter);
// The manoeuvre (a MANOEUVRE value) for an aircraft that meets its enemy. An aircraft in one
// of the manoeuvres that must run their course (a figure, a break, the transition) keeps it.
SLong EngagementChooser(AirStruc& aircraft, AirStruc& enemy);
// The chooser's pick without that keeping rule: what a transition that ends with an engagement
// waiting for it flies next (the chooser would only keep the aircraft in its transition, and
// the waiting engagement would be lost).
SLong EngagedManoeuvre(AirStruc& aircraft, AirStruc& enemy);
// 1 to keep up the pursuit of the target, 0 to break off.
SLong KeepFighting(AirStruc& aircraft);
// True when the aircraft's group is already attacked by at least ratio times its own size.
// Answers from per-group attacker counts kept for the world tick; they are rebuilt after any
// target or movecode change made through SetEngage, SetUnfriendly or the group calls here.
bool TargetGroupSaturated(AirStruc& aircraft, float ratio);
// The counts of TargetGroupSaturated are stale (a caller that changed targets or movecodes
// by hand within a world tick).
void InvalidateTargetGroupCounts();
// The aircraft's group leaves the fight.
void GroupResumeRoute(AirStruc& aircraft);
// The group re-engagement of idle fighters; false when no threat and no enemy was found.
bool FindWorkForGroup(AirStruc* aircraft);
// FindWorkForGroup for every able member with the first member's movecode.
void FindWorkForMembers(AirStruc& group);
// The nearest living enemy the AI knows within 8 km (its FindSAGLeader), with their count;
// leaves Range set to its distance.
AirStruc* NearestEnemy(AirStruc& aircraft, SLong& count);
// The first enemy in combat within 1.5 km whose position lies along the aircraft's velocity
// behind it; null none.
AirStruc* FindEnemyOnTail(AirStruc& aircraft);
// The initial target of a wingman (mode byte 3 and above) or next flight offered an enemy at
// battlefield load; null none. Modes 0-2 give none, above 3 the enemy itself; mode 3 the
// enemy's follower, else its leader's next flight, else its lead flight, each taken when it
// lies within 8 km of the enemy or has formation-state bits set.
AirStruc* InitialTargetFor(AirStruc& enemy, UByte mode);
// The aircraft of the target's group that a wingman of the caller takes: the target's follower
// when it is alive and not yet attacked, else the first free member of the target's group
// (FirstFreeGroupMember) when that is not the target; null none.
item* WingmanTargetFor(AirStruc& caller, item* target);
// The wingman's engagement of the caller's target (see the rule in engagement.cpp); returns
// the target engaged, else the offered one.
item* EngageByWingmanRule(AirStruc* caller, item* target, SLong manoeuvre, SLong p1, SLong p2);
// Every member targets the item and takes the movecode (side kept).
void SetGroupTargetAndMoveCode(AirStruc& group, item* target, UByte movecode);
// One group escorts the other.
bool EscortsEachOther(AirStruc& a, AirStruc& b);
// The member of the aircraft's group whose attacker is nearest and ahead; found tells whether
// any member has an attacker within 2.5 km.
AirStruc* FindAttackedMember(AirStruc& aircraft, bool& found);
// The group breaks off to top cover (its leader above the fight, or back on the route); the
// message gets the leader as caller and the buddy as callee.
void BreakOffToTopCover(AirStruc& aircraft, RadioCall* message);
// The groups headed by the aircraft's top lead flight head for their routes' egress.
void FormationEgress(AirStruc& aircraft);
// The bombers' reaction tests of the campaign (escort distance and morale, the route's target).
bool BomberReactionTest(AirStruc* bomber, bool a, bool b, AirStruc* attacker);

void ResetEngagementForTests();

}  // namespace ai
