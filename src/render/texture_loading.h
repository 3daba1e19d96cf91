#pragma once
// Textures and surfaces loaded from image files held in memory (DDS, BMP, TGA, PCX), in the
// manner of D3DX: a texture in the file's format where the device has it (else the nearest),
// with the file's mip levels or, for a file of one level, a full chain filtered from it. The
// name, when given, tells a TGA file (which has no signature) by its extension.

#include <cstddef>

#include "platform/gfx/d3d9_device.h"

namespace render {

gfx::HRESULT CreateTextureFromFileInMemory(gfx::Device* device, const void* bytes, size_t size,
                                           gfx::Texture** texture, const char* name = nullptr);
// Loads the file's top level into the whole surface, filtered (linear) to its size.
gfx::HRESULT LoadSurfaceFromFileInMemory(gfx::Surface* surface, const void* bytes, size_t size,
                                         const char* name = nullptr);

}  // namespace render
