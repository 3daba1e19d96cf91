#pragma once
// Perlin's classic two-dimensional gradient noise and its fractal sum, for the weather's cloud
// and sky patterns. The tables are built on first use from the calling thread's CRT generator
// (core/crt_random.h), so they follow from that thread's seed. One object per user; not
// guarded, so build and read it on one thread.

#include "core/types.h"

class GradientNoise {
 public:
  static constexpr int TABLE_SIZE = 256;
  static constexpr int TABLE_ENTRIES = 2 * TABLE_SIZE + 2;

  // Noise at vec2 = (x, y), about -1..1; 0 at integer coordinates. Builds the tables when they
  // are not built yet.
  float Noise2(const float vec2[2]);
  float Noise2(float x, float y) {
    const float v[2] = {x, y};
    return Noise2(v);
  }
  // Sum over the octaves of noise at (scale * x / period, scale * y / period); after each
  // octave the amplitude divisor is multiplied by ampFactor and the point by freqFactor.
  float PerlinSum(float x, float y, ULong period, float scale, float ampFactor, float freqFactor,
                  SLong octaves);

  bool Initialised() const { return initialised; }
  // Table access for callers and tests; i in 0..TABLE_ENTRIES-1.
  SLong Permutation(int i) const { return permutation[i]; }
  float GradientX(int i) const { return gradient[i][0]; }
  float GradientY(int i) const { return gradient[i][1]; }
  // Forgets the tables; the next noise value builds them again from the current CRT state.
  void Reset() { initialised = false; }

 private:
  void BuildTables();

  bool initialised = false;
  SLong permutation[TABLE_ENTRIES] = {};
  float gradient[TABLE_ENTRIES][2] = {};
};
