#pragma once
// Expanding a grouped aircraft (SAG) into real aircraft from its type's spare pool near the
// player, and collapsing it back when far; the per-type expansion radius that adapts to how many
// aircraft are expanded; the first expansion of a 3D session.

#include "core/types.h"

class AirStruc;

namespace sag {

// Expansion limits: no expansion beyond 256 aircraft expanded, radii grow only below 240, and
// the session's first expansion stops at 192.
constexpr SLong kMostExpanded = 256;
constexpr SLong kGrowBelow = 240;
constexpr SLong kInitialMost = 192;
// A SAG is considered for expansion within 16 km of the player (squared, cm).
constexpr double kExpandReachSq = 2.56e12;
// The session's first expansion considers SAGs within 8 km (squared, after weighting).
constexpr double kInitialReachSq = 640000000000.0;

// The movecode an expanded aircraft takes from its SAG's, the SAG's own on expanding, and the
// SAG's on collapsing from its first aircraft's (hasTarget: that aircraft has a target).
int ExpandedAircraftMoveCode(int sagMoveCode);
int ExpandedSAGMoveCode(int sagMoveCode);
int CollapsedSAGMoveCode(int firstMoveCode, bool hasTarget);

void CheckSAGExpansion(AirStruc& group, bool close);
void ExpandSAG(AirStruc& group);
// One aircraft from the type's pool set up as a copy of the SAG; null when the pool has none.
AirStruc* TakeSpareAircraft(AirStruc& group);
void CheckSAGCollapse(AirStruc& group);
void CollapseSAG(AirStruc& group);
// An expanded aircraft leaves the world: back to its pool.
void ReturnToPool(AirStruc& aircraft);
// The player's SAG expanded as the load ends (scattered when its lead is in combat): the
// aircraft at the player's place (from 0; any other place the first aircraft), null when the
// SAG could not be expanded.
AirStruc* ExpandPlayerSAG(AirStruc& group, SLong place);
// The first expansion when the 3D instance is made (firstShape: the first free shape number).
void InitialSAGExpansion(SLong firstShape);

}  // namespace sag
