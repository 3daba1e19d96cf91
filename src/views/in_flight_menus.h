#pragma once
// The in-flight menus: the map menus (acceleration, waypoints, radio, zoom), the radio menus and
// the option lists of radio decisions, the reply menu, the Continue/Quit box, the chat menus,
// the replay panels and the 3D viewer's panel; their openers; the player's decisions; the
// acceleration requests to the move cycle; and who owns the mouse.

#include "core/types.h"
#include "views/menu_engine.h"

class AirStruc;

namespace menus {

struct MenuSet {
  MenuSet();
  InFlightMenu MapMenu, MapMenuNoRadio, AccelMenu, WaypointMenu, MapRadioMenu, MapDecisionMenu;
  InFlightMenu RadioMenuLeader, RadioMenuFighterBomber, RadioMenuFollower, RadioMenuTower,
      RadioMenuMultiplayer;
  InFlightMenu DecisionMenu, ReplyMenu, ContinueQuitMenu, CommsMessageMenu, CommsRecipientMenu;
  InFlightMenu ReplayPanel, ReplayPausedPanel, ViewerPanel;
};
MenuSet& Menus();

// The acceleration requests the menus write.
constexpr UByte kAccelMapOpened = 16;
constexpr UByte kAccelMapLeft = 160;
constexpr UByte kAccelTargetChosen = 76;
constexpr UByte kAccelMenuLeft = 17;

// Options a decision menu lists at most.
constexpr int kMaxOptionRows = 9;

void OpenMapMenu();
void OpenAccelMenu();
void OpenRadioMenu();
// Kinds 0-5: group info, precombat, combat, postcombat, tower, ground attack.
void OpenDecisionMenu(SLong kind);
void PlayerRadioCommand(SLong kind, SLong option);
void OpenReplyMenu(const RadioCall& message);
// The same with the decision the message carries.
void OpenReplyMenuFor(const RadioCall& message, const ai::DecisionAI* decision);
void OpenContinueQuit();
void OpenReplayPanel();
void OpenViewerPanel();
void SetViewerCaption(const char* text);
void CloseMenus();

// The decision of a kind for the player; null when that kind is closed to him.
const ai::DecisionAI* DecisionOfKind(SLong kind);
// The player's choice of a decision's option row.
void IssueDecision(const ai::DecisionAI* decision, SLong option, AirStruc* caller, AirStruc* target,
                   AirStruc* callee);
// The acceleration targets 1-7.
void ChooseAccelTarget(SLong target);

// Mouse ownership: the start of a view, the start of each 3D frame, the mouse-mode key.
void ViewMouseStart(bool playback);
void MouseOwnership();
void ToggleMouseMode();

bool InFlightMenuOpen();
// The overlay's hooks of the menus.
void InstallMenuHooks();

void ResetForTests();

}  // namespace menus
