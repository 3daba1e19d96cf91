// Materials and the textures of image maps: the current material and its binding to the
// Renderer's texture stages, textures made on demand from paletted 8-bit images and DDS files,
// the palettes and their per-format texel tables.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "render/lib3d_hooks.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "render/texture_info_table.h"

namespace {

constexpr const char* kSource = "LIB3D";
constexpr int kPaletteBytes = 768;

// The three texel formats of paletted images, by the index PaletteTexels takes.
struct TexelFormat {
  gfx::D3DFORMAT format;
  UWord red, green, blue, alpha;
};
constexpr TexelFormat kTexelFormats[Lib3D::kPaletteFormats] = {
    {gfx::D3DFMT_R5G6B5, 0xF800, 0x07E0, 0x001F, 0x0000},
    {gfx::D3DFMT_A1R5G5B5, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {gfx::D3DFMT_A4R4G4B4, 0x0F00, 0x00F0, 0x000F, 0xF000},
};
constexpr int kR5G6B5 = 0;
constexpr int kA1R5G5B5 = 1;
constexpr int kA4R4G4B4 = 2;

// Palette index 254 is the transparent colour.
constexpr int kTransparentIndex = 254;

// An alpha map needs four bits of alpha; one-bit alpha one; otherwise none.
int TexelFormatOf(const ImageMap& image) {
  if (image.alphaMap != nullptr) return kA4R4G4B4;
  if ((image.flags & ImageMap::kOneBitAlpha) != 0) return kA1R5G5B5;
  return kR5G6B5;
}

UWord Place(UByte value, UWord mask) {
  const int bits = std::popcount(static_cast<unsigned>(mask));
  const int shift = std::countr_zero(static_cast<unsigned>(mask));
  return static_cast<UWord>((value >> (8 - bits)) << shift);
}

// Entry i: the palette's red, green and blue placed at the format's masks, all alpha bits set;
// the transparent entry has none.
void BuildTexels(const UByte* palette, const TexelFormat& f, UWord* out) {
  for (int i = 0; i < 256; ++i) {
    const UByte* rgb = palette + 3 * i;
    out[i] = static_cast<UWord>(Place(rgb[0], f.red) | Place(rgb[1], f.green) |
                                Place(rgb[2], f.blue) | f.alpha);
  }
  out[kTransparentIndex] = static_cast<UWord>(out[kTransparentIndex] & ~f.alpha);
}

// The image's palette number. It comes from the image file's four-bit field: a number past the
// palettes the library keeps is traced and palette 0 used.
int PaletteNumberOf(const ImageMap& image) {
  const int number = image.flags & ImageMap::kPaletteMask;
  if (number < Lib3D::kPalettes) return number;
  char text[128];
  std::snprintf(text, sizeof text, "Palette number %d of image %x out of range, palette 0 used",
                number, image.identity);
  DebugLog::Write(text, kSource, __LINE__);
  return 0;
}

// The texel table of an image in a format: its own palette's (made into own), else the
// library's cached one. Null when there is none to make it from, or no memory.
const UWord* TexelTable(Lib3D& lib, const ImageMap& image, int format,
                        std::unique_ptr<UWord[]>& own) {
  if (image.palette != nullptr) {
    own.reset(new (std::nothrow) UWord[256]);
    if (!own) return nullptr;
    BuildTexels(image.palette, kTexelFormats[format], own.get());
    return own.get();
  }
  return lib.PaletteTexels(format, PaletteNumberOf(image));
}

// Fills width x height texels of a locked level, each sampling the source pixel at
// (x << shiftX, y << shiftY).
void FillTexels(const ImageMap& image, const UWord* table, int shiftX, int shiftY, int width,
                int height, void* bits, int pitch) {
  const size_t stride = image.width;
  for (int y = 0; y < height; ++y) {
    UWord* row = reinterpret_cast<UWord*>(static_cast<UByte*>(bits) + size_t(y) * size_t(pitch));
    const size_t sourceRow = (size_t(y) << shiftY) * stride;
    for (int x = 0; x < width; ++x) {
      const size_t at = sourceRow + (size_t(x) << shiftX);
      UWord texel;
      if (image.alphaMap == nullptr) {
        texel = table[image.pixels[at]];
      } else {
        const UWord alpha = static_cast<UWord>((image.alphaMap[at] >> 4) << 12);
        texel = image.pixels != nullptr
                    ? static_cast<UWord>((table[image.pixels[at]] & 0x0FFF) | alpha)
                    : static_cast<UWord>(alpha | 0x0FFF);
      }
      row[x] = texel;
    }
  }
}

bool IsDds(const ImageMap& image) {
  return std::memcmp(image.ddsMarker, ImageMap::kDdsMarker, sizeof image.ddsMarker) == 0;
}

int FileNumber(const ImageMap* image) {
  return image != nullptr ? static_cast<int>(image->identity & 0xFFFF) : 0;
}

// Skins register by image number, as GetImageMap and the model renderer look them up; the
// identity word holds the file number, which differs from it.
OneMultiSkin* SkinOf(const ImageMap* image) {
  return image != nullptr && image->imageNumber != 0xFFFF
             ? g_textureInfo.GetMultiSkin(image->imageNumber)
             : nullptr;
}

int MapCount(const Material& m) {
  return std::min<int>(m.mapCount, 3);
}

// A failed texture call of the Renderer: traced with its result and the library's line and
// reported as a fatal error; the result is returned (a call refused before reaching the device
// counts as an invalid call).
SLong TextureFailure(int line) {
  if (gfx::Succeeded(DebugLog::LastResult())) DebugLog::SetLastResult(gfx::D3DERR_INVALIDCALL);
  ReportDeviceFailure(kSource, line);
  return static_cast<SLong>(DebugLog::LastResult());
}

void WriteTextureError(SLong error) {
  const char* text = "Other lastError :-/ \n";
  switch (static_cast<gfx::HRESULT>(error)) {
    case gfx::D3DERR_OUTOFVIDEOMEMORY:
      text = "Error message = D3DERR_OUTOFVIDEOMEMORY \n";
      break;
    case gfx::D3DERR_DEVICELOST:
      text = "Error message = D3DERR_DEVICELOST \n";
      break;
    case gfx::D3DERR_NOTAVAILABLE:
      text = "Error message = D3DERR_NOTAVAILABLE\n";
      break;
    case gfx::D3DERR_INVALIDCALL:
      text = "Error message = D3DERR_INVALIDCALL\n";
      break;
    default:
      break;
  }
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

// The texture handle SetImageMaterial keeps in a material's extra word.
const void* HandleAsExtra(UWord handle) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(handle));
}
int ExtraAsHandle(const void* extra) {
  return static_cast<int>(reinterpret_cast<uintptr_t>(extra) & 0xFFFF);
}

int HandleOf(const ImageMap* image) {
  return image != nullptr ? image->textureHandle : 0;
}

bool HasTexture(const ImageMap* image) {
  Renderer* renderer = TheRenderer();
  return image != nullptr && image->textureHandle != 0 && renderer != nullptr &&
         renderer->GetTexture(image->textureHandle) != nullptr;
}

}  // namespace

