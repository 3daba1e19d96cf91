#include "render/lib3d_object.h"

UByte Lib3D::DrawStaticShape(SLong, SLong, SLong, void*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::StaticTest(SLong) {  // not built yet
  return {};
}

SLong Lib3D::SetFogColour(const ULong*) {  // not built yet
  return {};
}

SLong Lib3D::SetColour(const ULong*) {  // not built yet
  return {};
}

void Lib3D::SetFlag(SLong) {  // not built yet
}

SLong Lib3D::ApplyFogRange() {  // not built yet
  return {};
}

SLong Lib3D::SetLighting(ULong, ULong, ULong, ULong, float, float) {  // not built yet
  return {};
}

SLong Lib3D::SetShadeMode(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::Invalidate(SLong, SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::GetLightHeight(float*) {  // not built yet
  return {};
}

void Lib3D::DrawStaticObject(const void*, void*, SLong) {  // not built yet
}

void Lib3D::EndStaticObject(SLong, SLong) {  // not built yet
}

void Lib3D::SetStaticCullClockwise(SLong) {  // not built yet
}

void Lib3D::EnableModelEffects(SLong) {  // not built yet
}

void Lib3D::SetClockAnimation(SLong) {  // not built yet
}

void Lib3D::SetMultiSkinContext(const void*, SLong, SLong) {  // not built yet
}

SLong Lib3D::SetGlobal(const SLong*, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetGlobalValue(SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::IncGlobal(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::DecGlobal(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::GetStats(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::GetStatsExtra(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetRenderMode(const SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetAnisotropy(const SLong*) {  // not built yet
  return {};
}

void Lib3D::StaticKey(SLong) {  // not built yet
}

void Lib3D::SwapMaxShade(SLong*) {  // not built yet
}

void Lib3D::SetDebugParams(const Lib3DDebugParams&) {  // not built yet
}

void Lib3D::SetShortEntry(UWord, SLong) {  // not built yet
}

UWord Lib3D::GetShortEntry(SLong) {  // not built yet
  return {};
}

void Lib3D::PrintCounter() {  // not built yet
}

void Lib3D::SetGlobalInt(SLong) {  // not built yet
}
