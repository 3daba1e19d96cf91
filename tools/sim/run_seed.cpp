/*
 * Expands a 32-bit seed into a full state for the shared random generator, the table entries first
 * and the two indices after them, and loads it there. The mixing depends on the seed alone, so
 * equal seeds give equal bytes.
 */
#include "run_seed.h"

namespace simtool {
namespace {

// One step of the SplitMix64 sequence: a well-mixed 64-bit value for each state.
uint64_t SeedMix(uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void PutStateWord(UByte (&state)[MathLib::RND_STATE_BYTES], int slot, UWord v) {
  state[2 * slot] = static_cast<UByte>(v & 0xff);
  state[2 * slot + 1] = static_cast<UByte>(v >> 8);
}

}  // namespace

void SeedRndState(uint32_t seed, UByte (&state)[MathLib::RND_STATE_BYTES]) {
  uint64_t mix = seed;
  bool odd = false;
  for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) {
    // The top 16 of the 64 mixed bits make one entry.
    const auto v = static_cast<UWord>(SeedMix(mix) >> 48);
    odd = odd || (v & 1) != 0;
    PutStateWord(state, i, v);
  }
  // Byte 0 is the low byte of entry 0, so this makes that entry odd.
  if (!odd) state[0] |= 1;
  PutStateWord(state, MathLib::RND_TABLE_SIZE, MathLib::INITIAL_READ_INDEX);
  PutStateWord(state, MathLib::RND_TABLE_SIZE + 1, MathLib::INITIAL_WRITE_INDEX);
}

void ApplySeed(uint32_t seed) {
  UByte state[MathLib::RND_STATE_BYTES];
  SeedRndState(seed, state);
  Math_Lib.LoadRndState(state);
  Math_Lib.drawCount = 0;
}

}  // namespace simtool
