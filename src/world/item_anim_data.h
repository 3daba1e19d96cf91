#pragma once
// An item's animation data: a byte block whose layout the item's shape fixes. Blocks of one
// byte come from a static pool of bytes with a free list (a released byte is handed out again,
// a live one never); every other block is a heap block, and so is a one-byte block while every
// pool byte is live.

#include <cstddef>

#include "core/types.h"

// The static pool of one-byte animation blocks. Used on the move tick under the instance lock.
class AnimPool {
 public:
  static constexpr size_t kSize = 100000;

  // A free byte of the pool, zeroed; null when every byte is live.
  static UByte* TakeByte();
  // Hands a byte back; a pointer outside the pool or a byte that is not live is ignored.
  static void GiveByte(UByte* p);
  // True for a pointer inside the pool, bounds inclusive (start to start + kSize).
  static bool Contains(const void* p);
  // Bytes handed out and not given back.
  static size_t LiveCount();
  // Every byte free again, all bytes 0 (tests).
  static void ResetForTests();
};

class AnimDataPtr {
 public:
  AnimDataPtr() = default;
  // The size bytes at data: a block, or a member's part of a group block.
  AnimDataPtr(UByte* data, size_t size) : data_(data), size_(data != nullptr ? size : 0) {}

  // A heap block of size bytes, zeroed; a one-byte block comes from the pool while it has a
  // free byte.
  static AnimDataPtr Allocate(size_t size);

  UByte* Data() const { return data_; }
  // Bytes of the block; 0 without one.
  size_t Size() const { return size_; }
  // The block holds the width bytes from byte n: every read or write of a byte that the shape,
  // a file or another item names is bounded by it.
  bool Holds(size_t n, size_t width = 1) const {
    return data_ != nullptr && n < size_ && width <= size_ - n;
  }
  // Byte offset of p inside the block.
  ptrdiff_t OffsetOf(const void* p) const {
    return static_cast<const UByte*>(p) - static_cast<const UByte*>(data_);
  }
  // Pointer to byte n of the block.
  UByte* At(size_t n) const { return data_ + n; }
  // The forms for offsets that shape instructions and packets carry in 16 and 8 bits: null
  // when the block does not hold byte n.
  UByte* At16(UWord n) const { return Holds(n) ? data_ + n : nullptr; }
  UByte* At8(UByte n) const { return Holds(n) ? data_ + n : nullptr; }
  // The bytes from byte n on, as a view into this block (never released itself); a null
  // pointer when the block does not hold byte n.
  AnimDataPtr Advance(size_t n) const {
    return Holds(n) ? AnimDataPtr(data_ + n, size_ - n) : AnimDataPtr();
  }
  bool IsNull() const { return data_ == nullptr; }

  // Frees a heap block or hands a pool byte back, and clears the pointer either way.
  void Release();

 private:
  UByte* data_ = nullptr;
  size_t size_ = 0;
};
