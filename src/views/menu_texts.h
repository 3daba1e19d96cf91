#pragma once
// The string-table ids of the in-flight menus' texts (the texts live in the string table).

#include "core/types.h"

namespace menus {

enum MenuTextId : UWord {
  TXT_ACCEL = 25021,
  TXT_EXIT = 25027,
  TXT_WAYPOINTS = 25000,
  TXT_RADIO = 25001,
  TXT_ZOOM = 25002,
  TXT_FORWARD = 25003,
  TXT_NEXT_WAYPOINT = 25004,
  TXT_MESSAGE_SUBJECT = 25005,
  TXT_MISSION_IP = 25006,
  TXT_HOME = 25007,
  TXT_NEXT_IS_HIGHLIGHTED = 25008,
  TXT_ACCEL_TO_NEXT = 25009,
  TXT_NEXT = 25010,
  TXT_PREV = 25011,
  TXT_GROUP_INFO = 25012,
  TXT_PRECOMBAT = 25013,
  TXT_COMBAT = 25014,
  TXT_POSTCOMBAT = 25015,
  TXT_TOWER = 25016,
  TXT_GROUND_ATTACK = 25017,
  TXT_COMMS_PLAYER = 25018,
  TXT_COMMS_MSG = 25019,
  TXT_CONTINUE = 25020,
  TXT_QUIT = 25022,
  TXT_EVERYBODY = 25023,
  TXT_MY_SIDE = 25024,
  TXT_LINE = 25025,
};

// The string table's text of a menu id; null when it has none.
const char* MenuText(UWord id);

}  // namespace menus
