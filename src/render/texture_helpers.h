#pragma once
// Texture helpers over the graphics device in the manner of D3DX: the nearest size, level
// count and format the device makes, loading a level from memory in another format or size
// (linear filter), copying one texture's top level onto another's, and filtering a texture's
// smaller levels from its top one. Every pixel passes through 0xAARRGGBB; block-compressed
// levels are copied as blocks when source and destination agree in format and size.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d9_device.h"

namespace render {

// Adjusts the request to what the device makes: sides at least 1, a level count of 0 (or more
// than the chain) to the full chain, block-compressed sides to whole blocks' worth of levels.
// D3DERR_INVALIDCALL for a format the device has no texture of.
gfx::HRESULT CheckTextureRequirements(gfx::Device* device, gfx::UINT* width, gfx::UINT* height,
                                      gfx::UINT* levels, gfx::DWORD usage, gfx::D3DFORMAT* format,
                                      gfx::D3DPOOL pool);

// Bytes per pixel of a source layout the loader reads (0 for block-compressed and unknown).
uint32_t PixelBytes(gfx::D3DFORMAT format);
bool IsBlockFormat(gfx::D3DFORMAT format);

// Reads width x height pixels of a layout into 0xAARRGGBB; false for a layout it cannot read.
bool ReadArgb(gfx::D3DFORMAT format, const uint8_t* bits, uint32_t pitch, uint32_t width,
              uint32_t height, std::vector<uint32_t>& argb);
// Writes 0xAARRGGBB pixels in a layout; false for a layout it cannot write.
bool WriteArgb(gfx::D3DFORMAT format, const std::vector<uint32_t>& argb, uint32_t width,
               uint32_t height, uint8_t* bits, uint32_t pitch);
// Resamples with a linear filter (pixel centres matched).
std::vector<uint32_t> ResampleLinear(const std::vector<uint32_t>& argb, uint32_t width,
                                     uint32_t height, uint32_t newWidth, uint32_t newHeight);

// Loads the whole of a surface from width x height source pixels of a layout and pitch,
// converted and resampled (linear) to the surface's format and size.
gfx::HRESULT LoadSurfaceFromMemory(gfx::Surface* surface, gfx::D3DFORMAT sourceFormat,
                                   const void* bits, uint32_t pitch, uint32_t width,
                                   uint32_t height);
// Copies a surface onto another, resampled (point) when sizes differ.
gfx::HRESULT LoadSurfaceFromSurface(gfx::Surface* destination, gfx::Surface* source);
// Makes every level below the top one from the level above it (2x2 box).
gfx::HRESULT FilterTextureLevels(gfx::Texture* texture);

}  // namespace render
