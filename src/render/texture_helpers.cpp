/*
 * Moves pixels between memory blocks, surfaces and texture levels of differing layout and size.
 * LoadSurfaceFromMemory is the centre: it locks the destination and picks a block copy, a plain
 * row copy, or the long way through ReadArgb, ResampleLinear and WriteArgb. LoadSurfaceFromSurface
 * copies its source out first and then feeds that copy to the same function. FilterTextureLevels
 * uses the same reader and writer directly on locked levels. Nothing is kept between calls;
 * PixelBytes and IsBlockFormat decide which route a format may take.
 */
#include "render/texture_helpers.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// 0..max as 0..255.
uint32_t Expand(uint32_t value, uint32_t bits) {
  // Adding half of max before dividing rounds to the nearest value. With 5 bits max is 31, so 16
  // becomes (16 * 255 + 15) / 31 = 132, and 31 becomes exactly 255.
  const uint32_t max = (1u << bits) - 1;
  return (value * 255 + max / 2) / max;
}
// Inverse of Expand, also rounded to nearest: 132 at 5 bits gives (132 * 31 + 127) / 255 = 16
// again. A value that came from Expand returns to its old bits, so reading and writing the same
// layout loses nothing.
uint32_t Reduce(uint32_t value, uint32_t bits) {
  const uint32_t max = (1u << bits) - 1;
  return (value * max + 127) / 255;
}

// Counts the levels down to 1x1, the top one included. A side that has reached 1 stays there while
// the other goes on halving: 8x2, 4x1, 2x1, 1x1 makes 4.
uint32_t ChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

// Holds a surface lock for the length of a scope: the destructor unlocks, so callers can return
// early once the lock is taken. The surface pointer is borrowed and must outlive this object, and
// rect.pBits may be used only while it lives.
struct Locked {
  gfx::Surface* surface = nullptr;
  gfx::D3DSURFACE_DESC desc{};
  gfx::D3DLOCKED_RECT rect{};

  gfx::HRESULT Lock(gfx::Surface* s, gfx::DWORD flags) {
    surface = s;
    gfx::HRESULT result = s->GetDesc(&desc);
    if (gfx::Failed(result)) return result;
    result = s->LockRect(&rect, nullptr, flags);
    // Nothing was locked, so the pointer is cleared to keep the destructor from unlocking.
    if (gfx::Failed(result)) surface = nullptr;
    return result;
  }
  ~Locked() {
    if (surface != nullptr) surface->UnlockRect();
  }
};

}  // namespace

