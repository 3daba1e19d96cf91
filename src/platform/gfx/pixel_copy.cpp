/*
 * Copies rectangles of pixels between formats and sizes on the CPU. CopyPixels drives the work:
 * ReadArgb decodes the source into 32-bit words laid out as 0xAARRGGBB, the colour key is applied
 * to them, ScaleArgb resizes them, and WriteArgb encodes them into the destination.
 * Block-compressed data can be read this way but not written, so a compressed destination takes a
 * separate path that copies blocks unchanged. CopyPixelBytes decides which uncompressed formats
 * are handled, and ReadOne and WriteOne must cover the same list.
 */
#include "platform/gfx/pixel_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_dxt.h"

namespace gfx {

namespace {

// A 5- or 6-bit or 4-bit channel widened to 8 bits by repeating its high bits.
uint32_t Widen(uint32_t value, int bits) {
  // For 5 bits this is (v << 3) | (v >> 2), so 17 gives 136 | 4 = 140 and 31 gives exactly 255. A
  // plain shift would stop at 248 and white would turn grey.
  return (value << (8 - bits)) | (value >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0));
}
uint32_t Widen4(uint32_t value) {
  // 17 is 0x11, so the digit is repeated: 10 (0xA) becomes 170 (0xAA).
  return value * 17;
}
// An 8-bit channel narrowed to `bits`, rounded.
uint32_t Narrow(uint32_t value, int bits) {
  // Adding 127 before dividing by 255 rounds to the nearest step, and a widened value comes back
  // unchanged: 140 to 5 bits is (140 * 31 + 127) / 255 = 17.
  const uint32_t top = (1u << bits) - 1;
  return (value * top + 127) / 255;
}

// Gives one pixel as 0xAARRGGBB. Formats without alpha read as opaque, and A8 reads as black with
// that alpha. The 32-bit cases copy bytes straight into the word, which relies on a little-endian
// machine; memcpy also avoids any alignment demand on the row.
uint32_t ReadOne(const uint8_t* p, D3DFORMAT format) {
  uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(&v, p, 4);
      return v;
    case D3DFMT_X8R8G8B8:
      std::memcpy(&v, p, 4);
      return v | 0xFF000000u;
    case D3DFMT_R8G8B8:
      // The three bytes are stored blue, green, red.
      return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    case D3DFMT_R5G6B5: {
      // The word is built low byte first: bytes 00 F8 make 0xF800, whose red field is 31, so the
      // result is 0xFFFF0000.
      const uint32_t w = uint32_t{p[0]} | (uint32_t{p[1]} << 8);
      return 0xFF000000u | (Widen((w >> 11) & 31, 5) << 16) | (Widen((w >> 5) & 63, 6) << 8) |
             Widen(w & 31, 5);
    }
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: {
      const uint32_t w = uint32_t{p[0]} | (uint32_t{p[1]} << 8);
      const uint32_t a = format == D3DFMT_X1R5G5B5 || (w & 0x8000) != 0 ? 0xFFu : 0u;
      return (a << 24) | (Widen((w >> 10) & 31, 5) << 16) | (Widen((w >> 5) & 31, 5) << 8) |
             Widen(w & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      const uint32_t w = uint32_t{p[0]} | (uint32_t{p[1]} << 8);
      const uint32_t a = format == D3DFMT_X4R4G4B4 ? 0xFFu : Widen4((w >> 12) & 15);
      return (a << 24) | (Widen4((w >> 8) & 15) << 16) | (Widen4((w >> 4) & 15) << 8) |
             Widen4(w & 15);
    }
    case D3DFMT_A8:
      return uint32_t{p[0]} << 24;
    case D3DFMT_L8:
      return 0xFF000000u | (uint32_t{p[0]} * 0x010101u);
    default:
      return 0;
  }
}

// The reverse of ReadOne, rounding each channel to the width of its field. The unused bits of
// X1R5G5B5 and X4R4G4B4 are written as ones, while X8R8G8B8 keeps the incoming alpha byte, which
// ReadOne overrides on reading.
void WriteOne(uint8_t* p, D3DFORMAT format, uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  auto put16 = [p](uint32_t w) {
    p[0] = static_cast<uint8_t>(w & 0xFF);
    p[1] = static_cast<uint8_t>(w >> 8);
  };
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      std::memcpy(p, &argb, 4);
      break;
    case D3DFMT_R8G8B8:
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      break;
    case D3DFMT_R5G6B5:
      put16((Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5));
      break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
      // One bit of alpha is all there is, so values from 128 up become opaque and the rest
      // transparent.
      put16((a >= 128 || format == D3DFMT_X1R5G5B5 ? 0x8000u : 0u) | (Narrow(r, 5) << 10) |
            (Narrow(g, 5) << 5) | Narrow(b, 5));
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      put16(((format == D3DFMT_X4R4G4B4 ? 15u : Narrow(a, 4)) << 12) | (Narrow(r, 4) << 8) |
            (Narrow(g, 4) << 4) | Narrow(b, 4));
      break;
    case D3DFMT_A8:
      p[0] = static_cast<uint8_t>(a);
      break;
    // The weights add up to 1000, so white stays 255, and the 500 rounds: pure red gives (255 *
    // 299 + 500) / 1000 = 76.
    case D3DFMT_L8:
      // Luminance by the television weights.
      p[0] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
      break;
    default:
      break;
  }
}

