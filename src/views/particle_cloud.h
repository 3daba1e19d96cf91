#pragma once
// The wisps around the camera while it flies through cloud: a cube of quads of "SubCloud.dds"
// that follows the viewer, wrapped into one cell of the domain so it drifts past him, fading
// with distance and strengthening with the weather's cloud value between the two settings'
// densities.

#include <vector>

#include "views/particle_system.h"

namespace particles {

class InCloudEffect {
 public:
  InCloudEffect();
  // Scatters the points by the IN_CLOUD_EFFECT settings (count, domain and size in feet).
  void Init();
  void Free();
  void Draw(ParticleHost& host);
  size_t Points() const { return points_.size(); }

 private:
  std::vector<Vec3> points_;
  float domain_ = 0.0f, size_ = 0.0f, d0_ = 0.0f, d1_ = 1.0f;
  ParticleTextureNode texture_;
};

}  // namespace particles
