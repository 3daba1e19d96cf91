#pragma once
// One entry of the renderer's texture list, and the reference by which the render lists and the
// stage textures hold an entry's texture.
//
// The texture list keeps every entry's memory for the renderer's life: releasing a handle
// releases the entry's device texture and surface, clears the entry and bumps its generation,
// and the slot's entry is reused by the next handle made there. A TextureRef remembers the
// generation under which it was made, so a texture released since (and any texture made later
// in the same entry) is told by comparing two numbers, never by reading the released texture.

#include <cstdint>

#include "platform/gfx/d3d9_device.h"

struct TextureDesc;

struct TextureEntry {
  TextureDesc* owner = nullptr;     // the descriptor whose handle this is, or null
  gfx::Texture* texture = nullptr;  // null until the entry's texture is made
  gfx::Surface* surface = nullptr;  // the selected level's surface
  gfx::D3DSURFACE_DESC surfaceDesc{};
  int selectedLevel = -1;
  int levelCount = -1;
  int memorySize = 0;  // bytes
  int userValue = 0;   // the image number of landscape and shape textures
  // Bumped by every release of the entry's texture.
  uint32_t generation = 0;
};

// An entry's texture as it was when the reference was taken; an empty reference stands for no
// texture (a stage to unbind).
struct TextureRef {
  const TextureEntry* entry = nullptr;
  uint32_t generation = 0;

  bool Empty() const { return entry == nullptr; }
  // The entry still holds the texture this reference was made for.
  bool Live() const {
    return entry != nullptr && entry->generation == generation && entry->texture != nullptr;
  }
  // The texture while live, else null.
  gfx::Texture* Texture() const { return Live() ? entry->texture : nullptr; }
  bool operator==(const TextureRef&) const = default;
};

inline TextureRef RefOf(const TextureEntry& entry) {
  return TextureRef{&entry, entry.generation};
}

// Releases the entry's surface and texture and starts a new generation; the entry is back to
// its state when new (the owner is the list's to clear).
inline void ReleaseTextureEntry(TextureEntry& entry) {
  if (entry.surface != nullptr) entry.surface->Release();
  if (entry.texture != nullptr) entry.texture->Release();
  const uint32_t next = entry.generation + 1;
  TextureDesc* owner = entry.owner;
  entry = TextureEntry{};
  entry.owner = owner;
  entry.generation = next;
}
