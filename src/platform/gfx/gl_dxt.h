#pragma once
// Block-compressed textures (DXT1 to DXT5) decoded to 32-bit BGRA when uploaded, so that they
// draw on any GL (core 3.3 has no S3TC). Internal to the layer.

#include <cstdint>

#include "platform/gfx/d3d9_types.h"

namespace gfx::gl {

// Bytes of one 4x4 block: 8 for DXT1, 16 for the others; 0 for formats that are not blocks.
uint32_t DxtBlockBytes(D3DFORMAT format);

// The bytes of a level of the given size: whole blocks, at least one each way.
uint32_t DxtLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height);

// Decodes a level's blocks (DxtLevelBytes of them, rows of blocks top first) into width x
// height pixels of B, G, R, A bytes.
void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, uint32_t width, uint32_t height,
               uint8_t* bgra);

}  // namespace gfx::gl