namespace {

// The texture of an image map: a handle for its identity word, kept in the image, and the image
// loaded into it unless the Renderer already holds a texture for that identity (the Renderer
// refuses to make a second one there).
SLong MakeImageTexture(Lib3D& lib, Renderer& renderer, ImageMap& image, bool keepSmallMips) {
  image.textureHandle = renderer.GetOrCreateTextureForImage(static_cast<int>(image.identity));
  if (renderer.GetTexture(image.textureHandle) != nullptr) return CLib3D::kOk;
  const SLong result = lib.LoadImageTexture(image, keepSmallMips);
  if (result != CLib3D::kOk) {
    // No half-made texture stays behind: the next use tries again.
    renderer.ReleaseTexture(image.textureHandle);
    image.textureHandle = 0;
  }
  return result;
}

}  // namespace

SLong Lib3D::SetPalettes(const UByte* block) {
  if (block == nullptr) {
    lib3d::g_lastError = kNotDone;
    return kNotDone;
  }
  palettes_ = block;
  lib3d::g_lastError = kOk;
  return kOk;
}

const UByte* Lib3D::GetPalettes() {
  return palettes_;
}

const UWord* Lib3D::PaletteTexels(int format, int palette) {
  if (format < 0 || format >= kPaletteFormats) format = kR5G6B5;
  if (palette < 0 || palette >= kPalettes) palette = 0;
  std::unique_ptr<UWord[]>& table = paletteCache_[format][palette];
  if (!table) {
    if (palettes_ == nullptr) return nullptr;
    table.reset(new (std::nothrow) UWord[256]);
    if (!table) return nullptr;
    BuildTexels(palettes_ + palette * kPaletteBytes, kTexelFormats[format], table.get());
  }
  return table.get();
}