// The 0 answer doubles as the refusal test of ReadArgb and WriteArgb. A format added here also
// needs a case in both of their switches, or they return false at the first pixel.
uint32_t PixelBytes(gfx::D3DFORMAT format) {
  switch (format) {
    case gfx::D3DFMT_A8R8G8B8:
    case gfx::D3DFMT_X8R8G8B8:
    case gfx::D3DFMT_A8B8G8R8:
    case gfx::D3DFMT_X8B8G8R8:
      return 4;
    case gfx::D3DFMT_R8G8B8:
      return 3;
    case gfx::D3DFMT_R5G6B5:
    case gfx::D3DFMT_A1R5G5B5:
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_A4R4G4B4:
    case gfx::D3DFMT_X4R4G4B4:
    case gfx::D3DFMT_A8L8:
      return 2;
    case gfx::D3DFMT_A8:
    case gfx::D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

// Rows of these formats hold 4x4 blocks, not pixels, so callers must ask this before doing any
// arithmetic per pixel or per line.
bool IsBlockFormat(gfx::D3DFORMAT format) {
  return format == gfx::D3DFMT_DXT1 || format == gfx::D3DFMT_DXT2 || format == gfx::D3DFMT_DXT3 ||
         format == gfx::D3DFMT_DXT4 || format == gfx::D3DFMT_DXT5;
}

// The pointers are both input and output, and each may be null, which skips that part. Only a null
// device makes the call fail: a format outside the known ones is replaced, not refused.
gfx::HRESULT CheckTextureRequirements(gfx::Device* device, gfx::UINT* width, gfx::UINT* height,
                                      gfx::UINT* levels, gfx::DWORD /*usage*/,
                                      gfx::D3DFORMAT* format, gfx::D3DPOOL /*pool*/) {
  if (device == nullptr) return gfx::D3DERR_INVALIDCALL;
  // A missing or zero side counts as 1, so the level count below can be worked out even when the
  // caller passes no size.
  gfx::UINT w = width != nullptr && *width > 0 ? *width : 1;
  gfx::UINT h = height != nullptr && *height > 0 ? *height : 1;
  if (format != nullptr) {
    switch (*format) {
      case gfx::D3DFMT_R8G8B8:
        *format = gfx::D3DFMT_X8R8G8B8;  // the device keeps no three-byte pixels
        break;
      case gfx::D3DFMT_X4R4G4B4:
        *format = gfx::D3DFMT_A4R4G4B4;
        break;
      case gfx::D3DFMT_A8L8:
      case gfx::D3DFMT_A8B8G8R8:
      case gfx::D3DFMT_UNKNOWN:
        *format = gfx::D3DFMT_A8R8G8B8;
        break;
      // An opaque layout is replaced by another opaque one; only the order of red and blue
      // differs.
      case gfx::D3DFMT_X8B8G8R8:
        *format = gfx::D3DFMT_X8R8G8B8;
        break;
      default:
        // Formats with a known pixel size and block formats stay as asked, for example L8 or DXT5.
        // Anything else becomes 32-bit with alpha.
        if (PixelBytes(*format) == 0 && !IsBlockFormat(*format)) {
          *format = gfx::D3DFMT_A8R8G8B8;
        }
        break;
    }
    if (IsBlockFormat(*format)) {
      // Rounds up to a multiple of four: 5 gives 8 and 8 stays 8. This comes before the level
      // count, so a 5x5 block texture gets the chain of 8x8, which is 4 levels and not 3.
      w = (w + 3) & ~3u;
      h = (h + 3) & ~3u;
    }
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (levels != nullptr) {
    const gfx::UINT chain = ChainLength(w, h);
    if (*levels == 0 || *levels > chain) *levels = chain;
  }
  return gfx::D3D_OK;
}

// The result is packed with no padding: pixel (x, y) is at y * width + x, whatever the source
// pitch. The caller must supply height rows spaced pitch bytes apart; only a null pointer is
// checked. An unknown format is refused before argb is touched.
bool ReadArgb(gfx::D3DFORMAT format, const uint8_t* bits, uint32_t pitch, uint32_t width,
              uint32_t height, std::vector<uint32_t>& argb) {
  const uint32_t bytes = PixelBytes(format);
  if (bytes == 0 || bits == nullptr) return false;
  argb.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytes;
      uint32_t v = 0;
      // Copies just the pixel's own bytes into a zeroed word, which works at any alignment and
      // never reads past a three-byte pixel. The shifts below rely on little-endian order, with
      // the first byte landing in the low bits.
      std::memcpy(&v, p, bytes);
      uint32_t out = 0;
      switch (format) {
        case gfx::D3DFMT_A8R8G8B8:
          out = v;
          break;
        case gfx::D3DFMT_X8R8G8B8:
        case gfx::D3DFMT_R8G8B8:
          // The top byte of the X layout carries no alpha, and it is zero after a three-byte read,
          // so full alpha is put in.
          out = 0xFF000000u | (v & 0xFFFFFF);
          break;
        case gfx::D3DFMT_A8B8G8R8:
          // Alpha and green stay in place while the lowest and third bytes change places:
          // 0x80112233 becomes 0x80332211.
          out = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
          break;
        case gfx::D3DFMT_X8B8G8R8:
          out = 0xFF000000u | (v & 0xFF00) | (v & 0xFF) << 16 | (v >> 16 & 0xFF);
          break;
        case gfx::D3DFMT_R5G6B5:
          out = 0xFF000000u | Expand(v >> 11 & 31, 5) << 16 | Expand(v >> 5 & 63, 6) << 8 |
                Expand(v & 31, 5);
          break;
        case gfx::D3DFMT_A1R5G5B5:
        case gfx::D3DFMT_X1R5G5B5:
          // The single alpha bit becomes 0 or 255, with nothing between. The X layout ignores that
          // bit and is opaque.
          out = ((format == gfx::D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF000000u : 0) |
                Expand(v >> 10 & 31, 5) << 16 | Expand(v >> 5 & 31, 5) << 8 | Expand(v & 31, 5);
          break;
        case gfx::D3DFMT_A4R4G4B4:
        case gfx::D3DFMT_X4R4G4B4:
          out = (format == gfx::D3DFMT_X4R4G4B4 ? 0xFF000000u : Expand(v >> 12 & 15, 4) << 24) |
                Expand(v >> 8 & 15, 4) << 16 | Expand(v >> 4 & 15, 4) << 8 | Expand(v & 15, 4);
          break;
        case gfx::D3DFMT_A8L8:
          // The multiplication repeats the grey byte in red, green and blue: 0x8040 becomes
          // 0x80404040.
          out = (v >> 8 & 0xFF) << 24 | (v & 0xFF) * 0x010101u;
          break;
        case gfx::D3DFMT_A8:
          // Only alpha is stored, so the colour reads as black.
          out = v << 24;
          break;
        case gfx::D3DFMT_L8:
          out = 0xFF000000u | v * 0x010101u;
          break;
        default:
          return false;
      }
      argb[static_cast<size_t>(y) * width + x] = out;
    }
  }
  return true;
}

// Counterpart of ReadArgb, taking the same packed array. An array shorter than width * height is
// refused before anything is written, a longer one is accepted. Bytes between the end of a row's
// pixels and the next pitch step are left alone.
bool WriteArgb(gfx::D3DFORMAT format, const std::vector<uint32_t>& argb, uint32_t width,
               uint32_t height, uint8_t* bits, uint32_t pitch) {
  const uint32_t bytes = PixelBytes(format);
  if (bytes == 0 || bits == nullptr || argb.size() < static_cast<size_t>(width) * height) {
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = argb[static_cast<size_t>(y) * width + x];
      const uint32_t a = c >> 24, r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      uint32_t v = 0;
      switch (format) {
        case gfx::D3DFMT_A8R8G8B8:
          v = c;
          break;
        case gfx::D3DFMT_X8R8G8B8:
        case gfx::D3DFMT_R8G8B8:
          // The 0xFF reaches memory only for X8R8G8B8; for R8G8B8 the copy at the end of the loop
          // takes just the three low bytes.
          v = 0xFF000000u | (c & 0xFFFFFF);
          break;
        case gfx::D3DFMT_A8B8G8R8:
          v = a << 24 | b << 16 | g << 8 | r;
          break;
        case gfx::D3DFMT_X8B8G8R8:
          v = 0xFF000000u | b << 16 | g << 8 | r;
          break;
        case gfx::D3DFMT_R5G6B5:
          v = Reduce(r, 5) << 11 | Reduce(g, 6) << 5 | Reduce(b, 5);
          break;
        case gfx::D3DFMT_A1R5G5B5:
        case gfx::D3DFMT_X1R5G5B5:
          // Alpha is cut at the middle: 127 clears the bit and 128 sets it. The X layout gets the
          // bit set regardless of alpha.
          v = (format == gfx::D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000u : 0) | Reduce(r, 5) << 10 |
              Reduce(g, 5) << 5 | Reduce(b, 5);
          break;
        case gfx::D3DFMT_A4R4G4B4:
        case gfx::D3DFMT_X4R4G4B4:
          v = (format == gfx::D3DFMT_X4R4G4B4 ? 15u : Reduce(a, 4)) << 12 | Reduce(r, 4) << 8 |
              Reduce(g, 4) << 4 | Reduce(b, 4);
          break;
        case gfx::D3DFMT_A8L8:
          // The brightness weights add up to 256, so the shift by 8 is the division and 128 the
          // rounding. Equal channels keep their value: white gives (255 * 256 + 128) >> 8 = 255,
          // and a grey read by ReadArgb is written back unchanged.
          v = a << 8 | (r * 77 + g * 151 + b * 28 + 128) >> 8;
          break;
        case gfx::D3DFMT_A8:
          v = a;
          break;
        case gfx::D3DFMT_L8:
          v = (r * 77 + g * 151 + b * 28 + 128) >> 8;
          break;
        default:
          return false;
      }
      std::memcpy(row + static_cast<size_t>(x) * bytes, &v, bytes);
    }
  }
  return true;
}

// Needs at least width * height pixels in argb. Equal sizes return a plain copy, and an empty
// source gives zeroed pixels. Each result blends at most four source pixels, so strong shrinking
// skips some: going from 8 wide to 2, the first result reads only columns 1 and 2.
std::vector<uint32_t> ResampleLinear(const std::vector<uint32_t>& argb, uint32_t width,
                                     uint32_t height, uint32_t newWidth, uint32_t newHeight) {
  if (width == newWidth && height == newHeight) return argb;
  std::vector<uint32_t> out(static_cast<size_t>(newWidth) * newHeight);
  if (width == 0 || height == 0) return out;
  const float sx = static_cast<float>(width) / static_cast<float>(newWidth);
  const float sy = static_cast<float>(height) / static_cast<float>(newHeight);
  for (uint32_t y = 0; y < newHeight; ++y) {
    // Maps the centre of the new pixel back to the source. From 2 rows to 4 the positions are
    // -0.25, 0.25, 0.75 and 1.25, clamped to 0, 0.25, 0.75 and 1. The clamp also keeps a negative
    // number out of the unsigned conversion below.
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f,
                                static_cast<float>(height - 1));
    const uint32_t y0 = static_cast<uint32_t>(fy);
    // On the last source row there is no row below, so the last one is used twice.
    const uint32_t y1 = std::min(y0 + 1, height - 1);
    const float ty = fy - static_cast<float>(y0);
    for (uint32_t x = 0; x < newWidth; ++x) {
      const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f,
                                  static_cast<float>(width - 1));
      const uint32_t x0 = static_cast<uint32_t>(fx);
      const uint32_t x1 = std::min(x0 + 1, width - 1);
      const float tx = fx - static_cast<float>(x0);
      uint32_t result = 0;
      // The four bytes are blended separately, alpha like any colour, and colour is not weighted
      // by alpha. A blend stays within 0..255, so after rounding it fits its byte and cannot spill
      // into the next.
      for (int shift = 0; shift < 32; shift += 8) {
        auto channel = [&](uint32_t px, uint32_t py) {
          return static_cast<float>(argb[static_cast<size_t>(py) * width + px] >> shift & 0xFF);
        };
        const float top = channel(x0, y0) + (channel(x1, y0) - channel(x0, y0)) * tx;
        const float bottom = channel(x0, y1) + (channel(x1, y1) - channel(x0, y1)) * tx;
        const float value = top + (bottom - top) * ty;
        result |= static_cast<uint32_t>(value + 0.5f) << shift;
      }
      out[static_cast<size_t>(y) * newWidth + x] = result;
    }
  }
  return out;
}

