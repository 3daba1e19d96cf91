// The CRT-style generator behind the noise tables and the gradient noise itself.

#include "core/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "core/crt_random.h"

namespace {

TEST(CrtRandom, KnownSequenceFromTheDefaultStateAndPerThread) {
  // The well-known first values of the C runtime generator from state 1.
  const SLong expected[] = {41, 18467, 6334, 26500, 19169, 15724};
  // A new thread starts from the default state, whereas the main thread may already have been
  // seeded or drawn from by other tests.
  std::thread([&] {
    for (SLong v : expected) EXPECT_EQ(core::CrtRand(), v);
  }).join();
  core::CrtSrand(1);
  for (SLong v : expected) EXPECT_EQ(core::CrtRand(), v);
  // Seeding one thread leaves another thread's state alone.
  core::CrtSrand(12345);
  // The main thread now holds seed 12345, yet a new thread must still begin with 41.
  std::thread([] { EXPECT_EQ(core::CrtRand(), 41); }).join();
}

class NoiseTest : public ::testing::Test {
 protected:
  // The generator's state outlives a test, so it is reset each time to keep the results
  // independent of test order.
  void SetUp() override { core::CrtSrand(1); }
};

TEST_F(NoiseTest, FirstValueBuildsTablesFromTheCrtDraws) {
  GradientNoise noise;
  EXPECT_FALSE(noise.Initialised());
  // The tables are built on the first Noise2 call, not in the constructor, so they depend on the
  // seed in force at that call.
  noise.Noise2(0.5f, 0.5f);
  EXPECT_TRUE(noise.Initialised());
  // From state 1: 41 is discarded, then 18467 -> 35 - 256 = -221 and 6334 -> 190 - 256 = -66.
  const float len = std::sqrt(221.0f * 221.0f + 66.0f * 66.0f);
  // The vector (-221, -66) has length 230.64 and is scaled to unit length, giving about (-0.958,
  // -0.286).
  EXPECT_FLOAT_EQ(noise.GradientX(0), -221.0f / len);
  EXPECT_FLOAT_EQ(noise.GradientY(0), -66.0f / len);
}

TEST_F(NoiseTest, TablesAreAPermutationAndUnitGradientsRepeatedAfter256) {
  GradientNoise noise;
  noise.Noise2(0.0f, 0.0f);
  std::set<SLong> seen;
  for (int i = 0; i < 256; ++i) seen.insert(noise.Permutation(i));
  // 256 distinct values with a minimum of 0 and a maximum of 255 can only be a permutation of 0 to
  // 255.
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 255);
  // The last index checked is 256 + 257 = 513. The repeated entries let a lookup add an offset to
  // an index without wrapping the sum.
  for (int i = 0; i < 258; ++i) {
    EXPECT_EQ(noise.Permutation(256 + i), noise.Permutation(i));
    EXPECT_EQ(noise.GradientX(256 + i), noise.GradientX(i));
    EXPECT_EQ(noise.GradientY(256 + i), noise.GradientY(i));
  }
  for (int i = 0; i < 256; ++i) {
    const float gx = noise.GradientX(i), gy = noise.GradientY(i);
    EXPECT_NEAR(gx * gx + gy * gy, 1.0f, 1e-5f) << i;
  }
}

TEST_F(NoiseTest, DeterministicForASeedAndDifferentForAnother) {
  GradientNoise a, b, c;
  core::CrtSrand(777);
  const float va = a.Noise2(12.3f, -45.6f);
  // Building a's tables used up draws, so the seed must be set again for b to see the same
  // sequence.
  core::CrtSrand(777);
  const float vb = b.Noise2(12.3f, -45.6f);
  EXPECT_EQ(va, vb);
  EXPECT_EQ(a.Noise2(12.3f, -45.6f), va);  // later calls reuse the tables
  for (int i = 0; i < 514; ++i) ASSERT_EQ(a.Permutation(i), b.Permutation(i));
  core::CrtSrand(778);
  c.Noise2(0.0f, 0.0f);
  int differ = 0;
  for (int i = 0; i < 256; ++i) differ += a.Permutation(i) != c.Permutation(i);
  // Two unrelated permutations of 256 agree in about one place on average, so 200 differences is a
  // loose bound.
  EXPECT_GT(differ, 200);
}

