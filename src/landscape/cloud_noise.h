#pragma once
// The weather's integer-hash noise: a tileable 32 x 32 lattice smoothed once and sampled with
// bilinear interpolation, shared by the cumulus map and the water's height map, and the
// weather's own stream of random values for the cirrus placement and the rain.

#include <cstdint>

#include "core/types.h"

namespace weather {

// The hash value of (seed, a, b), -1..1. Computed in unsigned 32 bits: the products overflow by
// design and must wrap the same way on every machine.
float CloudNoise(uint32_t seed, uint32_t a, uint32_t b);

// The smoothed lattice of one seed. Period 32 in both directions.
class NoiseLattice {
 public:
  static constexpr int kSize = 32;

  NoiseLattice() = default;
  explicit NoiseLattice(uint32_t seed) { Build(seed); }
  void Build(uint32_t seed);

  // Bilinear in the lattice; the first coordinate picks the first index. Any float, wrapping.
  float Noise(float u, float v) const;
  float At(int first, int second) const { return smoothed_[first & 31][second & 31]; }

 private:
  float smoothed_[kSize][kSize] = {};
};

// WeatherRandom: hash values of a seed drawn once, walked by two counters. The seed comes from
// the CRT generator at the first call unless a test gives one.
class WeatherRandomStream {
 public:
  float Next();
  // Starts the stream again at (0, 0) with this seed.
  void Seed(uint32_t seed);
  // Forgets the seed: the next call draws one from the CRT generator.
  void Reset();

 private:
  bool seeded_ = false;
  uint32_t seed_ = 0;
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

// The weather's one stream (draw thread).
WeatherRandomStream& WeatherRandomSource();
inline float WeatherRandom() {
  return WeatherRandomSource().Next();
}

}  // namespace weather
