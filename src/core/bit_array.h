#pragma once
// Bit arrays: plain arrays of 32-bit words with no header or length; bit n lives in word n >> 5
// at position n & 31 from the least significant bit. The owner knows the size, passes only
// valid bit numbers and clears the memory. Not atomic: an owner shared between threads guards
// its array with its own lock.

#include "core/types.h"

// Each returns the bit's previous value, 0 or 1.
inline UByte BitTest(const ULong* array, SLong n) {
  return static_cast<UByte>((array[n >> 5] >> (n & 31)) & 1u);
}

inline UByte BitTestAndSet(ULong* array, SLong n) {
  ULong& word = array[n >> 5];
  const ULong mask = 1u << (n & 31);
  const UByte old = (word & mask) != 0;
  word |= mask;
  return old;
}

inline UByte BitTestAndClear(ULong* array, SLong n) {
  ULong& word = array[n >> 5];
  const ULong mask = 1u << (n & 31);
  const UByte old = (word & mask) != 0;
  word &= ~mask;
  return old;
}

// Words needed for a bit array of n bits.
constexpr SLong BitArrayWords(SLong bits) {
  return (bits + 31) >> 5;
}
