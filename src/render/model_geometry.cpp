/*
 * Turns the bytes of a static-object block into source vertices, mesh blocks and animation blocks,
 * and writes such a block from source data. The readers share a cursor that each one moves past
 * its own section, so they run in file order: header, vertices, indices, animation. Vertices must
 * be stored before indices, because a triangle is checked against the shape's vertex array. Index
 * readers push blocks onto one shared list, newest first; finishing a block loads its texture and
 * books it as translucent or under a chain record. ConvertVertices and ApplyTextureScales then
 * produce the draw vertices.
 */
#include "render/model_geometry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/debug_phrases.h"
#include "platform/ui/message_box.h"
#include "render/chain_records.h"
#include "render/model_drawing.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"

namespace model_geometry {
namespace {

// vertices and translucent are indexed by shape number. current heads the mesh-block list being
// built, and callers can take it over through CurrentMeshList. anims is one table for the shapes
// together, so a parent is stored as an index into the whole table.
struct State {
  std::vector<SourceVertex> vertices[kStaticShapeRecords];
  int translucent[kStaticShapeRecords] = {};
  MeshBlock* current = nullptr;
  std::vector<AnimBlock> anims;
  int dropped = 0;
  bool droppedWarned = false;
};

// Built on the first call, so code that runs during static initialisation still finds it ready.
State& S() {
  static std::unique_ptr<State> state = std::make_unique<State>();
  return *state;
}

bool ValidShape(int shape) {
  return shape >= 0 && shape < kStaticShapeRecords;
}

// All or nothing: when fewer than n bytes are left, neither the cursor nor out changes, so the
// caller's initial value stands.
bool TakeBytes(ModelCursor& c, void* out, size_t n) {
  if (c.left < n) return false;
  std::memcpy(out, c.p, n);
  c.p += n;
  c.left -= n;
  return true;
}

bool TakeU16(ModelCursor& c, uint16_t& v) {
  uint8_t b[2];
  if (!TakeBytes(c, b, 2)) return false;
  // The low byte comes first whatever the machine's own order: bytes 34 12 (hex) give 0x1234.
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool TakeU32(ModelCursor& c, uint32_t& v) {
  uint8_t b[4];
  if (!TakeBytes(c, b, 4)) return false;
  // Each byte is widened before its shift; as a plain int, a byte of 0x80 or more shifted by 24
  // would run into the sign bit.
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool TakeF32(ModelCursor& c, float& f) {
  uint32_t v;
  if (!TakeU32(c, v)) return false;
  std::memcpy(&f, &v, 4);
  return true;
}

// Clamped to what is left, so a section whose trailing bytes are cut short ends at the end of the
// block instead of failing.
void Skip(ModelCursor& c, size_t n) {
  n = std::min(n, c.left);
  c.p += n;
  c.left -= n;
}

// Counts each dropped triangle over the shapes together, but reports just the first, so a broken
// model does not flood the debug output.
void NoteDroppedTriangle(int shape) {
  State& s = S();
  ++s.dropped;
  if (!s.droppedWarned) {
    s.droppedWarned = true;
    DebugOutputText("Shape %d: a triangle names a vertex the model lacks; dropped\n", shape);
  }
}

// The shape's vertices must be set already. With 4 vertices, indices 0 to 3 pass and 4 drops the
// triangle; an invalid shape number counts as having no vertices, so its triangles are dropped
// too.
bool CheckedTriangle(int shape, int a, int b, int c) {
  const std::vector<SourceVertex>* v = ShapeVertices(shape);
  const int n = v != nullptr ? static_cast<int>(v->size()) : 0;
  if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
    NoteDroppedTriangle(shape);
    return false;
  }
  return true;
}

// A block is finished: its texture loaded, its triangles counted as translucent or its
// texture given a chain record.
void FinishBlock(StaticShapeRecord* record, int shape, const MeshBlock& block) {
  // The load comes before the lookup, so that the entry's texture and flags are read after
  // whatever the load changes in them.
  LoadModelTexture(static_cast<int>(block.textureNumber));
  const TextureInfo* entry = g_textureInfo.Find(static_cast<int>(block.textureNumber));
  // The mask 0xB looks at bits 0, 1 and 3 together and they must equal kTranslucent exactly. An
  // entry that is missing or has no texture counts as not translucent and goes to the chain
  // record.
  const bool translucent = entry != nullptr && entry->texture != nullptr &&
                           (entry->flags & TextureInfoFlags::kEffect) == 0 &&
                           (entry->flags & 0xB) == TextureInfoFlags::kTranslucent;
  if (translucent) {
    // Adds the count as it stands, so a block is finished once, after its last triangle.
    if (ValidShape(shape)) S().translucent[shape] += block.triangleCount;
  } else if (record != nullptr) {
    FindOrAddChainRecord(record, static_cast<uint16_t>(block.textureNumber));
  }
}

// Pushes at the head, so the list runs against file order: blocks A, B, C are linked C, B, A.
MeshBlock* PushBlock() {
  MeshBlock* block = new MeshBlock;
  block->next = S().current;
  S().current = block;
  return block;
}

// The three corner arrays run in parallel, and triangleCount must equal the length of each; add
// triangles through here to keep them in step.
void AddTriangle(MeshBlock& block, uint16_t a, uint16_t b, uint16_t c) {
  block.corner0.push_back(a);
  block.corner1.push_back(b);
  block.corner2.push_back(c);
  ++block.triangleCount;
}

// Floats separated by blanks, tabs or commas; the count read.
int ParseFloats(const char* text, float* out, int most) {
  int n = 0;
  while (n < most) {
    while (*text == ' ' || *text == '\t' || *text == ',') ++text;
    if (*text == '\0') break;
    char* end = nullptr;
    const float f = std::strtof(text, &end);
    // No number starts here. The text left over then makes the result -1: "1 2 x" reads two floats
    // and returns -1, while "1, 2" returns 2.
    if (end == text) break;
    out[n++] = f;
    text = end;
  }
  while (*text == ' ' || *text == '\t' || *text == ',') ++text;
  return *text == '\0' ? n : -1;
}

// The hexadecimal texture number of a material line; the 'd' written after it is not a digit
// of it.
unsigned long MaterialTexture(const char* text) {
  size_t n = 0;
  while (std::isxdigit(static_cast<unsigned char>(text[n])) && n < 16) ++n;
  // "12d" has three hexadecimal characters; the last is dropped and the value is 0x12, that is 18.
  // A lone "d" is kept as the digit 13, since a number needs at least one.
  if (n > 1 && (text[n - 1] == 'd' || text[n - 1] == 'D')) --n;
  unsigned long value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // unsigned long may be 64 bits wide; the mask keeps the same low 32 bits on each platform.
    value = (value << 4 | static_cast<unsigned long>(ch <= '9' ? ch - '0' : ch - 'a' + 10)) &
            0xFFFFFFFFul;
  }
  return value;
}

}  // namespace

void ResetForTests() {
  ClearShapeVertexTables();
  FreeMeshBlockList(S().current);
  S().current = nullptr;
  S().anims.clear();
  S().dropped = 0;
  S().droppedWarned = false;
  for (int& t : S().translucent) t = 0;
}

}  // namespace model_geometry

