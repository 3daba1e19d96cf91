#pragma once
// The static shape records: one per shape number (2047), holding what the static renderer and
// the model drawer keep of a shape's model: its mesh blocks (as a list and as an array in list
// order), its transform animation blocks, the reload and chain-recording bytes and its
// level-of-detail chain records. The 3D engine resets the table when a flight view starts and
// when rendering restarts. Draw thread only.

#include <cstdint>
#include <vector>

#include "core/types.h"

struct MeshBlock;

// Limits of a level-of-detail chain.
constexpr int MAX_CHAIN_LEN = 256;
constexpr int MAX_LOD = 7;

// One chain of a shape's meshes that share an opaque texture.
struct ChainRecord {
  uint16_t texture = 0;
  int32_t currentLength = 0;
  int32_t currentMembers[MAX_CHAIN_LEN] = {};
  int32_t officialLength[MAX_LOD] = {};
  // Member j of level k at j * MAX_LOD + k.
  int32_t officialMembers[MAX_CHAIN_LEN * MAX_LOD] = {};
  MeshBlock* merged[MAX_LOD] = {};
};

struct StaticShapeRecord {
  MeshBlock* meshList = nullptr;
  // The blocks of meshList in list order (filled at the transfer).
  std::vector<MeshBlock*> meshArray;
  int32_t blockCount = 0;
  // The shape's transform animation blocks in the global table (last < first: none).
  int32_t firstAnim = 0;
  int32_t lastAnim = -1;
  UByte reload = 0;
  UByte chainRecording = 1;
  std::vector<ChainRecord> chains;
  int32_t chainCount = 0;
  int32_t chainCapacity = 0;
};

constexpr int kStaticShapeRecords = 2047;

// The record of a shape (null outside 0..2046); the table is made on first use.
StaticShapeRecord* StaticShapeRecordOf(int shape);
// The table's reset: every record's mesh blocks and merged chain blocks freed, then its list,
// block count and chain records cleared, the reload byte 0 and the chain-recording byte 1.
void ResetStaticShapeRecords();
// Every merged chain block of every shape freed; official lengths and merged pointers 0.
void FreeShapeModels();
// Every record's mesh-block list freed and the list cleared.
void FreeStaticMeshBlockLists();

namespace static_shape_records {
void ResetForTests();
}  // namespace static_shape_records
