#include "engine3d/shape_table.h"

#include <utility>

#include "core/file_man.h"

SLong ThreeDDrawnFlag = 0;

namespace {
// Used by the draw thread only; the file manager calls UnloadAll on the thread that needs
// memory, which is then the loading thread.
std::map<int, fileblock> g_loaded;
}  // namespace

bool ShapeTable::LoadShape(int shape, FileNum file) {
  if (g_loaded.count(shape) != 0) return true;
  fileblock block(file);
  if (!block.loaded()) return false;
  g_loaded.emplace(shape, std::move(block));
  return true;
}

bool ShapeTable::IsLoaded(int shape) {
  return g_loaded.count(shape) != 0;
}

int ShapeTable::LoadedCount() {
  return static_cast<int>(g_loaded.size());
}

void ShapeTable::UnloadAll() {
  std::map<int, fileblock> unloading;
  unloading.swap(g_loaded);
  unloading.clear();
}

void ShapeTable::InstallFileManHooks() {
  File_Man.Hooks().unloadAllShapes = &ShapeTable::UnloadAll;
  File_Man.Hooks().threeDDrawn = [] { return ThreeDDrawnFlag != 0; };
}
