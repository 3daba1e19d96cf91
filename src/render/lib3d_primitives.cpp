#include "render/lib3d_object.h"

SLong Lib3D::DrawSprite(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong,
                        SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawSprite2D(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong,
                          SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawLine(const Material*, const ShapeVertex*, const ShapeVertex*) {  // not built yet
  return {};
}

SLong Lib3D::DrawLine2D(const Material*, const ShapeVertex*, const ShapeVertex*) {  // not built yet
  return {};
}

SLong Lib3D::DrawTrail(const Material*, const float*, const float*, const float*, SLong, SLong,
                       SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::ScreenDirection(const float*, const float*, const float*, float*, float*,
                             float*) {  // not built yet
  return {};
}

SLong Lib3D::DrawQuad(const Material*, const ShapeVertex*, const ShapeVertex*, const float*,
                      const float*, const float*, const float*, SLong, SLong, SLong,
                      SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawTriangleTable(ULong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawBillboard(const Material*, SLong, const float*, SLong, SLong, SLong, SLong,
                           SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawBillboard2(const Material*, const ShapeVertex*, const float*, SLong, SLong, SLong,
                            SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawPoint(const Material*, const PolyVertex*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::DrawPoint2D(const Material*, const PolyVertex*, SLong) {  // not built yet
  return {};
}

bool Lib3D::ClipSegment(PolyVertex&, PolyVertex&) {  // not built yet
  return {};
}

void Lib3D::EmitLine(const PolyVertex&, const PolyVertex&) {  // not built yet
}

void Lib3D::EmitPoint(const PolyVertex&) {  // not built yet
}

void Lib3D::BuildSpriteQuad(PolyRecord&, float, SLong, float, float, float,
                            float) {  // not built yet
}

void Lib3D::BuildQuad(PolyRecord&, float, float, float, float) {  // not built yet
}

void Lib3D::FinishViewPolygon(PolyRecord&, EmitterType, bool, void*) {  // not built yet
}