uint32_t Channel(uint32_t argb, int shift) {
  return (argb >> shift) & 0xFF;
}

}  // namespace

// Zero means the format cannot be handled pixel by pixel; CopyWritable, ReadArgb and WriteArgb all
// use that as their test.
UINT CopyPixelBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

UINT CopyBlockBytes(D3DFORMAT format) {
  return gl::DxtBlockBytes(format);
}

bool CopyWritable(D3DFORMAT format) {
  return CopyPixelBytes(format) != 0;
}

bool ReadArgb(const PixelRect& source, std::vector<uint32_t>& out) {
  // The output is sized and zeroed before the format is checked, so after a false return it holds
  // zeros rather than its old contents.
  out.assign(static_cast<size_t>(source.width) * source.height, 0);
  const UINT blockBytes = CopyBlockBytes(source.format);
  if (blockBytes != 0) {
    // Gather the rectangle's block rows, decode them, keep the rectangle.
    const UINT blocksWide = std::max(1u, (source.width + 3) / 4);
    // Partial blocks count as whole ones: a height of 5 needs (5 + 3) / 4 = 2 block rows.
    const UINT blocksHigh = std::max(1u, (source.height + 3) / 4);
    std::vector<uint8_t> blocks(static_cast<size_t>(blocksWide) * blocksHigh * blockBytes);
    for (UINT row = 0; row < blocksHigh; ++row) {
      // For compressed data the pitch spans one row of blocks, not one row of pixels. The copy
      // drops any padding so that the decoder gets tightly packed blocks.
      std::memcpy(blocks.data() + static_cast<size_t>(row) * blocksWide * blockBytes,
                  source.bits + static_cast<size_t>(row) * source.pitch,
                  static_cast<size_t>(blocksWide) * blockBytes);
    }
    std::vector<uint8_t> bgra(static_cast<size_t>(source.width) * source.height * 4);
    gl::DecodeDxt(source.format, blocks.data(), source.width, source.height, bgra.data());
    // Blue, green, red, alpha in memory order form the word 0xAARRGGBB on a little-endian machine.
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], &bgra[i * 4], 4);
    return true;
  }
  const UINT bytes = CopyPixelBytes(source.format);
  if (bytes == 0) return false;
  for (UINT y = 0; y < source.height; ++y) {
    const uint8_t* row = source.bits + static_cast<size_t>(y) * source.pitch;
    for (UINT x = 0; x < source.width; ++x) {
      out[static_cast<size_t>(y) * source.width + x] = ReadOne(row + x * bytes, source.format);
    }
  }
  return true;
}

