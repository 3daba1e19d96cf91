#pragma once
// The death of an aircraft: the switch to a death or crash movecode (with the loss booked),
// the timer that finishes every dying aircraft after a minute, and the two airborne death
// handlers (the level-off and spiral to the ground, and the glide towards home). The ground
// crashes that follow an impact are the crash handlers beside them.

#include "core/types.h"

class AirStruc;
class MobileItem;
class World;

// AirStruc::SetDeathMovecode: 1 when the new movecode was set (and at once for a spare
// aircraft or a map-only one), else 0. Only aircraft are switched. A pilotless aircraft
// (AUTO_NOPPILOT) stops where it is only on the ground: in the air it goes down by its death
// sequence, or keeps the death or crash movecode it already has.
SLong SetDeathMovecode(AirStruc& aircraft, SLong movecode);
// The squadron diary's booking of a loss: the damage tracked, the loss marked booked on the
// flight model and the damage processed. The death switch books every loss but the player's
// own this way; a crash of the player's aircraft books its own.
void BookDiaryLoss(AirStruc& aircraft);
// The death switch with the squadron diary's damage tracking around it; true when set.
bool KillAircraftAndLog(AirStruc& aircraft, UByte movecode);
// AirStruc::DeathTimer: once per frame of a death (in the air) or a crash (on the ground).
void DeathTimer(AirStruc& aircraft, bool inAir);
