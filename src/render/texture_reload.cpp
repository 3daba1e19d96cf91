/*
 * Carries out texture and effect reloads while the program runs. A request only sets an atomic
 * flag. RunPendingTextureReload later takes that flag, and ReloadChangedTextures has the files
 * checked and walks the texture_changes queue, passing its entries to ReloadImage or ReloadEffect
 * while it holds TextureBusy. ReloadImage puts its result, or a cleared entry on failure, in
 * g_textureInfo; ReloadEffect leaves the work to the installed reloader.
 */
#include "render/texture_reload.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "core/debug_phrases.h"
#include "core/file_man.h"
#include "core/file_num.h"
#include "core/tlx_values.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/ui/message_box.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/lib3d_object.h"
#include "render/renderer.h"
#include "render/texture_entry.h"
#include "render/texture_info_table.h"

std::atomic<int> TextureBusy{0};

namespace {

// A flag and not a count: several requests made before the draw thread looks at it end in one
// reload.
std::atomic<bool> g_reloadRequested{false};

bool ReportEffectReload(int textureNumber, const std::string& path) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Effect file '%s' of texture %04x changed: no effect loader, old effect kept\n",
                path.c_str(), textureNumber);
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
  return false;
}

EffectReloader g_effectReloader = &ReportEffectReload;

bool ReloadEnabled() {
  return TLX_Values.SKINNERS_MODE || TLX_Values.AUTO_TEXTURE_CHANGE;
}

void Message(const std::string& text) {
  platform::ui::ShowMessageBox(text, "");
}

// The casts to unsigned char are needed because tolower is undefined for negative char values,
// which letters outside ASCII can give.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(end[i]))) {
      return false;
    }
  }
  return true;
}

// The file number of a queued image number: the name table whose numbers it lies in.
FileNum FileNumberOf(int number) {
  // The high byte picks the table and the low byte is the index in it: with a table base of
  // 0x0300, number 0x0312 gives index 0x12 in that table's directory. FIL_NULL means that no table
  // matched.
  for (int directory = 0x97; directory <= 0x9E; ++directory) {
    const ImageNameTable* table = GetImageNameTable(directory);
    if (table->NumberBase() == (number & 0xFF00)) {
      return filenum::Make(static_cast<UByte>(directory), static_cast<UByte>(number & 0xFF));
    }
  }
  return FIL_NULL;
}

void ReloadEffect(int number) {
  const TextureInfo* entry = g_textureInfo.Find(number);
  if (entry == nullptr || (entry->flags & TextureInfoFlags::kEffect) == 0) {
    Message("strange GetcTexInfo result. AutoTextureChange ignored");
    return;
  }
  const FileNum file = FileNumberOf(number);
  const std::string name = file != FIL_NULL ? ResolveTextureFileName(file) : std::string();
  // ".fx" has three characters, so the length test also demands at least one character before the
  // extension.
  if (name.size() < 4 || !EndsWithIgnoringCase(name, ".fx")) {
    Message(
        "Issue with the name (probably from dir.dir) and a AutoShaderChange. Shader change "
        "ignored.");
    return;
  }
  g_effectReloader(number, name);
}