bool WriteArgb(const std::vector<uint32_t>& pixels, const PixelRect& destination) {
  const UINT bytes = CopyPixelBytes(destination.format);
  // Too few pixels for the rectangle would read past the vector, so that is refused before
  // anything is written; surplus pixels are ignored.
  if (bytes == 0 || pixels.size() < static_cast<size_t>(destination.width) * destination.height) {
    return false;
  }
  for (UINT y = 0; y < destination.height; ++y) {
    uint8_t* row = destination.bits + static_cast<size_t>(y) * destination.pitch;
    for (UINT x = 0; x < destination.width; ++x) {
      WriteOne(row + x * bytes, destination.format,
               pixels[static_cast<size_t>(y) * destination.width + x]);
    }
  }
  return true;
}

std::vector<uint32_t> ScaleArgb(const std::vector<uint32_t>& pixels, UINT width, UINT height,
                                UINT toWidth, UINT toHeight, ScaleFilter filter) {
  // With equal sizes each filter would give the input back. Past this point the source size must
  // not be zero, since the code subtracts 1 from it; CopyPixels checks that first.
  if (width == toWidth && height == toHeight) return pixels;
  std::vector<uint32_t> out(static_cast<size_t>(toWidth) * toHeight, 0);
  auto at = [&](UINT x, UINT y) { return pixels[static_cast<size_t>(y) * width + x]; };
  for (UINT y = 0; y < toHeight; ++y) {
    for (UINT x = 0; x < toWidth; ++x) {
      uint32_t value = 0;
      switch (filter) {
        // No scaling: the image stays at the top left, is cropped where the target is smaller and
        // padded with zero where it is larger.
        case ScaleFilter::kNone:
          value = x < width && y < height ? at(x, y) : 0;
          break;
        case ScaleFilter::kPoint: {
          // Adding half the source width samples near the middle of each target pixel: from 4 to 2
          // columns, x = 0 and 1 read columns 1 and 3. The 64-bit product keeps large sizes from
          // overflowing.
          const UINT sx = static_cast<UINT>((uint64_t{x} * width + width / 2) / toWidth);
          const UINT sy = static_cast<UINT>((uint64_t{y} * height + height / 2) / toHeight);
          value = at(std::min(sx, width - 1), std::min(sy, height - 1));
          break;
        }
        // From 2 to 4 columns, the target columns fall at -0.25, 0.25, 0.75 and 1.25, clamped to 0
        // and 1 at the ends; column 1 thus mixes three quarters of source 0 with one quarter of
        // source 1.
        case ScaleFilter::kLinear: {
          // Pixel centres onto pixel centres.
          const double fx = std::clamp((x + 0.5) * width / toWidth - 0.5, 0.0, width - 1.0);
          const double fy = std::clamp((y + 0.5) * height / toHeight - 0.5, 0.0, height - 1.0);
          const UINT x0 = static_cast<UINT>(fx), y0 = static_cast<UINT>(fy);
          // On the last column or row the neighbour is the pixel itself, which keeps the read
          // inside the image.
          const UINT x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
          const double tx = fx - x0, ty = fy - y0;
          for (int shift = 0; shift < 32; shift += 8) {
            const double top =
                Channel(at(x0, y0), shift) * (1 - tx) + Channel(at(x1, y0), shift) * tx;
            const double bottom =
                Channel(at(x0, y1), shift) * (1 - tx) + Channel(at(x1, y1), shift) * tx;
            const double c = top * (1 - ty) + bottom * ty;
            value |= static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
          }
          break;
        }
        case ScaleFilter::kBox: {
          // Averages the source pixels under each target pixel. From 5 to 2 columns the spans are
          // 0 to 2 and 2 to 5, end excluded, so when shrinking no column is skipped or counted
          // twice. When enlarging a span could be empty, so the end is held at least one past the
          // start.
          const UINT x0 = static_cast<UINT>(uint64_t{x} * width / toWidth);
          const UINT y0 = static_cast<UINT>(uint64_t{y} * height / toHeight);
          const UINT x1 = std::max(x0 + 1, static_cast<UINT>((uint64_t{x} + 1) * width / toWidth));
          const UINT y1 =
              std::max(y0 + 1, static_cast<UINT>((uint64_t{y} + 1) * height / toHeight));
          uint64_t sums[4] = {};
          for (UINT sy = y0; sy < y1 && sy < height; ++sy) {
            for (UINT sx = x0; sx < x1 && sx < width; ++sx) {
              for (int c = 0; c < 4; ++c) sums[c] += Channel(at(sx, sy), c * 8);
            }
          }
          // At least 1, because the start always lies inside the source and the end lies beyond
          // it; the division below depends on that. Adding n / 2 rounds to nearest.
          const uint64_t n = uint64_t{std::min(x1, width) - x0} * (std::min(y1, height) - y0);
          for (int c = 0; c < 4; ++c) {
            value |= static_cast<uint32_t>((sums[c] + n / 2) / n) << (c * 8);
          }
          break;
        }
      }
      out[static_cast<size_t>(y) * toWidth + x] = value;
    }
  }
  return out;
}

