#pragma once
// The player's aircraft pair (Persons2::PlayerSeenAC and Persons2::PlayerGhostAC) belongs to the
// battlefield reader, whose 3D load makes it; its definitions are in player_aircraft.cpp.

#include "world/persons2.h"
