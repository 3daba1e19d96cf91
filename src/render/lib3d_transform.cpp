#include "render/lib3d_object.h"

SLong Lib3D::PushMatrix(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::PopMatrix(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::LoadMatrix(const SLong*, const float*) {  // not built yet
  return {};
}

SLong Lib3D::GetMatrix(const SLong*, float*) {  // not built yet
  return {};
}

SLong Lib3D::LoadIdentity(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::Rotate(const SLong*, const SLong*, const UWord*) {  // not built yet
  return {};
}

SLong Lib3D::Scale(const SLong*, const float*) {  // not built yet
  return {};
}

SLong Lib3D::ScaleUniform(const SLong*, const float*) {  // not built yet
  return {};
}

SLong Lib3D::Translate(const SLong*, const float*) {  // not built yet
  return {};
}

SLong Lib3D::TranslatePost(const SLong*, const float*) {  // not built yet
  return {};
}

SLong Lib3D::ProjectPoint(const float*, float*, float*, float*, float*) {  // not built yet
  return {};
}

SLong Lib3D::TransformPoint(const SLong*, float*) {  // not built yet
  return {};
}

SLong Lib3D::ComputeObjectToView(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SphereVisible(const float*, float, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::ClipCodes(const ShapeVertex*, SLong, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SpheresVisible(const float*, const float*, SLong, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::ClipCodesVec(const float*, SLong, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetViewer(const UWord*, const float*, const float*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::SetViewerTarget(const UWord*, const float*, const float*, const float*,
                             SLong) {  // not built yet
  return {};
}

void Lib3D::SetDepthScales(const float*, const float*) {  // not built yet
}

SLong Lib3D::SetNearZ(float) {  // not built yet
  return {};
}

SLong Lib3D::SetFarZ(float) {  // not built yet
  return {};
}

void Lib3D::ResetDepthRange() {  // not built yet
}

void Lib3D::BuildClipMatrix() {  // not built yet
}

SLong Lib3D::ClipCode(float, float, float, float) const {  // not built yet
  return {};
}

void Lib3D::SetupProjection(UWord, float, float, float, SLong) {  // not built yet
}

void Lib3D::BuildFogTable(float, float) {  // not built yet
}

UByte Lib3D::FogByte(float) const {  // not built yet
  return {};
}

void Lib3D::MarkChanged(SLong) {  // not built yet
}
