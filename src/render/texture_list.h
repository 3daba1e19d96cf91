#pragma once
// The renderer's texture list: integer handles naming TextureEntry records, kept in chunks of
// kChunkSlots entry slots. Handle h lives in chunk h / kChunkSlots, slot h % kChunkSlots; slot 0
// of the first chunk holds a reserved entry, so real handles start at 1. A chunk's used count
// is the slot after its highest slot ever taken; the total count is the sum of the chunks'.
//
// An entry's memory lives as long as the list: a freed handle's entry is released (its
// generation bumped, see texture_entry.h) and kept for the next handle made in its slot, so
// that references held by queued primitives and the device-state cache never point at freed
// memory.

#include <memory>
#include <vector>

#include "render/texture_entry.h"

class TextureList {
 public:
  static constexpr int kChunkSlots = 16384;

  TextureList();

  // The sum of the chunks' used counts (the reserved slot included).
  int TotalCount() const;
  // 1 <= handle < TotalCount(): the handles a slot has ever been taken for.
  bool InRange(int handle) const { return handle >= 1 && handle < TotalCount(); }
  // The handle's entry when its slot is taken, else null.
  TextureEntry* Entry(int handle) const;

  // Takes a slot: with search, the first free slot from handle 1 on (through every chunk),
  // else the slot after the last used one of the last chunk. The entry is as new.
  int NewHandle(bool search);
  // Releases the entry's texture and frees the slot.
  void Free(int handle);
  // Releases every texture and starts afresh with only the reserved slot.
  void Reset();

 private:
  struct Chunk {
    int used = 0;
    std::unique_ptr<TextureEntry> entries[kChunkSlots];
    bool taken[kChunkSlots] = {};
  };
  int Take(size_t chunk, int slot);

  // Chunks in use; those past it are kept from before a reset, with their entries.
  std::vector<std::unique_ptr<Chunk>> chunks_;
  size_t active_ = 0;
};
