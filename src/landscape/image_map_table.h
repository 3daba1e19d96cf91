#pragma once
// The image maps' file side: image maps marked as in use hold their file blocks; the file
// manager asks the table to release them when its cache is still empty after the shapes were
// unloaded. Also the ground-map option, under which the four ground-map files are opened as
// the blank ground texture.

#include "core/file_block.h"

// Set from the detail-settings dialog; non-zero blanks the ground maps.
extern SLong GroundMapOption;

class ImageMapTable {
 public:
  // Loads an image map's file and marks it in use; false when the file gave nothing.
  static bool MarkUsed(int image, FileNum file);
  static bool IsUsed(int image);
  // Releases the image maps marked as in use and clears the marks.
  static void ReleaseUsed();
  // No image map in use and the ground maps shown (tests).
  static void ResetForTests();
};
