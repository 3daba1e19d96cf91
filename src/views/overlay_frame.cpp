#include "views/overlay_frame.h"

#include "views/in_flight_menus.h"

void OverLay::SetScreen(CLib3D*, ViewPoint*) {}
void OverLay::MouseOwnership() {
  menus::MouseOwnership();
}
void OverLay::LoaderScreen(SLong) {}
void OverLay::SessionStart() {}
void OverLay::SessionEnd() {}
void OverLay::TargetingStep() {}
void OverLay::InWorldElements() {}
void OverLay::DrawHud() {}
void OverLay::DrawOverlay() {}
void OverLay::CloseMenus() {
  menus::CloseMenus();
}
bool OverLay::MapZoom() {
  return menus::State().mapZoom != 0;
}
ImageMap* OverLay::MapImage() {
  return nullptr;
}
void OverLay::AddLabel(item*, float, float, bool) {}
void OverLay::CycleInfoLines() {}
namespace overlay_frame {
namespace {
OverLay::StatusMessage g_lastStatus;
ULong g_statusCount = 0;
}  // namespace
}  // namespace overlay_frame

void OverLay::ShowStatusMessage(SLong message, SLong value) {
  overlay_frame::g_lastStatus = StatusMessage{message, value};
  ++overlay_frame::g_statusCount;
}
OverLay::StatusMessage OverLay::LastStatusMessage() {
  return overlay_frame::g_lastStatus;
}
ULong OverLay::StatusMessageCount() {
  return overlay_frame::g_statusCount;
}
void OverLay::ResetStatusMessagesForTests() {
  overlay_frame::g_lastStatus = StatusMessage{};
  overlay_frame::g_statusCount = 0;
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

void ParticleManager::UpdateAndDraw() {}
void ParticleManager::ClearAll() {}