TEST_F(NoiseTest, ShuffleAndCornersFollowTheDrawOrder) {
  GradientNoise noise;
  const float v = noise.Noise2(0.25f, 0.75f);
  // Six draws per gradient entry come first, then one draw per swap from the top down.
  core::CrtSrand(1);
  for (int i = 0; i < 256 * 6; ++i) core::CrtRand();
  SLong perm[256];
  for (int i = 0; i < 256; ++i) perm[i] = i;
  // The partner is drawn from all 256 places at every step, not just from the part still
  // unshuffled. Narrowing that range would give different tables for the same seed.
  for (int i = 255; i > 0; --i) std::swap(perm[i], perm[core::CrtRand() % 256]);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(noise.Permutation(i), perm[i]) << i;

  // (0.25, 0.75) lies in lattice cell (4096 & 255, 4096 & 255) = (0, 0).
  auto corner = [&](SLong g, float rx, float ry) {
    return rx * noise.GradientX(g) + ry * noise.GradientY(g);
  };
  // i and j hash the cell's left and right columns. Adding the row, 0 or 1, and looking up again
  // gives the gradient index of each corner.
  const SLong i = perm[0], j = perm[1];
  const float u00 = corner(noise.Permutation(i), 0.25f, 0.75f);
  // Offsets are measured from the corner itself, so from the right-hand column x is 0.25 - 1 =
  // -0.75.
  const float u10 = corner(noise.Permutation(j), -0.75f, 0.75f);
  const float u01 = corner(noise.Permutation(i + 1), 0.25f, -0.25f);
  const float u11 = corner(noise.Permutation(j + 1), -0.75f, -0.25f);
  // The smoothing curve t * t * (3 - 2t) turns 0.25 into 0.15625 and 0.75 into 0.84375. Blending
  // then runs along x first and along y second.
  const float sx = 0.25f * 0.25f * (3 - 2 * 0.25f), sy = 0.75f * 0.75f * (3 - 2 * 0.75f);
  const float a = u00 + sx * (u10 - u00), b = u01 + sx * (u11 - u01);
  EXPECT_NEAR(v, a + sy * (b - a), 1e-6f);
}

TEST_F(NoiseTest, ZeroAtLatticePointsAndBoundedBetween) {
  GradientNoise noise;
  // At whole coordinates the offset from the point's own corner is zero and the other corners have
  // no weight, so the result is exactly 0. The values include negatives and both sides of the wrap
  // at 256.
  for (float x : {-300.0f, -1.0f, 0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 9000.0f}) {
    for (float y : {-2.0f, 0.0f, 3.0f, 1000.0f})
      EXPECT_EQ(noise.Noise2(x, y), 0.0f) << x << "," << y;
  }
  float lo = 0, hi = 0;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 200; ++j) {
      const float v = noise.Noise2(i * 0.137f, j * 0.071f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  EXPECT_GE(lo, -1.1f);
  EXPECT_LE(hi, 1.1f);
  EXPECT_LT(lo, -0.2f);  // it does vary
  EXPECT_GT(hi, 0.2f);
}

TEST_F(NoiseTest, ExtremeCoordinatesStayFinite) {
  GradientNoise noise;
  const float inf = std::numeric_limits<float>::infinity();
  // Converting a float outside the integer's range is undefined in C++, so these values can't
  // simply be cast. 2147483520 is the largest float below 2^31, where even a small added offset
  // crosses the limit.
  for (float x : {3.0e9f, -1.0e12f, 2147483520.0f, inf, -inf, std::nanf("")}) {
    EXPECT_TRUE(std::isfinite(noise.Noise2(x, 0.25f))) << x;
    EXPECT_TRUE(std::isfinite(noise.Noise2(0.25f, x))) << x;
  }
}

TEST_F(NoiseTest, TwoZeroDrawsGiveAZeroGradientNotNaN) {
  // Search seeds until one yields a gradient whose two draws were both 0.
  bool found = false;
  for (ULong seed = 1; seed < 50000 && !found; ++seed) {
    // The tables are built once per object, so every seed needs a fresh one.
    GradientNoise noise;
    core::CrtSrand(seed);
    noise.Noise2(0.5f, 0.5f);
    for (int i = 0; i < 256; ++i) {
      const float gx = noise.GradientX(i), gy = noise.GradientY(i);
      ASSERT_TRUE(std::isfinite(gx) && std::isfinite(gy)) << seed << " " << i;
      // Scaling a (0, 0) vector to unit length would divide zero by zero and give NaN. It must
      // stay zero instead.
      if (gx == 0.0f && gy == 0.0f) found = true;
    }
    if (found) {
      // A table holding such a gradient must also give finite noise, as one NaN entry would spread
      // to every cell that uses it.
      for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(noise.Noise2(i * 0.37f, i * 0.11f)));
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(NoiseTest, FractalSum) {
  GradientNoise noise;
  // With no octaves there is nothing to add up, so the sum is 0.
  EXPECT_EQ(noise.PerlinSum(123.0f, 456.0f, 100, 1.0f, 2.0f, 2.0f, 0), 0.0f);
  const float x = 1234.0f, y = 567.0f;
  const ULong period = 1170;
  const float p[2] = {x / 1170.0f, y / 1170.0f};
  EXPECT_FLOAT_EQ(noise.PerlinSum(x, y, period, 1.0f, 2.0f, 2.0f, 1), noise.Noise2(p));
  const float two = noise.PerlinSum(x, y, period, 1.0f, 2.0f, 2.0f, 2);
  // The second octave samples at twice the frequency and counts half as much.
  EXPECT_FLOAT_EQ(two, noise.Noise2(p) + noise.Noise2(2 * p[0], 2 * p[1]) / 2);
  // The factor 100 multiplies the coordinates, not the result. The three octaves then sample at 1,
  // 2 and 4 times that position with weights 1, 1/2 and 1/4.
  const float scaled = noise.PerlinSum(x, y, period, 100.0f, 2.0f, 2.0f, 3);
  const float q[2] = {100.0f * p[0], 100.0f * p[1]};
  EXPECT_FLOAT_EQ(scaled, noise.Noise2(q) + noise.Noise2(2 * q[0], 2 * q[1]) / 2 +
                              noise.Noise2(4 * q[0], 4 * q[1]) / 4);
}

}  // namespace
