/*
 * Defines the two shared player aircraft pointers, null at start, and their test reset.
 */
#include "world/player_aircraft.h"

AirStruc* Persons2::PlayerSeenAC = nullptr;
AirStruc* Persons2::PlayerGhostAC = nullptr;

void Persons2::ResetForTests() {
  PlayerSeenAC = nullptr;
  PlayerGhostAC = nullptr;
}
