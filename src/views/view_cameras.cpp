#include "engine3d/view_point.h"

void ViewPoint::PlaceAtItem() {
  // not built yet
}

void ViewPoint::PlaceAtItemWithAngles() {}  // not built yet

void ViewPoint::TrackPlacement() {}  // not built yet

void ViewPoint::ChasePlacement() {}  // not built yet

void ViewPoint::SyncFrameCopy() {}  // not built yet

void ViewPoint::ApplyHeadOffsets() {}  // not built yet

void ViewPoint::ReversedHeadOffsets() {}  // not built yet

void ViewPoint::PlaceExternalCamera() {}  // not built yet

void ViewPoint::ApplyCameraAngles() {}  // not built yet

UWord ViewPoint::SmoothAngle(SWord, UWord) const {
  return 0;  // not built yet
}

void ViewPoint::CockpitHeadView() {}  // not built yet

void ViewPoint::Wobble() {}  // not built yet

void ViewPoint::SetupPadlock() {}  // not built yet

void ViewPoint::SetupCockpit() {}  // not built yet

void ViewPoint::SetupOutsideTarget() {}  // not built yet

void ViewPoint::SetupTrack() {}  // not built yet

void ViewPoint::SetupReversePadlock() {}  // not built yet

void ViewPoint::SetupSatellite() {}  // not built yet

void ViewPoint::SetupNearSatellite() {}  // not built yet

void ViewPoint::SetupFlyBy() {}  // not built yet

void ViewPoint::SetupChase() {}  // not built yet

void ViewPoint::SetupNoCockpit() {}  // not built yet

void ViewPoint::SetupMap() {}  // not built yet

void ViewPoint::SetupRoving() {}  // not built yet

void ViewPoint::PadlockCamera() {}  // not built yet

void ViewPoint::PlainPadlock() {}  // not built yet

void ViewPoint::AutoExternalPadlock() {}  // not built yet

void ViewPoint::CockpitCamera() {}  // not built yet

void ViewPoint::OutsideTargetCamera() {}  // not built yet

void ViewPoint::TrackCamera() {}  // not built yet

void ViewPoint::ReversePadlockCamera() {}  // not built yet

void ViewPoint::SatelliteCamera() {}  // not built yet

void ViewPoint::FlyByCamera() {}  // not built yet

void ViewPoint::ChaseCamera() {}  // not built yet

void ViewPoint::NoCockpitCamera() {}  // not built yet

void ViewPoint::MapCamera() {}  // not built yet

void ViewPoint::RovingCamera() {}  // not built yet

void ViewPoint::InvalidCamera() {}  // not built yet
