/*
 * Joins several mesh blocks of a shape into one block per texture and detail level, stored in the
 * shared chain vertex and index buffers. The member lists come from text: LoadShapeChainFile reads
 * a shape's file, ReadChainText splits it into lines, and ParseChainLine stores each list in the
 * record found or added for its texture. TransferChainToGfxCard later locks the buffers and has
 * MergeChain append the transformed geometry at the shared cursors. Parsing a list drops the block
 * merged from the previous one, so a transfer must follow before that level has a merged block
 * again.
 */
#include "render/chain_records.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "platform/os/install_root.h"
#include "render/geometry_cache.h"
#include "render/mesh_anim.h"
#include "render/model_geometry.h"
#include "render/static_geometry.h"

namespace chain_records {
namespace {

// The format needs exactly one %s, which receives the line.
void Warn(const char* format, const char* line) {
  _Error.SetErrorLocation("rendering\\Kav_Render", __LINE__).AppendErrorText(format, line);
}

// Row-vector product: w = 1 adds the translation in m[12] to m[14], for positions, and w = 0
// leaves it out, for normals. The sums go to temporaries first because x, y and z are overwritten
// in place.
void TransformPoint(const float m[16], float& x, float& y, float& z, float w) {
  const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
  const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
  const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
  x = rx;
  y = ry;
  z = rz;
}

}  // namespace
}  // namespace chain_records

// The search is linear over chainCount, which must stay equal to the size of chains. Adding a
// record can move the others: capacity grows by 5, so a sixth texture reallocates and pointers
// returned earlier become invalid.
ChainRecord* FindOrAddChainRecord(StaticShapeRecord* record, uint16_t texture) {
  if (record == nullptr) return nullptr;
  for (int i = 0; i < record->chainCount; ++i) {
    if (record->chains[static_cast<size_t>(i)].texture == texture) {
      return &record->chains[static_cast<size_t>(i)];
    }
  }
  if (record->chainCount >= record->chainCapacity) {
    record->chainCapacity += 5;
    record->chains.reserve(static_cast<size_t>(record->chainCapacity));
  }
  record->chains.emplace_back();
  record->chains.back().texture = texture;
  ++record->chainCount;
  return &record->chains.back();
}

// Replaces the member list of one level. A refused line returns false before anything is stored,
// so the previous list and merged block survive.
bool ParseChainLine(ChainRecord* record, const char* list, const char* line, int level) {
  if (record == nullptr || list == nullptr || level < 0 || level >= MAX_LOD) return false;
  int commas = 0;
  for (const char* p = list; *p != '\0'; ++p) commas += *p == ',';
  // A chain has at least two members, hence at least one comma.
  if (commas == 0) {
    chain_records::Warn("Missing ',' in the line '%s'", line);
    return false;
  }
  if (commas >= MAX_CHAIN_LEN) {
    chain_records::Warn("noComma >= MAX_CHAIN_LEN in the line '%s'", line);
    return false;
  }
  int n = 0;
  const char* p = list;
  // Only accepted numbers advance n, so "12, -1, 40" stores 12 and 40 with length 2. Text that is
  // neither a number nor a comma ends the list, keeping what was read.
  while (n < MAX_CHAIN_LEN) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    // Negative mesh numbers name nothing; members past the shape's blocks are dropped at the
    // merge, where the count is known.
    if (v >= 0 && v <= 0xFFFF) record->officialMembers[n++ * MAX_LOD + level] = int32_t(v);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ',') break;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
  }
  record->officialLength[level] = n;
  // The old block was built from the replaced list.
  FreeMeshBlockList(record->merged[level]);
  record->merged[level] = nullptr;
  return true;
}

