// The Renderer's textures: the texture list's handles, the textures made for them, uploads,
// locks, copies and render targets, and the descriptors loaded from files when first bound.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug_phrases.h"
#include "platform/gfx/d3dx_texture.h"
#include "platform/os/file.h"
#include "render/renderer.h"
#include "render/multi_skin.h"
#include "render/renderer_checks.h"
#include "render/texture_desc.h"
#include "render/texture_info_table.h"
#include "render/texture_loading.h"

// AdoptTexture adds an entry's memorySize and ReleaseTexture subtracts the same stored number, so
// the two cancel exactly. The figure is computed by TextureMemorySize, not asked of the device.
int64_t g_textureMemoryTotal = 0;
int g_liveTextureCount = 0;

namespace {

using renderer_checks::Checked;

// The largest image file the loader reads whole.
constexpr int64_t kMaxImageFileBytes = 256 << 20;

// A FourCC format is four characters packed into one number, far above 0xFF: DXT1 is 0x31545844.
// The uncompressed formats named below have small numbers.
constexpr bool IsFourCc(gfx::D3DFORMAT format) {
  return static_cast<uint32_t>(format) > 0xFF;
}

// The row pitch of source pixels handed to UploadTexture.
uint32_t SourcePitch(gfx::D3DFORMAT format, uint32_t width) {
  // DXT1 stores each 4 by 4 block in 8 bytes, so the pitch covers a row of blocks: a width of 256
  // gives 64 * 8 = 512. A width below 4 still takes one whole block.
  if (format == gfx::D3DFMT_DXT1) return std::max(1u, width / 4) * 8;
  // The last character of a FourCC is its highest byte, so the later DXT formats compare greater
  // than DXT1. Their blocks take 16 bytes: a width of 256 gives 1024.
  if (IsFourCc(format) && static_cast<uint32_t>(format) > static_cast<uint32_t>(gfx::D3DFMT_DXT1)) {
    return std::max(1u, width / 4) * 16;
  }
  switch (format) {
    case gfx::D3DFMT_R8G8B8:
      return width * 3;
    case gfx::D3DFMT_A8R8G8B8:
    case gfx::D3DFMT_X8R8G8B8:
      return width * 4;
    case gfx::D3DFMT_R5G6B5:
    case gfx::D3DFMT_A1R5G5B5:
    case gfx::D3DFMT_A4R4G4B4:
    case gfx::D3DFMT_X4R4G4B4:
      return width * 2;
    case gfx::D3DFMT_A8:
      return width;
    case gfx::D3DFMT_X1R5G5B5:
    case gfx::D3DFMT_A8L8:
      return width * 2;
    default:
      // Other layouts are taken as one byte a pixel.
      return width;
  }
}

}  // namespace

// An entry returned here may still have no texture; LiveEntry is the stricter lookup for callers
// that need one.
TextureEntry* Renderer::TextureEntryOf(int handle) const {
  return textures_.InRange(handle) ? textures_.Entry(handle) : nullptr;
}

// Also answers null for a valid handle whose texture was not made or has been given up, so one
// test covers both cases.
TextureEntry* Renderer::LiveEntry(int handle) const {
  TextureEntry* entry = TextureEntryOf(handle);
  return entry != nullptr && entry->texture != nullptr ? entry : nullptr;
}

TextureRef Renderer::TextureRefOf(int handle) const {
  TextureEntry* entry = TextureEntryOf(handle);
  return entry != nullptr ? RefOf(*entry) : TextureRef{};
}

int Renderer::NewTextureHandle(int search) {
  return textures_.NewHandle(search != 0);
}

// An entry holds one surface reference at a time. GetSurfaceLevel adds a reference, so the old
// surface is released before the next is fetched. The surface, its description and selectedLevel
// change together, and locks and uploads work on whichever level was selected last.
bool Renderer::SelectLevel(TextureEntry& entry, int level) {
  if (entry.texture == nullptr || level < 0) return false;
  // Both tests are needed: after a failed switch selectedLevel still has its old number while the
  // surface is null.
  if (level == entry.selectedLevel && entry.surface != nullptr) return true;
  if (entry.surface != nullptr) entry.surface->Release();
  entry.surface = nullptr;
  if (!Checked(entry.texture->GetSurfaceLevel(static_cast<gfx::UINT>(level), &entry.surface),
               __LINE__) ||
      entry.surface == nullptr) {
    entry.surface = nullptr;
    return false;
  }
  Checked(entry.surface->GetDesc(&entry.surfaceDesc), __LINE__);
  entry.selectedLevel = level;
  return true;
}

