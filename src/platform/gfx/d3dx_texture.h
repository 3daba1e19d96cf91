#pragma once
// The texture helpers the rendering library calls by their D3DX names, as plain functions over
// the device's interfaces: the nearest texture the device makes for asked values, loading a
// surface from pixels in memory or from another surface (format conversion, scaling by a
// filter), and filtering a texture's mip levels down from one level. Image files are decoded
// elsewhere (src/render); these take pixels.
//
// Formats read: A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, A1R5G5B5, X1R5G5B5, A4R4G4B4, X4R4G4B4,
// A8, L8 and the block formats DXT1 to DXT5; written: the same but the block formats, which
// only copy as they are (same format, same size).

#include "platform/gfx/d3d9_device.h"

namespace gfx {

inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
// Filters: the low byte picks one; higher bits (mirroring, dithering) are accepted and ignored.
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;

// Adjusts the asked width, height, level count and format (each may be null) to what the device
// makes: 0 or D3DX_DEFAULT sizes become 256, sizes are kept within the device's largest texture
// and block formats get whole blocks; 0 or D3DX_DEFAULT levels become the full chain and more
// levels than the chain are cut to it; a format the device does not make becomes the nearest
// one it makes (a render target's among the target formats).
HRESULT D3DXCheckTextureRequirements(Device* device, UINT* width, UINT* height, UINT* levels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool);

// Loads the source rectangle of pixels in memory (format, row pitch; the rectangle is required)
// into the destination rectangle of a surface (all of it when null), converting the format and
// scaling by the filter (D3DX_DEFAULT: linear; box for exact halving). A non-zero colour key
// makes the pixels equal to it (as ARGB) transparent black. No palette is taken.
HRESULT D3DXLoadSurfaceFromMemory(Surface* destination, const PALETTEENTRY* destinationPalette,
                                  const RECT* destinationRect, const void* source,
                                  D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                  DWORD filter, D3DCOLOR colourKey);

// The same from a rectangle of another surface (all of it when null).
HRESULT D3DXLoadSurfaceFromSurface(Surface* destination, const PALETTEENTRY* destinationPalette,
                                   const RECT* destinationRect, Surface* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colourKey);

// Each level below `sourceLevel` (D3DX_DEFAULT: level 0) made from the one above it by the
// filter (D3DX_DEFAULT: box), for 2D and cube textures.
HRESULT D3DXFilterTexture(BaseTexture* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                          DWORD filter);

}  // namespace gfx
