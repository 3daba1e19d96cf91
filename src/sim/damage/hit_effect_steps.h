#pragma once
// The steps that the hit effects and the group-member launchers share.

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

namespace hit_effects {

// True when a viewer exists and the point lies nearer to it than the radius.
bool NearViewer(const Coords3D& point, SLong radius);
// The landscape mark of an effect too far to be seen: at the impact point raised by 8000 +
// r(1000), of the intensity spread over the frame time.
void AddHitMark(const Coords3D& impact, SLong intensity);
// The member of the item's group shape whose record starts at the part byte (a negative part
// byte: the first); false when there is none or it is destroyed.
bool FindMember(item* it, SLong partByte, GroupMemberInfo& member);
// The shape's size word, its animation type, and the bytes of an item's block.
SLong ShapeSize(ShapeNum shape);
SLong ShapeAnimTypeOf(ShapeNum shape);
SLong AnimBytes(const item& it);

}  // namespace hit_effects
