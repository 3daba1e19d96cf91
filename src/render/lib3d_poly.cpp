#include "render/lib3d_object.h"

PolyVertex* Lib3D::BeginPoly(const Material*, const SLong*) {  // not built yet
  return {};
}

PolyVertex* Lib3D::BeginPolyNoMat(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::EndPoly() {  // not built yet
  return {};
}

PolyVertex* Lib3D::BeginPoly2(const Material*, const SLong*) {  // not built yet
  return {};
}

PolyVertex* Lib3D::BeginPoly2NoMat(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::EndPoly2() {  // not built yet
  return {};
}

void Lib3D::SubmitVertex(SubmitPoint*, SLong) {  // not built yet
}

PolyVertex* Lib3D::NewPolygon(SLong) {  // not built yet
  return {};
}

void Lib3D::ProcessPolygon(PolyRecord&) {  // not built yet
}

void Lib3D::ProcessVertex(PolyVertex&, ULong, SLong) {  // not built yet
}

void Lib3D::ShadeVertex(PolyVertex&, SLong) {  // not built yet
}

void Lib3D::UpdateLightDirection() {  // not built yet
}

bool Lib3D::ClipPolygon(PolyRecord&) {  // not built yet
  return {};
}

bool Lib3D::ClipPolygonDepth(PolyRecord&) {  // not built yet
  return {};
}

bool Lib3D::ClipPolygon2D(PolyRecord&) {  // not built yet
  return {};
}

void Lib3D::FinishPolygon(PolyRecord&) {  // not built yet
}

void Lib3D::EmitPolygon(PolyRecord&) {  // not built yet
}

void Lib3D::RunEmitter(const PolyRecord&, const ViewportMapping&) {  // not built yet
}

ULong Lib3D::SortKey(float, float, float) {  // not built yet
  return {};
}
