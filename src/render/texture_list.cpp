/*
 * Hands out integer handles for texture records and takes them back. NewHandle picks a slot and
 * Take fills it, growing the list when a chunk becomes full. Free and Reset release what a record
 * holds but keep its memory for the next use of the slot.
 */
#include "render/texture_list.h"

TextureList::TextureList() {
  Reset();
}

int TextureList::TotalCount() const {
  int total = 0;
  for (size_t c = 0; c < active_; ++c) total += chunks_[c]->used;
  return total;
}

// Handle 16390 is chunk 1, slot 6. Negative handles are refused first, since the remainder would
// give a negative slot.
TextureEntry* TextureList::Entry(int handle) const {
  if (handle < 0) return nullptr;
  const size_t chunk = static_cast<size_t>(handle / kChunkSlots);
  const int slot = handle % kChunkSlots;
  if (chunk >= active_ || !chunks_[chunk]->taken[slot]) return nullptr;
  return chunks_[chunk]->entries[slot].get();
}

int TextureList::Take(size_t chunkIndex, int slot) {
  Chunk& chunk = *chunks_[chunkIndex];
  if (!chunk.entries[slot]) chunk.entries[slot] = std::make_unique<TextureEntry>();
  chunk.taken[slot] = true;
  // Only a slot at the used mark moves it; a reused one lies below. Filling the last chunk opens
  // the next at once, preferring one kept from before a reset, so NewHandle finds room without a
  // search.
  if (slot == chunk.used) {
    ++chunk.used;
    if (chunk.used == kChunkSlots && chunkIndex + 1 == active_) {
      if (chunks_.size() == active_) chunks_.push_back(std::make_unique<Chunk>());
      ++active_;
    }
  }
  return static_cast<int>(chunkIndex) * kChunkSlots + slot;
}

int TextureList::NewHandle(bool search) {
  if (search) {
    for (size_t c = 0; c < active_; ++c) {
      const Chunk& chunk = *chunks_[c];
      for (int slot = c == 0 ? 1 : 0; slot < chunk.used; ++slot) {
        if (!chunk.taken[slot]) return Take(c, slot);
      }
    }
  }
  // A full chunk always has an empty one after it.
  const size_t last = active_ - 1;
  return Take(last, chunks_[last]->used);
}

// Handle 0 and handles not in use are ignored. The used mark does not drop, so TotalCount stays
// the same.
void TextureList::Free(int handle) {
  TextureEntry* entry = Entry(handle);
  if (entry == nullptr || handle == 0) return;
  ReleaseTextureEntry(*entry);
  entry->owner = nullptr;
  chunks_[static_cast<size_t>(handle / kChunkSlots)]->taken[handle % kChunkSlots] = false;
}

void TextureList::Reset() {
  for (auto& chunk : chunks_) {
    for (int slot = 0; slot < kChunkSlots; ++slot) {
      if (chunk->entries[slot]) {
        ReleaseTextureEntry(*chunk->entries[slot]);
        chunk->entries[slot]->owner = nullptr;
      }
      chunk->taken[slot] = false;
    }
    chunk->used = 0;
  }
  if (chunks_.empty()) chunks_.push_back(std::make_unique<Chunk>());
  active_ = 1;
  Take(0, 0);  // the reserved entry
}