// Appends the level's members to the target and leaves the result in rec.merged. The block is
// attached before it is filled, so a merge that stops early still keeps the triangles copied so
// far.
void MergeChain(ChainRecord& rec, StaticShapeRecord& shapeRecord, int shape, int level,
                const ChainTarget& t) {
  if (level < 0 || level >= MAX_LOD || rec.officialLength[level] == 0) return;
  const bool room = t.vertices != nullptr && t.indices != nullptr &&
                    t.indexCapacity - *t.indexCursor >= ChainIndexRoom(level) &&
                    t.vertexCapacity - *t.vertexCursor >= ChainVertexRoom(level);
  // Null buffers land here too. The level's list is discarded, so later calls return at once, and
  // recording is switched off for the whole shape.
  if (!room) {
    rec.officialLength[level] = 0;
    FreeMeshBlockList(rec.merged[level]);
    rec.merged[level] = nullptr;
    shapeRecord.chainRecording = 0;
    return;
  }
  const std::vector<SourceVertex>* source = ShapeVertices(shape);
  if (source == nullptr) return;
  FreeMeshBlockList(rec.merged[level]);
  MeshBlock* merged = new MeshBlock;
  merged->textureNumber = rec.texture;
  merged->chainFlag = 1;
  merged->indexStart = *t.indexCursor;
  merged->vertexBase = *t.vertexCursor;
  rec.merged[level] = merged;
  const int count = static_cast<int>(shapeRecord.meshArray.size());
  std::vector<int32_t> map(source->size());
  for (int j = 0; j < rec.officialLength[level]; ++j) {
    const int m = rec.officialMembers[j * MAX_LOD + level];
    if (m < 0 || m >= count) continue;
    // Mesh numbers count from the end of meshArray: with 5 blocks, member 0 is element 4 and
    // member 4 is element 0.
    const MeshBlock* block = shapeRecord.meshArray[static_cast<size_t>(count - 1 - m)];
    float chain[16];
    // A true result ends the merge at this member; those before it stay merged.
    if (StaticChainMatrix(m, shapeRecord, chain)) {
      DebugOutputText("bThereIsAnim !!!! aiOfficialChain[i=%ld][iLoD=%ld]=%ld, pMeshInfo = %lx\n",
                      long(j), long(level), long(m), long(reinterpret_cast<uintptr_t>(block)));
      break;
    }
    float xf[16];
    MultiplyMatrix(StaticAdjustB(), chain, xf);
    MultiplyMatrix(xf, StaticAdjustA(), xf);
    // Vertices are shared only within a member. Each member has its own matrix and texture scale,
    // so a source vertex used by two members needs two copies.
    std::fill(map.begin(), map.end(), -1);
    // The worst case is three new vertices per triangle: 100 triangles need 300 free places in
    // both buffers, even if shared corners use fewer vertices.
    const int tris = block->triangleCount;
    // A member that does not fit what is left stops the merge (the writes stay in the buffers).
    if (*t.indexCursor + 3 * tris > t.indexCapacity ||
        *t.vertexCursor + 3 * tris > t.vertexCapacity) {
      break;
    }
    for (int k = 0; k < tris; ++k) {
      const uint16_t corners[3] = {block->corner0[size_t(k)], block->corner1[size_t(k)],
                                   block->corner2[size_t(k)]};
      // A triangle goes in whole or not at all, so the index list stays in threes.
      if (corners[0] >= source->size() || corners[1] >= source->size() ||
          corners[2] >= source->size()) {
        continue;
      }
      for (uint16_t c : corners) {
        if (map[c] < 0) {
          // Indices are relative to vertexBase: with base 5000 and the cursor at 5002, the corner
          // gets 2. This must be taken before the cursor advances below.
          map[c] = *t.vertexCursor - merged->vertexBase;
          const SourceVertex& s = (*source)[c];
          DrawVertex d{s.x,
                       s.y,
                       s.z,
                       s.nx,
                       s.ny,
                       s.nz,
                       0xFFFFFFFFu,
                       s.u * block->uScale,
                       s.v * block->vScale};
          chain_records::TransformPoint(xf, d.x, d.y, d.z, 1.0f);
          chain_records::TransformPoint(xf, d.nx, d.ny, d.nz, 0.0f);
          t.vertices[(*t.vertexCursor)++] = d;
        }
        t.indices[(*t.indexCursor)++] = static_cast<uint16_t>(map[c]);
      }
      ++merged->triangleCount;
    }
  }
}

// Writes the form ReadChainText reads, such as "Texture 12 LoD 0: 3, 7". Lists of one member are
// left out because ParseChainLine refuses a line without a comma.
std::string WriteChainLines(const StaticShapeRecord& record) {
  std::string out;
  for (int i = 0; i < record.chainCount; ++i) {
    const ChainRecord& r = record.chains[static_cast<size_t>(i)];
    for (int level = 0; level < MAX_LOD; ++level) {
      if (r.officialLength[level] <= 1) continue;
      char text[64];
      std::snprintf(text, sizeof text, "Texture %d LoD %d: ", int(r.texture), level);
      out += text;
      for (int j = 0; j < r.officialLength[level]; ++j) {
        std::snprintf(text, sizeof text, j ? ", %d" : "%d",
                      int(r.officialMembers[j * MAX_LOD + level]));
        out += text;
      }
      out += "\r\n";
    }
  }
  return out;
}

