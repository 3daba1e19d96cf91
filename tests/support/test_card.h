#pragma once
// An adapter object over one described card ("Test card", one 640 x 480 X8R8G8B8 mode, 24-bit
// depth, directional lights), for tests that open a real device through the Renderer:
//   SetDirect3DFactoryForTests(&testsupport::OneTestCard);

#include <cstdio>

#include "platform/gfx/gl_display.h"

namespace testsupport {

inline gfx::Direct3D* OneTestCard(gfx::UINT) {
  gfx::AdapterDescription a;
  std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Test card");
  a.desktop = {640, 480, 60, gfx::D3DFMT_X8R8G8B8};
  a.modes = {a.desktop};
  a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
  a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
  a.depthFormats = {gfx::D3DFMT_D24X8};
  a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
  return gfx::CreateDirect3DForDisplay(gfx::DisplayDescription{{a}});
}

}  // namespace testsupport
