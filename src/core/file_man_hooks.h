#pragma once
// The file manager's calls into the subsystems that core may not include: the owners of
// long-held blocks, the flags that decide how files open, and the overlay's gauge names. Their
// owners install them at start-up (app/wiring.cpp); until then each answers as if the owner
// held nothing and had set nothing.

#include "core/types.h"

struct FileManHooks {
  // Hands every loaded shape's block back into the cache (ShapeTable::UnloadAll).
  void (*unloadAllShapes)() = [] {};
  // Hands the image maps in use back into the cache (ImageMapTable::ReleaseUsed).
  void (*releaseUsedImageMaps)() = [] {};
  // The landscape's GroundMapOption: non-zero opens the ground maps as the blank texture.
  SLong (*groundMapOption)() = [] { return SLong{0}; };
  // ThreeDDrawnFlag: a 3D view has drawn its first frames, so opened files are recorded for
  // preloading.
  bool (*threeDDrawn)() = [] { return false; };
  // The overlay's registered gauge textures (GaugeTextureNames): their count, and the name of
  // entry index or null.
  int (*gaugeTextureCount)() = [] { return 0; };
  const char* (*gaugeTextureName)(int index) = [](int) -> const char* { return nullptr; };
};

void SetFileManHooks(const FileManHooks& hooks);
const FileManHooks& GetFileManHooks();

namespace file_man_hooks {
// The default hooks.
void ResetForTests();
}  // namespace file_man_hooks
