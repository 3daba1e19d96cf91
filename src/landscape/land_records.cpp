/*
 * Provides a growable byte buffer and helpers that create pixel buffers and preset words. Bad
 * sizes are refused through the return value or ignored, so callers must check for false or null.
 */
#include "landscape/land_records.h"

#include <algorithm>
#include <cstring>

namespace land_records {

bool ByteBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return true;
  if (capacity > kLimit) return false;
  // The old block stays in place until its bytes are copied, and pointers from begin() or end()
  // are stale afterwards.
  auto grown = std::make_unique<UByte[]>(capacity);
  if (end_ > 0) std::memcpy(grown.get(), data_.get(), end_);
  data_ = std::move(grown);
  capacity_ = capacity;
  return true;
}

bool ByteBuffer::Append(const UByte* bytes, size_t count) {
  if (count == 0) return true;
  // Subtracting from kLimit cannot wrap, since end_ never exceeds it, whereas end_ + count could.
  if (bytes == nullptr || count > kLimit - end_) return false;
  const size_t need = end_ + count;
  // With capacity 100 and 90 bytes held, adding 20 grows to 200, while adding 300 grows to 390.
  if (need > capacity_ && !Reserve(std::min(kLimit, std::max(need, capacity_ * 2)))) return false;
  std::memcpy(data_.get() + end_, bytes, count);
  end_ = need;
  return true;
}

void ByteBuffer::Truncate(size_t count) {
  end_ = std::min(end_, count);
}

std::unique_ptr<ImageMap> MakePixelBuffer(UWord width, UWord height, bool twoPlanes) {
  constexpr UWord kLargestSide = 4096;
  constexpr UByte kTextureImage = 64;
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return nullptr;
  auto map = std::make_unique<ImageMap>();
  const size_t plane = size_t{width} * height;
  map->width = width;
  map->height = height;
  map->pixelStore = std::make_unique<UByte[]>(plane);
  map->pixels = map->pixelStore.get();
  if (twoPlanes) {
    map->alphaStore = std::make_unique<UByte[]>(plane);
    map->alphaMap = map->alphaStore.get();
  }
  map->flags = kTextureImage;
  return map;
}

void SetNone(SLong* words, int count) {
  if (words == nullptr || count < 1 || count > 4) return;
  std::fill(words, words + count, SLong{-1});
}

}  // namespace land_records
