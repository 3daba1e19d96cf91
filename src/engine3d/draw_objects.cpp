#include "engine3d/draw3d.h"

// not built yet: the pool adders, the in-front test and drawing one object.
void ThreeDObject::Draw() {}
bool ThreeDObject::IsEnabled() const {
  return enabled;
}
bool ThreeDObject::IsViewedBy(const ViewPoint*) const {
  return false;
}
bool ThreeDObject::IsPlayer() const {
  return false;
}

void Draw3d::ConstructDraw3d() {}
void Draw3d::ResetForTests() {}
ThreeDObject* Draw3d::NextObject() {
  return nullptr;
}
bool Draw3d::PushObject(ThreeDObject*) {
  return false;
}
void Draw3d::ClearPool() {}
bool Draw3d::InFront(const float*, float, float) const {
  return false;
}
void Draw3d::CopyItemAttitude(ThreeDObject&) {}
ThreeDObject* Draw3d::AddShapeObject(item*, SLong, SLong) {
  return nullptr;
}
ThreeDObject* Draw3d::AddAttachedObject(const AttachedRecord&, item*) {
  return nullptr;
}
ThreeDObject* Draw3d::AddObjectAt(item*, SLong, const Coords3D&, SLong) {
  return nullptr;
}
ThreeDObject* Draw3d::ReAddObject(item*, const ThreeDObject&) {
  return nullptr;
}
ThreeDObject* Draw3d::AddLocalShape(ShapeNum, const Coords3D&, UWord, UWord, UWord) {
  return nullptr;
}
ThreeDObject* Draw3d::AddTransientObject(item*, ULong) {
  return nullptr;
}
ThreeDObject* Draw3d::AddMapMark(item*, ShapeNum, SLong) {
  return nullptr;
}
ThreeDObject* Draw3d::AttachItemDrawData(item*, SLong, item*) {
  return nullptr;
}
void Draw3d::DrawObject(ThreeDObject&, float) {}
