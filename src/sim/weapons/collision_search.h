#pragma once
// What the collision code's files share: the mutable hitter state, the target frame and the
// pair test. Not for callers outside the collision code.

#include "sim/weapons/collisions.h"
#include "sim/common/item_kinds.h"
#include "world/shape_header.h"

namespace collisions::detail {

HitterState& MutableState();
void SetRingPoint(int n, const Coords3D& point);
// Forgets the target frame (a new search builds it again).
void ResetFrame();

// The collision kind that marks a shape whose boxes are walked.
constexpr UByte BOX_KIND = 3;
// The animation type of the damage sources (blasts).
constexpr SWord BLAST_ANIM = 18;
// kind bit of a hitter that tests ground contact (HitTest's second chance).
constexpr UByte GROUND_CONTACT_BIT = 0x80;

const ShapeHeader& HeaderOf(const item& it);
using item_kinds::IsAircraft;

// The path of this step relative to a point of the target (world axes): from the hitter's
// position to the far end; the target's own movement taken off when it moves.
void StepPath(const item& hitter, const item& target, const Coords3D& at, Point3& a, Point3& b);

// SegmentHitsItem: the step's path against one box of the target (centre in the target's
// frame). On a hit the point goes into the state and the ring; on a miss the ring index steps
// back (outside playback).
bool SegmentHitsItem(item& hitter, item& target, const CollisionBox& box);

// HitTest: the precise test of one pair; true on a hit (state: point, box, damage byte).
bool HitTest(item& hitter, item& target);

// Starts a search (the hitter state filled); false when one runs already.
bool BeginSearch(item* hitter);
void EndSearch();

}  // namespace collisions::detail
