#pragma once
// The waypoint actions: what an item does when it reaches a waypoint, by the waypoint's action
// code (next waypoint, landing, patrols, waits, bombing, stops, jumps, the end of the route).
// An action may yield another, which runs in turn.

#include "core/types.h"

class MobileItem;
class WayPoint;

// The action codes the route code gives a meaning of its own.
enum WaypointActionCode : SLong {
  WPACTION_NEXT = 0,
  WPACTION_LANDING = 3,
  WPACTION_EVENT = 4,
  WPACTION_PATROL_START = 5,
  WPACTION_PATROL_LOOP = 6,
  WPACTION_WAIT = 7,
  WPACTION_WAIT_LONG = 8,
  WPACTION_BOMB = 10,
  WPACTION_BOMB_ALT = 12,
  WPACTION_PATROL_START_ALT = 15,
  WPACTION_SKIP_TO_EVENT = 19,
  WPACTION_FIRST_AI_BYTE = 21,
  WPACTION_LAST_AI_BYTE = 27,
  WPACTION_WAIT_FOR_TARGET = 28,
  WPACTION_CORNER = 29,
  WPACTION_STOP = 30,
  WPACTION_STOP_ALT = 33,
  WPACTION_JUMP = 34,
  WPACTION_ARRIVE_AT_TARGET = 36,
  WPACTION_NOTHING = 37,
  WPACTION_CORNER_UP_TO = 38,
  WPACTION_END_OF_ROUTE = 39,
};

// Runs the action on the item, only while the movecode and the waypoint are still its current
// ones. For aircraft the reached bits and the countdown are cleared first, and the player's
// accelerated flight ends at the waypoint.
void ExecuteWaypointAction(MobileItem& item, UByte movecode, WayPoint* waypoint, SLong action);
