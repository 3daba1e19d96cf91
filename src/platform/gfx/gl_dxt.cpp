/*
 * Turns 4x4 colour blocks into plain BGRA pixels on the CPU. The size functions tell callers how
 * much block data a level needs, and the decoder walks the same block grid: for each block it
 * builds a four-entry colour table, works out alphas where the format stores them apart, then
 * looks up each pixel. It holds no state, and the caller provides both buffers. DXT2 and DXT4
 * decode exactly as DXT3 and DXT5, so premultiplied colours stay premultiplied.
 */
#include "platform/gfx/gl_dxt.h"

#include <algorithm>

namespace gfx::gl {

namespace {

struct Rgb {
  uint32_t r, g, b;
};

// The top bits are repeated in the freed low bits, so full intensity stays full: red 31 gives 248
// | 7 = 255, and red 16 gives 128 | 4 = 132. A plain shift would stop at 248.
Rgb Expand565(uint16_t c) {
  const uint32_t r = (c >> 11) & 0x1F;
  const uint32_t g = (c >> 5) & 0x3F;
  const uint32_t b = c & 0x1F;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Built from bytes, so it reads little-endian data on any host and needs no alignment.
uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The four colours of a colour block, alpha 255 except the transparent entry of DXT1's
// three-colour mode.
void BlockColours(const uint8_t* block, bool allowTransparent, uint8_t colours[4][4]) {
  const uint16_t c0 = Read16(block);
  const uint16_t c1 = Read16(block + 2);
  const Rgb a = Expand565(c0);
  const Rgb b = Expand565(c1);
  auto set = [&](int i, uint32_t r, uint32_t g, uint32_t bl, uint32_t alpha) {
    colours[i][0] = static_cast<uint8_t>(bl);
    colours[i][1] = static_cast<uint8_t>(g);
    colours[i][2] = static_cast<uint8_t>(r);
    colours[i][3] = static_cast<uint8_t>(alpha);
  };
  set(0, a.r, a.g, a.b, 255);
  set(1, b.r, b.g, b.b, 255);
  // In DXT1 the order of the raw 16-bit end points picks the mode, so they are compared before
  // expansion. Other formats pass false and get four colours even when c0 <= c1.
  if (c0 > c1 || !allowTransparent) {
    set(2, (2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3, 255);
    set(3, (a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3, 255);
  } else {
    set(2, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
    set(3, 0, 0, 0, 0);
  }
}

}  // namespace

uint32_t DxtBlockBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1:
      return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return 16;
    default:
      return 0;
  }
}

uint32_t DxtLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
  // Partial blocks count as whole ones: 10x6 pixels take 3x2 blocks, 48 bytes in DXT1. A format
  // that is not block-compressed gives 0.
  const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
  const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
  return blocksWide * blocksHigh * DxtBlockBytes(format);
}

void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, uint32_t width, uint32_t height,
               uint8_t* bgra) {
  const uint32_t blockBytes = DxtBlockBytes(format);
  if (blockBytes == 0) return;
  const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
  const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
  for (uint32_t by = 0; by < blocksHigh; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      const uint8_t* block = blocks + (static_cast<size_t>(by) * blocksWide + bx) * blockBytes;
      const uint8_t* colourBlock = format == D3DFMT_DXT1 ? block : block + 8;
      uint8_t colours[4][4];
      BlockColours(colourBlock, format == D3DFMT_DXT1, colours);
      uint8_t alphas[16];
      bool explicitAlpha = false;
      if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Sixteen 4-bit alphas, row by row, low nibble first.
        for (int i = 0; i < 16; ++i) {
          const uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
          // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes
          // 255.
          alphas[i] = static_cast<uint8_t>(nibble * 17);
        }
        explicitAlpha = true;
      } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        // Two end points and sixteen 3-bit indices into the eight values they span.
        const uint32_t a0 = block[0];
        const uint32_t a1 = block[1];
        uint32_t table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
        // The end point order picks the mode. With 200 and 60, six values lie between, from (6*200
        // + 60) / 7 = 180 down to 80. With 60 and 160, four lie between, starting at 80, and the
        // last two entries are 0 and 255.
        if (a0 > a1) {
          for (uint32_t i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
          for (uint32_t i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
          table[6] = 0;
          table[7] = 255;
        }
        // The sixteen 3-bit indices fill 48 bits and cross byte borders, so the six bytes are
        // joined into one number first.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alphas[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
        explicitAlpha = true;
      }
      const uint32_t indices = static_cast<uint32_t>(colourBlock[4]) |
                               (static_cast<uint32_t>(colourBlock[5]) << 8) |
                               (static_cast<uint32_t>(colourBlock[6]) << 16) |
                               (static_cast<uint32_t>(colourBlock[7]) << 24);
      for (uint32_t py = 0; py < 4; ++py) {
        const uint32_t y = by * 4 + py;
        // Pixels past the level's edge are dropped: a 2x2 level still has a full block, but only
        // four of its pixels are written.
        if (y >= height) break;
        for (uint32_t px = 0; px < 4; ++px) {
          const uint32_t x = bx * 4 + px;
          if (x >= width) break;
          const uint32_t i = py * 4 + px;
          const uint8_t* c = colours[(indices >> (2 * i)) & 3];
          uint8_t* out = bgra + (static_cast<size_t>(y) * width + x) * 4;
          out[0] = c[0];
          out[1] = c[1];
          out[2] = c[2];
          out[3] = explicitAlpha ? alphas[i] : c[3];
        }
      }
    }
  }
}

}  // namespace gfx::gl
