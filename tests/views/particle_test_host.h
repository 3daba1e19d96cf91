#pragma once
// A particle host for the tests: a clock they set, flat ground at a height they choose, a cloud
// value, everything in view, and a record of what was drawn and played.

#include <array>
#include <string>
#include <vector>

#include "views/particle_system.h"

namespace particle_test {

struct DrawnQuad {
  particles::Vec3 at;
  float size, rotation;
  std::array<float, 3> colour;
  float alpha;
  bool flat;
};

struct PlayedSound {
  int sample;
  float volume, pitch;
};

class RecordingHost : public particles::ParticleHost {
 public:
  float now = 0.0f;
  float ground = 0.0f;
  int terrain = 2;
  float cloud = 0.0f;
  bool inView = true;
  particles::Vec3 viewer{};
  std::vector<DrawnQuad> quads;
  std::vector<PlayedSound> sounds;
  int streaks = 0;
  int segments = 0;

  float Now() override { return now; }
  particles::Vec3 Viewer() override { return viewer; }
  float GroundHeight(const particles::Vec3&) override { return ground; }
  int TerrainKind(const particles::Vec3&) override { return terrain; }
  float CloudValue(const particles::Vec3&) override { return cloud; }
  bool BoxVisible(const particles::Vec3&, const particles::Vec3&) override { return inView; }
  void DrawQuad(const particles::Vec3& at, float size, float rotation,
                const std::array<float, 3>& colour, float alpha) override {
    quads.push_back({at, size, rotation, colour, alpha, false});
  }
  void DrawFlatQuad(const particles::Vec3& at, float size, float rotation,
                    const std::array<float, 3>& colour, float alpha) override {
    quads.push_back({at, size, rotation, colour, alpha, true});
  }
  void DrawStreak(const particles::Vec3&, const particles::Vec3&, float,
                  const std::array<float, 3>&, float) override {
    ++streaks;
  }
  void DrawTrailSegment(const particles::Vec3&, const particles::Vec3&, float, float,
                        const std::array<float, 3>&, float, float) override {
    ++segments;
  }
  void PlaySound(int sample, const particles::Vec3&, const particles::Vec3&, float volume,
                 float pitch) override {
    sounds.push_back({sample, volume, pitch});
  }
};

// Installs the host and a fixed seed; puts the do-nothing host back at the end.
class HostScope {
 public:
  explicit HostScope(RecordingHost& host) {
    ParticleManager::SetHost(&host);
    ParticleManager::SeedRandom(77);
  }
  ~HostScope() { ParticleManager::SetHost(nullptr); }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;
};

// Steps the host's clock and draws a frame.
inline void Frame(RecordingHost& host, float dt) {
  host.now += dt;
  ParticleManager::UpdateAndDraw();
}

// The only particle of the only system (null when there is not exactly one).
inline particles::ParticleNode* OnlyParticle() {
  auto& systems = ParticleManager::Systems();
  if (systems.size() != 1 || systems.front()->particles.size() != 1) return nullptr;
  return systems.front()->particles.front().get();
}

}  // namespace particle_test
