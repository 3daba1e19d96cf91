#pragma once
// Pixel rows of the device's formats read as 32-bit ARGB words and written back, and the copy
// of a rectangle of one format into a rectangle of another, scaled by a filter. The surface
// copies of the device and the D3DX-like loaders of d3dx_texture.h both use it.

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d9_types.h"

namespace gfx {

// How a copy scales.
enum class ScaleFilter {
  kNone,    // no scaling: what lies past the source is transparent black
  kPoint,   // the nearest source pixel
  kLinear,  // bilinear between the four nearest source pixels
  kBox,     // the average of the source pixels a destination pixel covers
};

// A rectangle inside a width x height surface (the whole of it when null) into *out; false when
// it lies outside or is empty.
bool RectInside(const RECT* rect, UINT width, UINT height, RECT* out);

// The bytes of one pixel of a format the copies read (1 to 4), or 0 for a block format or a
// format they do not know.
UINT CopyPixelBytes(D3DFORMAT format);
// Bytes of one 4 x 4 block of a block-compressed format, 0 for the others.
UINT CopyBlockBytes(D3DFORMAT format);
// Whether a copy can write the format (every readable format but the block ones).
bool CopyWritable(D3DFORMAT format);

// A source or destination rectangle: its first pixel (or block), its row pitch in bytes and its
// size in pixels. For a block format the rectangle starts on a block.
struct PixelRect {
  uint8_t* bits;
  UINT pitch;
  UINT width;
  UINT height;
  D3DFORMAT format;
};

// Reads a rectangle as ARGB words, row after row; false for a format the copies do not read.
bool ReadArgb(const PixelRect& source, std::vector<uint32_t>& out);
// Writes ARGB words (width x height of them) into a rectangle; false for a format the copies
// do not write.
bool WriteArgb(const std::vector<uint32_t>& pixels, const PixelRect& destination);

// Scales width x height ARGB pixels to another size.
std::vector<uint32_t> ScaleArgb(const std::vector<uint32_t>& pixels, UINT width, UINT height,
                                UINT toWidth, UINT toHeight, ScaleFilter filter);

// Copies the source rectangle into the destination rectangle with format conversion and the
// filter; pixels equal to a non-zero colour key become transparent black. Blocks of one format
// copy as they are when both rectangles have the same size. D3DERR_INVALIDCALL for a format the
// copies cannot read or write.
HRESULT CopyPixels(const PixelRect& source, const PixelRect& destination, ScaleFilter filter,
                   D3DCOLOR colourKey);

}  // namespace gfx
