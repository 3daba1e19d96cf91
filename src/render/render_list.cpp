/*
 * Collects primitives as entries in a linked chain and later turns them into device draws, merging
 * neighbours that share state into one call. Init must succeed before anything is queued; it makes
 * the buffers first and the entry array last, so Ready() also means the buffers exist. AddPolygon
 * and AddPoint hand out vertex memory and push an entry on the chain, calling Flush when room runs
 * out. Flush sorts the chain, copies transparent vertices into the buffer batch by batch, and
 * passes entries to DrawEntries, which unlocks the buffer, sets state and draws. The lock flag,
 * write pointer and vertex count must stay in step across these calls.
 */
#include "render/render_list.h"

#include <cstdio>
#include <cstring>

#include "core/debug_phrases.h"
#include "core/radix_sort.h"
#include "render/render_math.h"
#include "render/renderer.h"
#include "render/renderer_checks.h"
#include "render/state_cache.h"

RenderListStats g_renderListStats;

namespace {

using renderer_checks::Checked;

// Indexed by kind. Opaque and transparent polygons both become triangle lists, since DrawEntries
// splits each polygon into triangles through the index buffer.
constexpr gfx::D3DPRIMITIVETYPE kPrimitiveOfKind[4] = {
    gfx::D3DPT_POINTLIST, gfx::D3DPT_LINELIST, gfx::D3DPT_TRIANGLELIST, gfx::D3DPT_TRIANGLELIST};
// 16384 bytes hold 8192 indices. A batch has at most 2047 vertices, and even one polygon of that
// size needs 3 * 2045 = 6135, so a full batch fits.
constexpr uint32_t kIndexCapacity = RenderList::kIndexBufferBytes / sizeof(uint16_t);
// Batches larger than a 16-bit count are logged before they are drawn.
constexpr uint32_t kLargeBatch = 65535;

void LogLargeBatch(const char* what, uint32_t count) {
  char text[64];
  // With the four-letter names passed here and a ten-digit count, the line takes 34 bytes with its
  // terminator; snprintf would cut a longer one.
  std::snprintf(text, sizeof text, "DRAW_PRIMITIVE: %s%u !\n", what, count);
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

// Takes the pointer by reference so that it is nulled in place, which lets Release run again
// without a double release.
template <typename T>
void ReleaseBuffer(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

uint32_t TextureSortKey(const TextureRef& texture) {
  // The entry's address is unique while the renderer lives; its low bits are alignment.
  const uintptr_t address = reinterpret_cast<uintptr_t>(texture.entry);
  // Two textures may still share a key. That costs grouping but not correctness, as DrawEntries
  // compares the references themselves.
  return static_cast<uint32_t>(address >> 4) ^ texture.generation;
}

// The device must outlive the list, because Release unbinds and unlocks through it.
RenderList::~RenderList() {
  Release();
}

// Starts with Release, so a list can be initialised again with another layout or kind.
// Out-of-range kinds are clamped to 0..3, and any layout other than 0 becomes 1.
int RenderList::Init(Renderer* owner, gfx::Device* device, int vertexFormat, int kind) {
  Release();
  owner_ = owner;
  device_ = device;
  format_ = vertexFormat == 0 ? 0 : 1;
  kind_ = kind < 0 ? 0 : (kind > 3 ? 3 : kind);
  // Vertices per primitive: 1 for points, 2 for lines, 3 for both polygon kinds (kind 3 would give
  // 4 and is capped).
  perPrimitive_ = kind_ + 1 > 3 ? 3 : kind_ + 1;
  vertexCapacity_ = kind_ == kListTransparent ? kTransparentCapacity : kVertexCapacity;
  batchLimit_ = kBatchLimit;
  // Sized for the smallest primitive: 2048 / 3 = 682 opaque entries, 131070 / 3 = 43690
  // transparent ones.
  entryCapacity_ = vertexCapacity_ / static_cast<uint32_t>(perPrimitive_);

  const gfx::DWORD usage = gfx::D3DUSAGE_DYNAMIC | gfx::D3DUSAGE_WRITEONLY;
  // The buffer holds one batch for every kind, 2048 * 48 = 98304 bytes in layout 1. Lists written
  // directly have that same vertex capacity; the transparent list exceeds it and therefore needs
  // staging.
  if (!Checked(device_->CreateVertexBuffer(batchLimit_ * VertexSize(), usage,
                                           format_ == 0 ? kScreenVertexFvf : kWorldVertexFvf,
                                           gfx::D3DPOOL_DEFAULT, &vertexBuffer_),
               __LINE__) ||
      vertexBuffer_ == nullptr) {
    Release();
    return 1;
  }
  if (kind_ >= kListOpaque) {
    if (!Checked(device_->CreateIndexBuffer(kIndexBufferBytes, usage, gfx::D3DFMT_INDEX16,
                                            gfx::D3DPOOL_DEFAULT, &indexBuffer_),
                 __LINE__) ||
        indexBuffer_ == nullptr) {
      Release();
      return 1;
    }
  }
  // Allocated after the buffers, so that a failed Init leaves Ready() false and the add methods
  // return null.
  entries_.reset(new RenderEntry[entryCapacity_]());
  if (kind_ == kListTransparent) {
    staging_.reset(new uint8_t[static_cast<size_t>(vertexCapacity_) * VertexSize()]());
  }
  SetStreamSourceCached(device_, vertexBuffer_, VertexSize());
  if (indexBuffer_ != nullptr) Checked(device_->SetIndices(indexBuffer_), __LINE__);
  Checked(device_->SetVertexDeclaration(g_vertexDeclarations[format_]), __LINE__);
  Empty();
  return 0;
}

// Unlocks and unbinds before releasing, so the device is not left pointing at buffers this list
// has given up. Calling it twice, or before Init, does nothing harmful because each step tests its
// pointer.
void RenderList::Release() {
  if (locked_ && vertexBuffer_ != nullptr) vertexBuffer_->Unlock();
  locked_ = false;
  write_ = nullptr;
  if (device_ != nullptr && vertexBuffer_ != nullptr) {
    // The cache must not keep a stream that is about to go.
    SetStreamSourceCached(device_, nullptr, 0);
  }
  if (device_ != nullptr && indexBuffer_ != nullptr) device_->SetIndices(nullptr);
  ReleaseBuffer(indexBuffer_);
  ReleaseBuffer(vertexBuffer_);
  entries_.reset();
  staging_.reset();
  Empty();
}

// Resets the bookkeeping but not the lock or the entry slots; a slot is cleared when it is next
// handed out.
void RenderList::Empty() {
  head_ = nullptr;
  entryCount_ = 0;
  vertexCount_ = 0;
  pointMark_ = 0;
}

uint32_t RenderList::MaxPrimitiveVertices() const {
  // Transparent entries are copied into the buffer whole, so one must fit a batch; other
  // lists hold fewer than their capacity.
  return kind_ == kListTransparent ? batchLimit_ - 1 : vertexCapacity_ - 1;
}

bool RenderList::LockVertices() {
  if (locked_) return true;
  void* data = nullptr;
  // The discard flag lets the driver hand over fresh memory while earlier draws still read the old
  // contents. Nothing written before survives, so directly written lists keep one lock from their
  // first vertex until they are drawn.
  if (!Checked(vertexBuffer_->Lock(0, 0, &data, gfx::D3DLOCK_DISCARD), __LINE__) ||
      data == nullptr) {
    return false;
  }
  locked_ = true;
  // Writing restarts at the buffer's first byte, which matches a vertex count of zero.
  write_ = static_cast<uint8_t*>(data);
  return true;
}

void RenderList::UnlockVertices() {
  if (!locked_) return;
  locked_ = false;
  write_ = nullptr;
  Checked(vertexBuffer_->Unlock(), __LINE__);
}

// The caller must fill the returned vertices and the entry before the list is flushed, and a later
// add may flush it. A refused request, or a failed lock, returns null and leaves *entry null.
void* RenderList::AddPolygon(uint32_t n, RenderEntry** entry) {
  if (entry != nullptr) *entry = nullptr;
  if (!Ready() || n < static_cast<uint32_t>(perPrimitive_) || n > MaxPrimitiveVertices()) {
    return nullptr;
  }
  // The list stays one short of full: with 2040 vertices queued, 7 more fit, but 8 make 2048 and
  // flush first. After the flush, anything MaxPrimitiveVertices admits has room.
  if (vertexCount_ + n >= vertexCapacity_ ||
      static_cast<uint32_t>(entryCount_) + 1 >= entryCapacity_) {
    Flush(1);
  }
  uint8_t* vertices = nullptr;
  if (kind_ == kListTransparent) {
    vertices = staging_.get() + static_cast<size_t>(vertexCount_) * VertexSize();
  } else {
    if (!LockVertices()) return nullptr;
    vertices = write_;
    write_ += static_cast<size_t>(n) * VertexSize();
  }
  RenderEntry& queued = entries_[entryCount_++];
  // The slot may hold an entry from an earlier round, whose textures and matrices must not leak
  // into this one.
  queued = RenderEntry{};
  queued.vertexCount = n;
  queued.firstVertex = vertexCount_;
  queued.next = head_;
  head_ = &queued;
  vertexCount_ += n;
  if (entry != nullptr) *entry = &queued;
  return vertices;
}

void* RenderList::AddPoint(RenderEntry** entry, int block, gfx::DWORD flags) {
  if (entry != nullptr) *entry = nullptr;
  if (!Ready()) return nullptr;
  if (vertexCount_ + 1 >= vertexCapacity_ ||
      static_cast<uint32_t>(entryCount_) + 1 >= entryCapacity_) {
    Flush(1);
  }
  if (!LockVertices()) return nullptr;
  // A point right after a point drawn the same way extends its entry; a point with another
  // block or flags word starts its own, so that it is drawn as it was asked for.
  if (entryCount_ > 0 && vertexCount_ == pointMark_ && head_->block == block &&
      head_->flags == flags) {
    ++head_->vertexCount;
  } else {
    RenderEntry& queued = entries_[entryCount_++];
    queued = RenderEntry{};
    queued.vertexCount = 1;
    queued.firstVertex = vertexCount_;
    queued.block = block;
    queued.flags = flags;
    queued.next = head_;
    head_ = &queued;
  }
  // This may be an entry that already covers earlier points, so a change made through it applies
  // to the whole run.
  if (entry != nullptr) *entry = head_;
  void* vertex = write_;
  write_ += VertexSize();
  ++vertexCount_;
  pointMark_ = vertexCount_;
  return vertex;
}

// Without sorting, the chain is drawn newest first, as the add methods push at its head. The
// result is 0 even when a device call fails.
int RenderList::Flush(int sort) {
  if (!Ready() || entryCount_ == 0 || head_ == nullptr) {
    Empty();
    return 0;
  }
  if (sort) {
    if (kind_ == kListTransparent) {
      // The sorts find the key and the link by byte offset and relink the entries; vertices stay
      // where they are, and firstVertex still finds them.
      head_ = RadixSortList(head_, offsetof(RenderEntry, sortKey), offsetof(RenderEntry, next));
    } else {
      head_ = RadixSortListB(head_, offsetof(RenderEntry, textureKey), offsetof(RenderEntry, next));
    }
  }
  if (kind_ != kListTransparent) {
    DrawEntries(head_, entryCount_);
  } else {
    const uint32_t size = VertexSize();
    RenderEntry* next = head_;
    while (next != nullptr) {
      // Each batch needs a new lock, since DrawEntries unlocked the buffer for the one before. If
      // locking fails, the remaining entries are dropped by the Empty below.
      if (!LockVertices()) break;
      RenderEntry* first = next;
      int count = 0;
      uint32_t total = 0;
      // Whole vertices are copied: the fields the entry's block does not read are as harmless
      // as whatever the buffer held.
      while (next != nullptr && total + next->vertexCount < batchLimit_) {
        std::memcpy(write_ + static_cast<size_t>(total) * size,
                    staging_.get() + static_cast<size_t>(next->firstVertex) * size,
                    static_cast<size_t>(next->vertexCount) * size);
        // Changes from a staging index to a buffer index, which also brings it within 16 bits for
        // the index buffer. The staging position is lost, so an entry can be copied once only.
        next->firstVertex = total;
        total += next->vertexCount;
        ++count;
        next = next->next;
      }
      if (count == 0) {
        // Not reached: AddPolygon refuses a primitive no batch can hold.
        UnlockVertices();
        break;
      }
      // The chain is not cut between batches; the count stops DrawEntries before the next batch's
      // entries.
      DrawEntries(first, count);
    }
  }
  // Later drawing outside the list should not inherit the last entry's textures, depth test or
  // fog.
  SetTextureCached(device_, 0, TextureRef{});
  SetTextureCached(device_, 1, TextureRef{});
  device_->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  device_->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  Empty();
  return 0;
}

// The count is in indices for polygons and in vertices otherwise: 12 indices are 4 triangles, 6
// line vertices are 3 lines. A zero count returns early, so callers may flush without checking.
void RenderList::DrawPending(uint32_t start, uint32_t count) {
  if (count == 0) return;
  if (kind_ >= kListOpaque) {
    if (count > kLargeBatch) LogLargeBatch("iNum", count);
    Checked(
        device_->DrawIndexedPrimitive(kPrimitiveOfKind[kind_], 0, 0, batchLimit_, start, count / 3),
        __LINE__);
  } else {
    if (count > kLargeBatch) LogLargeBatch("vNum", count);
    Checked(device_->DrawPrimitive(kPrimitiveOfKind[kind_], start,
                                   count / static_cast<uint32_t>(perPrimitive_)),
            __LINE__);
  }
  ++g_renderListStats.deviceDraws;
}

// Makes two passes over the same entries for polygons: the first writes all triangle indices, the
// second sets state and draws ranges of them. Both must visit entries in the same order and count
// the same indices, or ranges would cover the wrong polygons.
int RenderList::DrawEntries(RenderEntry* first, int count) {
  if (!Ready() || first == nullptr || count <= 0) return 0;
  // Direct3D 9 requires a buffer to be unlocked before it is drawn from.
  UnlockVertices();
  const bool indexed = kind_ >= kListOpaque;
  if (indexed) {
    void* data = nullptr;
    if (!Checked(indexBuffer_->Lock(0, 0, &data, gfx::D3DLOCK_DISCARD), __LINE__) ||
        data == nullptr) {
      return 0;
    }
    uint16_t* indices = static_cast<uint16_t*>(data);
    uint32_t written = 0;
    int n = 0;
    for (RenderEntry* e = first; e != nullptr && n < count; e = e->next, ++n) {
      // A polygon of n vertices is a fan of n - 2 triangles. A quad at vertex 100 gives 100, 101,
      // 102 and 100, 102, 103. AddPolygon refuses fewer than three vertices here, so the unsigned
      // subtraction does not wrap.
      const uint32_t fan = 3 * (e->vertexCount - 2);
      // A list never holds more triangles than the buffer's indices; stop short if it did.
      if (written + fan > kIndexCapacity) break;
      for (uint32_t i = 0; i + 2 < e->vertexCount; ++i) {
        indices[written++] = static_cast<uint16_t>(e->firstVertex);
        indices[written++] = static_cast<uint16_t>(e->firstVertex + i + 1);
        indices[written++] = static_cast<uint16_t>(e->firstVertex + i + 2);
      }
    }
    Checked(indexBuffer_->Unlock(), __LINE__);
    Checked(device_->SetIndices(indexBuffer_), __LINE__);
  }

  // Another list may have bound its own buffer and layout since, so both are set on every call.
  SetStreamSourceCached(device_, vertexBuffer_, VertexSize());
  Checked(device_->SetVertexDeclaration(g_vertexDeclarations[format_]), __LINE__);
  SetTextureCached(device_, 0, TextureRef{});
  SetTextureCached(device_, 1, TextureRef{});
  const gfx::D3DMATRIX* identity = &render::IdentityMatrix();
  SetWorldTransformCached(device_, identity);
  SetViewTransformCached(device_, identity);
  SetProjectionTransformCached(device_, identity);
  device_->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  ++g_renderListStats.drawEntries;

  const bool world = format_ == 1;
  const gfx::D3DMATRIX* lastObject = nullptr;
  const gfx::D3DMATRIX* lastViewer = nullptr;
  const gfx::D3DMATRIX* lastProjection = nullptr;
  // The starting values match no real state (comparison functions start at 1), so the first entry
  // sets its block, depth test and lighting.
  int lastBlock = -1;
  int fog = 0;           // set off above
  gfx::DWORD zFunc = 0;  // not yet set
  int lit = -1;          // not yet set
  TextureRef lastTextures[Renderer::kStageTextureCount];

  // The pending batch: indices [start, start + count) or vertices [start, start + count).
  uint32_t start = 0;
  uint32_t pending = 0;
  uint32_t indexCursor = 0;
  int n = 0;
  for (RenderEntry* e = first; e != nullptr && n < count; e = e->next, ++n) {
    // Must run before a state change, since the pending primitives belong to the old state. It
    // moves start past what was drawn.
    auto flushPending = [&] {
      DrawPending(start, pending);
      start += pending;
      pending = 0;
    };
    if (world &&
        (e->object != lastObject || e->viewer != lastViewer || e->projection != lastProjection)) {
      flushPending();
      if (e->object != nullptr) SetWorldTransformCached(device_, e->object);
      if (e->viewer != nullptr) SetViewTransformCached(device_, e->viewer);
      if (e->projection != nullptr) SetProjectionTransformCached(device_, e->projection);
      lastObject = e->object;
      lastViewer = e->viewer;
      lastProjection = e->projection;
    }
    if (e->block != lastBlock) {
      flushPending();
      ApplyStateBlockCached(e->block,
                            owner_ != nullptr ? owner_->GetStateBlock(e->block) : nullptr);
      lastBlock = e->block;
      // A block holds pixel states, fog and the depth test among them: set both again.
      fog = -1;
      zFunc = 0;
    }
    const int wantFog = (e->flags & VertexFlags::kNoFog) == 0 ? 1 : 0;
    if (wantFog != fog) {
      flushPending();
      device_->SetRenderState(gfx::D3DRS_FOGENABLE, static_cast<gfx::DWORD>(wantFog));
      fog = wantFog;
    }
    const gfx::DWORD wantZ =
        (e->flags & VertexFlags::kZAlways) ? gfx::D3DCMP_ALWAYS : gfx::D3DCMP_LESSEQUAL;
    if (wantZ != zFunc) {
      flushPending();
      device_->SetRenderState(gfx::D3DRS_ZFUNC, wantZ);
      zFunc = wantZ;
    }
    const gfx::DWORD litFlag = world ? VertexFlags::kNormals : VertexFlags::kLitScreen;
    const int wantLit = (e->flags & litFlag) != 0 ? 1 : 0;
    if (wantLit != lit) {
      flushPending();
      // Lit 3D entries take their colours from the default material, and unlit ones from the
      // vertex's diffuse and specular colours.
      if (world && wantLit) {
        device_->SetMaterial(&kDefaultMaterial);
        SetLightingCached(device_, 1);
        SetSpecularEnableCached(device_, 1);
        SetSpecularMaterialSourceCached(device_, gfx::D3DMCS_MATERIAL);
        SetDiffuseMaterialSourceCached(device_, gfx::D3DMCS_MATERIAL);
        SetColorVertexCached(device_, 0);
      } else if (world) {
        SetLightingCached(device_, 0);
        SetSpecularEnableCached(device_, 0);
        SetSpecularMaterialSourceCached(device_, gfx::D3DMCS_COLOR2);
        SetDiffuseMaterialSourceCached(device_, gfx::D3DMCS_COLOR1);
        SetColorVertexCached(device_, 1);
      } else {
        SetLightingCached(device_, static_cast<gfx::DWORD>(wantLit));
        SetSpecularEnableCached(device_, static_cast<gfx::DWORD>(wantLit));
        if (!wantLit) SetSpecularMaterialSourceCached(device_, gfx::D3DMCS_COLOR2);
        SetColorVertexCached(device_, 1);
        SetDiffuseMaterialSourceCached(device_, gfx::D3DMCS_COLOR1);
      }
      lit = wantLit;
    }
    // Points and lines do not have their entries' textures read.
    if (indexed) {
      for (int stage = 0; stage < Renderer::kStageTextureCount; ++stage) {
        if (e->textures[stage] == lastTextures[stage]) continue;
        flushPending();
        lastTextures[stage] = e->textures[stage];
        // An empty reference ends the batch but binds nothing, so the stage keeps its texture.
        if (!e->textures[stage].Empty()) {
          SetTextureCached(device_, static_cast<gfx::DWORD>(stage), e->textures[stage]);
        }
      }
      const uint32_t fan = 3 * (e->vertexCount - 2);
      // Repeats the first pass's limit, so that no index is drawn that was not written.
      if (indexCursor + fan > kIndexCapacity) break;  // not written above
      indexCursor += fan;
      pending += fan;
    } else {
      // Each run draws from its own first vertex: the chain's order (newest first, sorted)
      // is not the buffer's.
      if (pending == 0 || e->firstVertex != start + pending) {
        DrawPending(start, pending);
        start = e->firstVertex;
        pending = 0;
      }
      pending += e->vertexCount;
    }
  }
  // The last batch has no later state change to push it out.
  DrawPending(start, pending);
  return 0;
}
