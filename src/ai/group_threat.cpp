/*
 * Gives fixed answers to the group-threat questions, whatever aircraft is passed, and leaves the
 * group's attack form unchanged.
 */
#include "ai/group_threat.h"

#include "world/item_air_struc.h"

namespace ai {

bool GroupIdle(const AirStruc&) {
  return true;
}

bool NoFriendFightingNear(const AirStruc&) {
  return true;
}

void SetGroupAttackForm(AirStruc&, UByte) {}

bool WingmanThreatCheck(AirStruc&) {
  return true;
}

bool AttackerThreatens(const AirStruc&, const AirStruc&, SLong) {
  return false;
}

}  // namespace ai
