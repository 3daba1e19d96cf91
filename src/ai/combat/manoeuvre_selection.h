#pragma once
// The choice of an aircraft's next combat manoeuvre when it has none (ai.manoeuvre
// MANOEUVRE_SELECT): whether the fight goes on, and if so which manoeuvre comes next, by the
// pilot's skill, both aircraft's classes, heights, speeds and the engagement's geometry.
// Each function ends by writing ai.manoeuvre; a few cases leave MANOEUVRE_SELECT, which the
// combat step reports and repairs.

class AirStruc;

namespace ai {

// The next manoeuvre of an aircraft in combat.
void SelectNextEngageManoeuvre(AirStruc& aircraft);
// Attack or defence for a good pilot.
void DetermineTypeOfManoeuvre(AirStruc& aircraft);
// The defender's move.
void DefenceManoeuvre(AirStruc& aircraft);
// The attacker's pass.
void AggressivePassManoeuvre(AirStruc& aircraft);
// A fighter's attack on a bomber.
void BomberAttackManoeuvre(AirStruc& aircraft);
// The combat chatter, once per selection.
void EngageChatter(AirStruc& aircraft);

}  // namespace ai