using model_geometry::S;

// For 10 triangles a list gives 30 indices and a strip 12, as each strip triangle after the first
// adds one index.
int MeshBlockIndexCount(const MeshBlock& block) {
  if (block.primitiveType == 4) return 3 * block.triangleCount;
  if (block.primitiveType == 5) return block.triangleCount + 2;
  platform::ui::ShowMessageBox("Not supported PrimitiveType", "");
  return 0;
}

// Stops on the line's terminator without consuming it; the next call skips it. A caller whose next
// section is binary must therefore take the terminator itself. On false, line keeps its earlier
// content.
bool ReadModelLine(ModelCursor& c, std::string& line) {
  while (c.left > 0 && (*c.p == '\r' || *c.p == '\n')) model_geometry::Skip(c, 1);
  if (c.left == 0) return false;
  line.clear();
  while (c.left > 0 && *c.p != '\r' && *c.p != '\n') {
    // Characters past the limit are still consumed, so the tail of a long line is not taken for a
    // new line. Zero bytes are left out, because the C string functions used on the line would
    // stop at them.
    if (line.size() < static_cast<size_t>(kMaxLineLength) && *c.p != '\0') {
      line.push_back(static_cast<char>(*c.p));
    }
    model_geometry::Skip(c, 1);
  }
  return true;
}

