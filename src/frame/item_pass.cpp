#include "engine3d/draw3d.h"

// not built yet: the item passes, drawing the list, shadows, sounds, labels and marks.
void Draw3d::DrawItems(World*) {}
void Draw3d::DrawObjectList() {}
void Draw3d::DrawDrawList(bool) {}
ThreeDObject* Draw3d::AddGroupShape(item*, SLong) {
  return nullptr;
}
void Draw3d::AddListGroupShape(item*, SLong) {}
void Draw3d::AddAircraftShadow(AirStruc*) {}
void Draw3d::FlyBySound(AirStruc*, SLong) {}
void Draw3d::AmbientSound(item*, SLong) {}
void Draw3d::AddAircraftLabel(item*, const float*) {}
void Draw3d::DrawSessionMarker() {}
void Draw3d::CollectMapMarks(bool) {}
void Draw3d::DrawRouteMarks() {}
void Draw3d::PrepareMirrorObjects() {}
