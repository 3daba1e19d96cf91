/*
 * Keeps the per-shape records in one heap array behind a pointer that stays null until a lookup or
 * a reset needs it. The two freeing functions walk the array and leave it allocated, so record
 * pointers handed out earlier stay valid through them and through a reset; ResetForTests drops the
 * array itself. Records hold their mesh blocks by raw pointer, so blocks must be freed before the
 * records are cleared or destroyed.
 */
#include "render/static_shape_records.h"

#include <memory>

#include "render/model_geometry.h"

namespace static_shape_records {
namespace {

std::unique_ptr<StaticShapeRecord[]>& Table() {
  static std::unique_ptr<StaticShapeRecord[]> table;
  return table;
}

}  // namespace

void ResetForTests() {
  FreeShapeModels();
  FreeStaticMeshBlockLists();
  Table().reset();
}

}  // namespace static_shape_records

StaticShapeRecord* StaticShapeRecordOf(int shape) {
  if (shape < 0 || shape >= kStaticShapeRecords) return nullptr;
  auto& table = static_shape_records::Table();
  if (!table) table = std::make_unique<StaticShapeRecord[]>(kStaticShapeRecords);
  return &table[shape];
}

void FreeShapeModels() {
  auto& table = static_shape_records::Table();
  if (!table) return;
  for (int s = 0; s < kStaticShapeRecords; ++s) {
    for (ChainRecord& chain : table[s].chains) {
      for (int level = 0; level < MAX_LOD; ++level) {
        // Skipped only when both are empty, since a nonzero length without a merged list must
        // still be zeroed.
        if (chain.officialLength[level] == 0 && chain.merged[level] == nullptr) continue;
        FreeMeshBlockList(chain.merged[level]);
        chain.merged[level] = nullptr;
        chain.officialLength[level] = 0;
      }
    }
  }
}

void FreeStaticMeshBlockLists() {
  auto& table = static_shape_records::Table();
  if (!table) return;
  for (int s = 0; s < kStaticShapeRecords; ++s) {
    FreeMeshBlockList(table[s].meshList);
    table[s].meshList = nullptr;
    table[s].meshArray.clear();
    table[s].blockCount = 0;
  }
}

void ResetStaticShapeRecords() {
  FreeShapeModels();
  FreeStaticMeshBlockLists();
  auto& table = static_shape_records::Table();
  if (!table) table = std::make_unique<StaticShapeRecord[]>(kStaticShapeRecords);
  for (int s = 0; s < kStaticShapeRecords; ++s) {
    StaticShapeRecord& r = table[s];
    r.blockCount = 0;
    // Swapping with an empty vector gives the memory back, which clear() would keep; one
    // ChainRecord takes over 8 KB.
    std::vector<ChainRecord>().swap(r.chains);
    r.chainCount = 0;
    r.chainCapacity = 0;
    r.reload = 0;
    r.chainRecording = 1;
  }
}
