/*
 * Loads plain, cube and volume textures for effects from files, each by its own function. All
 * three read the whole file into memory, compare its sides with the ones asked for and hand over a
 * texture only on full success. The plain loader leaves decoding to CreateTextureFromFileInMemory;
 * the other two decode the image themselves, create a managed texture of the same format and copy
 * the rows through locks. Nothing is scaled or converted in those two.
 */
#include "render/effect_textures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/d3dx_texture.h"
#include "platform/os/file.h"
#include "render/image_files.h"
#include "render/texture_loading.h"

namespace render {

namespace effect_files {

// Effect texture files are small; a larger one is refused before it is read.
constexpr int64_t kMaxEffectTextureBytes = 64ll << 20;

// True only when every byte was read. A missing, empty or oversized file gives false alike; after
// a failed read bytes may already be resized, so its content must not be used.
bool ReadGameFile(const char* name, std::vector<uint8_t>& bytes) {
  if (name == nullptr) return false;
  platform::os::File file = platform::os::File::OpenForRead(name);
  const int64_t length = file.IsOpen() ? file.Length() : -1;
  if (length <= 0 || length > kMaxEffectTextureBytes) return false;
  bytes.resize(static_cast<size_t>(length));
  return file.ReadAt(bytes.data(), bytes.size(), 0) == length;
}

// Default and 0 accept whatever the file has. A definite number must match exactly: asking 256 of
// a 128 wide file fails.
bool SizeFits(gfx::UINT asked, uint32_t file) {
  return asked == gfx::D3DX_DEFAULT || asked == 0 || asked == file;
}

// Formats copied as they are: the device's own, not palettes.
bool CopyableFormat(gfx::D3DFORMAT format) {
  // A bit count of 0 marks a format whose row size cannot be worked out here.
  return format != gfx::D3DFMT_P8 && (IsDxtFormat(format) || FormatBitsPerPixel(format) != 0);
}

// Rows of one level (of blocks for DXT) from the file into a lock.
void CopyRows(const ImageLevel& level, gfx::D3DFORMAT format, uint8_t* to, int32_t pitch) {
  // A DXT level 6 high has (6 + 3) / 4 = 2 rows of blocks.
  const uint32_t rows = IsDxtFormat(format) ? (level.height + 3) / 4 : level.height;
  // The two pitches may differ, so each row copies the smaller and steps by its own side's pitch.
  // A negative lock pitch becomes 0 and copies nothing.
  const size_t bytes = std::min<size_t>(level.pitch, static_cast<size_t>(std::max(pitch, 0)));
  for (uint32_t r = 0; r < rows; ++r) {
    const size_t from = static_cast<size_t>(r) * level.pitch;
    // Stops at a row the data does not fully hold, rather than reading past the end.
    if (from + bytes > level.bits.size()) break;
    std::memcpy(to + static_cast<size_t>(r) * static_cast<size_t>(pitch), level.bits.data() + from,
                bytes);
  }
}

}  // namespace effect_files

gfx::HRESULT LoadEffectTexture(gfx::Device* device, const char* name, gfx::UINT width,
                               gfx::UINT height, gfx::Texture** texture) {
  // Past this check the caller's pointer is null until the load has succeeded, so no failure
  // leaves an old value in it.
  if (texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  *texture = nullptr;
  std::vector<uint8_t> bytes;
  if (device == nullptr || !effect_files::ReadGameFile(name, bytes)) return gfx::D3DERR_NOTFOUND;
  gfx::Texture* made = nullptr;
  const gfx::HRESULT result =
      CreateTextureFromFileInMemory(device, bytes.data(), bytes.size(), &made, name);
  if (gfx::Failed(result)) return result;
  // The sides are compared only after creation, on the finished texture's level 0, so a mismatch
  // has to release it again.
  gfx::D3DSURFACE_DESC desc{};
  made->GetLevelDesc(0, &desc);
  if (!effect_files::SizeFits(width, desc.Width) || !effect_files::SizeFits(height, desc.Height)) {
    made->Release();
    return gfx::D3DERR_INVALIDCALL;
  }
  *texture = made;
  return gfx::D3D_OK;
}

gfx::HRESULT LoadEffectCubeTexture(gfx::Device* device, const char* name, gfx::UINT edge,
                                   gfx::CubeTexture** texture) {
  if (texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  *texture = nullptr;
  std::vector<uint8_t> bytes;
  if (device == nullptr || !effect_files::ReadGameFile(name, bytes)) return gfx::D3DERR_NOTFOUND;
  const ImageResult decoded = DecodeImageFile(bytes.data(), bytes.size(), name);
  const DecodedImage& image = decoded.image;
  // All refusals come before anything is created. The level count is checked because the copy loop
  // asks for every level of all six faces.
  if (!decoded.ok() || !image.IsCube() || image.width != image.height ||
      !effect_files::CopyableFormat(image.format) || !effect_files::SizeFits(edge, image.width) ||
      image.levels.size() < static_cast<size_t>(kCubeFaceCount) * image.mipLevels) {
    return gfx::D3DERR_INVALIDCALL;
  }
  gfx::CubeTexture* made = nullptr;
  gfx::HRESULT result = device->CreateCubeTexture(image.width, image.mipLevels, 0, image.format,
                                                  gfx::D3DPOOL_MANAGED, &made);
  // A success code without a texture is turned into E_FAIL; otherwise the caller would be told of
  // success and get null.
  if (gfx::Failed(result) || made == nullptr) return gfx::Failed(result) ? result : gfx::E_FAIL;
  for (uint32_t face = 0; face < kCubeFaceCount && gfx::Succeeded(result); ++face) {
    for (uint32_t level = 0; level < image.mipLevels && gfx::Succeeded(result); ++level) {
      // The file's face order, +X, -X, +Y, -Y, +Z, -Z, is that of D3DCUBEMAP_FACES, so the number
      // converts directly.
      const auto f = static_cast<gfx::D3DCUBEMAP_FACES>(face);
      gfx::D3DLOCKED_RECT locked{};
      // result also steers both loops, so one failed lock ends the whole copy; the break passes
      // over the unlock, as nothing was locked.
      result = made->LockRect(f, level, &locked, nullptr, 0);
      if (gfx::Failed(result)) break;
      effect_files::CopyRows(image.Level(face, level), image.format,
                             static_cast<uint8_t*>(locked.pBits), locked.Pitch);
      made->UnlockRect(f, level);
    }
  }
  // A partly filled cube map is released, not returned.
  if (gfx::Failed(result)) {
    made->Release();
    return result;
  }
  *texture = made;
  return gfx::D3D_OK;
}

gfx::HRESULT LoadEffectVolumeTexture(gfx::Device* device, const char* name, gfx::UINT width,
                                     gfx::UINT height, gfx::UINT depth,
                                     gfx::VolumeTexture** texture) {
  if (texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  *texture = nullptr;
  std::vector<uint8_t> bytes;
  if (device == nullptr || !effect_files::ReadGameFile(name, bytes)) return gfx::D3DERR_NOTFOUND;
  const ImageResult decoded = DecodeImageFile(bytes.data(), bytes.size(), name);
  const DecodedImage& image = decoded.image;
  // A flat image passes too, as a volume of its own depth. DXT is refused here, although CopyRows
  // could handle its rows.
  if (!decoded.ok() || image.levels.empty() || image.IsCube() || IsDxtFormat(image.format) ||
      !effect_files::CopyableFormat(image.format) || !effect_files::SizeFits(width, image.width) ||
      !effect_files::SizeFits(height, image.height) ||
      !effect_files::SizeFits(depth, image.depth)) {
    return gfx::D3DERR_INVALIDCALL;
  }
  // One level, as effects ask for it.
  gfx::VolumeTexture* made = nullptr;
  gfx::HRESULT result = device->CreateVolumeTexture(image.width, image.height, image.depth, 1, 0,
                                                    image.format, gfx::D3DPOOL_MANAGED, &made);
  if (gfx::Failed(result) || made == nullptr) return gfx::Failed(result) ? result : gfx::E_FAIL;
  gfx::D3DLOCKED_BOX box{};
  result = made->LockBox(0, &box, nullptr, 0);
  if (gfx::Succeeded(result)) {
    const ImageLevel& level = image.levels[0];
    for (uint32_t slice = 0; slice < image.depth; ++slice) {
      // With a pitch of 64 and 16 rows a slice takes 1024 bytes, so slice 3 starts at 3072.
      const size_t from = static_cast<size_t>(slice) * level.slicePitch;
      if (from >= level.bits.size()) break;
      // Each slice is wrapped as a flat level so that CopyRows can be reused; it reads just the
      // height, pitch and bits. The end is clamped to the data, so a short last slice is copied as
      // far as its whole rows go.
      ImageLevel one;
      one.width = level.width;
      one.height = level.height;
      one.pitch = level.pitch;
      one.bits.assign(level.bits.begin() + static_cast<std::ptrdiff_t>(from),
                      level.bits.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                               from + level.slicePitch, level.bits.size())));
      // The lock has its own slice spacing, which may be wider than the file's, so the target
      // steps by box.SlicePitch and the source by level.slicePitch.
      effect_files::CopyRows(
          one, image.format,
          static_cast<uint8_t*>(box.pBits) +
              static_cast<size_t>(slice) * static_cast<size_t>(std::max(box.SlicePitch, 0)),
          box.RowPitch);
    }
    // Reached only after a successful lock, and needed before the texture can be used.
    made->UnlockBox(0);
  }
  if (gfx::Failed(result)) {
    made->Release();
    return result;
  }
  *texture = made;
  return gfx::D3D_OK;
}

}  // namespace render
