/*
 * Builds textures, or fills a given surface, from image files held in memory. Both entry points
 * decode the file, turn away cube and volume images, and pass single levels to LoadLevel. For a
 * texture, the size, level count and format are first adjusted to the device, then the file's
 * levels are loaded, and the remaining ones are filtered from the last of these.
 */
#include "render/texture_loading.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/d3dx_texture.h"
#include "render/image_files.h"

namespace render {

namespace {

// Loads level [level] of the image into the whole surface: as the file holds it where the
// loader reads that layout (blocks only into the same format and size), else as 0xAARRGGBB.
gfx::HRESULT LoadLevel(gfx::Surface* surface, const DecodedImage& image, uint32_t level) {
  const ImageLevel& source = image.Level(0, level);
  gfx::D3DSURFACE_DESC desc{};
  gfx::HRESULT result = surface->GetDesc(&desc);
  if (gfx::Failed(result)) return result;
  const gfx::RECT rect{0, 0, static_cast<int32_t>(source.width),
                       static_cast<int32_t>(source.height)};
  const bool blocks = IsDxtFormat(image.format);
  // Blocks need an exact match of format and size. Other layouts qualify when their pixel size is
  // known, except P8, whose pixels are palette indices and so go through LevelToArgb.
  const bool direct = blocks
                          ? desc.Format == image.format && desc.Width == source.width &&
                                desc.Height == source.height
                          : image.format != gfx::D3DFMT_P8 && FormatBitsPerPixel(image.format) != 0;
  if (direct) {
    result =
        gfx::D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, source.bits.data(), image.format,
                                       source.pitch, nullptr, &rect, gfx::D3DX_FILTER_LINEAR, 0);
    // A failed direct load is not final: the conversion below gets a try.
    if (gfx::Succeeded(result)) return result;
  }
  const std::vector<uint32_t> argb = LevelToArgb(image, 0, level);
  // A short result is refused, as the loader would read past its end.
  if (argb.size() < static_cast<size_t>(source.width) * source.height) {
    return gfx::D3DERR_INVALIDCALL;
  }
  return gfx::D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, argb.data(),
                                        gfx::D3DFMT_A8R8G8B8, source.width * 4, nullptr, &rect,
                                        gfx::D3DX_FILTER_LINEAR, 0);
}

}  // namespace

gfx::HRESULT CreateTextureFromFileInMemory(gfx::Device* device, const void* bytes, size_t size,
                                           gfx::Texture** texture, const char* name) {
  // Cleared before the checks, so after any failure the caller finds null and not an old pointer.
  if (texture != nullptr) *texture = nullptr;
  if (device == nullptr || bytes == nullptr || texture == nullptr) return gfx::D3DERR_INVALIDCALL;
  const ImageResult decoded = DecodeImageFile(static_cast<const uint8_t*>(bytes), size, name);
  if (!decoded.ok()) return gfx::D3DERR_INVALIDCALL;
  const DecodedImage& image = decoded.image;
  // Cube and volume files are not plain textures.
  if (image.IsCube() || image.IsVolume() || image.levels.empty()) return gfx::D3DERR_INVALIDCALL;
  gfx::UINT width = image.width;
  gfx::UINT height = image.height;
  // A file with a single level asks for 0, which means the full chain; one with more gets as many
  // as it has.
  gfx::UINT levels = image.mipLevels > 1 ? image.mipLevels : 0;
  gfx::D3DFORMAT format = image.format == gfx::D3DFMT_P8 ? gfx::D3DFMT_A8R8G8B8 : image.format;
  // May change all four values. If the size changes, LoadLevel scales the image to fit.
  gfx::HRESULT result = gfx::D3DXCheckTextureRequirements(device, &width, &height, &levels, 0,
                                                          &format, gfx::D3DPOOL_MANAGED);
  if (gfx::Failed(result)) return result;
  gfx::Texture* made = nullptr;
  result = device->CreateTexture(width, height, levels, 0, format, gfx::D3DPOOL_MANAGED, &made);
  // Success without a texture is reported as E_FAIL, so the code below can rely on the pointer.
  if (gfx::Failed(result) || made == nullptr) return gfx::Failed(result) ? result : gfx::E_FAIL;
  // The texture may have fewer levels than the file; the surplus is not loaded.
  const uint32_t fileLevels = std::min<uint32_t>(image.mipLevels, levels);
  for (uint32_t level = 0; level < fileLevels && gfx::Succeeded(result); ++level) {
    gfx::Surface* surface = nullptr;
    result = made->GetSurfaceLevel(level, &surface);
    if (gfx::Succeeded(result)) {
      result = LoadLevel(surface, image, level);
      surface->Release();
    }
  }
  // With 1 level in the file and 9 in the texture, level 0 is the source and levels 1 to 8 are
  // made.
  if (gfx::Succeeded(result) && fileLevels < levels) {
    // A file of fewer levels than the chain: the rest filtered from its last one.
    result = gfx::D3DXFilterTexture(made, nullptr, fileLevels - 1, gfx::D3DX_DEFAULT);
  }
  // The half-filled texture is released here, since the caller never receives it.
  if (gfx::Failed(result)) {
    made->Release();
    return result;
  }
  *texture = made;
  return gfx::D3D_OK;
}

// Uses only the file's top level. The surface remains the caller's, and its size and format decide
// what the image is converted to.
gfx::HRESULT LoadSurfaceFromFileInMemory(gfx::Surface* surface, const void* bytes, size_t size,
                                         const char* name) {
  if (surface == nullptr || bytes == nullptr) return gfx::D3DERR_INVALIDCALL;
  const ImageResult decoded = DecodeImageFile(static_cast<const uint8_t*>(bytes), size, name);
  if (!decoded.ok() || decoded.image.levels.empty() || decoded.image.IsCube() ||
      decoded.image.IsVolume()) {
    return gfx::D3DERR_INVALIDCALL;
  }
  return LoadLevel(surface, decoded.image, 0);
}

}  // namespace render