// "Version 2bba" gives version 2 and the format letters b, b, a. On failure *header is untouched,
// but the cursor has already passed the line.
bool ReadStaticHeader(ModelCursor& c, StaticHeader* header) {
  std::string line;
  if (!ReadModelLine(c, line)) return false;
  // The terminator of the header line goes with it.
  if (c.left > 0 && *c.p == '\r') model_geometry::Skip(c, 1);
  // Takes at most one CR and one LF, not a run of them: a binary vertex section may start right
  // here, and a count of 10 begins with the byte 0x0A.
  if (c.left > 0 && *c.p == '\n') model_geometry::Skip(c, 1);
  if (line.compare(0, 7, "Version") != 0) return false;
  size_t i = 7;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  int version = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    // Capped at each digit, so a long run of digits cannot overflow the int: 1000000 * 10 + 9
    // still fits.
    version = std::min(version * 10 + (line[i] - '0'), 1000000);
    ++i;
  }
  StaticHeader h;
  h.version = version;
  // Letters that are absent keep their default 'a', meaning a text section.
  for (int k = 0; k < 3 && i < line.size() && line[i] != ' '; ++k, ++i) h.format[k] = line[i];
  if (header != nullptr) *header = h;
  return true;
}

// Reads up to "end" or the end of the block and keeps what it got in either case. The result
// replaces the shape's earlier vertices, even when it is empty.
int ReadVBFromASCIIInMemory(int shape, ModelCursor& c) {
  if (DebugBitSet(static_cast<DebugBit>(2)))
    DebugOutputText("ReadVBFromASCIIInMemory, iShape = %d\n", shape);
  std::vector<SourceVertex> out;
  std::string line;
  bool full = false;
  while (ReadModelLine(c, line)) {
    if (line == "end") {
      // A binary index section may follow straight after the line's end.
      if (c.left > 0 && *c.p == '\r') model_geometry::Skip(c, 1);
      if (c.left > 0 && *c.p == '\n') model_geometry::Skip(c, 1);
      break;
    }
    if (static_cast<int>(out.size()) >= kMaxModelVertices) {
      if (!full) {
        char text[96];
        std::snprintf(text, sizeof text, "Too many vertices: nVerticesReadSoFar =%d\n",
                      static_cast<int>(out.size()));
        platform::ui::ShowMessageBox(text, "");
        full = true;
      }
      // Surplus lines are read and ignored so that the cursor still arrives behind "end", where
      // the index section starts.
      continue;
    }
    SourceVertex v;
    // sscanf stops at the first mismatch and the remaining fields stay 0, so a line without the
    // imap part has u = v = 0. A malformed line still adds a vertex, which keeps the numbering of
    // the later ones.
    std::sscanf(line.c_str(), "XYZ %f, %f, %f nXYZ %f, %f, %f imap %f, %f, %f, %f", &v.x, &v.y,
                &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v, &v.t2, &v.t3);
    // A zero normal has no direction and cannot be normalised, so a unit vector along y takes its
    // place.
    if (v.nx == 0.0f && v.ny == 0.0f && v.nz == 0.0f) v.ny = 1.0f;
    out.push_back(v);
  }
  const int n = static_cast<int>(out.size());
  SetShapeVertices(shape, std::move(out));
  return n;
}

