#include "landscape/image_map_table.h"

#include <utility>

#include "core/file_man.h"

SLong GroundMapOption = 0;

namespace {
std::map<int, fileblock> g_used;
}  // namespace

bool ImageMapTable::MarkUsed(int image, FileNum file) {
  if (g_used.count(image) != 0) return true;
  fileblock block(file);
  if (!block.loaded()) return false;
  g_used.emplace(image, std::move(block));
  return true;
}

bool ImageMapTable::IsUsed(int image) {
  return g_used.count(image) != 0;
}

void ImageMapTable::ReleaseUsed() {
  std::map<int, fileblock> releasing;
  releasing.swap(g_used);
  releasing.clear();
}

void ImageMapTable::InstallFileManHooks() {
  File_Man.Hooks().releaseUsedImageMaps = &ImageMapTable::ReleaseUsed;
  File_Man.Hooks().groundMapOption = [] { return GroundMapOption; };
}
