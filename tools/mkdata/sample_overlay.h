#pragma once
// The overlay's pictures in the sample tree: the font image (image 0x820A, file 0x980A), 224
// glyphs for codes 32-255 drawn by the glyph rasteriser in 16 columns by 14 rows of 16 x 16
// cells, each glyph fitted to the overlay's width table. Both fonts read it: a 256-wide image has
// 16 x 16 cells, so the small font shows each cell at half size.

#include "core/file_num.h"
#include "sample_textures.h"

namespace mkdata {

constexpr FileNum kFontImageFile = 0x980A;
constexpr UWord kFontImageSize = 256;

// White texels everywhere, the glyphs' grey levels (0-63 x 4, 64 as 255) in the mask.
TexturePicture FontPicture();

// The overlay's other pictures, our own plain drawings:
//   0x971D, 0x971E  images 29 and 30: the viewer panel's buttons, plain and lit (4 x 4 cells)
//   0x9720, 0x9721  images 32 and 33: the replay panel's buttons, plain and lit
//   0x9809          image 521: the mouse cursor, an arrow
//   0x980C          image 0x820C: the map menus' background panel
//   0x980D          image 0x820D: the enemy position indicator's disc
//   0x9837-0x983C   images 0x8237-0x823C: six marked tiles, 1 to 6 bars
const std::vector<SampleTexture>& OverlayTextures();
// The picture of one of them; a picture of width 0 for any other name.
TexturePicture OverlayPicture(const SampleTexture& texture);

}  // namespace mkdata
