#pragma once
// A palette block of eight palettes for the 3D library's tests: palette p's entry i is
// (i, 255 - i, p * blueStep).

#include <vector>

#include "core/types.h"

namespace testsupport {

inline std::vector<UByte> PaletteBlock(int blueStep) {
  std::vector<UByte> block(8 * 768);
  for (int p = 0; p < 8; ++p) {
    for (int i = 0; i < 256; ++i) {
      block[p * 768 + i * 3 + 0] = static_cast<UByte>(i);
      block[p * 768 + i * 3 + 1] = static_cast<UByte>(255 - i);
      block[p * 768 + i * 3 + 2] = static_cast<UByte>(p * blueStep);
    }
  }
  return block;
}

}  // namespace testsupport
