// The Renderer's side of the render lists: queueing with the current state, and flushing.

#include "render/renderer.h"

// Stamps the new entry with the block, flags and stage textures current at this call, so later
// state changes do not reach what is already queued. Returns null for a kind outside lines to
// transparent (points go through BeginPoint) or when the list gives no room.
void* Renderer::QueuePrimitive(uint32_t n, int kind, uint32_t sortKey, const gfx::D3DMATRIX* object,
                               const gfx::D3DMATRIX* viewer, const gfx::D3DMATRIX* projection) {
  if (kind < kListLines || kind > kListTransparent) return nullptr;
  // Blended geometry asked for as opaque is moved, so it waits with the other transparent entries.
  if (kind == kListOpaque &&
      (vertexFlags_ & (VertexFlags::kAlphaBlend | VertexFlags::kAdditive)) != 0) {
    kind = kListTransparent;
  }
  const int group = (vertexFlags_ & VertexFlags::kScreenVertices) != 0 ? 0 : 1;
  RenderEntry* entry = nullptr;
  void* vertices = lists_[group * 4 + kind].AddPolygon(n, &entry);
  if (vertices == nullptr || entry == nullptr) return nullptr;
  entry->block = blockIndex_;
  entry->flags = vertexFlags_;
  for (int stage = 0; stage < kStageTextureCount; ++stage) {
    entry->textures[stage] = stageTextures_[stage];
  }
  entry->textureKey = TextureSortKey(entry->textures[0]);
  entry->sortKey = sortKey;
  // The entry keeps the matrix pointers, not copies.
  if (group == 1) {
    entry->object = object;
    entry->viewer = viewer;
    entry->projection = projection;
  }
  return vertices;
}

void* Renderer::BeginPrimitive(uint32_t n, int kind, uint32_t sortKey) {
  return QueuePrimitive(n, kind, sortKey, GetMatrix(2), GetMatrix(1), GetMatrix(0));
}

// No group offset is added here, so points land in the first group's list whatever the vertex
// flags say.
void* Renderer::BeginPoint() {
  RenderEntry* entry = nullptr;
  void* vertex = lists_[kListPoints].AddPoint(&entry, blockIndex_, vertexFlags_);
  if (entry != nullptr) entry->sortKey = 0;
  return vertex;
}

// Kinds run upwards, so transparent entries come last in each group; with all at zero they are
// skipped.
int Renderer::FlushRenderLists(int all) {
  for (int group = 0; group < 2; ++group) {
    for (int kind = kListPoints; kind <= kListTransparent; ++kind) {
      if (kind == kListTransparent && !all) continue;
      lists_[group * 4 + kind].Flush(sortFlag_);
    }
  }
  return 0;
}

void Renderer::ReleaseRenderLists() {
  for (RenderList& list : lists_) list.Release();
}
