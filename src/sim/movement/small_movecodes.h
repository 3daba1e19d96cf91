#pragma once
// Four small movecode handlers: the return of the player's aircraft to a multiplayer battle
// (AUTO_RESURRECT), waiting on the ground for the take-off time (AUTO_WAIT4TIME), the hand-back
// to route following (AUTO_MISSIONDICETHROW) and straight flight while another player's view
// runs accelerated (AUTO_COMMSACCEL). Each moves one item for one frame step.

class MobileItem;
class World;

// The player's lost aircraft climbs in a slow turn (305 cm and 728 a frame) until the key or
// the ceiling (60960 above the highest other player, at most 304800) returns it to the battle;
// any other aircraft in this code is only repaired.
void AutoResurrect(MobileItem& item, World& world);
// Waits while the clock is before the waypoint's time, then takes off and moves on to the
// route's take-off waypoint.
void AutoWait4Time(MobileItem& item, World& world);
// Back to route following, the reached bits cleared.
void AutoMissionDiceThrow(MobileItem& item, World& world);
// Straight ahead along the heading at the own height, with the wind and the ground check.
void AutoCommsAccel(MobileItem& item, World& world);