// Takes over the caller's reference to the texture. The entry must not hold another one, because
// the old pointer is overwritten without a release.
void Renderer::AdoptTexture(TextureEntry& entry, gfx::Texture* texture) {
  entry.texture = texture;
  ++g_liveTextureCount;
  entry.levelCount = static_cast<int>(texture->GetLevelCount());
  // No valid level equals -1, so SelectLevel has to fetch the new texture's top surface. The
  // memory size below is worked out from that surface's description.
  entry.selectedLevel = -1;
  SelectLevel(entry, 0);
  int memory = 0;
  TextureMemorySize(static_cast<int>(entry.surfaceDesc.Width),
                    static_cast<int>(entry.surfaceDesc.Height), entry.surfaceDesc.Format,
                    entry.levelCount, &memory);
  entry.memorySize = memory;
  g_textureMemoryTotal += memory;
}

// Returns 0 on success and 1 on failure, and refuses a handle that already has a texture. D3DX may
// adjust the size and level count to what the device supports; the adjusted numbers reach the
// caller only once the texture exists, so a failure leaves the caller's values as they were.
int Renderer::CreateTextureForHandle(int handle, gfx::D3DFORMAT format, gfx::UINT* width,
                                     gfx::UINT* height, gfx::UINT* levels, gfx::D3DPOOL pool,
                                     bool renderTarget) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry == nullptr || entry->texture != nullptr || device_ == nullptr) return 1;
  gfx::UINT w = width != nullptr ? *width : 0;
  gfx::UINT h = height != nullptr ? *height : 0;
  // A null pointer means one level, while a value of 0 asks Direct3D for the full mip chain.
  gfx::UINT l = levels != nullptr ? *levels : 1;
  const gfx::DWORD usage = renderTarget ? gfx::D3DUSAGE_RENDERTARGET : 0;
  // Direct3D 9 allows render targets only in the default pool, so the caller's choice is
  // overridden.
  if (renderTarget) pool = gfx::D3DPOOL_DEFAULT;
  if (!Checked(gfx::D3DXCheckTextureRequirements(device_, &w, &h, &l, usage, &format, pool),
               __LINE__)) {
    return 1;
  }
  gfx::Texture* texture = nullptr;
  if (!Checked(device_->CreateTexture(w, h, l, usage, format, pool, &texture), __LINE__) ||
      texture == nullptr) {
    return 1;
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (levels != nullptr) *levels = l;
  AdoptTexture(*entry, texture);
  return 0;
}

// The handle comes back even when no texture could be made. A caller that must know can ask
// GetTexture, which then gives null.
int Renderer::NewTexture(gfx::D3DFORMAT format, gfx::UINT* width, gfx::UINT* height,
                         gfx::UINT* levels, gfx::D3DPOOL pool, int search) {
  const int handle = NewTextureHandle(search);
  CreateTextureForHandle(handle, format, width, height, levels, pool, false);
  return handle;
}

int Renderer::CreateRenderTargetTexture(gfx::D3DFORMAT format, gfx::UINT* width,
                                        gfx::UINT* height) {
  const int handle = NewTextureHandle(1);
  gfx::UINT levels = 1;
  CreateTextureForHandle(handle, format, width, height, &levels, gfx::D3DPOOL_DEFAULT, true);
  return handle;
}

// A decoding failure gives null without passing through Checked, so the caller can try again or
// report it in its own way.
gfx::Texture* Renderer::TextureFromImage(const void* image, size_t size, const char* name) {
  if (device_ == nullptr) return nullptr;
  gfx::Texture* texture = nullptr;
  const gfx::HRESULT result =
      render::CreateTextureFromFileInMemory(device_, image, size, &texture, name);
  return gfx::Succeeded(result) ? texture : nullptr;
}