SLong Lib3D::SetMaterial(const Material* material, SLong flag) {
  const Material& m = *material;
  const int count = MapCount(m);
  ImageMap* first = count > 0 ? m.maps[0] : nullptr;
  OneMultiSkin* skin = SkinOf(first);
  if (skin != nullptr) {
    const SLong chosen = GetLib3DHooks().selectSubSkin(skin);
    if (SkinOf(material_.maps[0]) == skin && chosen == lib3d::g_subSkinIndex) return kOk;
    lib3d::g_subSkinIndex = chosen;
  } else if (m.colourWord == material_.colourWord && m.maps[1] == material_.maps[1] &&
             m.flags == material_.flags) {
    return kOk;
  }

  material_ = m;
  UByte flags = count == 0 ? Material::kUntextured : count == 1 ? 0 : Material::kTwoMaps;
  if (first != nullptr && (first->flags & 0xE0) == 0x20) flags |= Material::kSpecialKind;
  if (shadeMode_ == 7) flags |= Material::kSpecularShade;
  material_.flags = flags;

  if (count > 0) {
    const bool needed =
        m.colourWord == 0 || (m.maps[1] != nullptr && HandleOf(m.maps[1]) == 0) || skin != nullptr;
    Renderer* renderer = TheRenderer();
    for (int i = count - 1; needed && i >= 0; --i) {
      ImageMap* image = m.maps[i];
      if (image == nullptr) continue;
      OneMultiSkin* mapSkin = SkinOf(image);
      if (mapSkin == nullptr && HasTexture(image)) continue;
      if (mapSkin != nullptr) {
        // A skin's current sub-skin supplies the texture; nothing is uploaded.
        const int handle = CurrentMultiSkinTexture(mapSkin);
        image->textureHandle = handle > 0 ? handle : 0;
        continue;
      }
      SLong error = gfx::D3DERR_INVALIDCALL;
      if (renderer != nullptr) error = MakeImageTexture(*this, *renderer, *image, false);
      if (error == kOk) continue;
      char text[160];
      DebugOutputPhrase(DebugPhrase::kFreeText, "Error in SetMaterial 2!!\n");
      std::snprintf(text, sizeof text,
                    "Tirel filenumber of the bad texture should be: %x\n  comp = %x, i=%d\n",
                    image->identity, FileNumber(first), i);
      DebugOutputPhrase(DebugPhrase::kFreeText, text);
      WriteTextureError(error);
      // The device is never released here, on the draw thread in the middle of a frame: a
      // device error is left to the UI thread's recovery. The caller drops this shape.
      if (error != kNotDone) DeviceLostFlag = true;
      // Forgotten, so that the same material tries its textures again next time.
      material_ = Material{};
      lib3d::g_lastError = error;
      return error;
    }
    if (needed) material_.colourWord = static_cast<UWord>(HandleOf(first));
  }

  vertexFlags_[0] = static_cast<ULong>(count) | vertexFlags_[1];
  ULong textureFlags = flag != 0 ? VertexFlags::kScreenVertices : 0;
  if (count > 0) {
    textureFlags += material_.textureKind != Material::kPlain || globalAlpha_ != 255
                        ? material_.flags + VertexFlags::kAlphaBlend
                        : material_.flags;
  } else {
    textureFlags +=
        globalAlpha_ == 255 ? VertexFlags::kNoTexture : material_.flags + VertexFlags::kAlphaBlend;
  }
  BindMaterialTextures(material_, textureFlags);
  return kOk;
}

void Lib3D::BindMaterialTextures(const Material& m, ULong flags) {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return;
  int stage0 = 0;
  int stage1 = 0;
  if ((flags & VertexFlags::kSpecialTextured) != 0) {
    stage0 = ExtraAsHandle(m.extra);
    if ((flags & VertexFlags::kSecondUv) != 0) stage1 = HandleOf(m.maps[1]);
  } else if ((flags & VertexFlags::kNoTexture) == 0) {
    if ((flags & VertexFlags::kSecondUv) != 0) stage1 = HandleOf(m.maps[1]);
    stage0 = HandleOf(m.maps[0]);
  }
  renderer->SetVertexFlags(flags);
  if (stage0 > 0) renderer->SetStageTexture(stage0, 0);
  if (stage1 > 0) renderer->SetStageTexture(stage1, 1);
}