// The destination stays locked until return, whichever route is taken. The caller vouches for
// pitch and for the number of source rows, since neither can be checked here.
gfx::HRESULT LoadSurfaceFromMemory(gfx::Surface* surface, gfx::D3DFORMAT sourceFormat,
                                   const void* bits, uint32_t pitch, uint32_t width,
                                   uint32_t height) {
  if (surface == nullptr || bits == nullptr || width == 0 || height == 0) {
    return gfx::D3DERR_INVALIDCALL;
  }
  Locked locked;
  gfx::HRESULT result = locked.Lock(surface, 0);
  if (gfx::Failed(result)) return result;
  const gfx::D3DSURFACE_DESC& desc = locked.desc;
  uint8_t* out = static_cast<uint8_t*>(locked.rect.pBits);
  const uint32_t outPitch = static_cast<uint32_t>(locked.rect.Pitch);
  // One block-compressed side is enough to come here, because nothing in this code packs or
  // unpacks blocks.
  if (IsBlockFormat(desc.Format) || IsBlockFormat(sourceFormat)) {
    // Blocks are copied as they are: same format, same size.
    if (desc.Format != sourceFormat || desc.Width != width || desc.Height != height) {
      return gfx::D3DERR_INVALIDCALL;
    }
    // Partial blocks count as whole ones. A 10x6 DXT1 level has (6 + 3) / 4 = 2 block rows of 3 *
    // 8 = 24 bytes each.
    const uint32_t rows = std::max(1u, (height + 3) / 4);
    const uint32_t rowBytes =
        std::max(1u, (width + 3) / 4) * (sourceFormat == gfx::D3DFMT_DXT1 ? 8u : 16u);
    for (uint32_t row = 0; row < rows; ++row) {
      // Copied row by row because the two pitches may differ; the smaller of row size and pitch
      // keeps a read within its own source row.
      std::memcpy(out + static_cast<size_t>(row) * outPitch,
                  static_cast<const uint8_t*>(bits) + static_cast<size_t>(row) * pitch,
                  std::min(rowBytes, pitch));
    }
    return gfx::D3D_OK;
  }
  // With layout and size equal the bytes go over untouched, so even the unused byte of an X layout
  // survives, which the route through ARGB would overwrite.
  if (desc.Format == sourceFormat && desc.Width == width && desc.Height == height) {
    const uint32_t rowBytes = width * PixelBytes(sourceFormat);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(out + static_cast<size_t>(y) * outPitch,
                  static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * pitch, rowBytes);
    }
    return gfx::D3D_OK;
  }
  std::vector<uint32_t> argb;
  if (!ReadArgb(sourceFormat, static_cast<const uint8_t*>(bits), pitch, width, height, argb)) {
    return gfx::D3DERR_INVALIDCALL;
  }
  // Scaling is done at 8 bits per channel, before the reduction to the destination's layout, so
  // the blend does not work on already coarsened values.
  argb = ResampleLinear(argb, width, height, desc.Width, desc.Height);
  if (!WriteArgb(desc.Format, argb, desc.Width, desc.Height, out, outPitch)) {
    return gfx::D3DERR_INVALIDCALL;
  }
  return gfx::D3D_OK;
}