int ReadVBFromBinaryInMemory(int shape, ModelCursor& c) {
  if (DebugBitSet(static_cast<DebugBit>(2)))
    DebugOutputText("ReadVBFromBinaryInMemory, iShape = %d\n", shape);
  uint16_t count = 0;
  if (!model_geometry::TakeU16(c, count)) return -1;
  // Nine 4-byte floats make 36 bytes a vertex: 100 vertices need 3600 bytes. Checking this up
  // front is why the reads in the loop ignore their results. On -1 the shape's earlier vertices
  // stay.
  if (count > kMaxModelVertices || size_t(count) * 36 > c.left) return -1;
  std::vector<SourceVertex> out(count);
  for (SourceVertex& v : out) {
    float colour;
    model_geometry::TakeF32(c, v.x);
    model_geometry::TakeF32(c, v.y);
    model_geometry::TakeF32(c, v.z);
    model_geometry::TakeF32(c, v.nx);
    model_geometry::TakeF32(c, v.ny);
    model_geometry::TakeF32(c, v.nz);
    // Read just to move the cursor past it; ConvertVertices gives each vertex white instead.
    model_geometry::TakeF32(c, colour);
    model_geometry::TakeF32(c, v.u);
    model_geometry::TakeF32(c, v.v);
    if (v.nx == 0.0f && v.ny == 0.0f && v.nz == 0.0f) v.ny = 1.0f;
  }
  // The section ends with five bytes that carry no data here; WriteStaticObject writes them as
  // zeros.
  model_geometry::Skip(c, 5);
  SetShapeVertices(shape, std::move(out));
  return count;
}

// A material line opens a block, and the triangle lines after it belong to that block. A block is
// finished when the next one opens or the section ends, because its triangle count is complete
// just then.
int ReadIBFromASCIIInMemory(StaticShapeRecord* record, int shape, ModelCursor& c) {
  std::string line;
  MeshBlock* block = nullptr;
  int total = 0;
  bool overfull = false;
  while (ReadModelLine(c, line)) {
    if (line == "end") break;
    if ((line[0] == 'M' || line[0] == 'm') && line.find(',') != std::string::npos) {
      if (block != nullptr) model_geometry::FinishBlock(record, shape, *block);
      block = model_geometry::PushBlock();
      float us = 1.0f, vs = 1.0f;
      int at = -1;
      // %n stores the offset of the texture number, and does so just when the text before it
      // matched; otherwise at stays -1 and the texture is 0. In "Mat 1, 1, 12d" it points at
      // "12d".
      std::sscanf(line.c_str(), "%*s %f, %f, %n", &us, &vs, &at);
      const unsigned long texture =
          at >= 0 ? model_geometry::MaterialTexture(line.c_str() + at) : 0;
      block->uScale = us;
      block->vScale = vs;
      block->textureNumber = static_cast<uint32_t>(texture & 0xFFFF);
      block->goOn = line.find("GoOn") != std::string::npos ? 1 : 0;
      continue;
    }
    // Triangles ahead of the first material line have no block to go to and are skipped.
    if (block == nullptr) continue;
    int a = 0, b = 0, d = 0;
    if (std::sscanf(line.c_str(), "%d, %d, %d", &a, &b, &d) != 3) continue;
    if (block->triangleCount >= kMaxBlockTriangles) {
      if (!overfull) DebugOutputText("Shape %d: a mesh block over 30000 triangles\n", shape);
      overfull = true;
      continue;
    }
    // Checked as ints, before the narrowing below: 65536 cast to 16 bits would become vertex 0 and
    // pass.
    if (!model_geometry::CheckedTriangle(shape, a, b, d)) continue;
    model_geometry::AddTriangle(*block, uint16_t(a), uint16_t(b), uint16_t(d));
    ++total;
  }
  if (block != nullptr) model_geometry::FinishBlock(record, shape, *block);
  return total;
}