SLong Lib3D::SetImageMaterial(UWord textureHandle, ImageMap* image) {
  Material m;
  m.extra = HandleAsExtra(textureHandle);
  m.colourWord = static_cast<UWord>(textureHandle | 0x8000);
  if (image != nullptr) {
    m.maps[1] = image;
    m.invWidth[1] = image->width != 0 ? 1.0f / image->width : 0.0f;
    m.invHeight[1] = image->height != 0 ? 1.0f / image->height : 0.0f;
    m.flags = VertexFlags::kSpecialTextured | VertexFlags::kSecondUv;
    m.mapCount = 2;
    if (!HasTexture(image)) {
      if (Renderer* renderer = TheRenderer()) MakeImageTexture(*this, *renderer, *image, false);
    }
  } else {
    m.flags = VertexFlags::kSpecialTextured;
    m.mapCount = 1;
  }
  m.textureKind = Material::kPlain;
  if (m.colourWord == material_.colourWord && m.maps[1] == material_.maps[1] &&
      m.flags == material_.flags) {
    return kOk;
  }
  material_ = m;
  if (shadeMode_ == 7) material_.flags |= Material::kSpecularShade;
  // The first pair of texel coordinates takes the render target's fixed mapping.
  vertexFlags_[0] = static_cast<ULong>(material_.mapCount) | vertexFlags_[1] | kRenderTargetBit;
  const ULong flags = material_.textureKind != Material::kPlain || globalAlpha_ != 255
                          ? material_.flags + VertexFlags::kAlphaBlend
                          : material_.flags;
  BindMaterialTextures(material_, flags);
  return kOk;
}

SLong Lib3D::LoadImageTexture(ImageMap& image, bool keepSmallMips) {
  Renderer* renderer = TheRenderer();
  gfx::Device* device = renderer != nullptr ? renderer->Device() : nullptr;
  if (device == nullptr) return static_cast<SLong>(gfx::D3DERR_INVALIDCALL);
  gfx::D3DCAPS9 caps{};
  if (gfx::Failed(device->GetDeviceCaps(&caps))) return TextureFailure(__LINE__);

  // Smaller by the texture quality, square on a device that takes only square textures, and
  // within the device's largest size. Sides need not be powers of two: each loop stops once
  // the side no longer exceeds its target.
  int shiftX = 0;
  int shiftY = 0;
  switch (textureQuality_) {
    case 6:
      shiftX = shiftY = 3;
      break;
    case 5:
      shiftX = shiftY = 2;
      break;
    case 4:
      shiftX = shiftY = 1;
      break;
    default:
      break;
  }
  gfx::UINT width = image.width >> shiftX;
  gfx::UINT height = image.height >> shiftY;
  if (width == 0 || height == 0) return kNotDone;
  if ((caps.TextureCaps & gfx::D3DPTEXTURECAPS_SQUAREONLY) != 0) {
    // Only the longer side is halved.
    if (width > height) {
      while (width > height) {
        width >>= 1;
        ++shiftX;
      }
    } else {
      while (height > width) {
        height >>= 1;
        ++shiftY;
      }
    }
  }
  while (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) {
    width >>= 1;
    height >>= 1;
    ++shiftX;
    ++shiftY;
  }
  if (width == 0 || height == 0) return kNotDone;

  gfx::UINT levels = 1;
  if (mipMode_ == 0 && (image.flags & ImageMap::kOneBitAlpha) == 0) {
    levels = 5;
    if (width > 256) {
      for (gfx::UINT side = 256; side < width; side <<= 1) ++levels;
    } else if (!keepSmallMips) {
      for (gfx::UINT side = 256; side > width && levels > 1; side >>= 1) --levels;
    }
  }

  const int handle = image.textureHandle;
  if (IsDds(image)) {
    if (image.pixels == nullptr) return kNotDone;
    const auto format = static_cast<gfx::D3DFORMAT>(image.ddsFormat);
    gfx::UINT one = 1;
    if (renderer->CreateTextureForHandle(handle, format, &width, &height, &one,
                                         gfx::D3DPOOL_MANAGED, false) != 0) {
      return TextureFailure(__LINE__);
    }
    if (renderer->UploadTexture(handle, format, 0, image.pixels, image.width, image.height) != 0) {
      return TextureFailure(__LINE__);
    }
    return kOk;
  }

  if (image.pixels == nullptr && image.alphaMap == nullptr) return kNotDone;
  const int format = TexelFormatOf(image);
  std::unique_ptr<UWord[]> own;
  const UWord* table = nullptr;
  if (image.pixels != nullptr) {
    table = TexelTable(*this, image, format, own);
    if (table == nullptr) return kNotDone;
  }
  gfx::UINT madeWidth = width;
  gfx::UINT madeHeight = height;
  if (renderer->CreateTextureForHandle(handle, kTexelFormats[format].format, &madeWidth,
                                       &madeHeight, &levels, gfx::D3DPOOL_MANAGED, false) != 0) {
    return TextureFailure(__LINE__);
  }
  void* bits = nullptr;
  int pitch = 0;
  if (renderer->LockTexture(handle, &bits, &pitch, 0) != gfx::D3D_OK || bits == nullptr) {
    return TextureFailure(__LINE__);
  }
  FillTexels(image, table, shiftX, shiftY, static_cast<int>(std::min(width, madeWidth)),
             static_cast<int>(std::min(height, madeHeight)), bits, pitch);
  if (renderer->UnlockTexture(handle) != gfx::D3D_OK) return TextureFailure(__LINE__);
  if (levels > 1 && renderer->FilterTexture(handle) != 0) return TextureFailure(__LINE__);
  return kOk;
}

