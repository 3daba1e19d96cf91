// The in-flight menus' frame calls, until the menus are built: no menu opens.

#include "views/overlay.h"

void OverLay::MouseOwnership() {}
void OverLay::CloseMenus() {}
bool OverLay::MapZoom() {
  return false;
}
ImageMap* OverLay::MapImage() {
  return nullptr;
}
void OverLay::OpenRadioMenu() {}
void OverLay::OpenMessageScreen(SLong) {}
void OverLay::PlayerRadioCommand(SLong, SLong) {}
