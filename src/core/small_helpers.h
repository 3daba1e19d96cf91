#pragma once
// Small inline helpers shared by the whole game: point arithmetic, 16-bit comparisons, sums and
// sign tests, the low status bits of an item and the per-index flag bytes.
// The item helpers are templates over the record (any type with a `World` point and a 3-bit
// `Status.flags` field) so that the core needs no world headers.

#include "core/types.h"

// ---- Points (X, Y, Z) ----
template <class P>
P& PointAdd(P& p, const P& q) {
  p.X += q.X, p.Y += q.Y, p.Z += q.Z;
  return p;
}

// Subtracts the position of an item head from p.
template <class P, class Item>
P& PointSubItemPos(P& p, const Item& it) {
  p.X -= it.World.X, p.Y -= it.World.Y, p.Z -= it.World.Z;
  return p;
}

// ---- 16-bit comparisons and signs (only the low 16 bits count) ----
constexpr bool UWordLess(SLong a, SLong b) {
  return static_cast<UWord>(a) < static_cast<UWord>(b);
}
constexpr bool UWordGreater(SLong a, SLong b) {
  return static_cast<UWord>(a) > static_cast<UWord>(b);
}
// 0 or -1.
constexpr SLong SWordSign(SLong a) {
  return static_cast<SWord>(a) >> 15;
}
constexpr SLong SLongSign(SLong a) {
  return a >> 31;
}
inline void SumWord(UWord& out, SLong a, SLong b) {
  out = static_cast<UWord>(a + b);
}

// ---- Signed 16-bit comparisons and sums (only the low 16 bits count, as signed numbers) ----
namespace sword16 {
constexpr bool Less(SLong a, SLong b) {
  return static_cast<SWord>(a) < static_cast<SWord>(b);
}
constexpr bool Greater(SLong a, SLong b) {
  return static_cast<SWord>(a) > static_cast<SWord>(b);
}
// word += value, wrapping in 16 bits; returns the new word.
constexpr SWord Add(SWord& word, SLong value) {
  word = static_cast<SWord>(static_cast<ULong>(word) + static_cast<ULong>(value));
  return word;
}
// word -= value, wrapping in 16 bits; returns the new word.
constexpr SWord Subtract(SWord& word, SLong value) {
  word = static_cast<SWord>(static_cast<ULong>(word) - static_cast<ULong>(value));
  return word;
}
}  // namespace sword16

// ---- Low three bits of an item's status word; each returns the new three bits ----
template <class Item>
UWord StatusLowBits(const Item& it) {
  return it.Status.flags;
}
template <class Item>
UWord StatusClearBit2(Item& it) {
  it.Status.flags = it.Status.flags & ~4u;
  return it.Status.flags;
}
template <class Item>
UWord StatusSetBit2(Item& it) {
  it.Status.flags = it.Status.flags | 4u;
  return it.Status.flags;
}
template <class Item>
UWord StatusSetBit1(Item& it) {
  it.Status.flags = it.Status.flags | 2u;
  return it.Status.flags;
}
template <class Item>
UWord StatusClearBit0(Item& it) {
  it.Status.flags = it.Status.flags & ~1u;
  return it.Status.flags;
}
template <class Item>
UWord StatusSetBit0(Item& it) {
  it.Status.flags = it.Status.flags | 1u;
  return it.Status.flags;
}
// Copies bit 2 into bit 0.
template <class Item>
UWord SyncFlagBit0(Item& it) {
  it.Status.flags = (it.Status.flags & ~1u) | ((it.Status.flags >> 2) & 1u);
  return it.Status.flags;
}

// ---- Per-index flag bytes: element 2 of the owner's array doubles as a summary byte ----
namespace flag_bytes {
constexpr int SUMMARY = 2;

inline UByte Get(const UByte* flags, int i) {
  return flags[i];
}
// Setting a bit in element i sets the same bit in the summary byte.
inline void SetBits(UByte* flags, int i, UByte bits) {
  flags[i] |= bits;
  flags[SUMMARY] |= bits;
}
inline void SetBit1(UByte* flags, int i) {
  SetBits(flags, i, 0x02);
}
inline void SetBit2(UByte* flags, int i) {
  SetBits(flags, i, 0x04);
}
inline void SetBits23(UByte* flags, int i) {
  SetBits(flags, i, 0x0C);
}
inline void ClearBits23(UByte* flags, int i) {
  flags[i] &= static_cast<UByte>(~0x0Cu);
}
inline void ClearBit0(UByte* flags, int i) {
  flags[i] &= static_cast<UByte>(~0x01u);
}
inline void SetBit0(UByte* flags, int i) {
  flags[i] |= 0x01;
}
}  // namespace flag_bytes