int ReadIBFromBinaryInMemory(StaticShapeRecord* record, int shape, ModelCursor& c, int version) {
  // Read into a list of our own first, so that a block that does not fit leaves nothing.
  MeshBlock* saved = S().current;
  S().current = nullptr;
  // The earlier list is detached in saved, so this frees just the new blocks. None of them has
  // been finished yet, so no texture load or translucent count has to be undone.
  auto fail = [&] {
    FreeMeshBlockList(S().current);
    S().current = saved;
    return -1;
  };
  uint16_t blocks = 0;
  if (!model_geometry::TakeU16(c, blocks)) return fail();
  int total = 0;
  for (int i = 0; i < blocks; ++i) {
    uint16_t texture = 0;
    uint8_t goOn = 0;
    uint32_t triangles = 0;
    if (!model_geometry::TakeU16(c, texture)) return fail();
    // The goOn byte exists from version 2 on; in a version 1 section it stays 0.
    if (version > 1 && !model_geometry::TakeBytes(c, &goOn, 1)) return fail();
    if (!model_geometry::TakeU32(c, triangles)) return fail();
    // Three 16-bit indices make 6 bytes a triangle. The check ensures that the reads below
    // succeed.
    if (triangles > uint32_t(kMaxBlockTriangles) || size_t(triangles) * 6 > c.left) return fail();
    MeshBlock* block = model_geometry::PushBlock();
    block->textureNumber = texture;
    block->goOn = goOn;
    for (uint32_t t = 0; t < triangles; ++t) {
      uint16_t a = 0, b = 0, d = 0;
      model_geometry::TakeU16(c, a);
      model_geometry::TakeU16(c, b);
      model_geometry::TakeU16(c, d);
      if (!model_geometry::CheckedTriangle(shape, a, b, d)) continue;
      model_geometry::AddTriangle(*block, a, b, d);
      ++total;
    }
  }
  model_geometry::Skip(c, 5);
  // The blocks read go on top of what the list held, finished in file order.
  std::vector<MeshBlock*> order;
  for (MeshBlock* b = S().current; b != nullptr; b = b->next) order.push_back(b);
  // The list is newest first, so its last element is the file's first block. For file order A, B
  // over an old list S: order is B, A; A is linked to S, and the list reads B, A, S.
  if (!order.empty()) order.back()->next = saved;
  if (order.empty()) S().current = saved;
  // Walked backwards to finish blocks in file order, the order in which the text reader finishes
  // them.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    model_geometry::FinishBlock(record, shape, **it);
  }
  return total;
}

// Stops at the first malformed block but keeps those already appended. A parent is written
// relative to the shape's first block: with firstBlockOfShape 10, "Parent: 2" is stored as 12.
void ReadMeshAnimation(ModelCursor& c, int firstBlockOfShape, int meshCount) {
  std::vector<AnimBlock>& table = S().anims;
  const size_t firstNew = table.size();
  std::string line;
  auto problem = [&](const std::string& l) {
    DebugOutputText("problem reading this animation block: '%s'", l.c_str());
  };
  while (ReadModelLine(c, line)) {
    if (line == "end") break;
    int mesh = 0, keys = 0, animId = 0, parent = -1;
    const int got = std::sscanf(line.c_str(), "Mesh %d NumTrafos %d AnimID %d: Parent: %d", &mesh,
                                &keys, &animId, &parent);
    const int parentIndex = got == 4 ? firstBlockOfShape + parent : -1;
    // A parent must already be in the table, so links point backwards and cannot form a loop. The
    // limit on animId protects the arrays it indexes below.
    if (got < 3 || keys < 1 || keys >= kMaxAnimKeys || animId < 0 || animId >= kAnimIds ||
        mesh < 0 || mesh >= meshCount ||
        (got == 4 &&
         (parent < 0 || parentIndex < firstBlockOfShape || parentIndex >= int(table.size()))) ||
        int(table.size()) >= kMaxAnimBlocks) {
      problem(line);
      break;
    }
    AnimBlock block;
    block.mesh = mesh;
    block.keyCount = keys;
    block.animId = animId;
    block.parent = parentIndex;
    bool ok = true;
    for (int k = 0; k < keys && ok; ++k) {
      if (!ReadModelLine(c, line)) {
        ok = false;
        break;
      }
      float values[13];
      const char* text = line.c_str();
      float keyValue = 0.0f;
      // The key value before the colon is optional; a line without a colon has the value 0.
      const char* colon = std::strchr(text, ':');
      if (colon != nullptr) {
        char* end = nullptr;
        keyValue = std::strtof(text, &end);
        if (end == text) ok = false;
        text = colon + 1;
      }
      if (!ok || model_geometry::ParseFloats(text, values, 12) != 12) {
        ok = false;
        break;
      }
      block.keyValues[k] = keyValue;
      float* m = block.keys[k];
      // Twelve numbers, four rows of three, fill a 4x4 matrix whose last column is 0, 0, 0, 1.
      // values[9] to values[11] land in m[12] to m[14], the translation row.
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 3; ++col) m[r * 4 + col] = values[r * 3 + col];
        m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
      }
    }
    if (!ok) {
      problem(line);
      break;
    }
    table.push_back(block);
  }
  // Key values normalised to 0..255 per AnimID over the new blocks.
  float lo[kAnimIds], hi[kAnimIds];
  // lo and hi hold nothing until seen is nonzero for that ID; the first value sets both. Blocks
  // before firstNew stay out, since they were normalised in an earlier call.
  int seen[kAnimIds] = {};
  for (size_t i = firstNew; i < table.size(); ++i) {
    const AnimBlock& b = table[i];
    for (int k = 0; k < b.keyCount; ++k) {
      const float v = b.keyValues[k];
      if (seen[b.animId]++ == 0) {
        lo[b.animId] = hi[b.animId] = v;
      } else {
        lo[b.animId] = std::min(lo[b.animId], v);
        hi[b.animId] = std::max(hi[b.animId], v);
      }
    }
  }
  for (size_t i = firstNew; i < table.size(); ++i) {
    AnimBlock& b = table[i];
    const int id = b.animId;
    if (seen[id] == 0) {
      DebugOutputText("!notFirstTime[myAnimID] \n");
      continue;
    }
    // With a zero range the division below has no meaning, so the values stay as read. ID 123 with
    // a single value skips the message.
    if (hi[id] <= lo[id]) {
      if (!(id == 123 && seen[id] == 1)) {
        DebugOutputText("myAnimID = %ld: afMinTime[myAnimID] (%f) >= afMaxTime[myAnimID] (%f)\n",
                        long(id), double(lo[id]), double(hi[id]));
      }
      continue;
    }
    for (int k = 0; k < b.keyCount; ++k) {
      // Values 10, 20 and 30 of one ID become 0, 127.5 and 255.
      b.keyValues[k] = 255.0f * (b.keyValues[k] - lo[id]) / (hi[id] - lo[id]);
    }
  }
}

