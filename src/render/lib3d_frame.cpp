#include "render/lib3d_object.h"

SLong Lib3D::Initialise(void*, const ULong*) {  // not built yet
  return {};
}

SLong Lib3D::GetDriverList(DriverList*) {  // not built yet
  return {};
}

SLong Lib3D::GetModeList(const SLong*, ModeList*) {  // not built yet
  return {};
}

SLong Lib3D::GetDefaultDriverAndMode(SLong*, SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetDriverAndMode(const SLong*, const SLong*, void* const*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::SetDisplayMode(SLong, SLong, SLong, SLong) {  // not built yet
  return {};
}

SLong Lib3D::ScreenSwap() {  // not built yet
  return {};
}

SLong Lib3D::GetScreenSize(ScreenSize*) {  // not built yet
  return {};
}

SLong Lib3D::BeginScene(RenderTarget) {  // not built yet
  return {};
}

SLong Lib3D::EndScene() {  // not built yet
  return {};
}

SLong Lib3D::ClearScreen() {  // not built yet
  return {};
}

void Lib3D::ResetTargetHandle() {  // not built yet
}

SLong Lib3D::ResetRenderer() {  // not built yet
  return {};
}

SLong Lib3D::CreateRenderTexture() {  // not built yet
  return {};
}

ULong Lib3D::GetAvailableTextureMem() {  // not built yet
  return {};
}

SLong Lib3D::EndAndBeginScene() {  // not built yet
  return {};
}

SLong Lib3D::GetDepthBits(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::GetRenderMode(SLong*) {  // not built yet
  return {};
}

SLong Lib3D::SetRenderTextureDesc(const Material*) {  // not built yet
  return {};
}

SLong Lib3D::ClearTarget(ULong) {  // not built yet
  return {};
}

void Lib3D::GetTextureFormats(const void**) {  // not built yet
}

SLong Lib3D::GetViewportAlias(float*, float*, float*, float*) {  // not built yet
  return {};
}

SLong Lib3D::GetViewport(float*, float*, float*, float*) {  // not built yet
  return {};
}

SLong Lib3D::SetDriverAndModeOnce(SLong, SLong, void*, SLong) {  // not built yet
  return {};
}

SLong Lib3D::BeginSceneTarget(RenderTarget) {  // not built yet
  return {};
}
