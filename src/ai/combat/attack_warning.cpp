/*
 * Picks the radio script for a warning by running through a fixed order of tests, where the first
 * that matches decides. A plain call comes up one time in ten, then the speaker's place in the
 * group and its morale are tried, and what is left falls to a draw from kCalls that skill can
 * shift.
 */
#include "ai/combat/attack_warning.h"

#include "ai/groups/group_queries.h"
#include "core/math_lib.h"
#include "world/item_air_struc.h"

namespace ai {

namespace {

// Now and then a plain call, whoever is attacked.
constexpr SLong kPlainCalls[] = {0x10002BC, 0x10003EF, 0x103F0};
constexpr SLong kRearmostCall = 0x20003F1;
constexpr SLong kBoldCall = 0x10003F4;
constexpr SLong kFearfulCall = 0x10003F5;
// The calls by c (below): 0 .. 25. A call with a side takes the next word for the other side.
struct CallByDraw {
  SLong script;
  bool sided;
};
constexpr CallByDraw kCalls[] = {
    {0x10003F6, false}, {0x10003F7, false}, {0x10003F8, false}, {0x10003F9, false},
    {0x10003FA, false}, {0x10003FB, false}, {0x10003FC, false}, {0x10003FD, false},
    {0x10003FE, true},  {0x1000400, true},  {0x1000402, false}, {0x1000403, false},
    {0x1000404, false}, {0x1000405, false}, {0x1000406, false}, {0x1000407, false},
    {0x1000408, false}, {0x1000409, false}, {0x100040A, false}, {0x100040B, true},
    {0x100040D, true},  {0x100040F, true},  {0x1000411, true},  {0x1000413, true},
    {0x1000415, true},  {0x1000417, true},
};
constexpr SLong kCallCount = static_cast<SLong>(sizeof(kCalls) / sizeof(kCalls[0]));

}  // namespace

SLong AttackWarningScript(AirStruc& speaker, AirStruc& threatened, const item* attacker) {
  if (Math_Lib.rnd(100) < 10) return kPlainCalls[Math_Lib.rnd(3)];
  if (ai_groups::RearmostOf(&speaker) == &speaker) return kRearmostCall;
  if (speaker.ai.morale > 205 + Math_Lib.rnd(50)) return kBoldCall;
  if (speaker.ai.morale < Math_Lib.rnd(50)) return kFearfulCall;
  SLong c = Math_Lib.rnd(30);
  // Draws 26 to 29 become 1 to 4 plus up to 21 for skill: 29 at skill 255 gives 25, and 26 at
  // skill 0 gives 1.
  if (c >= 26) c = c + speaker.ai.combatskill * 21 / 255 - 25;
  if (c < 0) c = 0;
  if (c >= kCallCount) c = kCallCount - 1;
  // The side is the sign of a cross product with the threatened aircraft's velocity. Flying along
  // +Z, an attacker towards +X gives 0; one towards -X or dead in line gives 1.
  SLong side = 0;
  if (attacker != nullptr) {
    const double dx = static_cast<double>(attacker->World.X) - threatened.World.X;
    const double dz = static_cast<double>(attacker->World.Z) - threatened.World.Z;
    side = dx * threatened.vel_z - dz * threatened.vel_x <= 0.0 ? 1 : 0;
  }
  return kCalls[c].script + (kCalls[c].sided ? side : 0);
}

}  // namespace ai
