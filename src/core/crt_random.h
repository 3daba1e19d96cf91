#pragma once
// The C runtime's per-thread pseudo-random generator as the noise tables expect it: a linear
// congruential generator state = state * 214013 + 2531011 (mod 2^32) returning
// (state >> 16) & 0x7FFF, the state starting at 1 on each thread until the thread seeds it.
// Written here so that noise is the same on every platform; it is not the shared game
// generator (Math_Lib.Rnd) and nothing in the simulated world may draw from it.

#include "core/types.h"

namespace core {

inline constexpr SLong CRT_RAND_MAX = 0x7FFF;

// Seeds the calling thread's generator.
void CrtSrand(ULong seed);
// The next value of the calling thread's generator, 0..0x7FFF.
SLong CrtRand();

namespace crt_random {
// The calling thread's generator back to its starting state 1 (tests).
void ResetForTests();
}  // namespace crt_random

}  // namespace core
