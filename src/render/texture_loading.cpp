#include "render/texture_loading.h"

#include <cstdint>
#include <vector>

#include "render/texture_helpers.h"

#if __has_include("render/image_files.h")
#include "render/image_files.h"
#define ZV_HAVE_IMAGE_FILES 1
#endif

namespace render {

#ifdef ZV_HAVE_IMAGE_FILES

namespace {

// A level of the image as the surface takes it: blocks or pixels as they are when the device
// keeps the format, else 0xAARRGGBB.
gfx::HRESULT LoadLevel(gfx::Surface* surface, const DecodedImage& image, uint32_t level) {
  const ImageLevel& source = image.Level(0, level);
  gfx::D3DSURFACE_DESC desc{};
  gfx::HRESULT result = surface->GetDesc(&desc);
  if (gfx::Failed(result)) return result;
  const bool direct =
      desc.Format == image.format && desc.Width == source.width && desc.Height == source.height;
  if (direct || (!IsBlockFormat(image.format) && PixelBytes(image.format) != 0)) {
    return LoadSurfaceFromMemory(surface, image.format, source.bits.data(), source.pitch,
                                 source.width, source.height);
  }
  const std::vector<uint32_t> argb = LevelToArgb(image, 0, level);
  if (argb.empty()) return gfx::D3DERR_INVALIDCALL;
  return LoadSurfaceFromMemory(surface, gfx::D3DFMT_A8R8G8B8, argb.data(), source.width * 4,
                               source.width, source.height);
}

}  // namespace

gfx::HRESULT CreateTextureFromFileInMemory(gfx::Device* device, const void* bytes, size_t size,
                                           gfx::Texture** texture) {
  if (texture != nullptr) *texture = nullptr;
  if (device == nullptr || bytes == nullptr || texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  const ImageResult decoded = DecodeImageFile(static_cast<const uint8_t*>(bytes), size);
  if (!decoded.ok()) return gfx::D3DERR_INVALIDCALL;
  const DecodedImage& image = decoded.image;
  // Cube and volume files are not plain textures.
  if (image.IsCube() || image.IsVolume() || image.levels.empty()) return gfx::D3DERR_INVALIDCALL;
  gfx::UINT width = image.width;
  gfx::UINT height = image.height;
  gfx::UINT levels = image.mipLevels > 1 ? image.mipLevels : 0;
  gfx::D3DFORMAT format = image.format == gfx::D3DFMT_P8 ? gfx::D3DFMT_A8R8G8B8 : image.format;
  gfx::HRESULT result =
      CheckTextureRequirements(device, &width, &height, &levels, 0, &format, gfx::D3DPOOL_MANAGED);
  if (gfx::Failed(result)) return result;
  gfx::Texture* made = nullptr;
  result = device->CreateTexture(width, height, levels, 0, format, gfx::D3DPOOL_MANAGED, &made);
  if (gfx::Failed(result) || made == nullptr) return gfx::Failed(result) ? result : gfx::E_FAIL;
  const uint32_t fileLevels = std::min<uint32_t>(image.mipLevels, levels);
  for (uint32_t level = 0; level < fileLevels && gfx::Succeeded(result); ++level) {
    gfx::Surface* surface = nullptr;
    result = made->GetSurfaceLevel(level, &surface);
    if (gfx::Succeeded(result)) {
      result = LoadLevel(surface, image, level);
      surface->Release();
    }
  }
  if (gfx::Succeeded(result) && fileLevels < levels) {
    // A file of fewer levels than the chain: the rest filtered from its top.
    result = FilterTextureLevels(made);
  }
  if (gfx::Failed(result)) {
    made->Release();
    return result;
  }
  *texture = made;
  return gfx::D3D_OK;
}

gfx::HRESULT LoadSurfaceFromFileInMemory(gfx::Surface* surface, const void* bytes, size_t size) {
  if (surface == nullptr || bytes == nullptr) return gfx::D3DERR_INVALIDCALL;
  const ImageResult decoded = DecodeImageFile(static_cast<const uint8_t*>(bytes), size);
  if (!decoded.ok() || decoded.image.levels.empty()) return gfx::D3DERR_INVALIDCALL;
  const DecodedImage& image = decoded.image;
  const std::vector<uint32_t> argb = LevelToArgb(image, 0, 0);
  if (argb.empty()) return gfx::D3DERR_INVALIDCALL;
  return LoadSurfaceFromMemory(surface, gfx::D3DFMT_A8R8G8B8, argb.data(), image.width * 4,
                               image.width, image.height);
}

#else

// Until the image decoders are built no file loads.
gfx::HRESULT CreateTextureFromFileInMemory(gfx::Device*, const void*, size_t,
                                           gfx::Texture** texture) {
  if (texture != nullptr) *texture = nullptr;
  return gfx::D3DERR_NOTAVAILABLE;
}

gfx::HRESULT LoadSurfaceFromFileInMemory(gfx::Surface*, const void*, size_t) {
  return gfx::D3DERR_NOTAVAILABLE;
}

#endif

}  // namespace render
