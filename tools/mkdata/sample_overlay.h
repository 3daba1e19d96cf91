#pragma once
// The overlay's pictures in the sample tree: the font image (image 0x820A, file 0x980A), 224
// glyphs for codes 32-255 drawn by the glyph rasteriser in 16 columns by 14 rows of 16 x 16
// cells, each glyph fitted to the overlay's width table.

#include "core/file_num.h"
#include "sample_textures.h"

namespace mkdata {

constexpr FileNum kFontImageFile = 0x980A;
constexpr UWord kFontImageSize = 256;

// White texels everywhere, the glyphs' grey levels (0-63 x 4, 64 as 255) in the mask.
TexturePicture FontPicture();

}  // namespace mkdata
