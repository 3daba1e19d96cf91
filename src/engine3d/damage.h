#pragma once
// Damage to items: a damage byte set or raised through the shape's damage stream, the byte a
// hit falls on, the collision boxes of a shape and the engine's reaction to a hit.

#include "core/types.h"
#include "world/engine3d_hooks.h"

class item;

namespace damage {

bool UpdateDamageState(item* it, item* hitter, UByte* damageByte, SLong level, SLong flags,
                       SLong value);
SLong DamageItem(item* it, item* hitter, SLong value, SLong increment);
SLong CollisionBoxes(item* target, CollisionBox* boxes, SLong max);
void HitReaction(item* hit, item* hitter);

}  // namespace damage
