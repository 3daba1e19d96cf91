/*
 * Accepts an aircraft at six entry points whose bodies are empty, so a call leaves it unchanged.
 */
#include "ai/manoeuvre_selection.h"

// Stand-ins until built.
namespace ai {

void SelectNextEngageManoeuvre(AirStruc&) {}
void DetermineTypeOfManoeuvre(AirStruc&) {}
void DefenceManoeuvre(AirStruc&) {}
void AggressivePassManoeuvre(AirStruc&) {}
void BomberAttackManoeuvre(AirStruc&) {}
void EngageChatter(AirStruc&) {}

}  // namespace ai