// dest needs room for the cursor plus the shape's vertex count. t2 and t3 are not carried over; an
// invalid shape leaves the cursor where it was.
void ConvertVertices(int shape, DrawVertex* dest, int32_t& cursor) {
  const std::vector<SourceVertex>* v = ShapeVertices(shape);
  if (v == nullptr) return;
  for (const SourceVertex& s : *v) {
    dest[cursor++] = DrawVertex{s.x, s.y, s.z, s.nx, s.ny, s.nz, 0xFFFFFFFFu, s.u, s.v};
  }
}

// dest must point at the vertex that index 0 of the list means. "First block" is first in list
// order, so of two blocks sharing a vertex, the one later in the file sets its scale. Call it once
// per conversion: it multiplies in place.
void ApplyTextureScales(DrawVertex* dest, int vertexCount) {
  if (vertexCount <= 0) return;
  std::vector<uint8_t> done(static_cast<size_t>(vertexCount), 0);
  for (MeshBlock* b = S().current; b != nullptr; b = b->next) {
    const std::vector<uint16_t>* corners[3] = {&b->corner0, &b->corner1, &b->corner2};
    for (const std::vector<uint16_t>* list : corners) {
      for (uint16_t i : *list) {
        if (i >= vertexCount || done[i] != 0) continue;
        done[i] = 1;
        dest[i].u *= b->uScale;
        dest[i].v *= b->vScale;
      }
    }
  }
}

// Deletes the blocks themselves; whatever node and indexList point to is left alone.
void FreeMeshBlockList(MeshBlock* head) {
  while (head != nullptr) {
    MeshBlock* next = head->next;
    delete head;
    head = next;
  }
}

void ClearShapeVertexTables() {
  // Swapping with an empty vector gives the memory back, where clear() may keep the capacity.
  for (auto& v : S().vertices) std::vector<SourceVertex>().swap(v);
}

// Null means an invalid shape number; a valid shape without a model gives an empty array.
const std::vector<SourceVertex>* ShapeVertices(int shape) {
  return model_geometry::ValidShape(shape) ? &S().vertices[shape] : nullptr;
}

void SetShapeVertices(int shape, std::vector<SourceVertex> vertices) {
  if (model_geometry::ValidShape(shape)) S().vertices[shape] = std::move(vertices);
}

// Returned by reference so that a caller can take the list and set the head to null.
MeshBlock*& CurrentMeshList() {
  return S().current;
}