// Empty rectangles, unsupported formats and compressed targets that would need conversion all
// return D3DERR_INVALIDCALL. A key of 0 means no colour key.
HRESULT CopyPixels(const PixelRect& source, const PixelRect& destination, ScaleFilter filter,
                   D3DCOLOR colourKey) {
  if (source.width == 0 || source.height == 0 || destination.width == 0 ||
      destination.height == 0) {
    return D3DERR_INVALIDCALL;
  }
  const UINT blockBytes = CopyBlockBytes(destination.format);
  if (blockBytes != 0) {
    // Blocks are not encoded here: only the same blocks, unscaled, copy.
    if (source.format != destination.format || source.width != destination.width ||
        source.height != destination.height) {
      return D3DERR_INVALIDCALL;
    }
    // Width and height round up to whole blocks, as in ReadArgb. The filter and the colour key
    // have no effect on this path.
    const size_t rowBytes = static_cast<size_t>(std::max(1u, (source.width + 3) / 4)) * blockBytes;
    const UINT rows = std::max(1u, (source.height + 3) / 4);
    for (UINT row = 0; row < rows; ++row) {
      std::memmove(destination.bits + static_cast<size_t>(row) * destination.pitch,
                   source.bits + static_cast<size_t>(row) * source.pitch, rowBytes);
    }
    return D3D_OK;
  }
  if (!CopyWritable(destination.format)) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> pixels;
  if (!ReadArgb(source, pixels)) return D3DERR_INVALIDCALL;
  // The match covers all 32 bits, alpha included, so for a source without alpha the key needs 0xFF
  // on top: 0xFFFF00FF matches magenta in R5G6B5. It runs before scaling, since a blended pixel
  // would no longer equal the key.
  if (colourKey != 0) {
    for (uint32_t& p : pixels) {
      if (p == colourKey) p = 0;
    }
  }
  pixels =
      ScaleArgb(pixels, source.width, source.height, destination.width, destination.height, filter);
  return WriteArgb(pixels, destination) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Null selects the whole surface. Right and bottom are exclusive, so they may equal the width and
// height, while empty or reversed rectangles are refused. Checking the signs first means the casts
// to unsigned cannot wrap. On false, out is left untouched.
bool RectInside(const RECT* rect, UINT width, UINT height, RECT* out) {
  if (rect == nullptr) {
    *out = RECT{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return true;
  }
  if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
      static_cast<UINT>(rect->right) > width || static_cast<UINT>(rect->bottom) > height) {
    return false;
  }
  *out = *rect;
  return true;
}

}  // namespace gfx
