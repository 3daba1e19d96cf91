#include "render/image_map_table.h"

// not built yet: the table's operations.

SLong GroundMapOption = 0;
ImageMapTable Image_Map_Table;
std::atomic<UByte> ForceNormalImageFolder{0};

std::unique_ptr<ImageMap> NewImageMap() {
  auto map = std::make_unique<ImageMap>();
  map->identity = 0xFFFFFFFFu;
  map->flags = 0x40;
  return map;
}

std::vector<UByte> MakeImageDirectoryList(const std::vector<ImageDirectoryRecord>& records) {
  std::vector<UByte> out;
  auto put = [&out](unsigned value) {
    out.push_back(static_cast<UByte>(value & 0xFF));
    out.push_back(static_cast<UByte>((value >> 8) & 0xFF));
  };
  if (records.empty()) return out;
  put(static_cast<unsigned>(records.size() - 1));
  for (const ImageDirectoryRecord& r : records) {
    put(r.base);
    put(r.base16);
    put(r.count);
  }
  return out;
}

void UnLoadImageMaps() {
  Image_Map_Table.UnLoadImageMaps();
}

ImageMapTable::ImageMapTable() = default;
ImageMapTable::~ImageMapTable() = default;
void ImageMapTable::LoadDirectories() {}
ImageMap* ImageMapTable::GetImageMap(ImageNumber) {
  return FallbackMap();
}
ImageMap* ImageMapTable::GetLoaded(ImageNumber) const {
  return nullptr;
}
bool ImageMapTable::MarkUsed(ImageNumber) {
  return false;
}
void ImageMapTable::LoadMarked() {}
void ImageMapTable::ReleaseUsed() {}
void ImageMapTable::ReleaseAll() {}
void ImageMapTable::UnLoadImageMaps() {}
void ImageMapTable::UnloadImageMap(int, int) {}
bool ImageMapTable::LoadImageMap(int, int, bool) {
  return false;
}
const ImageMapDirectory* ImageMapTable::Directory(int) const {
  return nullptr;
}
ImageMap* ImageMapTable::FallbackMap() {
  static ImageMap map;
  return &map;
}
void ImageMapTable::ResetForTests() {
  GroundMapOption = 0;
}
void ImageMapTable::ReleaseUsedHook() {
  Image_Map_Table.ReleaseUsed();
}
