#pragma once
// TextureDesc: the descriptor by which the 3D library, the landscape and the weather code keep
// a texture: size, format, levels, memory, the renderer's handle and the file it is loaded
// from. A descriptor with a file name and no handle is loaded when it is first bound.

#include "platform/gfx/d3d9_types.h"

struct TextureDesc {
  static constexpr int kFileNameSize = 260;

  int width = 0;
  int height = 0;
  int mipLevels = 0;
  int memorySize = 0;  // bytes
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  int handle = 0;  // 0 or less: none
  char fileName[kFileNameSize] = {};

  // Records the file name (when given) and, when the device makes textures of that size,
  // format and levels, the fields and a texture for them. 1, or 0 when the device refuses.
  // A width or height of 0, or the format -1, stops after the check.
  int Create(int w, int h, gfx::D3DFORMAT fmt, int levels, const char* name);
  // At most kFileNameSize - 1 characters are kept.
  void SetFileName(const char* name);
  void ReleaseTexture();
};

// Releases the descriptor's texture and clears its handle (without a device only the handle is
// cleared); null does nothing.
void ReleaseTextureDesc(TextureDesc* desc);

// Adds the bytes of a texture of that size, format and levels (0: the full chain down to a
// 4-byte level) to *total.
void TextureMemorySize(int width, int height, gfx::D3DFORMAT format, int levels, int* total);