SLong Lib3D::UploadPalettedImage(const ImageMap& image, SLong handle, SLong level) {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return static_cast<SLong>(gfx::D3DERR_INVALIDCALL);
  int levelWidth = 0;
  int levelHeight = 0;
  if (renderer->GetTextureWidth(handle, level, &levelWidth) != 0) return TextureFailure(__LINE__);
  if (renderer->GetTextureHeight(handle, level, &levelHeight) != 0) {
    return TextureFailure(__LINE__);
  }
  int shiftX = 0;
  int shiftY = 0;
  while ((image.width >> shiftX) > levelWidth) ++shiftX;
  while ((image.height >> shiftY) > levelHeight) ++shiftY;
  const int width = image.width >> shiftX;
  const int height = image.height >> shiftY;
  if (width == 0 || height == 0 || (image.pixels == nullptr && image.alphaMap == nullptr)) {
    return kNotDone;
  }
  const int format = TexelFormatOf(image);
  std::unique_ptr<UWord[]> own;
  const UWord* table = nullptr;
  if (image.pixels != nullptr) {
    table = TexelTable(*this, image, format, own);
    if (table == nullptr) return kNotDone;
  }
  void* bits = nullptr;
  int pitch = 0;
  if (renderer->LockTexture(handle, &bits, &pitch, level) != gfx::D3D_OK || bits == nullptr) {
    return TextureFailure(__LINE__);
  }
  // The level holds 16-bit texels; a narrower row is filled only as far as it reaches.
  FillTexels(image, table, shiftX, shiftY, std::min(width, pitch / 2), height, bits, pitch);
  if (renderer->UnlockTexture(handle) != gfx::D3D_OK) return TextureFailure(__LINE__);
  return kOk;
}

SLong Lib3D::LoadObjectTexture(ImageMap* image) {
  if (image->textureHandle != 0) return kOk;
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr) return static_cast<SLong>(gfx::D3DERR_INVALIDCALL);
  return MakeImageTexture(*this, *renderer, *image, true);
}

SLong Lib3D::UploadTexture(ImageMap* holder, const ImageMap* image, SLong level) {
  if (holder == nullptr || holder->textureHandle == 0) return kFail;
  lib3d::g_lastError = UploadPalettedImage(*image, holder->textureHandle, level);
  return lib3d::g_lastError;
}

SLong Lib3D::ReleaseTexture(ImageMap* image) {
  if (image->textureHandle != 0) {
    if (Renderer* renderer = TheRenderer()) renderer->ReleaseTexture(image->textureHandle);
    image->textureHandle = 0;
  }
  return kOk;
}
