#pragma once
// Formation keeping: the step of an aircraft that follows a leader (or the formation reference
// it keeps station on). Far from its slot it catches up, aiming where the slot will be after a
// lead time; close to it (within 5000) it closes at a gentle speed along the vector to the
// slot; in the slot (within 50) it locks and from then on is placed in its slot every frame,
// until the leader banks or pitches hard, flies too slowly, turns more than 5 degrees away, or
// the follower comes near the ground.
//
// The formation word (the word after formpos) keeps the state: bits 0-1 the slow-down requests
// of the aircraft's own followers, bits 2-7 the reached bits: 0 free, 4 close, 0x1C locked.

#include "core/types.h"
#include "world/item.h"

class AirStruc;

constexpr UWord FORMATION_SLOWDOWN_BITS = 0x0003;
constexpr UWord FORMATION_REACHED_BITS = 0x00FC;
constexpr UWord FORMATION_CLOSE = 0x0004;
constexpr UWord FORMATION_LOCKED = 0x001C;

// The reached bits cleared: the aircraft is free of its slot (its route, target or links
// changed).
inline void ClearFormationReached(FormationItem& it) {
  it.formationword = static_cast<UWord>(it.formationword & ~FORMATION_REACHED_BITS);
}

// The point the last formation step aimed at (its slot, or where the slot will be).
extern Coords3D SteeringAimPoint;

// The speed for a slot z ahead (negative: behind) along the leader's track: full speed beyond
// 99999; otherwise the leader's speed plus (minus) what the aircraft can still brake (regain)
// over that distance, never below its Minvel, and never passed. True when the speed is reached.
bool MatchSpeed(AirStruc& aircraft, const AirStruc& leader, SLong z);
// Takes the leader's heading, pitches and rolls toward its attitude, and moves with the leader's
// velocity plus its own excess speed (at least 5000) toward the aim point. True when the aim
// point is within 50 on each axis.
bool MatchLeader(AirStruc& aircraft, const AirStruc& leader);
// The whole step of a follower, ending with the advance and the automatic throttle.
void FormationKeep(AirStruc& aircraft, AirStruc& leader);
// A locked follower: it takes the leader's attitude and speeds and is placed in its slot; a
// leader more than 5 degrees away, or a slot more than 1000 away, unlocks it instead.
void FormationSnap(AirStruc& aircraft, AirStruc& leader);

namespace formation_keeping {
void ResetForTests();
}  // namespace formation_keeping
