/*
 * Produces repeatable pseudo-random values from an integer hash, as a smooth tiling field and as a
 * plain sequence. Build fills the lattice from the hash and Noise interpolates in it; until Build
 * has run, the lattice is all zero. The stream hashes its two counters with one seed, drawn from
 * the C runtime generator when none was given.
 */
#include "landscape/cloud_noise.h"

#include <cmath>
#include <ctime>

#include "core/crt_random.h"

namespace weather {

float CloudNoise(uint32_t seed, uint32_t a, uint32_t b) {
  uint32_t n = 131u * seed + 57u * a + b;
  n ^= n << 13;
  // 31 bits divided by 2^30 span 0 to 2, so m = 0 gives 1 and m = 0x40000000 gives 0.
  const uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
  return 1.0f - static_cast<float>(m) / 1073741824.0f;
}

void NoiseLattice::Build(uint32_t seed) {
  // Rows and columns 1..32 hold the values; 0 and 33 copy the opposite side so the smoothing
  // wraps.
  float b[kSize + 2][kSize + 2];
  for (int r = 1; r <= kSize; ++r) {
    for (int c = 1; c <= kSize; ++c) {
      b[r][c] = CloudNoise(seed, static_cast<uint32_t>(c), static_cast<uint32_t>(r));
    }
  }
  for (int c = 1; c <= kSize; ++c) {
    b[0][c] = b[kSize][c];
    b[kSize + 1][c] = b[1][c];
  }
  // Runs after the rows are copied and includes rows 0 and 33, which fills the four corners the
  // smoothing reads.
  for (int r = 0; r <= kSize + 1; ++r) {
    b[r][0] = b[r][kSize];
    b[r][kSize + 1] = b[r][1];
  }
  for (int r = 0; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) {
      const int y = r + 1;
      const int x = c + 1;
      const float corners = b[y - 1][x - 1] + b[y - 1][x + 1] + b[y + 1][x - 1] + b[y + 1][x + 1];
      const float sides = b[y - 1][x] + b[y + 1][x] + b[y][x - 1] + b[y][x + 1];
      // The weights add up to 1 (4/16 + 4/8 + 1/4), so the result stays in the hash's range.
      smoothed_[r][c] = corners / 16.0f + sides / 8.0f + b[y][x] / 4.0f;
    }
  }
}

float NoiseLattice::Noise(float u, float v) const {
  const float fu0 = std::floor(u);
  const float fv0 = std::floor(v);
  // Keep the integer part in range before converting: far coordinates only need their
  // position within the period.
  const int iu = static_cast<int>(std::fmod(fu0, 32.0f)) & 31;
  // fmod keeps the sign and the mask wraps it: v = -0.5 floors to -1, which becomes index 31 with
  // fraction 0.5.
  const int iv = static_cast<int>(std::fmod(fv0, 32.0f)) & 31;
  const float fu = u - fu0;
  const float fv = v - fv0;
  const float a = At(iu, iv) + (At(iu + 1, iv) - At(iu, iv)) * fu;
  const float c = At(iu, iv + 1) + (At(iu + 1, iv + 1) - At(iu, iv + 1)) * fu;
  return a + (c - a) * fv;
}

float WeatherRandomStream::Next() {
  if (!seeded_) {
    seeded_ = true;
    seed_ = static_cast<uint32_t>(core::CrtRand());
    i_ = 0;
    j_ = 0;
  }
  const float value = CloudNoise(seed_, j_, i_);
  // i_ runs through 32768 values for each j_; after 32768 such runs a new seed is drawn.
  if (++i_ > 32767) {
    i_ = 0;
    if (++j_ > 32767) {
      j_ = 0;
      core::CrtSrand(static_cast<ULong>(std::time(nullptr)));
      seed_ = static_cast<uint32_t>(core::CrtRand());
    }
  }
  return value;
}

void WeatherRandomStream::Seed(uint32_t seed) {
  seeded_ = true;
  seed_ = seed;
  i_ = 0;
  j_ = 0;
}

void WeatherRandomStream::Reset() {
  seeded_ = false;
  i_ = 0;
  j_ = 0;
}

WeatherRandomStream& WeatherRandomSource() {
  static WeatherRandomStream stream;
  return stream;
}

}  // namespace weather
