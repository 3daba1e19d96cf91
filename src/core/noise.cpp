#include "core/noise.h"

#include <cmath>
#include <utility>

#include "core/crt_random.h"

namespace {

// A table draw: a CRT value folded to -256..255.
SLong Draw() {
  return core::CrtRand() % 512 - 256;
}

// The lattice cell of a coordinate, and the fraction within it. A float beyond the int range is
// a whole number, so it is reduced modulo 256 first: the cell index only uses 8 bits and the
// fraction is 0 either way, and the conversion to int stays defined.
void Lattice(float t, int& cell, float& frac) {
  if (!(std::fabs(t) < 2147483520.0f)) t = std::isfinite(t) ? std::fmod(t, 256.0f) : 0.0f;
  const int whole = static_cast<int>(t);
  cell = whole & 255;
  frac = t - static_cast<float>(whole);
}

}  // namespace

void GradientNoise::BuildTables() {
  for (int i = 0; i < TABLE_SIZE; ++i) {
    permutation[i] = i;
    core::CrtRand();
    const float gx = static_cast<float>(Draw()) / 256.0f;
    const float gy = static_cast<float>(Draw()) / 256.0f;
    const float len = std::sqrt(gx * gx + gy * gy);
    // Two zero draws give no direction: keep that gradient zero instead of dividing by zero.
    gradient[i][0] = len > 0.0f ? gx / len : 0.0f;
    gradient[i][1] = len > 0.0f ? gy / len : 0.0f;
    core::CrtRand();
    core::CrtRand();
    core::CrtRand();
  }
  for (int i = TABLE_SIZE - 1; i > 0; --i) {
    std::swap(permutation[i], permutation[core::CrtRand() % TABLE_SIZE]);
  }
  for (int i = 0; i < TABLE_SIZE + 2; ++i) {
    permutation[TABLE_SIZE + i] = permutation[i];
    gradient[TABLE_SIZE + i][0] = gradient[i][0];
    gradient[TABLE_SIZE + i][1] = gradient[i][1];
  }
  initialised = true;
}

float GradientNoise::Noise2(const float vec2[2]) {
  if (!initialised) BuildTables();

  const float tx = vec2[0] + 4096.0f;
  const float ty = vec2[1] + 4096.0f;
  int bx0, by0;
  float rx0, ry0;
  Lattice(tx, bx0, rx0);
  Lattice(ty, by0, ry0);
  const int bx1 = (bx0 + 1) & 255;
  const int by1 = (by0 + 1) & 255;
  const float rx1 = rx0 - 1.0f;
  const float ry1 = ry0 - 1.0f;

  const SLong i = permutation[bx0];
  const SLong j = permutation[bx1];
  const SLong g00 = permutation[i + by0];
  const SLong g10 = permutation[j + by0];
  const SLong g01 = permutation[i + by1];
  const SLong g11 = permutation[j + by1];

  const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0);
  const float sy = ry0 * ry0 * (3.0f - 2.0f * ry0);

  auto dot = [this](SLong g, float rx, float ry) {
    return rx * gradient[g][0] + ry * gradient[g][1];
  };
  const float u00 = dot(g00, rx0, ry0);
  const float u10 = dot(g10, rx1, ry0);
  const float u01 = dot(g01, rx0, ry1);
  const float u11 = dot(g11, rx1, ry1);

  const float a = u00 + sx * (u10 - u00);
  const float b = u01 + sx * (u11 - u01);
  return a + sy * (b - a);
}

float GradientNoise::PerlinSum(float x, float y, ULong period, float scale, float ampFactor,
                               float freqFactor, SLong octaves) {
  const float fperiod = static_cast<float>(period);
  float v[2] = {scale * (x / fperiod), scale * (y / fperiod)};
  float sum = 0.0f;
  float amplitude = 1.0f;
  for (SLong octave = 0; octave < octaves; ++octave) {
    sum += Noise2(v) / amplitude;
    amplitude *= ampFactor;
    v[0] *= freqFactor;
    v[1] *= freqFactor;
  }
  return sum;
}
