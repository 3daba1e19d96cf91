// The OpenGL device's off-screen plain surfaces and its copies between colour surfaces. Copies
// go through the surfaces' locks (the copy each keeps in memory), so that a level's locked copy
// and what the level draws stay one.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/pixel_copy.h"

namespace gfx::gl {

namespace {

// Picks the lock by the surface's dynamic type: a DeviceSurface is read and written through
// LockForCopy, any other surface through its ordinary LockRect. CopyRect ends both kinds with the
// same UnlockRect.
HRESULT LockSurface(SurfaceImpl* surface, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (auto* own = dynamic_cast<DeviceSurface*>(surface))
    return own->LockForCopy(locked, rect, flags);
  return surface->LockRect(locked, rect, flags);
}

// A description that can't be had gives D3DFMT_UNKNOWN instead of an error code, so callers can
// compare formats directly.
D3DFORMAT FormatOf(SurfaceImpl* surface) {
  D3DSURFACE_DESC desc{};
  return surface->GetDesc(&desc) == D3D_OK ? desc.Format : D3DFMT_UNKNOWN;
}

}  // namespace

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DPOOL pool, Surface** surface) {
  // Cleared before any check, so a caller that ignores the failure code finds null and not a stale
  // pointer.
  if (surface != nullptr) *surface = nullptr;
  if (!Enter() || surface == nullptr) return D3DERR_INVALIDCALL;
  // The width cap bounds the height as well, and a cap of zero is raised to 1.
  const UINT limit = std::max<UINT>(adapter_.caps.MaxTextureWidth, 1);
  const FormatInfo* info = TextureFormat(format);
  // Block-compressed formats, those for which CopyBlockBytes is not zero, and the managed pool are
  // refused here.
  if (width == 0 || height == 0 || width > limit || height > limit || info == nullptr ||
      CopyBlockBytes(format) != 0 || pool == D3DPOOL_MANAGED) {
    return D3DERR_INVALIDCALL;
  }
  auto* made = new PlainSurface(this, width, height, *info, pool);
  // Each surface made adds one reference to the device, taken only once nothing can be refused any
  // more.
  AddRef();
  TrackResource(made);
  *surface = made;
  return D3D_OK;
}

// A null argument passes through the cast as null, so the copy calls need no null check of their
// own. Depth surfaces and surfaces held by another device also come back as null.
SurfaceImpl* GlDevice::OwnColourSurface(Surface* surface) {
  auto* own = dynamic_cast<SurfaceImpl*>(surface);
  if (own == nullptr || own->IsDepth() || own->Holder()->Owner() != this) return nullptr;
  return own;
}

HRESULT GlDevice::CopyRect(SurfaceImpl* source, const RECT& sourceRect, SurfaceImpl* destination,
                           const RECT& destinationRect, int filter) {
  const D3DFORMAT sourceFormat = FormatOf(source);
  const D3DFORMAT destinationFormat = FormatOf(destination);
  const UINT sw = static_cast<UINT>(sourceRect.right - sourceRect.left);
  const UINT sh = static_cast<UINT>(sourceRect.bottom - sourceRect.top);
  // The source rectangle is read out first, so that a surface may copy onto itself.
  D3DLOCKED_RECT locked{};
  if (LockSurface(source, &locked, &sourceRect, D3DLOCK_READONLY) != D3D_OK) {
    return D3DERR_INVALIDCALL;
  }
  const UINT blockBytes = CopyBlockBytes(sourceFormat);
  // Compressed rows are counted in 4x4 blocks, rounded up: a 5x5 rectangle with 8-byte blocks
  // takes (5 + 3) / 4 = 2 blocks across, so 16 bytes a row, and 2 rows.
  const UINT rowBytes =
      blockBytes != 0 ? std::max(1u, (sw + 3) / 4) * blockBytes : sw * CopyPixelBytes(sourceFormat);
  const UINT rows = blockBytes != 0 ? std::max(1u, (sh + 3) / 4) : sh;
  std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * rows);
  for (UINT row = 0; row < rows && rowBytes != 0; ++row) {
    // Locked rows lie Pitch bytes apart, while the copy is packed at rowBytes. The casts to size_t
    // keep the offsets from wrapping at 32 bits.
    std::memcpy(pixels.data() + static_cast<size_t>(row) * rowBytes,
                static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                rowBytes);
  }
  // Unlocked before the destination is locked, so copying a surface onto itself never needs two
  // locks at once.
  source->UnlockRect();
  // Tested after the unlock, so that this refusal does not leave the source locked.
  if (rowBytes == 0) return D3DERR_INVALIDCALL;
  if (LockSurface(destination, &locked, &destinationRect, 0) != D3D_OK) {
    return D3DERR_INVALIDCALL;
  }
  const PixelRect from{pixels.data(), rowBytes, sw, sh, sourceFormat};
  const PixelRect to{static_cast<uint8_t*>(locked.pBits), static_cast<UINT>(locked.Pitch),
                     static_cast<UINT>(destinationRect.right - destinationRect.left),
                     static_cast<UINT>(destinationRect.bottom - destinationRect.top),
                     destinationFormat};
  // The result is kept until the destination is unlocked, so a failed conversion still releases
  // the lock.
  const HRESULT result = CopyPixels(from, to, static_cast<ScaleFilter>(filter), 0);
  destination->UnlockRect();
  return result;
}

