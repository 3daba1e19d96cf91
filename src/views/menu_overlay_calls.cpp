// The overlay's menu calls of the frame drawer and the frame keys, answered by the in-flight
// menus.

#include "views/in_flight_menus.h"
#include "views/overlay_frame.h"

void OverLay::MouseOwnership() {
  menus::MouseOwnership();
}

void OverLay::CloseMenus() {
  menus::CloseMenus();
}

bool OverLay::MapZoom() {
  return menus::State().mapZoom != 0;
}

void OverLay::OpenRadioMenu() {
  menus::OpenRadioMenu();
}

void OverLay::OpenMessageScreen(SLong screen) {
  menus::OpenDecisionMenu(screen);
}

void OverLay::PlayerRadioCommand(SLong group, SLong command) {
  menus::PlayerRadioCommand(group, command);
}
