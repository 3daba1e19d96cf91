/*
 * Keeps one image map per landscape texture slot and fills it from its numbered data file the
 * first time it is asked for. A LandTextureNum stores only a slot index and goes through the one
 * shared table for its map. The top three flag bits mark a slot as tried, and they hold until
 * ReleaseAll clears them and sets the next base.
 */
#include "landscape/land_texture_table.h"

#include <string>

#include "core/file_block.h"
#include "core/file_man.h"
#include "render/lib3d.h"
#include "render/texture_files.h"

LandTextureTable& LandTextureTable::Instance() {
  static LandTextureTable table;
  return table;
}

bool LandTextureTable::Loaded(int slot) const {
  if (slot < 0 || slot >= kSlots) return false;
  return (maps_[static_cast<size_t>(slot)].flags & 0xE0) == kLoadedState;
}

ImageMap& LandTextureTable::Get(int slot) {
  if (slot < 0 || slot >= kSlots) return empty_;
  std::lock_guard<std::mutex> guard(lock_);
  ImageMap& map = maps_[static_cast<size_t>(slot)];
  if ((map.flags & 0xE0) == kLoadedState) return map;
  const FileNum n = static_cast<FileNum>(base_ + slot);
  if (File_Man.existnumberedfile(n)) {
    std::string dds, pcx;
    const fileblock block(n, &dds, &pcx);
    if (block.loaded()) LoadImageFile(map, block, dds, pcx);
  }
  // Loaded or not, the file is not asked for again.
  map.flags = static_cast<UByte>((map.flags & 0x1F) | kLoadedState);
  return map;
}

void LandTextureTable::ReleaseAll(SLong base) {
  std::lock_guard<std::mutex> guard(lock_);
  for (ImageMap& map : maps_) {
    if ((map.flags & 0xE0) != kLoadedState) continue;
    if (lib_ != nullptr && map.textureHandle != 0) lib_->ReleaseTexture(&map);
    ReleaseImageData(map);
    map.flags = static_cast<UByte>(map.flags & 0x1F);
  }
  base_ = base;
}

void LandTextureTable::ResetForTests() {
  std::lock_guard<std::mutex> guard(lock_);
  for (ImageMap& map : maps_) {
    ReleaseImageData(map);
    map = ImageMap{};
  }
  base_ = kBase;
  lib_ = nullptr;
}

void LandTextureNum::Set(SLong number) {
  LandTextureTable& t = LandTextureTable::Instance();
  if (t.Base() != LandTextureTable::kBase) t.SetBase(LandTextureTable::kBase);
  // Number 38455 gives slot 55. A number below the base wraps round in the unsigned word, so 38399
  // becomes 65535 and Get answers with the empty map.
  index_ = static_cast<UWord>(number - LandTextureTable::kBase);
}

::ImageMap& LandTextureNum::ImageMap() const {
  return LandTextureTable::Instance().Get(index_);
}