// The source is copied out and unlocked before the destination is locked, so the two locks never
// overlap.
gfx::HRESULT LoadSurfaceFromSurface(gfx::Surface* destination, gfx::Surface* source) {
  if (destination == nullptr || source == nullptr) return gfx::D3DERR_INVALIDCALL;
  std::vector<uint8_t> copy;
  gfx::D3DSURFACE_DESC desc{};
  uint32_t pitch = 0;
  {
    Locked locked;
    const gfx::HRESULT result = locked.Lock(source, gfx::D3DLOCK_READONLY);
    if (gfx::Failed(result)) return result;
    desc = locked.desc;
    pitch = static_cast<uint32_t>(locked.rect.Pitch);
    // A block surface holds rows of blocks: a height of 10 gives 3 rows. The copy takes the full
    // pitch of each, so the same pitch stays valid for it.
    const uint32_t rows =
        IsBlockFormat(desc.Format) ? std::max(1u, (desc.Height + 3) / 4) : desc.Height;
    const uint8_t* bits = static_cast<const uint8_t*>(locked.rect.pBits);
    copy.assign(bits, bits + static_cast<size_t>(rows) * pitch);
  }
  gfx::D3DSURFACE_DESC target{};
  gfx::HRESULT result = destination->GetDesc(&target);
  if (gfx::Failed(result)) return result;
  // Equal sizes need no scaling here, and this is the one route by which block formats can be
  // copied.
  if (target.Width == desc.Width && target.Height == desc.Height) {
    return LoadSurfaceFromMemory(destination, desc.Format, copy.data(), pitch, desc.Width,
                                 desc.Height);
  }
  // Unfiltered: each pixel of the destination takes its nearest source pixel.
  std::vector<uint32_t> argb;
  // Block formats of unequal size end here, as ReadArgb refuses them.
  if (!ReadArgb(desc.Format, copy.data(), pitch, desc.Width, desc.Height, argb)) {
    return gfx::D3DERR_INVALIDCALL;
  }
  std::vector<uint32_t> scaled(static_cast<size_t>(target.Width) * target.Height);
  for (uint32_t y = 0; y < target.Height; ++y) {
    // Rounds down, so the index stays below the source height: 8 rows onto 3 take rows 0, 2 and 5.
    // The product is formed in 64 bits so that it cannot overflow.
    const uint32_t sy =
        static_cast<uint32_t>(static_cast<uint64_t>(y) * desc.Height / target.Height);
    for (uint32_t x = 0; x < target.Width; ++x) {
      const uint32_t sx =
          static_cast<uint32_t>(static_cast<uint64_t>(x) * desc.Width / target.Width);
      scaled[static_cast<size_t>(y) * target.Width + x] =
          argb[static_cast<size_t>(sy) * desc.Width + sx];
    }
  }
  // The pixels already have the destination's size, so this call only converts the layout and the
  // linear filter does not run.
  return LoadSurfaceFromMemory(destination, gfx::D3DFMT_A8R8G8B8, scaled.data(), target.Width * 4,
                               target.Width, target.Height);
}