// Opens and reads the file afresh on each of up to two attempts and traces the name after each
// failed one. Only when both have failed does it report the error through Checked and return 1;
// the entry is changed only on success.
int Renderer::LoadTextureFile(int handle, const char* name) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry == nullptr || name == nullptr || device_ == nullptr) return 1;
  gfx::Texture* texture = nullptr;
  for (int attempt = 0; attempt < 2 && texture == nullptr; ++attempt) {
    std::vector<uint8_t> bytes;
    platform::os::File file = platform::os::File::OpenForRead(name);
    const int64_t length = file.IsOpen() ? file.Length() : -1;
    // A missing, empty, oversized or partly read file leaves the texture null, so it counts as a
    // failed attempt just like an image that will not decode.
    if (length > 0 && length <= kMaxImageFileBytes) {
      bytes.resize(static_cast<size_t>(length));
      if (file.ReadAt(bytes.data(), bytes.size(), 0) == length) {
        texture = TextureFromImage(bytes.data(), bytes.size(), name);
      }
    }
    if (texture == nullptr) {
      DebugOutputPhrase(DebugPhrase::kFreeText,
                        "D3DXCreateTextureFromFile feailed when trying to load '");
      DebugOutputPhrase(DebugPhrase::kFreeText, name);
      DebugOutputPhrase(DebugPhrase::kFreeText, "'\n");
    }
  }
  if (texture == nullptr) {
    Checked(gfx::D3DERR_INVALIDCALL, __LINE__);
    return 1;
  }
  AdoptTexture(*entry, texture);
  return 0;
}

int Renderer::CreateTextureFromFile(const char* name) {
  const int handle = NewTextureHandle(1);
  LoadTextureFile(handle, name);
  return handle;
}

// A null image or zero size is reported in the same way as a decoding failure, and the new handle
// is still returned, without a texture.
int Renderer::CreateTextureFromMemory(const void* image, size_t size) {
  const int handle = NewTextureHandle(1);
  TextureEntry* entry = TextureEntryOf(handle);
  gfx::Texture* texture =
      image != nullptr && size > 0 ? TextureFromImage(image, size, nullptr) : nullptr;
  if (texture == nullptr) {
    Checked(gfx::D3DERR_INVALIDCALL, __LINE__);
    return handle;
  }
  AdoptTexture(*entry, texture);
  return handle;
}

// A descriptor without a handle gets one and its file is loaded at once. One whose texture has
// gone only loses its handle here, so the reload happens on a later call. A descriptor with a live
// texture is left alone.
int Renderer::LoadTextureDesc(TextureDesc* desc) {
  if (desc == nullptr) return 0;
  if (desc->handle <= 0) {
    const int handle = NewTextureHandle(1);
    LoadTextureFile(handle, desc->fileName);
    desc->handle = handle;
    // The owner is set even if the load failed, so that ReleaseTexture can clear the descriptor's
    // handle when the slot is freed.
    TextureEntryOf(handle)->owner = desc;
  } else if (LiveEntry(desc->handle) == nullptr) {
    // Its texture is gone: it is loaded again when next bound. The empty slot is freed, so
    // that a file that keeps failing does not use up handles.
    ReleaseTexture(desc->handle);
    desc->handle = 0;
  }
  return 0;
}

int Renderer::BindTextureDesc(TextureDesc* desc, int stage) {
  if (desc == nullptr) return 0;
  if (desc->handle <= 0 || LiveEntry(desc->handle) == nullptr) {
    LoadTextureDesc(desc);
  }
  // The handle is read from the descriptor only now, because LoadTextureDesc may have changed it.
  SetStageTexture(desc->handle, stage);
  return 0;
}

// Only the renderer's own record changes; no device call is made. QueuePrimitive copies the record
// into each entry, so the choice applies to primitives queued from now on.
void Renderer::SetStageTexture(int handle, int stage) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry == nullptr || stage < 0 || stage >= kStageTextureCount) return;
  stageTextures_[stage] = RefOf(*entry);
}

// The pointer is lent without an added reference, so the caller must not release it.
gfx::Texture* Renderer::GetTexture(int handle) const {
  TextureEntry* entry = TextureEntryOf(handle);
  return entry != nullptr ? entry->texture : nullptr;
}

