// What the image file formats share: pixel formats, levels, the conversion of a level to and
// from 32-bit colours, the DXT block codecs and the choice of a decoder.

#include "render/image_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace render {
namespace {

// Copies the top bits into the empty low bits so that the full range is reached: 31 gives 248 | 7
// = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
uint32_t Expand5(uint32_t v) {
  return (v << 3) | (v >> 2);
}
// The same widening for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
uint32_t Expand6(uint32_t v) {
  return (v << 2) | (v >> 4);
}

// Nothing is masked, so each part must already lie in 0 to 255 or it spills into its neighbour.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Takes at most four bytes; a fifth would shift by the full width of the word.
uint32_t LoadLe(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
void StoreLe(uint8_t* p, uint32_t bytes, uint32_t v) {
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One stored pixel (its little-endian word) as 0xAARRGGBB.
uint32_t PixelToArgb(gfx::D3DFORMAT format, uint32_t v, const std::vector<uint32_t>& palette) {
  switch (format) {
    case gfx::D3DFMT_A8R8G8B8:
      return v;
    case gfx::D3DFMT_X8R8G8B8:
    case gfx::D3DFMT_R8G8B8:
      return v | 0xFF000000u;
    case gfx::D3DFMT_A8B8G8R8:
      // Alpha and green stay in place while red and blue change places: 0x11223344 becomes
      // 0x11443322.
      return (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
    case gfx::D3DFMT_X8B8G8R8:
      return 0xFF000000u | (v & 0x0000FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
    case gfx::D3DFMT_R5G6B5:
      return Argb(0xFF, Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31));
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_A1R5G5B5: {
      // The condition covers both tests: the X format is opaque whatever its top bit holds, while
      // the A format is opaque only when that bit is set.
      const uint32_t a = format == gfx::D3DFMT_X1R5G5B5 || (v & 0x8000) != 0 ? 0xFF : 0;
      return Argb(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case gfx::D3DFMT_A4R4G4B4:
    case gfx::D3DFMT_X4R4G4B4: {
      // Multiplying by 17 repeats the four bits in both halves of the byte: 8 gives 136 and 15
      // gives 255.
      const uint32_t a = format == gfx::D3DFMT_X4R4G4B4 ? 0xFF : ((v >> 12) & 15) * 17;
      return Argb(a, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case gfx::D3DFMT_A8:
      return (v & 0xFF) << 24;
    case gfx::D3DFMT_L8:
      return Argb(0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    case gfx::D3DFMT_A8L8:
      return Argb((v >> 8) & 0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    case gfx::D3DFMT_P8:
      // An index beyond the palette gives opaque black, so a short or empty palette is never read
      // out of range.
      return (v & 0xFF) < palette.size() ? palette[v & 0xFF] : 0xFF000000u;
    default:
      return 0;
  }
}

// A weighted sum used only to order colours, so it is not scaled back to a byte; white gives 2550.
uint32_t Luma(uint32_t c) {
  return ((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF);
}

// Sum of the squared differences of all four channels, alpha included. It is at most 4 x 255 x 255
// = 260100, well inside 32 bits.
uint32_t ColourDistance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int shift : {0, 8, 16, 24}) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += static_cast<uint32_t>(x * x);
  }
  return d;
}

// Of equally near entries the lowest index wins, and an exact match ends the search. An empty
// palette gives index 0.
uint32_t NearestPaletteIndex(const std::vector<uint32_t>& palette, uint32_t c) {
  uint32_t best = 0;
  uint32_t bestDistance = UINT32_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint32_t d = ColourDistance(palette[i], c);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// The reverse of PixelToArgb. Narrower colour channels lose their low bits without rounding, but
// values widened by PixelToArgb come back unchanged: 132 >> 3 is 16 again. Unused X bits are
// written as ones, and unsupported formats give 0.
uint32_t ArgbToPixel(gfx::D3DFORMAT format, uint32_t c, const std::vector<uint32_t>& palette) {
  const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  switch (format) {
    case gfx::D3DFMT_A8R8G8B8:
      return c;
    case gfx::D3DFMT_X8R8G8B8:
      return c | 0xFF000000u;
    case gfx::D3DFMT_R8G8B8:
      return c & 0x00FFFFFFu;
    case gfx::D3DFMT_A8B8G8R8:
      return (a << 24) | (b << 16) | (g << 8) | r;
    case gfx::D3DFMT_X8B8G8R8:
      return 0xFF000000u | (b << 16) | (g << 8) | r;
    case gfx::D3DFMT_R5G6B5:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_A1R5G5B5: {
      const uint32_t top = format == gfx::D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000 : 0;
      return top | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    }
    case gfx::D3DFMT_A4R4G4B4:
    case gfx::D3DFMT_X4R4G4B4: {
      const uint32_t top = format == gfx::D3DFMT_X4R4G4B4 ? 15 : a >> 4;
      return (top << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    }
    case gfx::D3DFMT_A8:
      return a;
    case gfx::D3DFMT_L8:
      // The weights add up to 256 and 128 rounds to nearest, so white stays 255 and equal channels
      // keep their value.
      return (r * 77 + g * 150 + b * 29 + 128) >> 8;
    case gfx::D3DFMT_A8L8:
      return (a << 8) | ((r * 77 + g * 150 + b * 29 + 128) >> 8);
    case gfx::D3DFMT_P8:
      return NearestPaletteIndex(palette, c);
    default:
      return 0;
  }
}

// The four colours of a DXT colour block; DXT1 blocks whose first colour is not above the
// second have three and transparent black.
void BlockColours(const uint8_t* block, bool dxt1, uint32_t out[4]) {
  const uint32_t c0 = LoadLe(block, 2), c1 = LoadLe(block + 2, 2);
  uint32_t rgb[2][3];
  for (int i = 0; i < 2; ++i) {
    const uint32_t c = i == 0 ? c0 : c1;
    rgb[i][0] = Expand5((c >> 11) & 31);
    rgb[i][1] = Expand6((c >> 5) & 63);
    rgb[i][2] = Expand5(c & 31);
  }
  out[0] = Argb(0xFF, rgb[0][0], rgb[0][1], rgb[0][2]);
  out[1] = Argb(0xFF, rgb[1][0], rgb[1][1], rgb[1][2]);
  uint32_t mix2[3], mix3[3];
  // The order of the two stored colours selects the mode, but only for DXT1; the other formats
  // have four colours in either order. With white first and black second, the mixed greys are 170
  // and 85. In three-colour mode the single mix is 127.
  if (!dxt1 || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      mix2[k] = (2 * rgb[0][k] + rgb[1][k]) / 3;
      mix3[k] = (rgb[0][k] + 2 * rgb[1][k]) / 3;
    }
    out[2] = Argb(0xFF, mix2[0], mix2[1], mix2[2]);
    out[3] = Argb(0xFF, mix3[0], mix3[1], mix3[2]);
  } else {
    for (int k = 0; k < 3; ++k) mix2[k] = (rgb[0][k] + rgb[1][k]) / 2;
    out[2] = Argb(0xFF, mix2[0], mix2[1], mix2[2]);
    out[3] = 0;
  }
}

// With a0 above a1 six values lie between them: 255 and 0 give 218 down to 36. Otherwise there are
// four, and the last two entries are fixed at 0 and 255: 0 and 100 give 20, 40, 60 and 80 between
// them.
void DxtAlphaPalette(uint32_t a0, uint32_t a1, uint32_t out[8]) {
  out[0] = a0;
  out[1] = a1;
  if (a0 > a1) {
    for (uint32_t i = 2; i < 8; ++i) out[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
  } else {
    for (uint32_t i = 2; i < 6; ++i) out[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    out[6] = 0;
    out[7] = 255;
  }
}

uint32_t To565(uint32_t c) {
  return (((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3);
}

// Encodes the colour part of one block of 16 pixels; `transparent` marks the pixels of a DXT1
// block that become transparent black (three-colour mode).
void EncodeColourBlock(const uint32_t px[16], const bool transparent[16], bool dxt1, uint8_t* out) {
  // The end colours are the brightest and darkest opaque pixels. Transparent pixels take no part,
  // so their hidden colour cannot pull the ends away. If all 16 are transparent, both ends stay 0
  // and every index is 3.
  bool anyTransparent = false;
  uint32_t lo = 0, hi = 0, loLuma = UINT32_MAX, hiLuma = 0;
  bool any = false;
  for (int i = 0; i < 16; ++i) {
    if (transparent[i]) {
      anyTransparent = true;
      continue;
    }
    const uint32_t l = Luma(px[i]);
    if (!any || l < loLuma) loLuma = l, lo = px[i];
    if (!any || l > hiLuma) hiLuma = l, hi = px[i];
    any = true;
  }
  uint32_t c0 = To565(hi), c1 = To565(lo);
  const bool threeColour = dxt1 && anyTransparent;
  // The ends were chosen by brightness, which need not match the order of their 565 words: pure
  // green is brighter here than pure red, yet 0x07E0 is below 0xF800. The words are therefore
  // swapped to the order that selects the wanted mode.
  if (threeColour) {
    if (c0 > c1) std::swap(c0, c1);
  } else if (c0 < c1) {
    std::swap(c0, c1);
  }
  StoreLe(out, 2, c0);
  StoreLe(out + 2, 2, c1);
  uint32_t palette[4];
  // The palette is built from the stored words, so pixels are matched to the colours a decoder
  // will really produce, after the loss of 565.
  BlockColours(out, dxt1, palette);
  // Equal words make DXT1 decode in three-colour mode, where index 3 is transparent. Only index 0
  // is then allowed, and an opaque pixel cannot turn transparent.
  const int usable = threeColour ? 3 : (c0 == c1 ? 1 : 4);
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t index = 3;
    if (!transparent[i]) {
      uint32_t best = UINT32_MAX;
      for (int k = 0; k < usable; ++k) {
        // Alpha is forced to 255 on both sides so that only colour counts; alpha is stored
        // elsewhere in the block or as index 3.
        const uint32_t d = ColourDistance(palette[k] | 0xFF000000u, px[i] | 0xFF000000u);
        if (d < best) best = d, index = static_cast<uint32_t>(k);
      }
    }
    indices |= index << (2 * i);
  }
  StoreLe(out + 4, 4, indices);
}

// The ends are the highest and lowest alpha, so differing values select the mode with six steps
// between. When all are equal, the first entry matches exactly and every index is 0. Sixteen 3-bit
// indices make 48 bits, stored low byte first in the six bytes after the ends.
void EncodeAlpha5(const uint32_t px[16], uint8_t* out) {
  uint32_t a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) {
    a0 = std::max(a0, px[i] >> 24);
    a1 = std::min(a1, px[i] >> 24);
  }
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  uint32_t palette[8];
  DxtAlphaPalette(a0, a1, palette);
  uint64_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    const int a = static_cast<int>(px[i] >> 24);
    uint32_t index = 0;
    int best = 1 << 30;
    for (int k = 0; k < 8; ++k) {
      const int d = std::abs(static_cast<int>(palette[k]) - a);
      if (d < best) best = d, index = static_cast<uint32_t>(k);
    }
    indices |= static_cast<uint64_t>(index) << (3 * i);
  }
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

std::string LowerExtension(const char* name) {
  if (name == nullptr) return {};
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return {};
  std::string ext(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // char beyond ASCII may have.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// Gives 0 for DXT and unknown formats; callers use that to detect a format without whole-pixel
// storage.
uint32_t FormatBitsPerPixel(gfx::D3DFORMAT format) {
  switch (format) {
    case gfx::D3DFMT_A8R8G8B8:
    case gfx::D3DFMT_X8R8G8B8:
    case gfx::D3DFMT_A8B8G8R8:
    case gfx::D3DFMT_X8B8G8R8:
      return 32;
    case gfx::D3DFMT_R8G8B8:
      return 24;
    case gfx::D3DFMT_R5G6B5:
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_A1R5G5B5:
    case gfx::D3DFMT_A4R4G4B4:
    case gfx::D3DFMT_X4R4G4B4:
    case gfx::D3DFMT_A8L8:
      return 16;
    case gfx::D3DFMT_A8:
    case gfx::D3DFMT_L8:
    case gfx::D3DFMT_P8:
      return 8;
    default:
      return 0;
  }
}

bool IsDxtFormat(gfx::D3DFORMAT format) {
  return DxtBlockBytes(format) != 0;
}

// Bytes per 4 x 4 block: DXT1 stores 8 bytes of colour, the others put 8 bytes of alpha in front
// of it. Zero means the format is not block-compressed.
uint32_t DxtBlockBytes(gfx::D3DFORMAT format) {
  switch (format) {
    case gfx::D3DFMT_DXT1:
      return 8;
    case gfx::D3DFMT_DXT2:
    case gfx::D3DFMT_DXT3:
    case gfx::D3DFMT_DXT4:
    case gfx::D3DFMT_DXT5:
      return 16;
    default:
      return 0;
  }
}

ImageLevel MakeImageLevel(gfx::D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth) {
  ImageLevel level;
  level.width = width;
  level.height = height;
  level.depth = depth;
  uint64_t rows = height;
  // For DXT the pitch covers one row of blocks, and partial blocks count as whole. A 5 x 5 DXT1
  // level has 2 blocks across and 2 down, giving a pitch of 16 and a slice of 32 bytes.
  if (const uint32_t block = DxtBlockBytes(format); block != 0) {
    level.pitch = std::max(1u, (width + 3) / 4) * block;
    rows = std::max(1u, (height + 3) / 4);
  } else {
    level.pitch = width * (FormatBitsPerPixel(format) / 8);
  }
  level.slicePitch = static_cast<uint32_t>(level.pitch * rows);
  // An unsupported format has a pitch of 0 and keeps its bits empty.
  if (level.pitch != 0) level.bits.assign(static_cast<size_t>(level.slicePitch) * depth, 0);
  return level;
}

DecodedImage MakeImage(gfx::D3DFORMAT format, uint32_t width, uint32_t height) {
  DecodedImage image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.levels.push_back(MakeImageLevel(format, width, height));
  // The palette is filled in full with opaque black, so every index can be looked up before real
  // colours are set.
  if (format == gfx::D3DFMT_P8) image.palette.assign(kPaletteEntries, 0xFF000000u);
  return image;
}

// Returns the pixels row by row. No size is passed for the blocks, so the caller must make sure
// that all rounded-up blocks are present, as LevelToArgb does.
std::vector<uint32_t> DecodeDxt(gfx::D3DFORMAT format, const uint8_t* blocks, uint32_t width,
                                uint32_t height) {
  const uint32_t blockBytes = DxtBlockBytes(format);
  if (blockBytes == 0 || width == 0 || height == 0) return {};
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  const uint32_t across = std::max(1u, (width + 3) / 4);
  const uint32_t down = std::max(1u, (height + 3) / 4);
  const bool dxt1 = format == gfx::D3DFMT_DXT1;
  for (uint32_t by = 0; by < down; ++by) {
    for (uint32_t bx = 0; bx < across; ++bx) {
      const uint8_t* block = blocks + (static_cast<size_t>(by) * across + bx) * blockBytes;
      const uint8_t* colour = dxt1 ? block : block + 8;
      uint32_t colours[4];
      BlockColours(colour, dxt1, colours);
      const uint32_t indices = LoadLe(colour + 4, 4);
      uint32_t alpha[16];
      if (format == gfx::D3DFMT_DXT2 || format == gfx::D3DFMT_DXT3) {
        // Two pixels share a byte, the even one in the low half: 0xF8 gives alpha 136 and then
        // 255.
        for (int i = 0; i < 16; ++i) alpha[i] = ((block[i / 2] >> (4 * (i & 1))) & 15) * 17;
      } else if (!dxt1) {
        uint32_t palette[8];
        DxtAlphaPalette(block[0], block[1], palette);
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = palette[(bits >> (3 * i)) & 7];
      }
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
        // Blocks at the right and bottom edges may reach past the image; those pixels are dropped.
        if (x >= width || y >= height) continue;
        uint32_t c = colours[(indices >> (2 * i)) & 3];
        if (!dxt1) c = (c & 0x00FFFFFFu) | (alpha[i] << 24);
        out[static_cast<size_t>(y) * width + x] = c;
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodeDxt(gfx::D3DFORMAT format, const uint32_t* argb, uint32_t width,
                               uint32_t height) {
  const uint32_t blockBytes = DxtBlockBytes(format);
  if (blockBytes == 0 || width == 0 || height == 0) return {};
  const uint32_t across = std::max(1u, (width + 3) / 4);
  const uint32_t down = std::max(1u, (height + 3) / 4);
  // The zero fill matters: the four-bit alpha values are combined into their bytes with OR.
  std::vector<uint8_t> out(static_cast<size_t>(across) * down * blockBytes, 0);
  const bool dxt1 = format == gfx::D3DFMT_DXT1;
  for (uint32_t by = 0; by < down; ++by) {
    for (uint32_t bx = 0; bx < across; ++bx) {
      uint32_t px[16];
      bool transparent[16];
      for (uint32_t i = 0; i < 16; ++i) {
        // Pixels past the edge repeat the last row and column.
        const uint32_t x = std::min(bx * 4 + (i & 3), width - 1);
        const uint32_t y = std::min(by * 4 + i / 4, height - 1);
        px[i] = argb[static_cast<size_t>(y) * width + x];
        transparent[i] = dxt1 && (px[i] >> 24) < 128;
      }
      uint8_t* block = out.data() + (static_cast<size_t>(by) * across + bx) * blockBytes;
      if (format == gfx::D3DFMT_DXT2 || format == gfx::D3DFMT_DXT3) {
        // Each alpha to its nearest of the 16 levels (n x 17).
        for (int i = 0; i < 16; ++i) {
          // Adding 127 rounds to the nearest level: 136 gives 2167 / 255 = 8, which decodes to 136
          // again.
          const uint32_t level = ((px[i] >> 24) * 15 + 127) / 255;
          block[i / 2] = static_cast<uint8_t>(block[i / 2] | (level << (4 * (i & 1))));
        }
      } else if (!dxt1) {
        EncodeAlpha5(px, block);
      }
      EncodeColourBlock(px, transparent, dxt1, dxt1 ? block : block + 8);
    }
  }
  return out;
}

// Unpacks every depth slice of one level, one after another. An index out of range, an unsupported
// format or bits too short for the stated sizes give an empty vector.
std::vector<uint32_t> LevelToArgb(const DecodedImage& image, uint32_t face, uint32_t level) {
  if (face >= image.faces || level >= image.mipLevels) return {};
  // Levels are stored face by face: with 5 mip levels, level 1 of face 2 is entry 11.
  const size_t index = static_cast<size_t>(face) * image.mipLevels + level;
  if (index >= image.levels.size()) return {};
  const ImageLevel& lv = image.levels[index];
  if (IsDxtFormat(image.format)) {
    const uint64_t blockBytes = static_cast<uint64_t>(std::max(1u, (lv.width + 3) / 4)) *
                                std::max(1u, (lv.height + 3) / 4) * DxtBlockBytes(image.format);
    if (lv.slicePitch < blockBytes) return {};
    std::vector<uint32_t> out;
    for (uint32_t z = 0; z < lv.depth; ++z) {
      if (static_cast<size_t>(lv.slicePitch) * (z + 1) > lv.bits.size()) return {};
      const std::vector<uint32_t> slice =
          DecodeDxt(image.format, lv.bits.data() + static_cast<size_t>(lv.slicePitch) * z, lv.width,
                    lv.height);
      out.insert(out.end(), slice.begin(), slice.end());
    }
    return out;
  }
  const uint32_t bytes = FormatBitsPerPixel(image.format) / 8;
  if (bytes == 0) return {};
  const size_t count = static_cast<size_t>(lv.width) * lv.height * lv.depth;
  // These three tests keep every row read below inside the bits. A pitch larger than the row is
  // accepted, and its padding is skipped.
  if (lv.pitch < static_cast<uint64_t>(lv.width) * bytes ||
      lv.slicePitch < static_cast<uint64_t>(lv.pitch) * lv.height ||
      lv.bits.size() < static_cast<size_t>(lv.slicePitch) * lv.depth) {
    return {};
  }
  std::vector<uint32_t> out;
  out.reserve(count);
  for (uint32_t z = 0; z < lv.depth; ++z) {
    for (uint32_t y = 0; y < lv.height; ++y) {
      const uint8_t* row = lv.bits.data() + static_cast<size_t>(lv.slicePitch) * z +
                           static_cast<size_t>(lv.pitch) * y;
      for (uint32_t x = 0; x < lv.width; ++x) {
        out.push_back(PixelToArgb(image.format, LoadLe(row + x * bytes, bytes), image.palette));
      }
    }
  }
  return out;
}

// The reverse of LevelToArgb. The pixel count must match exactly, and a false return leaves the
// level unchanged. Sizes and pitches are taken from the level as they stand, so it must be laid
// out first, as MakeImageLevel does. For P8 the palette must be set beforehand, since pixels are
// matched to it.
bool ArgbToLevel(DecodedImage& image, uint32_t face, uint32_t level,
                 const std::vector<uint32_t>& argb) {
  if (face >= image.faces || level >= image.mipLevels) return false;
  const size_t index = static_cast<size_t>(face) * image.mipLevels + level;
  if (index >= image.levels.size()) return false;
  ImageLevel& lv = image.levels[index];
  const size_t sliceCount = static_cast<size_t>(lv.width) * lv.height;
  if (argb.size() != sliceCount * lv.depth) return false;
  if (IsDxtFormat(image.format)) {
    lv.bits.clear();
    for (uint32_t z = 0; z < lv.depth; ++z) {
      const std::vector<uint8_t> blocks =
          EncodeDxt(image.format, argb.data() + sliceCount * z, lv.width, lv.height);
      lv.bits.insert(lv.bits.end(), blocks.begin(), blocks.end());
    }
    return true;
  }
  const uint32_t bytes = FormatBitsPerPixel(image.format) / 8;
  if (bytes == 0) return false;
  lv.bits.assign(static_cast<size_t>(lv.slicePitch) * lv.depth, 0);
  for (uint32_t z = 0; z < lv.depth; ++z) {
    for (uint32_t y = 0; y < lv.height; ++y) {
      uint8_t* row = lv.bits.data() + static_cast<size_t>(lv.slicePitch) * z +
                     static_cast<size_t>(lv.pitch) * y;
      for (uint32_t x = 0; x < lv.width; ++x) {
        const uint32_t c = argb[sliceCount * z + static_cast<size_t>(y) * lv.width + x];
        StoreLe(row + x * bytes, bytes, ArgbToPixel(image.format, c, image.palette));
      }
    }
  }
  return true;
}

DecodedImage MakeCheckerImage(uint32_t width, uint32_t height, uint32_t cell, uint32_t colourA,
                              uint32_t colourB) {
  // Avoids a division by zero below.
  if (cell == 0) cell = 1;
  DecodedImage image = MakeImage(gfx::D3DFMT_A8R8G8B8, width, height);
  std::vector<uint32_t> argb;
  argb.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Cells alternate by the parity of column plus row. With a cell of 8, pixel (8, 0) gives 1
      // and takes colourB, while (8, 8) gives 2 and takes colourA.
      argb.push_back(((x / cell + y / cell) & 1) == 0 ? colourA : colourB);
    }
  }
  ArgbToLevel(image, 0, 0, argb);
  return image;
}

// Tests run from strongest to weakest evidence. A leading signature beats the name, so a bitmap
// named .tga is still read as a bitmap. The extension comes next, and the loose header tests come
// last because ordinary data could pass them. A null name simply goes on to those tests.
ImageFileKind DetectImageFileKind(const uint8_t* bytes, size_t size, const char* name) {
  if (bytes == nullptr) return ImageFileKind::Unknown;
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) return ImageFileKind::Dds;
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageFileKind::Bmp;
  const std::string ext = LowerExtension(name);
  if (ext == "tga") return ImageFileKind::Tga;
  if (ext == "pcx") return ImageFileKind::Pcx;
  if (ext == "dds") return ImageFileKind::Dds;
  if (ext == "bmp") return ImageFileKind::Bmp;
  // The PCX maker byte, a known version, an encoding and a depth of 1 to 8 bits.
  if (size >= 4 && bytes[0] == 10 && bytes[1] <= 5 && bytes[2] <= 1 && bytes[3] >= 1 &&
      bytes[3] <= 8) {
    return ImageFileKind::Pcx;
  }
  // A TGA header: colour-map type 0 or 1 and one of the image types read here.
  if (size >= 18 && bytes[1] <= 1) {
    const uint8_t type = bytes[2];
    if (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) {
      return ImageFileKind::Tga;
    }
  }
  return ImageFileKind::Unknown;
}

// Only the choice of decoder depends on the name; the decoder gets the bytes alone. An unknown
// kind returns a result with just the error text set here.
ImageResult DecodeImageFile(const uint8_t* bytes, size_t size, const char* name) {
  switch (DetectImageFileKind(bytes, size, name)) {
    case ImageFileKind::Dds:
      return DecodeDds(bytes, size);
    case ImageFileKind::Bmp:
      return DecodeBmp(bytes, size);
    case ImageFileKind::Tga:
      return DecodeTga(bytes, size);
    case ImageFileKind::Pcx:
      return DecodePcx(bytes, size);
    case ImageFileKind::Unknown:
      break;
  }
  ImageResult result;
  result.error = "not an image file of a known kind";
  return result;
}

}  // namespace render
