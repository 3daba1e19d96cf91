// The particle definitions file: the input read as "particlesystem.ini", the chains built, every
// definition started at a point, and a few frames drawn with everything in view. Counts stay
// within their bounds, and no start of an id without a definition makes a system.

#include <cstddef>
#include <cstdint>
#include <string>

#include "views/particle_system.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Everything in view, ground at sea level, a cloud about the viewer.
class FuzzHost : public particles::ParticleHost {
 public:
  float now = 0.0f;
  float Now() override { return now; }
  float CloudValue(const particles::Vec3&) override { return 0.3f; }
  bool BoxVisible(const particles::Vec3&, const particles::Vec3&) override { return true; }
  particles::Vec3 Viewer() override { return {50.0f, 0.0f, -100.0f}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  ParticleManager::ResetForTests();
  ParticleManager::SetHost(&host);
  host.now = 0.0f;
  ParticleManager::LoadDefinitionsText(std::string(reinterpret_cast<const char*>(data), size));
  const auto& defs = ParticleManager::Definitions();
  for (const auto& d : defs.All()) {
    Check(d->name.size() <= particles::NAME_CHARS);
    Check(d->runNames.size() <= particles::RUN_ENTRIES);
    Check(d->size.count <= particles::TRACK_KEYS && d->color.count <= particles::TRACK_KEYS);
    if (d->texture != nullptr) Check(d->texture->name.size() <= particles::TEXTURE_NAME_CHARS);
  }
  const int ids = static_cast<int>(defs.All().size()) + particles::NAMED_EFFECTS + 2;
  for (int id = -1; id < ids; ++id) {
    const size_t before = ParticleManager::SystemCount();
    const bool started =
        ParticleManager::StartEffect(id, particles::Vec3{0.0f, 0.0f, -500.0f}, nullptr);
    Check(started == defs.IsValidEffectId(id));
    if (!started) Check(ParticleManager::SystemCount() == before);
  }
  for (int frame = 0; frame < 6; ++frame) {
    host.now += 0.1f;
    ParticleManager::UpdateAndDraw();
    for (auto& s : ParticleManager::Systems())
      Check(s->particles.size() <= particles::MAX_SYSTEM_PARTICLES);
  }
  ParticleManager::ResetForTests();
  return 0;
}
