#pragma once
// The headless battle's seed: a start state of the shared random generator made from a number,
// so that runs of one mission can differ while the same number always gives the same run.

#include <cstdint>

#include "core/math_lib.h"
#include "core/types.h"

namespace simtool {

// The generator's state record (as MathLib::LoadRndState reads it) for a seed: 55 table entries
// mixed from the seed, at least one of them odd (an additive generator whose entries are all
// even never draws an odd number), and the generator's own read and write indices, which keep
// the table's lag.
void SeedRndState(uint32_t seed, UByte (&state)[MathLib::RND_STATE_BYTES]);

// Loads the seed's state into the shared generator and starts its draw counter afresh.
void ApplySeed(uint32_t seed);

}  // namespace simtool