// Works from the top down, and the order matters: each level is read back from the one just
// written, including any precision its format lost. A failure leaves the levels made so far in
// place. A texture of one level succeeds unchanged.
gfx::HRESULT FilterTextureLevels(gfx::Texture* texture) {
  if (texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  const gfx::DWORD levels = texture->GetLevelCount();
  for (gfx::DWORD level = 1; level < levels; ++level) {
    gfx::D3DSURFACE_DESC above{};
    gfx::D3DSURFACE_DESC below{};
    gfx::HRESULT result = texture->GetLevelDesc(level - 1, &above);
    if (gfx::Succeeded(result)) result = texture->GetLevelDesc(level, &below);
    if (gfx::Failed(result)) return result;
    if (IsBlockFormat(above.Format)) return gfx::D3DERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    {
      gfx::D3DLOCKED_RECT rect{};
      result = texture->LockRect(level - 1, &rect, nullptr, gfx::D3DLOCK_READONLY);
      if (gfx::Failed(result)) return result;
      const bool read =
          ReadArgb(above.Format, static_cast<const uint8_t*>(rect.pBits),
                   static_cast<uint32_t>(rect.Pitch), above.Width, above.Height, argb);
      // Unlocked before the result is tested, so a refused format does not leave the level locked.
      texture->UnlockRect(level - 1);
      if (!read) return gfx::D3DERR_INVALIDCALL;
    }
    std::vector<uint32_t> box(static_cast<size_t>(below.Width) * below.Height);
    for (uint32_t y = 0; y < below.Height; ++y) {
      for (uint32_t x = 0; x < below.Width; ++x) {
        uint32_t sum[4] = {};
        for (uint32_t dy = 0; dy < 2; ++dy) {
          for (uint32_t dx = 0; dx < 2; ++dx) {
            // The clamp matters once a side is down to 1: from 4x1 to 2x1 both sy values are 0 and
            // the single row is counted twice. With an odd side the last column or row is left
            // out: 5 wide to 2 reads columns 0 to 3.
            const uint32_t sx = std::min(x * 2 + dx, above.Width - 1);
            const uint32_t sy = std::min(y * 2 + dy, above.Height - 1);
            const uint32_t c = argb[static_cast<size_t>(sy) * above.Width + sx];
            for (int i = 0; i < 4; ++i) sum[i] += c >> (8 * i) & 0xFF;
          }
        }
        uint32_t c = 0;
        // Adding 2 rounds the average of four: 10, 10, 11 and 11 sum to 42 and give 11. The
        // largest sum, 1020, gives 255, so a channel cannot overflow its byte.
        for (int i = 0; i < 4; ++i) c |= ((sum[i] + 2) / 4) << (8 * i);
        box[static_cast<size_t>(y) * below.Width + x] = c;
      }
    }
    gfx::D3DLOCKED_RECT rect{};
    result = texture->LockRect(level, &rect, nullptr, 0);
    if (gfx::Failed(result)) return result;
    const bool written =
        WriteArgb(below.Format, box, below.Width, below.Height, static_cast<uint8_t*>(rect.pBits),
                  static_cast<uint32_t>(rect.Pitch));
    texture->UnlockRect(level);
    if (!written) return gfx::D3DERR_INVALIDCALL;
  }
  return gfx::D3D_OK;
}

}  // namespace render
