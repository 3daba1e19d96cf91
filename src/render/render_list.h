#pragma once
// The render lists: primitives are not drawn when they are handed over but queued, with the
// state current at that moment, in one of eight lists (two vertex layouts by four kinds), and
// drawn together at the end of the scene or when a caller flushes. Opaque lists are drawn
// sorted by their first stage's texture, so that texture changes are few; the transparent list
// is drawn back to front by each entry's sort key.
//
//   RenderEntry* entry = nullptr;
//   void* vertices = list.AddPolygon(4, &entry);   // fill 4 vertices now, set the entry's state
//   ...
//   list.Flush(1);
//
// Vertices of points, lines and opaque polygons go straight into the list's locked dynamic
// vertex buffer; transparent polygons are staged in memory and copied into the buffer in sorted
// batches of fewer than kBatchLimit vertices when flushed. Draw thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/d3d9_device.h"
#include "render/texture_entry.h"

class Renderer;

// The two vertex layouts of the lists, as the primitives fill them.
struct ScreenVertex {  // layout 0: pre-transformed
  float x, y, z, rhw;
  gfx::D3DCOLOR diffuse;
  gfx::D3DCOLOR specular;  // alpha: the fog factor
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(ScreenVertex) == 40);

struct WorldVertex {  // layout 1: 3D
  float x, y, z;
  float nx, ny, nz;
  gfx::D3DCOLOR diffuse;
  gfx::D3DCOLOR specular;  // alpha: the fog factor
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(WorldVertex) == 48);

constexpr gfx::DWORD kScreenVertexFvf = 0x2C4;
constexpr gfx::DWORD kWorldVertexFvf = 0x2D2;

enum RenderListKind : int {
  kListPoints = 0,
  kListLines = 1,
  kListOpaque = 2,
  kListTransparent = 3,
};

// One queued primitive (or a run of points).
struct RenderEntry {
  RenderEntry* next = nullptr;  // the chain runs newest first
  uint32_t vertexCount = 0;
  // Index into the vertex buffer, or for the transparent list into the staging array (which
  // holds more vertices than 16 bits can count).
  uint32_t firstVertex = 0;
  TextureRef textures[6];  // an empty reference leaves the stage as bound
  int block = 0;
  gfx::DWORD flags = 0;
  const gfx::D3DMATRIX* object = nullptr;  // layout 1 only
  const gfx::D3DMATRIX* viewer = nullptr;
  const gfx::D3DMATRIX* projection = nullptr;
  uint32_t sortKey = 0;     // larger keys are drawn first in the transparent list
  uint32_t textureKey = 0;  // the first stage's texture, as the opaque lists sort by it
};

// The key by which opaque entries are grouped: equal textures give equal keys.
uint32_t TextureSortKey(const TextureRef& texture);

// Draw counts of the render lists, for the 3D library's statistics and the benchmarks.
struct RenderListStats {
  uint64_t drawEntries = 0;  // DrawEntries calls
  uint64_t deviceDraws = 0;  // DrawPrimitive and DrawIndexedPrimitive calls
};
extern RenderListStats g_renderListStats;

class RenderList {
 public:
  static constexpr uint32_t kVertexCapacity = 2048;
  static constexpr uint32_t kTransparentCapacity = 131070;
  static constexpr uint32_t kBatchLimit = 2048;
  static constexpr uint32_t kIndexBufferBytes = 16384;

  RenderList() = default;
  ~RenderList();
  RenderList(const RenderList&) = delete;
  RenderList& operator=(const RenderList&) = delete;

  // Makes the list's buffers on the device and binds them; 0, or non-zero when a buffer could
  // not be made (the failure is reported and nothing is kept).
  int Init(Renderer* owner, gfx::Device* device, int vertexFormat, int kind);
  // Releases the buffers and the entries; anything queued is dropped.
  void Release();

  // Queues a primitive of n vertices and returns where its vertices go (in the list's layout),
  // or null when n is too small for the list's primitives or too large for the list to hold.
  // A list that would be full is flushed (sorted) first.
  void* AddPolygon(uint32_t n, RenderEntry** entry);
  // Queues one point; a point right after a point extends that point's entry.
  void* AddPoint(RenderEntry** entry, int block, gfx::DWORD flags);
  // Draws what is queued (sorted when asked) and empties the list.
  int Flush(int sort);
  // Draws `count` entries of the chain from `first`.
  int DrawEntries(RenderEntry* first, int count);

  bool Ready() const { return entries_ != nullptr; }
  int Kind() const { return kind_; }
  int VertexFormat() const { return format_; }
  int EntryCount() const { return entryCount_; }
  uint32_t VertexCount() const { return vertexCount_; }
  uint32_t VertexCapacity() const { return vertexCapacity_; }
  RenderEntry* Head() const { return head_; }
  // The transparent list's staged vertex [index] (null for other lists or past the queued
  // vertices).
  const void* StagedVertex(uint32_t index) const {
    return staging_ && index < vertexCount_
               ? staging_.get() + static_cast<size_t>(index) * VertexSize()
               : nullptr;
  }
  // The largest primitive the list takes.
  uint32_t MaxPrimitiveVertices() const;

 private:
  uint32_t VertexSize() const { return format_ == 0 ? 40 : 48; }
  bool LockVertices();
  void UnlockVertices();
  void Empty();
  // Draws the pending vertices or indices of DrawEntries.
  void DrawPending(uint32_t start, uint32_t count);

  Renderer* owner_ = nullptr;
  gfx::Device* device_ = nullptr;
  uint32_t vertexCapacity_ = 0;
  uint32_t batchLimit_ = kBatchLimit;
  int format_ = 0;
  uint32_t entryCapacity_ = 0;
  int kind_ = 0;
  int perPrimitive_ = 1;
  std::unique_ptr<uint8_t[]> staging_;
  std::unique_ptr<RenderEntry[]> entries_;
  RenderEntry* head_ = nullptr;
  int entryCount_ = 0;
  uint32_t vertexCount_ = 0;
  uint32_t pointMark_ = 0;
  uint8_t* write_ = nullptr;
  gfx::VertexBuffer* vertexBuffer_ = nullptr;
  gfx::IndexBuffer* indexBuffer_ = nullptr;
  bool locked_ = false;
};
