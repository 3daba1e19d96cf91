/*
 * Builds the cumulus layer's maps, lights them and turns the layer into slices around the camera
 * for the renderer. UpdateClouds sets the scroll, makes cover and density from noise when cloud
 * first appears, and then relights two colour maps in batches of rows by marching rays toward the
 * sun. BuildCloudSlices stacks quads that DrawClouds submits with the density and lighting
 * textures. The opacity queries read the same density map through the same drift origin.
 * UpdateClouds has to run before the slices are built, because they take their scroll from it.
 */
#include "landscape/clouds.h"

#include <algorithm>
#include <cmath>

#include "landscape/cloud_noise.h"
#include "render/render_camera.h"
#include "render/renderer.h"

namespace weather {

namespace {

constexpr float kCloudCell = kCloudExtent / kCloudMapSize;
// The march target: far above the middle of the lighting map, toward the sun.
constexpr float kMarchMiddle = 256.0f;
constexpr float kMarchHeight = 5120.0f;
constexpr int kMarchSteps = 512;

// The clamp matters: an inside march that counts 512 steps asks for weight 512 / 256 = 2 and must
// stop at b.
Rgb Blend(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void StoreTexel(std::vector<uint8_t>& texels, int a, int b, const Rgb& c) {
  uint8_t* p = texels.data() + (static_cast<size_t>(b) * kCloudLightSize + a) * 4;
  p[0] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[2] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[3] = 255;
}

// Floor comes before the mask so that -0.25 lands in the last texel instead of texel 0; the mask
// needs a power-of-two map size.
int WrapLight(float v) {
  return static_cast<int>(std::floor(v)) & (kCloudLightSize - 1);
}

float Fraction(float v) {
  return v - std::floor(v);
}

// Steps from (a, h, b) toward the sun until the ray leaves the cloud band, counting the steps
// at which `inCloud` (wrapped lighting column, wrapped row, height) holds.
template <typename InCloud>
int MarchTowardSun(const CloudWeather& w, float a, float h, float b, uint64_t& steps,
                   InCloud inCloud) {
  // The z term is subtracted because map rows run against world z. With the sun straight up, a ray
  // from (0, 0, 0) heads for (256, 5376, 256) and climbs about 0.998 per unit step, so it rises
  // almost vertically.
  const float tx = kMarchMiddle + kMarchMiddle * w.sun.x;
  const float ty = kMarchHeight + kMarchMiddle * w.sun.y;
  const float tz = kMarchMiddle - kMarchMiddle * w.sun.z;
  float dx = tx - a, dy = ty - h, dz = tz - b;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (len <= 0.0f) return 0;
  dx /= len;
  dy /= len;
  dz /= len;
  int count = 0;
  for (int s = 0; s < kMarchSteps; ++s) {
    a += dx;
    h += dy;
    b += dz;
    if (h > w.cloudDensity) break;
    ++steps;
    if (inCloud(WrapLight(a), WrapLight(b), h)) ++count;
  }
  return count;
}

}  // namespace

// Full up to 0.4 of the half extent and zero from 0.9: at 0.65 it is 1 - 0.25 / 0.5 = 0.5.
float CloudFade(float distance) {
  return std::clamp(1.0f - (distance - 0.4f * kCloudHalfExtent) / (0.5f * kCloudHalfExtent), 0.0f,
                    1.0f);
}

// Runs from kCloudSliceCount + 1 near the camera down to 1, so a far patch still gets the two
// slices k = -1 and 0.
int CloudSliceCount(float distance) {
  return static_cast<int>(std::lround(CloudFade(distance) * kCloudSliceCount + 1.0f));
}

// Zero at the middle slice and 1 at the outer ones. The upper side has one slice fewer, hence n -
// 1: for n = 3, k = -3 to 2 gives 1, 0.67, 0.33, 0, 0.5, 1.
float CloudSliceThreshold(int k, int n) {
  if (k <= 0) return n > 0 ? static_cast<float>(-k) / static_cast<float>(n) : 0.0f;
  return n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 1.0f;
}

float CloudCoverFromSum(float sum, float cloudCover) {
  // No cover means no cloud: the shifted sum can still top zero for high noise values.
  if (!(cloudCover > 0.0f)) return 0.0f;
  // With cover 200, a sum of 0 gives 127.99 - 55 = 72.99, and a sum below about -0.57 gives 0.
  return std::max(0.0f, sum * 127.99f + 127.99f - (255.0f - cloudCover));
}

float CloudDensityFromCover(float cover) {
  return 255.0f - std::pow(0.96f, cover) * 255.0f;
}

// The first octave is the widest and strongest. Each later one doubles the frequency and has its
// weight divided by 1.5 (1, 0.67, 0.44), and the last samples the lattice once per map cell.
float CumulusLayer::NoiseSum(const NoiseLattice& lattice, int row, int column) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  for (int k = 0; k < kCloudOctaves; ++k) {
    const float f = 1.0f / static_cast<float>(1 << (kCloudOctaves - 1 - k));
    sum += lattice.Noise(static_cast<float>(column) * f, static_cast<float>(row) * f) / amplitude;
    amplitude *= 1.5f;
  }
  return sum;
}

void CumulusLayer::BuildMaps(uint32_t seed, float cloudCover) {
  const size_t n = static_cast<size_t>(kCloudMapSize) * kCloudMapSize;
  cover_.assign(n, 0.0f);
  density_.assign(n, 0.0f);
  top_.assign(static_cast<size_t>(kCloudLightSize) * kCloudLightSize * 4, 0);
  inside_.assign(top_.size(), 0);
  RestartLighting();
  if (!(cloudCover > 0.0f)) return;
  const NoiseLattice lattice(seed);
  for (int r = 0; r < kCloudMapSize; ++r) {
    for (int c = 0; c < kCloudMapSize; ++c) {
      const size_t i = static_cast<size_t>(r) * kCloudMapSize + c;
      cover_[i] = CloudCoverFromSum(NoiseSum(lattice, r, c), cloudCover);
      density_[i] = CloudDensityFromCover(cover_[i]);
    }
  }
}

void CumulusLayer::Release() {
  cover_ = {};
  density_ = {};
  top_ = {};
  inside_ = {};
  RestartLighting();
}

std::vector<uint8_t> CumulusLayer::DensityTexels() const {
  std::vector<uint8_t> out(density_.size());
  for (size_t i = 0; i < density_.size(); ++i) {
    out[i] = static_cast<uint8_t>(std::clamp(std::lround(density_[i]), 0L, 255L));
  }
  return out;
}

// u grows with world x but v falls with world z. The slice texture coordinates and DensityAt use
// the same flip, so the three must change together.
void CumulusLayer::SetScroll(float cameraX, float cameraZ, float driftX, float driftZ) {
  su_ = (cameraX - driftX) / kCloudExtent;
  sv_ = (driftZ - cameraZ) / kCloudExtent;
}

void CumulusLayer::RestartLighting() {
  nextRow_ = 0;
  lightingComplete_ = false;
  steps_ = 0;
}

// The cloud reaches equally far above and below the layer's middle, its half height sliding from
// density to cover as cloudDarkness goes from 0 to 1. One lighting texel spans four map cells,
// hence the * 4.
int CumulusLayer::MarchTop(const CloudWeather& w, float a, float h, float b) const {
  return MarchTowardSun(w, a, h, b, steps_, [&](int ia, int ib, float y) {
    const float d = Density(ib * 4, ia * 4);
    const float blended = d + (Cover(ib * 4, ia * 4) - d) * w.cloudDarkness;
    return y >= -blended && y <= blended;
  });
}

int CumulusLayer::MarchInside(const CloudWeather& w, float a, float h, float b) const {
  return MarchTowardSun(w, a, h, b, steps_,
                        [&](int ia, int ib, float y) { return y <= Density(ib * 4, ia * 4); });
}

int CumulusLayer::LightTopTexel(const CloudWeather& w, int a, int b, Rgb& out) const {
  const int sa = (a + static_cast<int>(Fraction(su_) * kCloudLightSize)) & (kCloudLightSize - 1);
  const int sb = (b + static_cast<int>(Fraction(sv_) * kCloudLightSize)) & (kCloudLightSize - 1);
  const float d = Density(sb * 4, sa * 4);
  // Starts at the cloud's underside, so the count measures how much cloud lies between there and
  // the sun.
  const float h0 = -(d + (Cover(sb * 4, sa * 4) - d) * w.cloudDarkness);
  const int count = MarchTop(w, static_cast<float>(sa), h0, static_cast<float>(sb));
  // The normal of a dome far below the map's middle: the texel's side facing the sun is lit.
  float nx = static_cast<float>(sa) - kMarchMiddle;
  float ny = h0 + kMarchHeight;
  float nz = static_cast<float>(sb) - kMarchMiddle;
  const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  float facing = 0.0f;
  if (nl > 0.0f) facing = std::max(0.0f, (nx * w.sun.x + ny * w.sun.y + nz * w.sun.z) / nl);
  // At 512 counted steps the weight toward skyUp is 0.5 with cloudDarkness 0 and 1 with
  // cloudDarkness 1.
  const float step = (1.0f + w.cloudDarkness) / 1024.0f;
  out = Blend(Blend(w.albedo, w.disc, facing), w.skyUp, static_cast<float>(count) * step);
  return count;
}

int CumulusLayer::LightInsideTexel(const CloudWeather& w, int a, int b, Rgb& out) const {
  const int sa = (a + static_cast<int>(Fraction(su_) * kCloudLightSize)) & (kCloudLightSize - 1);
  const int sb = (b + static_cast<int>(Fraction(sv_) * kCloudLightSize)) & (kCloudLightSize - 1);
  const float h0 = Density(sb * 4, sa * 4) - 48.0f;
  const int count = MarchInside(w, static_cast<float>(sa), h0, static_cast<float>(sb));
  out = Blend(w.albedo, w.skyUp, static_cast<float>(count) / 256.0f);
  return count;
}

// Returns true just on the call that lights the last row, so the caller can tell when both maps
// are complete. Zero or negative rows means the rest of the map at once.
bool CumulusLayer::UpdateLighting(const CloudWeather& w, int rows) {
  if (!Built() || lightingComplete_) return false;
  const int end = rows <= 0 ? kCloudLightSize : std::min(kCloudLightSize, nextRow_ + rows);
  for (int b = nextRow_; b < end; ++b) {
    for (int a = 0; a < kCloudLightSize; ++a) {
      Rgb c;
      LightTopTexel(w, a, b, c);
      StoreTexel(top_, a, b, c);
      LightInsideTexel(w, a, b, c);
      StoreTexel(inside_, a, b, c);
    }
  }
  nextRow_ = end;
  if (nextRow_ < kCloudLightSize) return false;
  lightingComplete_ = true;
  return true;
}

float CumulusLayer::DensityAt(float x, float z, const Vec3f& driftOrigin) const {
  if (!Built()) return 0.0f;
  const float u = (x - driftOrigin.x + kCloudHalfExtent) / kCloudCell;
  const float v = (driftOrigin.z - z + kCloudHalfExtent) / kCloudCell;
  // Converting NaN or infinity to int is undefined. The fmod below brings far but finite values
  // into int range while keeping their place in a 2048-cell period.
  if (!std::isfinite(u) || !std::isfinite(v)) return 0.0f;
  const int column = static_cast<int>(std::fmod(std::floor(u), 2048.0f));
  const int row = static_cast<int>(std::fmod(std::floor(v), 2048.0f));
  return Density(row, column);
}

// ---- the layers together ----

void CloudLayers::UpdateClouds(const CloudWeather& w, const Vec3f& camera, uint32_t seed,
                               int lightingRows) {
  if (!driftStarted) {
    driftOrigin = {camera.x, w.cloudAltitude, camera.z};
    driftStarted = true;
  }
  // Has to precede the lighting, which reads the scroll.
  cumulus.SetScroll(camera.x, camera.z, driftOrigin.x, driftOrigin.z);
  // A clear sky needs no maps; they are built when cloud first appears.
  if (!cumulus.Built()) {
    if (!(w.cloudCover > 0.0f)) return;
    cumulus.BuildMaps(seed, w.cloudCover);
    cumulus.UpdateLighting(w, 0);
    return;
  }
  // Restarting here and not on completion leaves LightingComplete() true until the next update.
  if (cumulus.LightingComplete()) cumulus.RestartLighting();
  cumulus.UpdateLighting(w, lightingRows);
}

void CloudLayers::Release() {
  cumulus.Release();
  cirrus.Release();
  nimbus.Release();
  driftStarted = false;
}

float CloudLayers::HalfThicknessAt(const CloudWeather& w, float x, float z) const {
  if (!(w.cloudCover > 0.0f)) return 0.0f;
  // kCloudSliceCount + 1 is the largest n CloudSliceCount gives, so full density reaches the
  // lowest slice of a near patch.
  return cumulus.DensityAt(x, z, driftOrigin) / 255.0f * (kCloudSliceCount + 1) *
         w.cloudSliceHeight;
}

namespace {

void ResolvePoint(const Vec3f& camera, float& y, float& x, float& z) {
  // Exactly -1 stands for the camera's own coordinate, axis by axis; note the parameter order y,
  // x, z.
  if (y == -1.0f) y = camera.y;
  if (x == -1.0f) x = camera.x;
  if (z == -1.0f) z = camera.z;
}

}  // namespace

float CloudLayers::CloudOpacityAt(const CloudWeather& w, const Vec3f& camera, float y, float x,
                                  float z) const {
  ResolvePoint(camera, y, x, z);
  const float d = HalfThicknessAt(w, x, z);
  // The depth is taken from the face on the point's side of the middle: with altitude 1000 and d =
  // 100, y = 950 and y = 1050 both lie 50 deep, and y = 1100 lies 0 deep.
  const float inside = y <= w.cloudAltitude ? std::max(0.0f, y - (w.cloudAltitude - d))
                                            : std::max(0.0f, w.cloudAltitude + d - y);
  return std::min(inside / kCloudOpaqueDepth, 1.0f);
}

// Gives 1 at or under the cloud's base, falls to 0 once the point is kCloudOpaqueDepth above it,
// and stays 0 higher up.
float CloudLayers::CloudBelowFactor(const CloudWeather& w, const Vec3f& camera, float y, float x,
                                    float z) const {
  ResolvePoint(camera, y, x, z);
  const float d = HalfThicknessAt(w, x, z);
  const float inside = std::max(0.0f, y - (w.cloudAltitude - d));
  return 1.0f - std::min(inside / kCloudOpaqueDepth, 1.0f);
}

float CloudLayers::CloudAboveFactor(const CloudWeather& w, const Vec3f& camera, float y, float x,
                                    float z) const {
  ResolvePoint(camera, y, x, z);
  const float d = HalfThicknessAt(w, x, z);
  const float inside = std::max(0.0f, w.cloudAltitude + d - y);
  return 1.0f - std::min(inside / kCloudOpaqueDepth, 1.0f);
}

void CloudLayers::BuildCloudSlices(const CloudWeather& w, const Vec3f& camera,
                                   const RenderCamera* view, std::vector<Slice>& out) const {
  out.clear();
  if (w.skyDetail < 1 || !(w.cloudCover > 0.0f) || !(w.cloudAltitude > 0.0f)) return;
  const float alt = w.cloudAltitude;
  // How far the layer droops toward its rim: from height 0, q = 1 and the sheet comes down to
  // height 0 at kCloudHalfExtent; from the layer's height upward q = 0 and it is flat.
  const float q = std::clamp((alt - camera.y) / alt, 0.0f, 1.0f);
  const float thickness = 2.0f * kCloudSliceCount * w.cloudSliceHeight;
  const bool below = camera.y < alt;
  const float su = cumulus.ScrollU();
  const float sv = cumulus.ScrollV();
  for (int pz = 0; pz < kCloudPatches; ++pz) {
    for (int px = 0; px < kCloudPatches; ++px) {
      // x and z are measured from the camera, whose world position enters through su and sv; y is
      // a world height.
      const float x0 = -kCloudHalfExtent + px * kCloudPatchSize;
      const float z0 = -kCloudHalfExtent + pz * kCloudPatchSize;
      const float cx = x0 + kCloudPatchSize * 0.5f;
      const float cz = z0 + kCloudPatchSize * 0.5f;
      const float d = std::sqrt(cx * cx + cz * cz);
      const float boxY = alt - (d / kCloudHalfExtent) * alt * q - thickness / 2.0f;
      if (view != nullptr &&
          !view->AxisBoxInFrustum({x0, boxY, z0},
                                  {x0 + kCloudPatchSize, boxY + thickness, z0 + kCloudPatchSize})) {
        continue;
      }
      const int n = CloudSliceCount(d);
      const float cornerX[4] = {x0, x0 + kCloudPatchSize, x0 + kCloudPatchSize, x0};
      const float cornerZ[4] = {z0, z0, z0 + kCloudPatchSize, z0 + kCloudPatchSize};
      for (int k = -n; k <= n - 1; ++k) {
        Slice s;
        s.offset = static_cast<float>(k) * w.cloudSliceHeight;
        const float threshold = CloudSliceThreshold(k, n);
        const bool aboveSlice = camera.y > alt + s.offset;
        for (int i = 0; i < 4; ++i) {
          // The corner order is reversed for slices under the camera, so the winding looks the
          // same from either side.
          const int c = aboveSlice ? 3 - i : i;
          const float dc = std::sqrt(cornerX[c] * cornerX[c] + cornerZ[c] * cornerZ[c]);
          RenderVertex& v = s.v[i];
          v.Clear();
          v.x = cornerX[c];
          v.z = cornerZ[c];
          v.y = alt - (dc / kCloudHalfExtent) * alt * q + s.offset;
          v.r = v.g = v.b = 1.0f;
          v.a = std::min(1.0f, CloudFade(dc) + threshold);
          v.u0 = v.u1 = (cornerX[c] + kCloudHalfExtent) / kCloudExtent + su;
          v.v0 = v.v1 = (kCloudHalfExtent - cornerZ[c]) / kCloudExtent + sv;
        }
        s.firstTop = k < 0;
        s.secondTop = below;
        out.push_back(s);
      }
    }
  }
}

void CloudLayers::DrawClouds(Renderer& r, const CloudWeather& w, const Vec3f& camera,
                             const RenderCamera& view, int densityTexture, int topTexture,
                             int insideTexture) const {
  std::vector<Slice> slices;
  BuildCloudSlices(w, camera, &view, slices);
  if (slices.empty()) return;
  const bool atOrAbove = camera.y >= w.cloudAltitude;
  r.SetVertexFlags(0x4908);
  for (Slice& s : slices) {
    r.SetStageTexture(densityTexture, 0);
    r.SetStageTexture(s.firstTop ? topTexture : insideTexture, 1);
    r.SetStageTexture(s.secondTop ? topTexture : insideTexture, 2);
    // The last argument grows away from the camera: seen from below the top slice has the largest
    // offset, and from above the sign flip gives that place to the bottom slice.
    r.DrawPolygon(s.v, 4, atOrAbove ? -s.offset : s.offset);
  }
}

}  // namespace weather