// Appending may move the elements, so hold indices into the table, not pointers, across
// ReadMeshAnimation.
std::vector<AnimBlock>& AnimBlocks() {
  return S().anims;
}

int& ShapeTranslucentTriangles(int shape) {
  static int none = 0;
  // Cleared on each such call, so what one caller adds for an invalid shape is not seen by the
  // next.
  if (!model_geometry::ValidShape(shape)) return none = 0;
  return S().translucent[shape];
}

int DroppedTriangles() {
  return S().dropped;
}

// ---- the writer ----

namespace model_geometry {
namespace {

void PutU16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& o, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(o, v);
}
void PutText(std::vector<uint8_t>& o, const std::string& s) {
  o.insert(o.end(), s.begin(), s.end());
}
// Cuts at 511 characters; the longest line made here, ten floats of a vertex, stays well below
// that.
std::string Fmt(const char* format, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace
}  // namespace model_geometry

// Writes what the readers above take, section by section. A binary vertex section does not carry
// t2 and t3, and a binary index section does not carry the texture scales.
std::vector<uint8_t> WriteStaticObject(const StaticObjectSource& src, int version,
                                       bool binaryVertices, bool binaryIndices) {
  using namespace model_geometry;
  std::vector<uint8_t> o;
  PutText(o, Fmt("Version %d%c%ca\r\n", version, binaryVertices ? 'b' : 'a',
                 binaryIndices ? 'b' : 'a'));
  if (binaryVertices) {
    PutU16(o, static_cast<uint16_t>(src.vertices.size()));
    for (const SourceVertex& v : src.vertices) {
      for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) PutF32(o, f);
      // Fills the colour slot, which keeps the 36-byte layout; the reader discards it.
      PutU32(o, 0xFFFFFFFFu);
      PutF32(o, v.u);
      PutF32(o, v.v);
    }
    o.insert(o.end(), 5, 0);
  } else {
    for (const SourceVertex& v : src.vertices) {
      // Nine significant digits are enough to bring a float back exactly.
      PutText(o, Fmt("XYZ %.9g, %.9g, %.9g nXYZ %.9g, %.9g, %.9g imap %.9g, %.9g, %.9g, %.9g\r\n",
                     v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, v.t2, v.t3));
    }
    PutText(o, "end\r\n");
  }
  if (binaryIndices) {
    PutU16(o, static_cast<uint16_t>(src.blocks.size()));
    for (const StaticBlockSource& b : src.blocks) {
      PutU16(o, b.texture);
      if (version > 1) o.push_back(b.goOn);
      PutU32(o, static_cast<uint32_t>(b.triangles.size()));
      for (const auto& t : b.triangles) {
        for (uint16_t i : t) PutU16(o, i);
      }
    }
    o.insert(o.end(), 5, 0);
  } else {
    for (const StaticBlockSource& b : src.blocks) {
      // The 'd' closes the hexadecimal number, and MaterialTexture takes it off again.
      PutText(o, Fmt("Mat %.9g, %.9g, %xd%s\r\n", b.uScale, b.vScale, unsigned(b.texture),
                     b.goOn ? " GoOn" : ""));
      for (const auto& t : b.triangles) PutText(o, Fmt("%d, %d, %d\r\n", t[0], t[1], t[2]));
    }
    PutText(o, "end\r\n");
  }
  for (const AnimBlockSource& a : src.anims) {
    if (a.parent >= 0) {
      PutText(o, Fmt("Mesh %d NumTrafos %d AnimID %d: Parent: %d\r\n", a.mesh, int(a.keys.size()),
                     a.animId, a.parent));
    } else {
      PutText(o, Fmt("Mesh %d NumTrafos %d AnimID %d:\r\n", a.mesh, int(a.keys.size()), a.animId));
    }
    for (const AnimKeySource& k : a.keys) {
      std::string line = Fmt("%.9g: ", k.value);
      // The first number has no leading blank because the text before it already ends with one.
      for (int i = 0; i < 12; ++i) line += Fmt(i ? " %.9g" : "%.9g", k.rows[i]);
      PutText(o, line + "\r\n");
    }
  }
  PutText(o, "end\r\n");
  return o;
}
