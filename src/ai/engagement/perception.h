#pragma once
// Who sees whom and what follows: the visibility sweep that pairs each aircraft the AI knows
// with the four nearest enemy groups, the chance test of a sighting, the radio report and the
// group's decision; the player's bandit and flak calls; the collision avoidance of enemy
// aircraft against the player's aircraft; and the intercept helpers between two items.

#include "core/types.h"

class AirStruc;
class item;
struct Coords3D;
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
// The three further sighting-message builders: each sets the call's script by Intercept().range
// and, with the flag, to the straight-on script, or (front and rear builders) by an even draw to
// the straight-on script or the front or rear script of the caller's side.
void SightingMessage(RadioCall& call, bool flag);
void SightingMessageFront(RadioCall& call, bool flag);
void SightingMessageRear(RadioCall& call, bool flag);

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

// The parts of the sighting chance, out of 65535.
// The point that sightings towards it are hard against (the glare of the world's reference
// point): the world's origin.
Coords3D SightingReferencePoint();
// The reference-point factor: 65535 unless the target is above the eye and lies within the
// cone (cos^2 > 0.9) around the line from the eye towards the reference point, falling to 0
// on that line.
SLong ReferencePointFactor(const AirStruc& eye, const AirStruc& target);
// True when the target lies towards the reference point (the test above, without the height).
bool TowardsReferencePoint(const AirStruc& eye, const AirStruc& target);
// The view factor of a plane-type code for bearing b (0..32767) and relative pitch h (negative
// below the nose); player tells whether the eye is the player's aircraft.
SLong ViewFactor(int typeCode, SLong bearing, SLong relPitch, bool player);
// The chance r of one try of Seen (steps past the sure cases); leaves Intercept() set from the
// eye to the target.
SLong SightingChance(AirStruc& eye, AirStruc& target);

}  // namespace ai
