#include "engine3d/view_point.h"

void ViewPoint::EventCameraCut(SLong, SLong, item*) {
  // not built yet
}

void ViewPoint::StartImpactView(const Coords3D&) {}  // not built yet

void ViewPoint::RunImpactView() {}  // not built yet

void ViewPoint::ToggleImpactView() {}  // not built yet