void Renderer::ReleaseTexture(int handle) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry == nullptr) return;
  // The owner must lose the handle before the slot is freed, or it would go on naming a slot that
  // may be given to another texture.
  if (entry->owner != nullptr) entry->owner->handle = 0;
  // An entry without a texture has nothing to take off the totals. They are corrected before Free,
  // while the entry still has its size.
  if (entry->texture != nullptr) {
    g_textureMemoryTotal -= entry->memorySize;
    --g_liveTextureCount;
  }
  textures_.Free(handle);
}

void ReleaseTextureDesc(TextureDesc* desc) {
  if (desc == nullptr) return;
  Renderer* renderer = TheRenderer();
  // Without a renderer or device the number is simply forgotten and the texture list is not
  // touched.
  if (renderer == nullptr || renderer->Device() == nullptr) {
    desc->handle = 0;
    return;
  }
  renderer->ReleaseTexture(desc->handle);
  // ReleaseTexture clears only the handle of the entry's recorded owner. TextureDesc::Create
  // records none, so the handle is cleared here as well.
  desc->handle = 0;
}

void TextureDesc::ReleaseTexture() {
  ReleaseTextureDesc(this);
}

// The handle stays in use but without a texture: LiveEntry then answers null, and
// CreateTextureForHandle can fill the entry again.
void Renderer::ForgetTexture(int handle) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry == nullptr) return;
  // The texture is someone else's now; our surface reference is ours to drop, and references
  // taken before no longer name this entry's texture.
  if (entry->surface != nullptr) entry->surface->Release();
  entry->surface = nullptr;
  entry->texture = nullptr;
  entry->selectedLevel = -1;
  ++entry->generation;
}

// Entries are released one by one before the list is reset, so that owners lose their handles and
// the totals come down. Handles count from 1, since a descriptor's 0 means it has none. Clearing
// the stages keeps later primitives from carrying references to released textures.
void Renderer::ReleaseAllTextures() {
  const int total = textures_.TotalCount();
  for (int handle = 1; handle < total; ++handle) ReleaseTexture(handle);
  textures_.Reset();
  for (TextureRef& stage : stageTextures_) stage = TextureRef{};
  // The skins' handles and their texture cache name textures that are gone now.
  ForgetSkinTextures();
}

