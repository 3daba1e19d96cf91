#pragma once
// Who sees whom and what follows: the visibility sweep that pairs each aircraft the AI knows
// with the four nearest enemy groups, the chance test of a sighting, the radio report and the
// group's decision; the player's bandit and flak calls; the collision avoidance of enemy
// aircraft against the player's aircraft; and the intercept helpers between two items.

#include "core/types.h"

class AirStruc;
class item;
struct RadioCall;

namespace ai {

// One step of the visibility sweep (AITick, once per world tick).
void VisibleAcCheck();
// Rebuilds MemberList for one known item (null: all free).
void FillMemberList(AirStruc* known);
// Offers a candidate at a squared distance (cm squared) to MemberList for the group.
void InsertMember(AirStruc* group, AirStruc* candidate, float distance2);
// One chance test: does the eye see the target.
bool Seen(AirStruc& eye, AirStruc& target);
// The report of a sighting and the group's decision to fight or call for cover.
bool SightingReaction(AirStruc* eye, AirStruc* target);
// The phrase of a sighting report; leaves Intercept() set from the eye to the target.
SLong SightingScript(AirStruc& eye, AirStruc& target);
// The three further sighting-message builders: fill the call with a sighting script by Range.
void SightingMessage(RadioCall& call, bool flag);
void SightingMessageFrontOrRear(RadioCall& call, bool flag, bool front);
void SightingMessageBySide(RadioCall& call, bool flag, SLong side);

// The bodies of the player's sighting commands (decisions Bandit, CallBandit, FlakSighted).
bool BanditCall(AirStruc* callee, AirStruc* target, AirStruc* caller, RadioCall* message);
bool CallBanditCall(AirStruc* callee, AirStruc* target, AirStruc* caller, RadioCall* message);
bool FlakSightedCall(AirStruc* callee, AirStruc* target, AirStruc* caller, RadioCall* message);

// Aircraft a (near the player) avoids b when b is the player's ghost aircraft and they would
// collide soon.
void CollisionAvoidance(AirStruc* a, AirStruc* b);

// Intercept() from one item's position to another's.
void RangeHdgPitchBetween(const item& from, const item& to);
// The range (cm) or heading between two items; Intercept() is left as it was.
SLong RangeBetween(const item& from, const item& to);
UWord HeadingBetween(const item& from, const item& to);

}  // namespace ai
