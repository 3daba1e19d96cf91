#pragma once
// Model data of static objects: the source vertices, mesh blocks and transform animation blocks
// read from a shape's static-object block (text or binary sections), their writer, and the
// conversion to the 36-byte draw vertex. Bad data is bounded: lines keep at most 1023
// characters, binary counts are checked against the bytes left, a block holds at most 30000
// triangles, a shape at most 65534 vertices, a triangle naming a vertex the shape lacks is
// dropped. Draw thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StaticShapeRecord;
struct StaticVBIB;

constexpr int kMaxModelVertices = 65534;
constexpr int kMaxBlockTriangles = 30000;
constexpr int kMaxAnimKeys = 64;  // a block holds at most 63
constexpr int kAnimIds = 256;
constexpr int kMaxLineLength = 1023;
// Bound on the global table of transform animation blocks.
constexpr int kMaxAnimBlocks = 16384;

struct SourceVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0, t2 = 0, t3 = 0;
};

struct DrawVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(DrawVertex) == 36);

struct MeshBlock {
  StaticVBIB* node = nullptr;
  uint32_t textureNumber = 0;
  int32_t primitiveType = 4;
  int32_t triangleCount = 0;
  int32_t indexStart = 0;
  int32_t vertexBase = 0;
  float uScale = 1.0f, vScale = 1.0f;
  std::vector<uint16_t> corner0, corner1, corner2;
  uint16_t* indexList = nullptr;
  uint8_t goOn = 0;
  uint8_t chainFlag = 0;
  MeshBlock* next = nullptr;
};

// Indices a block draws: 3 per triangle for lists, triangles + 2 for strips; any other type
// shows "Not supported PrimitiveType" and counts 0.
int MeshBlockIndexCount(const MeshBlock& block);

struct AnimBlock {
  float keys[kMaxAnimKeys][16] = {};
  float keyValues[kMaxAnimKeys] = {};
  int32_t mesh = 0;
  int32_t keyCount = 0;
  int32_t animId = 0;
  int32_t parent = -1;
};

// A read position in a byte block; nothing is read past `left`.
struct ModelCursor {
  const uint8_t* p = nullptr;
  size_t left = 0;
};

struct StaticHeader {
  int version = 0;
  char format[3] = {'a', 'a', 'a'};
};

// The next line (CR or LF ends it, empty lines skipped, at most 1023 characters kept); false at
// the end of the block.
bool ReadModelLine(ModelCursor& cursor, std::string& line);

bool ReadStaticHeader(ModelCursor& cursor, StaticHeader* header);
// The vertex sections: the count read (the shape's new source array), or -1 for binary data
// that does not fit the block.
int ReadVBFromASCIIInMemory(int shape, ModelCursor& cursor);
int ReadVBFromBinaryInMemory(int shape, ModelCursor& cursor);
// The index sections build the current mesh-block list: the triangle count, or -1 for binary
// data that does not fit (nothing built).
int ReadIBFromASCIIInMemory(StaticShapeRecord* record, int shape, ModelCursor& cursor);
int ReadIBFromBinaryInMemory(StaticShapeRecord* record, int shape, ModelCursor& cursor,
                             int version);
// Appends the section's transform animation blocks to the global table for the shape.
void ReadMeshAnimation(ModelCursor& cursor, int firstBlockOfShape, int meshCount);

// The shape's source vertices as draw vertices at dest[cursor]; the cursor advances.
void ConvertVertices(int shape, DrawVertex* dest, int32_t& cursor);
// Each vertex named by the current list's triangles takes its first block's scales.
void ApplyTextureScales(DrawVertex* dest, int vertexCount);

void FreeMeshBlockList(MeshBlock* head);
void ClearShapeVertexTables();

// State of the loaded models.
const std::vector<SourceVertex>* ShapeVertices(int shape);
void SetShapeVertices(int shape, std::vector<SourceVertex> vertices);
MeshBlock*& CurrentMeshList();
std::vector<AnimBlock>& AnimBlocks();
int& ShapeTranslucentTriangles(int shape);
// Triangles dropped for naming vertices the shape lacks (the warning is given once).
int DroppedTriangles();

// ---- the writer ----

struct StaticBlockSource {
  uint16_t texture = 0;
  float uScale = 1.0f, vScale = 1.0f;
  uint8_t goOn = 0;
  std::vector<std::array<uint16_t, 3>> triangles;
};
struct AnimKeySource {
  float value = 0.0f;
  float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
struct AnimBlockSource {
  int mesh = 0;
  int animId = 0;
  int parent = -1;  // counted from the shape's first block
  std::vector<AnimKeySource> keys;
};
struct StaticObjectSource {
  std::vector<SourceVertex> vertices;
  std::vector<StaticBlockSource> blocks;  // file order
  std::vector<AnimBlockSource> anims;
};

// A static-object block: "Version <version><vb><ib><c>" with binary sections where asked.
std::vector<uint8_t> WriteStaticObject(const StaticObjectSource& source, int version,
                                       bool binaryVertices, bool binaryIndices);

namespace model_geometry {
void ResetForTests();
}  // namespace model_geometry
