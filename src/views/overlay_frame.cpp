#include "views/overlay_frame.h"

void OverLay::SetScreen(CLib3D*, ViewPoint*) {}
void OverLay::LoaderScreen(SLong) {}
void OverLay::SessionStart() {}
void OverLay::SessionEnd() {}
void OverLay::TargetingStep() {}
void OverLay::InWorldElements() {}
void OverLay::DrawHud() {}
void OverLay::DrawOverlay() {}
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

void ParticleManager::UpdateAndDraw() {}
void ParticleManager::ClearAll() {}
