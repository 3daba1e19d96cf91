#pragma once
// The warning an aircraft shouts when an enemy attacks a friend: the script word of the radio
// message, chosen by chance, by the speaker's place in its group, its morale and skill, and by
// the side the attacker comes from.

#include "core/types.h"

class AirStruc;
class item;

namespace ai {

SLong AttackWarningScript(AirStruc& speaker, AirStruc& threatened, const item* attacker);

}  // namespace ai
