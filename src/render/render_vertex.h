#pragma once
// The vertex and material records that the landscape, weather, sky, particle and trail code
// hand to the renderer's draw primitives (Renderer::DrawPolygon and its neighbours).

#include "platform/gfx/d3d9_types.h"

struct TextureDesc;

// 60 bytes: position, normal, colour (0 to 1), two texture pairs, and the view depth that the
// primitives write.
struct RenderVertex {
  float x, y, z;
  float nx, ny, nz;
  float r, g, b, a;
  float u0, v0;
  float u1, v1;
  float depth;

  void Clear() { *this = RenderVertex{}; }
};
static_assert(sizeof(RenderVertex) == 60);

// The part of a weather, sky or water material the renderer reads: its VertexFlags word and
// one texture descriptor per stage from 0.
struct RenderMaterial {
  gfx::DWORD flags = 0;
  int textureCount = 0;
  TextureDesc* textures = nullptr;
};

namespace render {

// A sort key from 0 to 1 as 32 bits: 0xFFFFFFFF from 1 up, 0 from 0 down.
uint32_t SortKeyFromFloat(float key);
// Channels from 0 to 1 as an ARGB word; values outside are held to 0..1.
gfx::D3DCOLOR PackColour(float r, float g, float b, float a);

}  // namespace render

// Forgets the end offset that a continued trail segment joins (Renderer::DrawTrailSegment).
void ResetTrailSegment();
