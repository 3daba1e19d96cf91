#pragma once
// Level-of-detail chains: per opaque texture of a shape, the meshes that may be merged into one
// draw, per level of detail, as the chain files list them ("Preload\VBIBModelChains\<shape>.txt"
// under the install root: lines "Texture %d LoD %d: " and the member mesh numbers). A merge
// copies the members' triangles into the chain buffers as one block, renumbering the vertices
// they use in order of first use. When merged chains are drawn is not settled; they are built
// and kept with the shape's records. Draw thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "render/static_shape_records.h"

struct DrawVertex;

// The shape's record of a texture, appended when missing (room grows five at a time).
ChainRecord* FindOrAddChainRecord(StaticShapeRecord* record, uint16_t texture);
// Sets a level's official chain from a comma-separated list; false (with the warning appended
// to the error text) for a list without a comma or with 256 or more.
bool ParseChainLine(ChainRecord* record, const char* list, const char* line, int level);

// Room a level's merge asks of the chain buffers.
constexpr int ChainIndexRoom(int level) {
  return 25000 >> level;
}
constexpr int ChainVertexRoom(int level) {
  return 15000 >> level;
}

// Where a merge writes: the chain buffers' memory, cursors and capacities.
struct ChainTarget {
  DrawVertex* vertices = nullptr;
  uint16_t* indices = nullptr;
  int32_t* vertexCursor = nullptr;
  int32_t* indexCursor = nullptr;
  int32_t vertexCapacity = 0;
  int32_t indexCapacity = 0;
};
// Merges a level's official chain of the shape into the target (the shape's blocks and source
// vertices as loaded). Without room the level is dropped and the shape stops recording chains.
// Members that name no block of the shape are skipped.
void MergeChain(ChainRecord& record, StaticShapeRecord& shapeRecord, int shape, int level,
                const ChainTarget& target);
// The same into the device's chain buffers.
void TransferChainToGfxCard(ChainRecord* record, StaticShapeRecord* shapeRecord, int shape,
                            int level);

// The chain file's lines of a shape: one per record and level with more than one member.
std::string WriteChainLines(const StaticShapeRecord& record);
// Records a chain file may make a shape hold: lines naming further textures are skipped.
constexpr int kMaxChainFileRecords = 256;
// Reads a chain file's text into the shape's records (unknown textures get records, up to the
// bound above); lines that do not parse are warned about and skipped. The lines applied.
int ReadChainText(StaticShapeRecord* record, const char* text, size_t size);
// "<install root>Preload\VBIBModelChains\<shape>.txt"
std::string ChainFilePath(int shape);
// Reads the shape's chain file when there is one; the lines applied.
int LoadShapeChainFile(StaticShapeRecord* record, int shape);
