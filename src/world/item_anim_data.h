#pragma once
// An item's animation data: a byte block whose layout the item's shape fixes. Blocks of one
// byte come from a static ring pool and are never freed; every other block is a heap block.

#include <cstddef>

#include "core/types.h"

// The static ring of one-byte animation blocks.
class AnimPool {
 public:
  static constexpr size_t kSize = 100000;

  // Hands out the next byte of the ring, wrapping at its end.
  static UByte* TakeByte();
  // True for a pointer inside the pool, bounds inclusive (start to start + kSize).
  static bool Contains(const void* p);
  // Back to the first byte, all bytes 0 (tests).
  static void ResetForTests();

 private:
  static UByte pool_[kSize];
  static size_t next_;
};

class AnimDataPtr {
 public:
  AnimDataPtr() = default;
  explicit AnimDataPtr(UByte* data) : data_(data) {}

  // A heap block of size bytes, zeroed; a one-byte block comes from the pool.
  static AnimDataPtr Allocate(size_t size);

  UByte* Data() const { return data_; }
  // Byte offset of p inside the block.
  ptrdiff_t OffsetOf(const void* p) const {
    return static_cast<const UByte*>(p) - static_cast<const UByte*>(data_);
  }
  // Pointer to byte n of the block.
  UByte* At(size_t n) const { return data_ + n; }
  bool IsNull() const { return data_ == nullptr; }

  // Frees a heap block (never a pool block) and clears the pointer either way.
  void Release();

 private:
  UByte* data_ = nullptr;
};
