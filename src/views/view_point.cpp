#include "engine3d/view_point.h"

ViewPoint::ViewPoint(CLib3D* lib_, View3d* owner_) : owner(owner_), lib(lib_) {}  // not built yet

ViewPoint::~ViewPoint() {}  // not built yet

ViewPoint* ViewPoint::Current() {
  return nullptr;  // not built yet
}

ViewCameraRecords& ViewPoint::Records() {
  static ViewCameraRecords records;
  return records;  // not built yet
}

void ViewPoint::UpdateView() {}  // not built yet

void ViewPoint::SetViewState(SLong, SLong, SLong, SLong, SLong) {}  // not built yet

void ViewPoint::SetViewedItem(item*, bool) {}  // not built yet

void ViewPoint::ResetViewParameters() {}  // not built yet

void ViewPoint::ResetCameraRecord() {}  // not built yet

bool ViewPoint::IsInsideView() const {
  return false;  // not built yet
}

void ViewPoint::GetViewedItemAngles(UWord&, UWord&, UWord&) const {}  // not built yet

void ViewPoint::SetFrameTime(ULong) {}  // not built yet

void ViewPoint::SetInitialView(item*) {}  // not built yet

void ViewPoint::MarkReplaySession() {}  // not built yet

void ViewPoint::GetHeadAngles(SWord, SWord, UWord&, UWord&) {}  // not built yet

void ViewPoint::SetCameraAngles(UWord, UWord, UWord) {}  // not built yet

void ViewPoint::MenuViewCommand(SLong) {}  // not built yet

void ViewPoint::RestoreAfterMap() {}  // not built yet

SLong ViewPoint::ListNearbyAircraft(SLong, SLong*, UByte*, SLong) {
  return 0;  // not built yet
}

void ViewPoint::SelectViewedObject(item*) {}  // not built yet

bool ViewPoint::FollowItem(item*) {
  return false;  // not built yet
}

bool ViewPoint::TakesMenuSelect() const {
  return false;  // not built yet
}

void ViewPoint::WithdrawExit() {}  // not built yet

SLong ViewPoint::GetInstanceClock() const {
  return 0;  // not built yet
}

void ViewPoint::ForgetItem(const item*) {}  // not built yet

void ViewPoint::ExtrapolateTracked() {}  // not built yet

void ViewPoint::CameraStep() {}  // not built yet

bool ViewPoint::InstallViewMode(SLong) {
  return false;  // not built yet
}

void ViewPoint::RunTargetHandler(SLong) {}  // not built yet
