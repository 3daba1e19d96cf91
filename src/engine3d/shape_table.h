#pragma once
// The shape table's file side: each loaded shape holds its file block until the table unloads
// it. The file manager asks the table to unload everything when its cache is empty and it must
// free memory.

#include "core/file_block.h"

// Set by the frame drawer once a 3D view has drawn its first frames; cleared when the view and
// the instance are destroyed. Files opened while it is set are recorded for preloading.
extern SLong ThreeDDrawnFlag;

class ShapeTable {
 public:
  // Loads the file of a shape unless it is loaded; false when the file gave nothing.
  static bool LoadShape(int shape, FileNum file);
  static bool IsLoaded(int shape);
  static int LoadedCount();
  // Unloads every loaded shape, releasing each file block into the file manager's cache.
  static void UnloadAll();
  // No shape loaded and no frame drawn (tests).
  static void ResetForTests();
};
