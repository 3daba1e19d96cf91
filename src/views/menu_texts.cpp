#include "views/menu_texts.h"

#include <array>
#include <utility>

namespace menus {
namespace {

constexpr std::array<std::pair<UWord, const char*>, 27> kMenuTexts = {{
    {TXT_ACCEL, "Accel"},
    {TXT_EXIT, "Exit"},
    {TXT_WAYPOINTS, "Waypoints"},
    {TXT_RADIO, "Radio"},
    {TXT_ZOOM, "Zoom"},
    {TXT_FORWARD, "Forward"},
    {TXT_NEXT_WAYPOINT, "Next Waypoint"},
    {TXT_MESSAGE_SUBJECT, "Message Subject"},
    {TXT_MISSION_IP, "Mission IP"},
    {TXT_HOME, "Home"},
    {TXT_NEXT_IS_HIGHLIGHTED, "Next WP = Highlighted WP"},
    {TXT_ACCEL_TO_NEXT, "Accel To Next WP"},
    {TXT_NEXT, "Next"},
    {TXT_PREV, "Prev"},
    {TXT_GROUP_INFO, "Group Info"},
    {TXT_PRECOMBAT, "Precombat"},
    {TXT_COMBAT, "Combat"},
    {TXT_POSTCOMBAT, "Postcombat"},
    {TXT_TOWER, "Tower"},
    {TXT_GROUND_ATTACK, "Ground Attack"},
    {TXT_COMMS_PLAYER, "Comms Player"},
    {TXT_COMMS_MSG, "Comms Msg"},
    {TXT_CONTINUE, "Continue"},
    {TXT_QUIT, "Quit"},
    {TXT_EVERYBODY, "Everybody"},
    {TXT_MY_SIDE, "My side only"},
    {TXT_LINE, ""},
}};

}  // namespace

const char* MenuText(UWord id) {
  for (const auto& [key, text] : kMenuTexts) {
    if (key == id) return text;
  }
  return nullptr;
}

}  // namespace menus
