#include "views/overlay_frame.h"

void OverLay::SetScreen(CLib3D*, ViewPoint*) {}
void OverLay::MouseOwnership() {}
void OverLay::LoaderScreen(SLong) {}
void OverLay::SessionStart() {}
void OverLay::SessionEnd() {}
void OverLay::TargetingStep() {}
void OverLay::InWorldElements() {}
void OverLay::DrawHud() {}
void OverLay::DrawOverlay() {}
void OverLay::CloseMenus() {}
bool OverLay::MapZoom() {
  return false;
}
ImageMap* OverLay::MapImage() {
  return nullptr;
}
void OverLay::AddLabel(item*, float, float, bool) {}
void OverLay::CycleInfoLines() {}
void OverLay::ShowStatusMessage(SLong, SLong) {}
void OverLay::OpenRadioMenu() {}
void OverLay::OpenMessageScreen(SLong) {}
void OverLay::PlayerRadioCommand(SLong, SLong) {}

void ParticleManager::UpdateAndDraw() {}
void ParticleManager::ClearAll() {}
