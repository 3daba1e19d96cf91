#pragma once
// Waits for the rasteriser: the renderer's back buffer read back, its first pixel answered (0
// when it cannot be read).

#include <cstdint>
#include <cstring>

#include "render/renderer.h"

namespace benchsupport {

inline uint32_t ReadBackBuffer() {
  int pitch = 0;
  void* pixels = nullptr;
  if (TheRenderer()->LockBackBuffer(&pitch, &pixels) != 0 || pixels == nullptr) return 0;
  uint32_t value = 0;
  std::memcpy(&value, pixels, 4);
  TheRenderer()->UnlockBackBuffer();
  return value;
}

}  // namespace benchsupport