// Fills the whole of one level from the source pixels; D3DX converts the format and scales with a
// linear filter when the sizes differ. If either width or height is 0, both are taken from the
// level. Other levels are not updated, so a caller changing the top level can follow with
// FilterTexture.
int Renderer::UploadTexture(int handle, gfx::D3DFORMAT sourceFormat, int level, const void* bits,
                            gfx::UINT width, gfx::UINT height) {
  TextureEntry* entry = LiveEntry(handle);
  if (bits == nullptr || entry == nullptr || !SelectLevel(*entry, level)) return 1;
  if (width == 0 || height == 0) {
    width = entry->surfaceDesc.Width;
    height = entry->surfaceDesc.Height;
  }
  // Rows are taken as tightly packed, with no padding: 100 pixels of D3DFMT_R5G6B5 make a pitch of
  // 200 bytes.
  const uint32_t pitch = SourcePitch(sourceFormat, width);
  const gfx::RECT source{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return Checked(
             gfx::D3DXLoadSurfaceFromMemory(entry->surface, nullptr, nullptr, bits, sourceFormat,
                                            pitch, nullptr, &source, gfx::D3DX_FILTER_LINEAR, 0),
             __LINE__)
             ? 0
             : 1;
}

// Callers should compare the result with D3D_OK: a handle in range but without a texture gives 1,
// which is not negative and so does not count as a failed HRESULT. The out values are written only
// on success.
gfx::HRESULT Renderer::LockTexture(int handle, void** bits, int* pitch, int level) {
  if (!textures_.InRange(handle)) return gfx::D3DERR_INVALIDCALL;
  TextureEntry* entry = LiveEntry(handle);
  if (entry == nullptr) return 1;
  if (!SelectLevel(*entry, level)) return gfx::D3DERR_INVALIDCALL;
  gfx::D3DLOCKED_RECT locked{};
  const gfx::HRESULT result = entry->surface->LockRect(&locked, nullptr, 0);
  if (!Checked(result, __LINE__)) return result;
  lockedPitch_ = locked.Pitch;
  lockedBits_ = locked.pBits;
  if (bits != nullptr) *bits = locked.pBits;
  if (pitch != nullptr) *pitch = locked.Pitch;
  return gfx::D3D_OK;
}

// Unlocks the surface now selected, not a remembered one. Between LockTexture and this call
// nothing may select another level of the same texture, and even GetTextureWidth and
// GetTextureHeight do that when asked about a different level.
gfx::HRESULT Renderer::UnlockTexture(int handle) {
  if (!textures_.InRange(handle)) return gfx::E_FAIL;
  TextureEntry* entry = LiveEntry(handle);
  if (entry == nullptr || entry->surface == nullptr) return 1;
  Checked(entry->surface->UnlockRect(), __LINE__);
  return gfx::D3D_OK;
}

// Rebuilds the smaller levels from level 0 with the D3DX default filter, so level 0 must hold its
// final pixels first.
int Renderer::FilterTexture(int handle) {
  TextureEntry* entry = LiveEntry(handle);
  if (entry == nullptr) return 1;
  Checked(gfx::D3DXFilterTexture(entry->texture, nullptr, 0, gfx::D3DX_DEFAULT), __LINE__);
  return 0;
}

int Renderer::GetTextureWidth(int handle, int level, int* width) {
  TextureEntry* entry = LiveEntry(handle);
  // The range is tested before SelectLevel, so a level the texture lacks just returns 1 and does
  // not reach Checked, which would raise a fatal error. A valid level stays selected afterwards.
  if (entry == nullptr || level < 0 || level >= entry->levelCount || !SelectLevel(*entry, level)) {
    return 1;
  }
  if (width != nullptr) *width = static_cast<int>(entry->surfaceDesc.Width);
  return 0;
}

// Works like GetTextureWidth and also leaves the level selected.
int Renderer::GetTextureHeight(int handle, int level, int* height) {
  TextureEntry* entry = LiveEntry(handle);
  if (entry == nullptr || level < 0 || level >= entry->levelCount || !SelectLevel(*entry, level)) {
    return 1;
  }
  if (height != nullptr) *height = static_cast<int>(entry->surfaceDesc.Height);
  return 0;
}

// A handle out of range gives -1. Otherwise the stored size is returned without a test for a live
// texture.
int Renderer::GetTextureMemorySize(int handle) const {
  if (!textures_.InRange(handle)) return -1;
  TextureEntry* entry = TextureEntryOf(handle);
  return entry != nullptr ? entry->memorySize : 1;
}

int Renderer::CopyTexture(int source, int destination) {
  // One validity test for both handles: every valid handle, the last one included.
  TextureEntry* from = LiveEntry(source);
  TextureEntry* to = LiveEntry(destination);
  if (from == nullptr || to == nullptr) return 1;
  // Both take their top level's surface, and it becomes their selected level: a selected
  // level that named another surface than the one held would lock the wrong level later.
  gfx::Surface* fromSurface = SelectLevel(*from, 0) ? from->surface : nullptr;
  gfx::Surface* toSurface = SelectLevel(*to, 0) ? to->surface : nullptr;
  if (fromSurface == nullptr || toSurface == nullptr) return 1;
  // Only the top level is copied, and without scaling. The destination's smaller levels would
  // still show the old picture, so they are rebuilt below when it has them.
  Checked(gfx::D3DXLoadSurfaceFromSurface(toSurface, nullptr, nullptr, fromSurface, nullptr,
                                          nullptr, gfx::D3DX_FILTER_NONE, 0),
          __LINE__);
  if (to->levelCount > 1) FilterTexture(destination);
  return 0;
}

// Draws into the level now selected and binds a depth surface with it, since Direct3D 9 needs one
// at least as large as the target. RestoreRenderTarget puts the back buffer's pair back.
int Renderer::SetRenderTargetTexture(int handle) {
  TextureEntry* entry = LiveEntry(handle);
  if (entry == nullptr || device_ == nullptr || entry->surface == nullptr) return 1;
  Checked(device_->SetRenderTarget(0, entry->surface), __LINE__);
  gfx::D3DSURFACE_DESC top{};
  if (!Checked(entry->texture->GetLevelDesc(0, &top), __LINE__)) return 1;
  gfx::Surface* depth = nullptr;
  for (int i = 0; i < kDepthSurfaceCount; ++i) {
    // The sizes double with each step and the first that fits wins. If depthBase_ were 256, a
    // width of 300 would pass over 256 and take the 512 surface.
    if ((depthBase_ << i) >= top.Width) {
      depth = targetDepth_[i];
      break;
    }
  }
  if (depth == nullptr) {
    // Wider than the largest square: a depth surface of the target's own size, made when
    // first needed and kept (grown when a larger target asks) until the device's objects go.
    gfx::D3DSURFACE_DESC wide{};
    if (wideTargetDepth_ != nullptr) wideTargetDepth_->GetDesc(&wide);
    if (wideTargetDepth_ == nullptr || wide.Width < top.Width || wide.Height < top.Height) {
      // Each side keeps the larger of the old and new sizes, so targets of different shapes do not
      // force a new surface each time. A surface of 4096 by 512 and a target of 3000 by 1024 give
      // 4096 by 1024. With no surface yet, wide is all zeros and the target's size is used.
      const gfx::UINT width = std::max(top.Width, wide.Width);
      const gfx::UINT height = std::max(top.Height, wide.Height);
      if (wideTargetDepth_ != nullptr) wideTargetDepth_->Release();
      wideTargetDepth_ = nullptr;
      if (!Checked(
              device_->CreateDepthStencilSurface(width, height, gfx::D3DFMT_D16,
                                                 gfx::D3DMULTISAMPLE_NONE, 0, 0, &wideTargetDepth_),
              __LINE__)) {
        wideTargetDepth_ = nullptr;
        return 1;
      }
    }
    depth = wideTargetDepth_;
  }
  Checked(device_->SetDepthStencilSurface(depth), __LINE__);
  return 0;
}

void Renderer::SetTextureUserValue(int handle, int value) {
  TextureEntry* entry = TextureEntryOf(handle);
  if (entry != nullptr) entry->userValue = value;
}

// A value the info table links to a multi-skin answers with that skin's current texture, and its
// -1 becomes 0, the answer for "not found". Other values are searched for from handle 1 upwards,
// so the lowest handle wins if two entries share a value.
int Renderer::FindTextureByUserValue(int value) const {
  if (const TextureInfo* info = g_textureInfo.Find(value)) {
    if (info->multiSkin != nullptr) {
      const int handle = CurrentMultiSkinTexture(info->multiSkin);
      return handle == -1 ? 0 : handle;
    }
  }
  const int total = textures_.TotalCount();
  for (int handle = 1; handle < total; ++handle) {
    const TextureEntry* entry = textures_.Entry(handle);
    if (entry != nullptr && entry->userValue == value) return handle;
  }
  return 0;
}

// A new handle has no texture yet, only the image number as its user value. That mark lets the
// search find the same slot the next time, and the caller still has to create the texture.
int Renderer::GetOrCreateTextureForImage(int image) {
  const int found = FindTextureByUserValue(image);
  if (TextureEntryOf(found) != nullptr) return found;
  const int handle = NewTextureHandle(1);
  TextureEntryOf(handle)->userValue = image;
  return handle;
}

// --- descriptors ---

void TextureMemorySize(int width, int height, gfx::D3DFORMAT format, int levels, int* total) {
  // The size is added to *total, not stored in it, so callers start from zero as AdoptTexture and
  // TextureDesc::Create do.
  if (total == nullptr) return;
  int64_t bits = 0;
  switch (format) {
    case gfx::D3DFMT_R8G8B8:
      bits = 24;
      break;
    case gfx::D3DFMT_A8R8G8B8:
    case gfx::D3DFMT_X8R8G8B8:
      bits = 32;
      break;
    case gfx::D3DFMT_R5G6B5:
    case gfx::D3DFMT_A1R5G5B5:
    case gfx::D3DFMT_A4R4G4B4:
      bits = 16;
      break;
    case gfx::D3DFMT_A8:
      bits = 8;
      break;
    default:
      bits = 0;
      break;
  }
  const int64_t w = width;
  const int64_t h = height;
  int64_t level = 0;
  // DXT1 takes half a byte a pixel and DXT3 and DXT5 take one: 256 by 256 gives 32768 or 65536
  // bytes. At 32 bits the same size gives 262144.
  if (format == gfx::D3DFMT_DXT1) {
    level = w * h / 2;
  } else if (format == gfx::D3DFMT_DXT3 || format == gfx::D3DFMT_DXT5) {
    level = w * h;
  } else {
    level = w * bits * h / 8;
  }
  int64_t sum = 0;
  // Each level has a quarter of the pixels of the one above, so three levels from 262144 add up to
  // 262144 + 65536 + 16384 = 344064. With no level count the sum runs until a level falls below 4
  // bytes: 64 gives 64 + 16 + 4 = 84.
  if (levels > 0) {
    for (int i = 0; i < levels; ++i, level /= 4) sum += level;
  } else {
    for (; level >= 4; level /= 4) sum += level;
  }
  *total += static_cast<int>(sum);
}

void TextureDesc::SetFileName(const char* name) {
  if (name == nullptr) return;
  // strncpy writes no terminator when the name fills the limit, so the last byte is set by hand.
  // Longer names are cut.
  std::strncpy(fileName, name, kFileNameSize - 1);
  fileName[kFileNameSize - 1] = '\0';
}

// Returns 1 when the device can make such a texture and 0 when it cannot or there is no device.
// The file name is stored first, so it changes even when the rest fails.
int TextureDesc::Create(int w, int h, gfx::D3DFORMAT fmt, int levels, const char* name) {
  if (name != nullptr) SetFileName(name);
  Renderer* renderer = TheRenderer();
  gfx::Device* device = renderer != nullptr ? renderer->Device() : nullptr;
  if (device == nullptr) return 0;
  // Whether the device makes such a texture at all.
  gfx::UINT pw = static_cast<gfx::UINT>(std::max(w, 1));
  gfx::UINT ph = static_cast<gfx::UINT>(std::max(h, 1));
  gfx::UINT pl = static_cast<gfx::UINT>(std::max(levels, 0));
  gfx::D3DFORMAT pf = fmt;
  gfx::Texture* probe = nullptr;
  // D3DX may adjust the p values, so the test passes if the device can make a close match. The
  // adjusted values are not kept, and the trial texture is released at once. A format of all ones
  // skips the trial.
  if (static_cast<uint32_t>(fmt) != 0xFFFFFFFFu) {
    if (gfx::Failed(gfx::D3DXCheckTextureRequirements(device, &pw, &ph, &pl, 0, &pf,
                                                      gfx::D3DPOOL_MANAGED)) ||
        gfx::Failed(device->CreateTexture(pw, ph, pl, 0, pf, gfx::D3DPOOL_MANAGED, &probe)) ||
        probe == nullptr) {
      return 0;
    }
    probe->Release();
  }
  // With a zero side or the all-ones format the call ends after the check: it reports success, but
  // no size is recorded and no texture is made.
  if (w == 0 || h == 0 || static_cast<uint32_t>(fmt) == 0xFFFFFFFFu) return 1;
  width = w;
  height = h;
  format = fmt;
  mipLevels = levels;
  memorySize = 0;
  TextureMemorySize(w, h, fmt, levels, &memorySize);
  // A descriptor that already has a handle keeps it and only its recorded figures change. Copies
  // of the sizes are passed because CreateTextureForHandle writes adjusted numbers back, while the
  // descriptor keeps those asked for.
  if (handle <= 0) {
    const int made = renderer->NewTextureHandle(1);
    gfx::UINT cw = static_cast<gfx::UINT>(w);
    gfx::UINT ch = static_cast<gfx::UINT>(h);
    gfx::UINT cl = static_cast<gfx::UINT>(levels);
    renderer->CreateTextureForHandle(made, fmt, &cw, &ch, &cl, gfx::D3DPOOL_MANAGED, false);
    handle = made;
  }
  return 1;
}
