/*
 * Draws a cube of textured quads that stays centred on the viewer. Init scatters fixed points
 * through one cell of the domain, and Draw folds them around the viewer's position, so the points
 * themselves are not moved. Draw does nothing before Init has made points or after Free.
 */
#include "views/particle_cloud.h"

#include <algorithm>
#include <cmath>

#include "core/tlx_values.h"

namespace particles {
namespace {
// The settings file is outside input: a count beyond this is damage.
constexpr SLong kMaxCloudPoints = 4096;
}  // namespace

InCloudEffect::InCloudEffect() {
  texture_.name = "SubCloud.dds";
}

void InCloudEffect::Init() {
  points_.clear();
  const SLong count = std::clamp<SLong>(TLX_Values.IN_CLOUD_EFFECT_POLY_COUNT, 0, kMaxCloudPoints);
  const float domain = TLX_Values.IN_CLOUD_EFFECT_POLY_DOMAIN;
  const float size = TLX_Values.IN_CLOUD_EFFECT_POLY_SIZE;
  domain_ = std::isfinite(domain) ? std::fabs(domain) * SCALE : 0.0f;
  size_ = std::isfinite(size) ? std::fabs(size) * SCALE : 0.0f;
  d0_ = TLX_Values.IN_CLOUD_EFFECT_DENSITY[0];
  d1_ = TLX_Values.IN_CLOUD_EFFECT_DENSITY[1];
  // Tested after scaling as well, since the product could overflow; wrap needs a finite divisor
  // above zero.
  if (!(domain_ > 0.0f) || !std::isfinite(domain_)) return;
  ParticleRandom& r = ParticleManager::Random();
  for (SLong i = 0; i < count; ++i) {
    const float x = r.Next() * domain_, y = r.Next() * domain_, z = r.Next() * domain_;
    points_.push_back({x, y, z});
  }
}

void InCloudEffect::Free() {
  points_.clear();
  texture_.hostHandle = 0;
  texture_.loadTried = false;
}

void InCloudEffect::Draw(ParticleHost& host) {
  if (points_.empty()) return;
  const Vec3 viewer = host.Viewer();
  const float c = host.CloudValue(viewer);
  // Densities of 0.2 and 0.6 turn a cloud value of 0.5 into 0.75. Without a rising range this
  // becomes a plain step at d0_, which avoids dividing by zero.
  float strength = d1_ > d0_ ? (c - d0_) / (d1_ - d0_) : (c > d0_ ? 1.0f : 0.0f);
  strength = std::min(strength, 1.0f);
  if (!(strength > 0.0f)) return;
  host.BindTexture(&texture_);
  const float half = domain_ * 0.5f;
  auto wrap = [this, half](float d) {
    // In a domain of 100, 70 becomes -30 and -70 becomes 30; fmod keeps the dividend's sign, hence
    // the correction below.
    float o = std::fmod(d + half, domain_);
    if (o < 0.0f) o += domain_;
    return o - half;
  };
  for (size_t i = 0; i < points_.size(); ++i) {
    const Vec3 o{wrap(points_[i].x - viewer.x), wrap(points_[i].y - viewer.y),
                 wrap(points_[i].z - viewer.z)};
    const float r = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
    const float intensity = (1.0f - r / domain_) * strength;
    if (!(intensity > 0.0f)) continue;
    host.DrawQuad({viewer.x + o.x, viewer.y + o.y, viewer.z + o.z}, size_,
                  0.27f * static_cast<float>(i), {1.0f, 1.0f, 1.0f}, intensity);
  }
}

}  // namespace particles
