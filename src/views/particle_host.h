#pragma once
// The particle host of the running program: the view point's clock and position, the landscape's
// ground, the weather's cloud, and drawing through the renderer in world coordinates (x, y, z =
// world X, Y, Z in cm). Without a renderer (headless runs) it draws nothing.

#include "views/particle_system.h"

namespace particles {

class RendererParticleHost : public ParticleHost {
 public:
  float Now() override;
  Vec3 Viewer() override;
  float GroundHeight(const Vec3& p) override;
  int TerrainKind(const Vec3& p) override;
  float CloudValue(const Vec3& p) override;
  bool BoxVisible(const Vec3& lo, const Vec3& hi) override;
  void BeginFrame() override;
  void EndFrame() override;
  void BindTexture(ParticleTextureNode* texture) override;
  void DrawQuad(const Vec3& at, float size, float rotation, const std::array<float, 3>& colour,
                float alpha) override;
  void DrawFlatQuad(const Vec3& at, float size, float rotation, const std::array<float, 3>& colour,
                    float alpha) override;
  void DrawStreak(const Vec3& a, const Vec3& b, float width, const std::array<float, 3>& colour,
                  float alpha) override;
  void DrawTrailSegment(const Vec3& a, const Vec3& b, float widthA, float widthB,
                        const std::array<float, 3>& colour, float alphaA, float alphaB) override;
  void PlaySound(int sample, const Vec3& at, const Vec3& velocity, float volume,
                 float pitch) override;

 private:
  bool pushed_ = false;
};

// The one host of the program (installed with the views hooks).
RendererParticleHost& ProgramParticleHost();

}  // namespace particles