// Drops the old texture and image map first, then loads the map again and points the texture-info
// entry at the new texture. A missing old map is reported but does not stop the load.
void ReloadImage(int number) {
  const ImageNumber image = static_cast<ImageNumber>(number);
  // Number 0x1234 gives directory 0x12 and index 0x34; bit 15 is masked off.
  const int directory = (number >> 8) & 0x7F;
  const int index = number & 0xFF;
  Renderer* renderer = TheRenderer();
  if (ImageMap* old = Image_Map_Table.GetLoaded(image)) {
    // The handle is released and zeroed while the map entry is still loaded, since the unload
    // comes last.
    if (old->textureHandle != 0 && renderer != nullptr)
      renderer->ReleaseTexture(old->textureHandle);
    old->textureHandle = 0;
    old->rendererWord = 0;
    Image_Map_Table.UnloadImageMap(directory, index);
  } else {
    Message("Strange - old imagemaptable entry is NULL");
  }
  ImageMap* map = Image_Map_Table.GetImageMap(image);
  int handle = 0;
  if (map == nullptr) {
  } else if (lib3d::g_current != nullptr) {
    // The current lib3d object leaves its handle in the map; without one the renderer is asked
    // directly. With neither, or with no map, the handle stays 0 and counts as a failure.
    lib3d::g_current->LoadObjectTexture(map);
    handle = map->textureHandle;
  } else if (renderer != nullptr) {
    handle = renderer->GetOrCreateTextureForImage(static_cast<int>(map->identity));
  }
  if (handle == 0) {
    // The old texture is gone: an entry left pointing at it would draw with a released texture.
    if (g_textureInfo.Find(number) != nullptr) {
      g_textureInfo.SetTextureAndIndex(number, nullptr, -1);
      g_textureInfo.SetFlags(number, 0);
    }
    char text[128];
    std::snprintf(text, sizeof text, "reloading texture failed, texIdx = 0 for Tirel fileno = %lx",
                  static_cast<unsigned long>(map != nullptr ? map->identity & 0xFFFF : 0));
    Message(text);
    return;
  }
  gfx::Texture* texture = renderer != nullptr ? renderer->GetTexture(handle) : nullptr;
  g_textureInfo.SetTextureAndIndex(number, texture, handle);
  uint8_t flags = 0;
  gfx::D3DSURFACE_DESC desc{};
  // The flags stay 0 when there is no texture or its description cannot be read.
  if (texture != nullptr && !gfx::Failed(texture->GetLevelDesc(0, &desc))) {
    flags = TextureFormatClass(desc.Format);
  }
  g_textureInfo.SetFlags(number, flags);
}

}  // namespace

void RequestTextureReload() {
  if (ReloadEnabled()) g_reloadRequested = true;
}

bool TextureReloadPending() {
  return g_reloadRequested.load();
}

void RunPendingTextureReload() {
  // The exchange reads and clears the flag in one step before the work starts, so a request that
  // arrives during the reload is kept for the next call.
  if (g_reloadRequested.exchange(false)) ReloadChangedTextures();
}

void ReloadChangedTextures() {
  // Tested again because the settings may have changed since the request was made.
  if (!ReloadEnabled()) return;
  CheckChangedTextureFiles();
  if (texture_changes::Count() == 0) return;
  // This must come before the first load, or the new contents could be hidden by cached blocks of
  // the old file.
  File_Man.flushcachedfiles();
  for (int i = 0; i < texture_changes::Count(); ++i) {
    const TextureChange change = texture_changes::At(i);
    // Taken and given back for one entry at a time, so another waiter can get in between two
    // reloads.
    AcquireTextureBusy();
    if (change.isEffect != 0) {
      ReloadEffect(change.number);
    } else {
      ReloadImage(change.number);
    }
    ReleaseTextureBusy();
  }
  texture_changes::Clear();
}

// An old value of 0 means the caller now holds the word; any other leaves it with its holder. The
// holder must not call this again before releasing, as it would wait for itself.
void AcquireTextureBusy() {
  while (TextureBusy.exchange(1) != 0) lib3d::LibraryClock().SleepMs(100);
}

void ReleaseTextureBusy() {
  TextureBusy = 0;
}

// The argument goes to the file manager as a file number, so ReloadEffect converts its queued
// number with FileNumberOf first.
std::string ResolveTextureFileName(int textureNumber) {
  std::string name;
  File_Man.namenumberedfile(static_cast<FileNum>(textureNumber), name);
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b\skin" has no extension and is returned
  // as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  const std::string stem = name.substr(0, dot);
  const SLong mode = TLX_Values.MULTI_SKIN_MODE;
  static constexpr const char* kFxFirst[] = {".fx", ".dds", ".tga", ".bmp", ".pcx"};
  static constexpr const char* kFxLast[] = {".dds", ".tga", ".bmp", ".pcx", ".fx"};
  const char* const* candidates = mode == 1 || mode == 2 ? kFxFirst : kFxLast;
  for (int i = 0; i < 5; ++i) {
    if (platform::os::FileReadable(stem + candidates[i])) return stem + candidates[i];
  }
  return stem + candidates[4];
}

// Null brings back the default, so ReloadEffect can call the pointer without testing it.
void SetEffectReloader(EffectReloader reloader) {
  g_effectReloader = reloader != nullptr ? reloader : &ReportEffectReload;
}

void ResetTextureReloadForTests() {
  g_reloadRequested = false;
  TextureBusy = 0;
  g_effectReloader = &ReportEffectReload;
}
