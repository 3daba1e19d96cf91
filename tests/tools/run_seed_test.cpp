// The headless battle's seed: the generator's start state made from a number.

#include "run_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/math_lib.h"

namespace {

using State = std::array<UByte, MathLib::RND_STATE_BYTES>;

State StateOf(uint32_t seed) {
  UByte raw[MathLib::RND_STATE_BYTES];
  simtool::SeedRndState(seed, raw);
  State s;
  std::memcpy(s.data(), raw, s.size());
  return s;
}

UWord WordAt(const State& s, int slot) {
  return static_cast<UWord>(s[2 * slot] | (s[2 * slot + 1] << 8));
}

std::vector<UWord> Draws(int n) {
  std::vector<UWord> d;
  for (int i = 0; i < n; ++i) d.push_back(Math_Lib.Rnd());
  return d;
}

TEST(RunSeedTest, EachSeedGivesItsOwnUsableState) {
  const uint32_t seeds[] = {0, 1, 2, 3, 20, 12345, 4294967295u};
  std::vector<State> states;
  for (uint32_t seed : seeds) {
    const State s = StateOf(seed);
    EXPECT_EQ(s, StateOf(seed)) << seed;
    // The generator's own indices, which keep the lag between them.
    EXPECT_EQ(WordAt(s, MathLib::RND_TABLE_SIZE), MathLib::INITIAL_READ_INDEX) << seed;
    EXPECT_EQ(WordAt(s, MathLib::RND_TABLE_SIZE + 1), MathLib::INITIAL_WRITE_INDEX) << seed;
    bool odd = false;
    for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) odd = odd || (WordAt(s, i) & 1) != 0;
    EXPECT_TRUE(odd) << seed;
    EXPECT_EQ(std::count(states.begin(), states.end(), s), 0) << seed;
    states.push_back(s);
  }
}

TEST(RunSeedTest, ApplyingASeedRestartsTheSharedGenerator) {
  Math_Lib.ResetForTests();
  const std::vector<UWord> unseeded = Draws(200);
  // Draws made before the seed do not matter: the same seed gives the same draws.
  simtool::ApplySeed(7);
  const std::vector<UWord> first = Draws(200);
  Draws(37);
  simtool::ApplySeed(7);
  EXPECT_EQ(Draws(200), first);
  simtool::ApplySeed(8);
  const std::vector<UWord> other = Draws(200);
  EXPECT_NE(other, first);
  EXPECT_NE(first, unseeded);
  Math_Lib.ResetForTests();
}

}  // namespace