// Returns the number of lines applied; an unreadable line is skipped and the rest still count. A
// later line for the same texture and level replaces the earlier list.
int ReadChainText(StaticShapeRecord* record, const char* text, size_t size) {
  if (record == nullptr || text == nullptr) return 0;
  int applied = 0;
  ModelCursor c{reinterpret_cast<const uint8_t*>(text), size};
  std::string line;
  while (ReadModelLine(c, line)) {
    int texture = 0, level = 0, at = -1;
    // %n is not counted in the result, so success is 2, and at stays -1 when the colon is missing.
    // For "Texture 12 LoD 0: 3, 7" at becomes 18, where the list starts.
    if (std::sscanf(line.c_str(), "Texture %d LoD %d: %n", &texture, &level, &at) != 2 || at < 0 ||
        texture < 0 || texture > 0xFFFF || level < 0 || level >= MAX_LOD) {
      DebugOutputText("Chain file: cannot read the line '%s'\n", line.c_str());
      continue;
    }
    // A file names textures freely: past a bound it adds no more records (each is ~8 KB).
    const bool known =
        std::any_of(record->chains.begin(), record->chains.end(),
                    [&](const ChainRecord& r) { return r.texture == uint16_t(texture); });
    if (!known && record->chainCount >= kMaxChainFileRecords) {
      DebugOutputText("Chain file: too many textures, the line '%s' is skipped\n", line.c_str());
      continue;
    }
    ChainRecord* rec = FindOrAddChainRecord(record, static_cast<uint16_t>(texture));
    if (ParseChainLine(rec, line.c_str() + at, line.c_str(), level)) ++applied;
  }
  return applied;
}

std::string ChainFilePath(int shape) {
  char name[64];
  std::snprintf(name, sizeof name, "Preload\\VBIBModelChains\\%d.txt", shape);
  return platform::os::InstallRoot() + name;
}

// Returns 0 both when the file cannot be read and when no line applied.
int LoadShapeChainFile(StaticShapeRecord* record, int shape) {
  std::string text;
  if (!ReadGameFile(ChainFilePath(shape), text, 1u << 20)) return 0;
  return ReadChainText(record, text.data(), text.size());
}

void TransferChainToGfxCard(ChainRecord* record, StaticShapeRecord* shapeRecord, int shape,
                            int level) {
  if (record == nullptr || shapeRecord == nullptr || level < 0 || level >= MAX_LOD ||
      record->officialLength[level] == 0) {
    return;
  }
  ChainBuffers& chain = TheChainBuffers();
  void* vertices = nullptr;
  void* indices = nullptr;
  // Both locks or neither: if the vertex lock fails, the comma expression unlocks the index buffer
  // and yields false.
  const bool locked = chain.vertexBuffer != nullptr && chain.indexBuffer != nullptr &&
                      !gfx::Failed(chain.indexBuffer->Lock(0, 0, &indices, 0)) &&
                      (!gfx::Failed(chain.vertexBuffer->Lock(0, 0, &vertices, 0)) ||
                       (chain.indexBuffer->Unlock(), indices = nullptr, false));
  // Without the locks the pointers stay null, which MergeChain treats as no room. The cursors
  // point into the shared buffers' state, so each merge continues where the last one ended.
  ChainTarget target;
  target.vertices = locked ? static_cast<DrawVertex*>(vertices) : nullptr;
  target.indices = locked ? static_cast<uint16_t*>(indices) : nullptr;
  target.vertexCursor = &chain.chainVertexCursor;
  target.indexCursor = &chain.chainIndexCursor;
  target.vertexCapacity = chainVertexCapacity;
  target.indexCapacity = chainIndexCapacity;
  MergeChain(*record, *shapeRecord, shape, level, target);
  if (locked) {
    chain.vertexBuffer->Unlock();
    chain.indexBuffer->Unlock();
  }
}
