#pragma once
// The layout of an item's animation block as the movers read and write it: the head byte's
// bits, the animation types of the shapes, the launcher records, and little-endian words and
// longs stored in the block.

#include <cstddef>

#include "core/types.h"
#include "world/item.h"

namespace anim_block {

// The head byte (byte 0): bits 4-5 the item's state (both set: destroyed, or absent), bit 6
// hidden.
inline constexpr UByte kStateBits = 0x30;
inline constexpr UByte kHiddenBit = 0x40;

// The shape header's animation type of the aircraft layout.
inline constexpr SWord kAircraftAnimType = 1;

// A man's block holds at least this many bytes.
inline constexpr SLong kManBlockSize = 28;

// The launcher records: 20 bytes each from byte 1; +0 a trail launcher's trail handle, +2 its
// value word, +5 the launcher type.
inline constexpr size_t kFirstRecord = 1;
inline constexpr size_t kRecordSize = 20;
inline constexpr size_t kRecordHandle = 0;
inline constexpr size_t kRecordValue = 2;
inline constexpr size_t kRecordType = 5;

// Byte n of the item's block; null when the block the item holds does not reach it.
inline UByte* ByteAt(const item& it, SLong n) {
  return n >= 0 && it.Anim.Holds(static_cast<size_t>(n)) ? it.Anim.At(static_cast<size_t>(n))
                                                         : nullptr;
}

// The bytes from p to the end of the block when p lies inside it (a member's part of a group
// block, or the block itself); for data held elsewhere, fallback (the size its shape gives).
inline size_t BytesFrom(const AnimDataPtr& block, const UByte* p, SLong fallback) {
  const ptrdiff_t offset = block.OffsetOf(p);
  if (!block.IsNull() && offset >= 0 && static_cast<size_t>(offset) < block.Size()) {
    return block.Size() - static_cast<size_t>(offset);
  }
  return static_cast<size_t>(fallback > 0 ? fallback : 0);
}

inline void PutWord(UByte* p, SLong value) {
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>((value >> 8) & 0xff);
}

inline void PutLong(UByte* p, SLong value) {
  const auto v = static_cast<ULong>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>((v >> (8 * i)) & 0xff);
}

}  // namespace anim_block