HRESULT GlDevice::StretchRect(Surface* source, const RECT* sourceRect, Surface* destination,
                              const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  SurfaceImpl* from = OwnColourSurface(source);
  SurfaceImpl* to = OwnColourSurface(destination);
  if (from == nullptr || to == nullptr) return D3DERR_INVALIDCALL;
  ScaleFilter scale = ScaleFilter::kPoint;
  // Linear is the one filter that blends; none and point both become kPoint, and any other value
  // is refused.
  if (filter == D3DTEXF_LINEAR) {
    scale = ScaleFilter::kLinear;
  } else if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT) {
    return D3DERR_INVALIDCALL;
  }
  RECT sr{};
  RECT dr{};
  if (!RectInside(sourceRect, from->Width(), from->Height(), &sr) ||
      !RectInside(destinationRect, to->Width(), to->Height(), &dr)) {
    return D3DERR_INVALIDCALL;
  }
  return CopyRect(from, sr, to, dr, static_cast<int>(scale));
}

HRESULT GlDevice::UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                                const POINT* destinationPoint) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  SurfaceImpl* from = OwnColourSurface(source);
  SurfaceImpl* to = OwnColourSurface(destination);
  if (from == nullptr || to == nullptr || FormatOf(from) != FormatOf(to)) {
    return D3DERR_INVALIDCALL;
  }
  RECT sr{};
  if (!RectInside(sourceRect, from->Width(), from->Height(), &sr)) return D3DERR_INVALIDCALL;
  const POINT at = destinationPoint != nullptr ? *destinationPoint : POINT{0, 0};
  // Summed in 64 bits: a point at x = 2147483647 with a 16-wide source gives 2147483663, which
  // fails the width test instead of overflowing. Once past that test, the narrowing casts below
  // lose nothing.
  const int64_t right = int64_t{at.x} + (sr.right - sr.left);
  const int64_t bottom = int64_t{at.y} + (sr.bottom - sr.top);
  if (at.x < 0 || at.y < 0 || right > to->Width() || bottom > to->Height()) {
    return D3DERR_INVALIDCALL;
  }
  const RECT dr{at.x, at.y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  return CopyRect(from, sr, to, dr, static_cast<int>(ScaleFilter::kNone));
}

HRESULT GlDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!Enter()) return D3DERR_INVALIDCALL;
  SurfaceImpl* from = OwnColourSurface(renderTarget);
  SurfaceImpl* to = OwnColourSurface(destination);
  // Copies whole surfaces only, so size and format must match exactly. A plain surface is refused
  // as the source but may be the destination.
  if (from == nullptr || to == nullptr || dynamic_cast<PlainSurface*>(from) != nullptr ||
      from->Width() != to->Width() || from->Height() != to->Height() ||
      FormatOf(from) != FormatOf(to)) {
    return D3DERR_INVALIDCALL;
  }
  const RECT whole{0, 0, static_cast<int32_t>(from->Width()), static_cast<int32_t>(from->Height())};
  return CopyRect(from, whole, to, whole, static_cast<int>(ScaleFilter::kNone));
}

}  // namespace gfx::gl
