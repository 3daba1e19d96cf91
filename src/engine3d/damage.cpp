#include "engine3d/damage.h"

namespace damage {

bool UpdateDamageState(item*, item*, UByte*, SLong, SLong, SLong) {
  return false;
}

SLong DamageItem(item*, item*, SLong, SLong) {
  return 255;
}

SLong CollisionBoxes(item*, CollisionBox*, SLong) {
  return 0;
}

void HitReaction(item*, item*) {}

}  // namespace damage
