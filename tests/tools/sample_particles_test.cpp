// The sample tree's particle definitions: read by the program's own loader, every effect the
// program starts by name is there with its kind's keys, and every texture it names is written.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/scrambled_text.h"
#include "sample_particles.h"
#include "views/particle_defs.h"

namespace {

const particles::ParticleParamNode* ByName(const particles::ParticleDefinitions& defs,
                                           const char* name) {
  return defs.ById(defs.GetEffectId(name));
}

}  // namespace

TEST(SampleParticlesTest, TheNamedEffectsAreThereWithTheirIds) {
  particles::ParticleDefinitions defs;
  defs.LoadFromText(mkdata::SampleParticleText());
  EXPECT_TRUE(defs.Warnings().empty());
  const struct {
    const char* name;
    int id;
  } named[] = {{"$Explosion", 1},
               {"$SmokeTrail", 7},
               {"$Debris", 10},
               {"$Fire", 11},
               {"$Flak", 13},
               {"$TrailContrail", 84},
               {"$TrailMuddy", 90},
               {"$WEATHER_CLOUD_0", 148},
               {"$WEATHER_CLOUD_4", 152}};
  for (const auto& n : named) {
    EXPECT_EQ(defs.GetEffectId(n.name), n.id) << n.name;
    EXPECT_TRUE(defs.IsValidEffectId(n.id)) << n.name;
  }
  // Trails are kept by their owners and leave points behind them.
  for (int id = 84; id <= 90; ++id) {
    const auto* d = defs.ById(id);
    ASSERT_NE(d, nullptr) << id;
    EXPECT_TRUE(d->handled) << d->name;
    EXPECT_GT(d->trailRate, 0.0f) << d->name;
  }
  // The bursts emit debris; the debris falls and dies on the ground.
  const auto* explosion = ByName(defs, "$Explosion");
  ASSERT_EQ(explosion->emitters.size(), 1u);
  EXPECT_EQ(explosion->emitters[0].effectId, 10);
  const auto* debris = ByName(defs, "$Debris");
  EXPECT_TRUE(debris->dieOnGround);
  EXPECT_EQ(debris->drawType, particles::DRAW_STREAK);
  for (int id = 148; id <= 152; ++id) {
    const auto* cloud = defs.ById(id);
    EXPECT_GT(cloud->lifespan, 0.0f);
    ASSERT_NE(cloud->texture, nullptr);
    EXPECT_EQ(cloud->texture->name, "SubCloud.dds");
  }
}

TEST(SampleParticlesTest, EveryTextureNamedIsWritten) {
  std::vector<mkdata::SampleParticleFile> files;
  std::string error;
  ASSERT_TRUE(mkdata::SampleParticleFiles(files, error)) << error;
  std::set<std::string> written;
  for (const auto& f : files) {
    if (f.texture) {
      EXPECT_GT(f.bytes.size(), 128u) << f.path;
      written.insert(f.path);
    }
  }
  EXPECT_TRUE(written.count("TextureMap/SubCloud.dds"));
  // The scrambled copy holds the same text, so the loader never has to rewrite it in the tree.
  const std::string text = mkdata::SampleParticleText();
  bool copy = false;
  for (const auto& f : files) {
    if (f.path != "OMQTRQ.bin") continue;
    std::vector<UByte> plain = f.bytes;
    UnscrambleBytes(plain);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
    copy = true;
  }
  EXPECT_TRUE(copy);
  particles::ParticleDefinitions defs;
  defs.LoadFromText(mkdata::SampleParticleText());
  for (const auto& t : defs.Textures())
    EXPECT_TRUE(written.count("TextureMap/" + t->name)) << t->name;
  for (const auto& d : defs.All()) EXPECT_NE(d->texture, nullptr) << d->name;
}
