#include "engine3d/shape_table.h"

#include "core/held_blocks.h"

SLong ThreeDDrawnFlag = 0;

namespace {
HeldBlocks g_loaded;
}  // namespace

bool ShapeTable::LoadShape(int shape, FileNum file) {
  return g_loaded.Load(shape, file);
}

bool ShapeTable::IsLoaded(int shape) {
  return g_loaded.Holds(shape);
}

int ShapeTable::LoadedCount() {
  return g_loaded.Count();
}

void ShapeTable::UnloadAll() {
  g_loaded.ReleaseAll();
}

void ShapeTable::ResetForTests() {
  UnloadAll();
  ThreeDDrawnFlag = 0;
}
