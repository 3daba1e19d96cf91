/*
 * Adjusts texture requests to what the device makes, and fills surfaces with pixels, converting
 * and scaling on the way. The loading routes meet in one place: filtering loads each level from
 * the surface above it, a load from a surface packs its pixels into a buffer, and that buffer goes
 * through the load from memory, which locks the destination and hands both sides to CopyPixels.
 * Rectangles are checked before a surface is locked, and it is unlocked before the function
 * returns. Nothing is kept between calls.
 */
#include "platform/gfx/d3dx_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/pixel_copy.h"

namespace gfx {

namespace {

// The largest size a source rectangle in memory may have each way.
constexpr int32_t kMaxSourceSize = 16384;

bool Formats(D3DFORMAT format, bool renderTarget) {
  if (renderTarget) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_A1R5G5B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A4R4G4B4;
  }
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

// The nearest format the device makes: alpha kept where the asked format has it.
D3DFORMAT NearestFormat(D3DFORMAT format, bool renderTarget) {
  if (Formats(format, renderTarget)) return format;
  switch (format) {
    case D3DFMT_R8G8B8:
      return D3DFMT_X8R8G8B8;
    case D3DFMT_X4R4G4B4:
      return renderTarget ? D3DFMT_X1R5G5B5 : D3DFMT_A4R4G4B4;
    // L8 gets here just for a render target, since Formats passes it for plain textures; having no
    // alpha, it becomes a colour format without alpha.
    case D3DFMT_L8:
      return D3DFMT_X8R8G8B8;
    default:
      return D3DFMT_A8R8G8B8;
  }
}

// Halves each side down to 1x1, holding a side at 1 once it gets there. 8x2 goes 8x2, 4x1, 2x1,
// 1x1, which makes 4 levels; 0x0 counts as one.
UINT FullChain(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

ScaleFilter FilterOf(DWORD filter, ScaleFilter fallback) {
  // The default has to be tested before the mask: its low byte is 0xFF, which would end as linear
  // and lose the caller's fallback.
  if (filter == D3DX_DEFAULT) return fallback;
  switch (filter & 0xFF) {
    case D3DX_FILTER_NONE:
      return ScaleFilter::kNone;
    case D3DX_FILTER_POINT:
      return ScaleFilter::kPoint;
    case D3DX_FILTER_BOX:
      return ScaleFilter::kBox;
    default:
      return ScaleFilter::kLinear;
  }
}

// A rectangle of a block format covers whole blocks, or reaches the edge of its surface.
bool BlockAligned(const RECT& r, UINT width, UINT height) {
  // On a surface 10 wide, left 4 and right 10 pass because 10 is the edge, while left 4 and right
  // 6 would cut a block and fail.
  return r.left % 4 == 0 && r.top % 4 == 0 &&
         (r.right % 4 == 0 || static_cast<UINT>(r.right) == width) &&
         (r.bottom % 4 == 0 || static_cast<UINT>(r.bottom) == height);
}

}  // namespace

// Works on local values and writes the caller's just before returning success, so a refused call
// leaves them as they were. The pool is not looked at.
HRESULT D3DXCheckTextureRequirements(Device* device, UINT* width, UINT* height, UINT* levels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps{};
  if (device->GetDeviceCaps(&caps) != D3D_OK) return D3DERR_INVALIDCALL;
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  D3DFORMAT f = format != nullptr ? *format : D3DFMT_UNKNOWN;
  // The format is settled before the sizes, because the size step asks whether this final format
  // has blocks.
  f = f == D3DFMT_UNKNOWN || static_cast<UINT>(f) == D3DX_DEFAULT ? D3DFMT_A8R8G8B8
                                                                  : NearestFormat(f, renderTarget);
  auto size = [&](UINT asked, DWORD limit) {
    UINT s = asked == 0 || asked == D3DX_DEFAULT ? 256u : asked;
    // The inner max keeps a device limit of 0 from making a size of 0.
    s = std::min<UINT>(s, std::max<DWORD>(limit, 1));
    if (CopyBlockBytes(f) != 0) s = (s + 3) / 4 * 4;  // whole blocks
    return s;
  };
  const UINT w = size(width != nullptr ? *width : 0, caps.MaxTextureWidth);
  const UINT h = size(height != nullptr ? *height : 0, caps.MaxTextureHeight);
  const UINT chain = FullChain(w, h);
  UINT l = levels != nullptr ? *levels : 0;
  // The chain belongs to the adjusted sizes: 256x256 has 9 levels, so both 12 and 0 asked become
  // 9.
  l = l == 0 || l == D3DX_DEFAULT ? chain : std::min(l, chain);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (levels != nullptr) *levels = l;
  if (format != nullptr) *format = f;
  return D3D_OK;
}

// Checks the source, then the destination, and locks last, so a refusal before the lock has
// nothing to undo. No length of the source buffer is passed in: the caller must supply rows down
// to the rectangle's bottom, sourcePitch bytes apart.
HRESULT D3DXLoadSurfaceFromMemory(Surface* destination, const PALETTEENTRY*,
                                  const RECT* destinationRect, const void* source,
                                  D3DFORMAT sourceFormat, UINT sourcePitch, const PALETTEENTRY*,
                                  const RECT* sourceRect, DWORD filter, D3DCOLOR colourKey) {
  if (destination == nullptr || source == nullptr || sourceRect == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  // The source rectangle: positive, bounded, and each row within the pitch.
  const RECT& sr = *sourceRect;
  if (sr.left < 0 || sr.top < 0 || sr.right <= sr.left || sr.bottom <= sr.top ||
      sr.right > kMaxSourceSize || sr.bottom > kMaxSourceSize) {
    return D3DERR_INVALIDCALL;
  }
  const UINT pixelBytes = CopyPixelBytes(sourceFormat);
  const UINT blockBytes = CopyBlockBytes(sourceFormat);
  const uint8_t* first = nullptr;
  if (blockBytes != 0) {
    if (sr.left % 4 != 0 || sr.top % 4 != 0) return D3DERR_INVALIDCALL;
    // Measured from the start of the row to the right edge, not across the rectangle, since the
    // pitch covers the row. A right edge of 10 touches (10 + 3) / 4 = 3 blocks, which at 8 bytes a
    // block needs a pitch of at least 24.
    const uint64_t rowBytes = uint64_t{(static_cast<UINT>(sr.right) + 3) / 4} * blockBytes;
    if (rowBytes > sourcePitch) return D3DERR_INVALIDCALL;
    // A row of blocks holds four pixel lines, so top 8 starts two pitches in.
    first = static_cast<const uint8_t*>(source) + static_cast<size_t>(sr.top / 4) * sourcePitch +
            static_cast<size_t>(sr.left / 4) * blockBytes;
  } else {
    if (pixelBytes == 0) return D3DERR_INVALIDCALL;
    if (uint64_t{static_cast<UINT>(sr.right)} * pixelBytes > sourcePitch) {
      return D3DERR_INVALIDCALL;
    }
    first = static_cast<const uint8_t*>(source) + static_cast<size_t>(sr.top) * sourcePitch +
            static_cast<size_t>(sr.left) * pixelBytes;
  }

  D3DSURFACE_DESC desc{};
  if (destination->GetDesc(&desc) != D3D_OK) return D3DERR_INVALIDCALL;
  RECT dr{};
  if (!RectInside(destinationRect, desc.Width, desc.Height, &dr)) return D3DERR_INVALIDCALL;
  if (CopyBlockBytes(desc.Format) != 0 && !BlockAligned(dr, desc.Width, desc.Height)) {
    return D3DERR_INVALIDCALL;
  }
  D3DLOCKED_RECT locked{};
  if (destination->LockRect(&locked, &dr, 0) != D3D_OK) return D3DERR_INVALIDCALL;
  const PixelRect from{const_cast<uint8_t*>(first), sourcePitch,
                       static_cast<UINT>(sr.right - sr.left), static_cast<UINT>(sr.bottom - sr.top),
                       sourceFormat};
  const PixelRect to{static_cast<uint8_t*>(locked.pBits), static_cast<UINT>(locked.Pitch),
                     static_cast<UINT>(dr.right - dr.left), static_cast<UINT>(dr.bottom - dr.top),
                     desc.Format};
  // The result is held until the surface is unlocked, so a copy that fails does not leave it
  // locked.
  const HRESULT result = CopyPixels(from, to, FilterOf(filter, ScaleFilter::kLinear), colourKey);
  destination->UnlockRect();
  return result;
}

// Turns the load into one from memory: the source rectangle is packed into a buffer without row
// padding, which has rowBytes as its pitch and its own rectangle starting at 0,0.
HRESULT D3DXLoadSurfaceFromSurface(Surface* destination, const PALETTEENTRY* destinationPalette,
                                   const RECT* destinationRect, Surface* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colourKey) {
  if (destination == nullptr || source == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  if (source->GetDesc(&desc) != D3D_OK) return D3DERR_INVALIDCALL;
  RECT sr{};
  if (!RectInside(sourceRect, desc.Width, desc.Height, &sr)) return D3DERR_INVALIDCALL;
  if (CopyBlockBytes(desc.Format) != 0 && !BlockAligned(sr, desc.Width, desc.Height)) {
    return D3DERR_INVALIDCALL;
  }
  // The source's rectangle is copied out first, so that a surface may load from itself.
  D3DLOCKED_RECT locked{};
  if (source->LockRect(&locked, &sr, D3DLOCK_READONLY) != D3D_OK) return D3DERR_INVALIDCALL;
  const UINT w = static_cast<UINT>(sr.right - sr.left);
  const UINT h = static_cast<UINT>(sr.bottom - sr.top);
  const UINT blockBytes = CopyBlockBytes(desc.Format);
  // For a block format the rows are rows of blocks: 10x6 pixels at 8 bytes a block make 24 bytes
  // by 2 rows. A format with neither a block nor a pixel size leaves 0, which is refused after the
  // unlock.
  const UINT rowBytes =
      blockBytes != 0 ? std::max(1u, (w + 3) / 4) * blockBytes : w * CopyPixelBytes(desc.Format);
  const UINT rows = blockBytes != 0 ? std::max(1u, (h + 3) / 4) : h;
  std::vector<uint8_t> copy(static_cast<size_t>(rowBytes) * rows);
  if (rowBytes != 0) {
    for (UINT row = 0; row < rows; ++row) {
      std::memcpy(
          copy.data() + static_cast<size_t>(row) * rowBytes,
          static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
          rowBytes);
    }
  }
  source->UnlockRect();
  if (rowBytes == 0) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  // Without a filter a copy of one size to another keeps the source's pixels unscaled.
  return D3DXLoadSurfaceFromMemory(destination, destinationPalette, destinationRect, copy.data(),
                                   desc.Format, rowBytes, sourcePalette, &whole,
                                   filter == D3DX_DEFAULT ? D3DX_FILTER_LINEAR : filter, colourKey);
}

// Each level is made from the one just written, so the order from the top down matters. A failure
// stops the work and leaves the levels already made. Starting at the last level succeeds with
// nothing to do.
HRESULT D3DXFilterTexture(BaseTexture* texture, const PALETTEENTRY*, UINT sourceLevel,
                          DWORD filter) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  const UINT from = sourceLevel == D3DX_DEFAULT ? 0 : sourceLevel;
  const DWORD levelFilter = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : filter;
  const UINT levels = texture->GetLevelCount();
  if (from >= levels) return D3DERR_INVALIDCALL;
  // The surfaces of one chain (a 2D texture, or a cube's face) by level.
  auto filterChain = [&](auto surfaceOf) -> HRESULT {
    for (UINT level = from + 1; level < levels; ++level) {
      Surface* above = nullptr;
      Surface* below = nullptr;
      HRESULT result = surfaceOf(level - 1, &above);
      if (result == D3D_OK) result = surfaceOf(level, &below);
      if (result == D3D_OK) {
        result = D3DXLoadSurfaceFromSurface(below, nullptr, nullptr, above, nullptr, nullptr,
                                            levelFilter, 0);
      }
      // One surface may have been handed out even when a later step failed, so the releases come
      // before the result is looked at.
      if (above != nullptr) above->Release();
      if (below != nullptr) below->Release();
      if (result != D3D_OK) return result;
    }
    return D3D_OK;
  };
  if (texture->GetType() == D3DRTYPE_TEXTURE) {
    auto* flat = static_cast<Texture*>(texture);
    return filterChain([flat](UINT level, Surface** s) { return flat->GetSurfaceLevel(level, s); });
  }
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    auto* cube = static_cast<CubeTexture*>(texture);
    // The six faces are separate chains; the first that fails ends the call, with the earlier
    // faces already filtered.
    for (DWORD face = 0; face < 6; ++face) {
      const HRESULT result = filterChain([cube, face](UINT level, Surface** s) {
        return cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, s);
      });
      if (result != D3D_OK) return result;
    }
    return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

}  // namespace gfx
