/*
 * Keeps image maps' file blocks held through one shared HeldBlocks, keyed by image number, until
 * ReleaseUsed lets them all go together.
 */
#include "landscape/image_map_table.h"

#include "core/held_blocks.h"

SLong GroundMapOption = 0;

namespace {
HeldBlocks g_used;
}  // namespace

bool ImageMapTable::MarkUsed(int image, FileNum file) {
  return g_used.Load(image, file);
}

bool ImageMapTable::IsUsed(int image) {
  return g_used.Holds(image);
}

void ImageMapTable::ReleaseUsed() {
  g_used.ReleaseAll();
}

void ImageMapTable::ResetForTests() {
  ReleaseUsed();
  GroundMapOption = 0;
}
