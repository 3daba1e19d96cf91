// The particle components: their chain, sizes and rotation of the drawn quads, emitters and
// density, trails that keep a particle alive, and one-shot and looped sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/particle_components.h"
#include "views/particle_system.h"
#include "views/particle_test_host.h"

using particle_test::Frame;
using particle_test::HostScope;
using particle_test::OnlyParticle;
using particle_test::RecordingHost;
using particles::Vec3;

namespace {

// Tests here load definitions from text, start an effect by id and step time with Frame, then read
// the live particles or what the host recorded in quads and sounds; the chain test only loads. The
// ids that appear as bare numbers are 7 for $SmokeTrail, 10 for $Debris, 11 for $Fire and 13 for
// $Flak.
class ParticleComponentsTest : public testing::Test {
 protected:
  // Emitters work strictly inside their range band, whose floor is 0: the viewer stands off.
  void SetUp() override { host.viewer = Vec3{100.0f, 0.0f, 0.0f}; }
  RecordingHost host;
  // Members are built in order and destroyed in reverse, so host must stay declared above scope,
  // which takes it in its constructor.
  HostScope scope{host};

  // Follows the next pointers from the head of the chain. The owner after the slash tells a
  // definition's own parts from those it took over from one that it runs. An unknown id gives an
  // empty list.
  static std::vector<std::string> Chain(int id) {
    std::vector<std::string> names;
    const auto* d = ParticleManager::Definitions().ById(id);
    if (d == nullptr) return names;
    for (const particles::SubPart* s = d->chain; s != nullptr; s = s->next)
      names.push_back(std::string(s->Name()) + "/" + s->Owner().name);
    return names;
  }

  // Counts what is alive now over all systems, not what was ever made, so the tests that count
  // debris give it a lifespan longer than they run.
  static size_t CountOf(int id) {
    size_t n = 0;
    for (auto& s : ParticleManager::Systems())
      for (auto& p : s->particles) n += p->definition->id == id ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(ParticleComponentsTest, OneSizeKeyOfTwoFeetDrawsQuadsOf121Centimetres) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Fire\nlifespan = 10\nsize = 2\ncolor = 0.5, 0.5, 0.5\n"
      "light = 0.25, 0, 0\nalpha = 0.7\n");
  ASSERT_TRUE(ParticleManager::StartEffect(11, Vec3{}, nullptr));
  Frame(host, 0.1f);
  ASSERT_EQ(host.quads.size(), 1u);
  // The size of 2 feet is 60.96 cm, and the quad comes out at twice that, 121.92.
  EXPECT_NEAR(host.quads[0].size, 121.92f, 1e-3f);
  // Without rotation keys or variations the quad does not turn.
  EXPECT_EQ(host.quads[0].rotation, 0.0f);
  EXPECT_FALSE(host.quads[0].flat);
  // The light is added to the colour: 0.5 + 0.25 gives 0.75 in the first channel, the others stay
  // at 0.5.
  EXPECT_EQ(host.quads[0].colour, (std::array<float, 3>{0.75f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(host.quads[0].alpha, 0.7f);
  EXPECT_EQ(Chain(11), (std::vector<std::string>{"SubPartStaticSize/$Fire", "SubPartPoly/$Fire"}));
}

// The keys stand in the text in another order than their parts in the chain, so the chain follows
// a fixed order of making, not the file. The parts of $Debris, which $Flak runs, are made first
// and therefore come last.
TEST_F(ParticleComponentsTest, TheChainAppliesInTheReverseOfItsMaking) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 1\nsize = 1\nsize[1] = 2\nsize.variation = 1\n"
      "size.chaoticvariation = 1\nsound.id = 3\nmodel = 7\npoly.rotationrate = 10\n"
      "poly.rotationrate[1] = 20\ntrail.emissionrate = 5\naddemitter\nemitter.id = $Debris\n"
      "orientation = movement\nlod = $Debris\nrun = $Debris\n"
      "defineparticle = $Debris\nlifespan = 1\ndrawtype = flat\npoly.rotationrate = 3\n");
  // Two keys give the keyed size and rotation parts. The single rotation rate of $Debris gives the
  // dynamic one, and without any size key it still gets a static size.
  EXPECT_EQ(Chain(13), (std::vector<std::string>{
                           "SubPartLOD/$Flak",
                           "SubPartMovementOrientation/$Flak",
                           "SubPartEmitter/$Flak",
                           "SubPartTrail/$Flak",
                           "SubPartKeyedSize/$Flak",
                           "SubPartAddSizeVariation/$Flak",
                           "SubPartAddChaosSize/$Flak",
                           "SubPartSound/$Flak",
                           "SubPartModel/$Flak",
                           "SubPartKeyedRotation/$Flak",
                           "SubPartPoly/$Flak",
                           "SubPartStaticSize/$Debris",
                           "SubPartDynamicRotation/$Debris",
                           "SubPartFlatPoly/$Debris",
                       }));
  EXPECT_EQ(Chain(10),
            (std::vector<std::string>{"SubPartStaticSize/$Debris", "SubPartDynamicRotation/$Debris",
                                      "SubPartFlatPoly/$Debris"}));
}

// Setting 4 gives the full rate of 8, setting 2 half of it and setting 1 a quarter.
TEST_F(ParticleComponentsTest, DensityScalesHowManyAnEmitterMakes) {
  const std::string text =
      "defineparticle = $Flak\nlifespan = 10\naddemitter\nemitter.id = $Debris\n"
      "emitter.mode = ONCE\nemitter.rate = 8\n"
      "defineparticle = $Debris\nlifespan = 10\n";
  const struct {
    SLong setting;
    size_t made;
  } cases[] = {{1, 2}, {2, 4}, {4, 8}};
  for (const auto& c : cases) {
    ParticleManager::LoadDefinitionsText(text);
    ParticleManager::SetDensityFromSetting(c.setting);
    ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
    Frame(host, 0.1f);
    EXPECT_EQ(CountOf(10), c.made) << c.setting;
    // The debris would live for 10 seconds, so clearing it here keeps it out of the next setting's
    // count.
    ParticleManager::ClearAll();
  }
}

// The emitter names no mode and fires as ONCE does. The frames bring the age to 0.2, 0.4, 0.6 and
// 0.8: the key at 0 fires on the first and the key at 0.5 on the third, so the total goes 3, 3, 5,
// 5.
TEST_F(ParticleComponentsTest, EmitOnceFiresEachKeyOnTheUpdateThatPassesIt) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 1\naddemitter\nemitter.id = $Debris\n"
      "emitter.rate[0] = 3\nemitter.rate[0.5] = 2\n"
      "defineparticle = $Debris\nlifespan = 10\n");
  // At setting 4 the rates are not scaled down, so the counts are those written in the text.
  ParticleManager::SetDensityFromSetting(4);
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  EXPECT_EQ(CountOf(10), 0u);  // the update at start has no step time
  Frame(host, 0.2f);
  EXPECT_EQ(CountOf(10), 3u);
  Frame(host, 0.2f);
  EXPECT_EQ(CountOf(10), 3u);
  Frame(host, 0.2f);  // age 0.6 passes 0.5
  EXPECT_EQ(CountOf(10), 5u);
  Frame(host, 0.2f);
  EXPECT_EQ(CountOf(10), 5u);
}

TEST_F(ParticleComponentsTest, PerSecondEmitsAtTheRateOverTime) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 10\naddemitter\nemitter.id = $Debris\n"
      "emitter.mode = PERSEC\nemitter.rate = 20\n"
      "defineparticle = $Debris\nlifespan = 100\n");
  ParticleManager::SetDensityFromSetting(4);
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  for (int i = 0; i < 10; ++i) Frame(host, 0.1f);
  // Ten frames of 0.1 seconds at 20 per second make 20. The margin of 1 leaves room for rounding
  // in the summed steps.
  EXPECT_NEAR(static_cast<double>(CountOf(10)), 20.0, 1.0);
}

TEST_F(ParticleComponentsTest, ATrailKeepsItsParticleAliveUntilTheLastPointFades) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $SmokeTrail\nlifespan = 1\ndrawtype = none\nalpha = 1\n"
      "trail.emissionrate = 20\ntrail.lifespan = 0.5\ntrail.initialsize = 1\n");
  ParticleManager::SetDensityFromSetting(4);
  ASSERT_TRUE(ParticleManager::StartEffect(7, Vec3{}, nullptr));
  for (int i = 0; i < 10; ++i) Frame(host, 0.1f);  // age 1
  // With drawtype none the particle has no quad of its own, so what is drawn here comes from the
  // trail.
  EXPECT_FALSE(host.quads.empty());
  Frame(host, 0.1f);  // past its life, kept by the trail
  ASSERT_NE(OnlyParticle(), nullptr);
  EXPECT_GT(OnlyParticle()->age, 1.0f);
  // These frames take the time from 1.1 to 1.7. A point lives 0.5 seconds, so even one laid at the
  // end of the particle's life, at 1.0, is gone by 1.5.
  for (int i = 0; i < 6; ++i) Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
}

TEST_F(ParticleComponentsTest, AOneShotSoundPlaysOnceAndALoopedOneEveryUpdate) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 10\nsound.id = 5\nsound.volume = 0.5\n"
      "defineparticle = $Fire\nlifespan = 10\nsound.id = 6\nsound.looped = 1\n"
      "sound.volume = 1\nsound.pitch = 2\n");
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  for (int i = 0; i < 5; ++i) Frame(host, 0.1f);
  // Six updates have run, one at the start and five frames, yet the sound was played once.
  ASSERT_EQ(host.sounds.size(), 1u);
  // The sound id 5 shows in the low byte of the sample number.
  EXPECT_EQ(host.sounds[0].sample, 0x7305);
  EXPECT_FLOAT_EQ(host.sounds[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(host.sounds[0].pitch, 1.0f);
  host.sounds.clear();
  ParticleManager::ClearAll();
  ASSERT_TRUE(ParticleManager::StartEffect(11, Vec3{}, nullptr));
  for (int i = 0; i < 5; ++i) Frame(host, 0.1f);
  // The update at the start plays the loop as well: 1 + 5 frames.
  EXPECT_EQ(host.sounds.size(), 6u);
  EXPECT_FLOAT_EQ(host.sounds.back().pitch, 2.0f);
}

// The viewer at x 100 is 1000 cm from the effect. The limit of 10 feet is 304.8 cm and falls short
// of that; 1000 feet is 30480 cm and takes it in. Three frames still leave a single $Fire.
TEST_F(ParticleComponentsTest, ALevelOfDetailSpawnsOnceByDistance) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 10\nlod = $Debris, 10\nlod = $Fire, 1000\n"
      "defineparticle = $Debris\nlifespan = 10\n"
      "defineparticle = $Fire\nlifespan = 10\n");
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{1100.0f, 0.0f, 0.0f}, nullptr));
  for (int i = 0; i < 3; ++i) Frame(host, 0.1f);
  EXPECT_EQ(CountOf(10), 0u);  // 10 feet is nearer than the viewer
  EXPECT_EQ(CountOf(11), 1u);
}

// The visible distance of 10 feet is 304.8 cm and the viewer is 1000 cm away, so the system counts
// as far.
TEST_F(ParticleComponentsTest, FarSystemsDrawNothingAndStepAtFourHertz) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Flak\nlifespan = 10\nsize = 1\nvisibledistance = 10\n");
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{1100.0f, 0.0f, 0.0f}, nullptr));
  Frame(host, 0.1f);
  Frame(host, 0.1f);
  EXPECT_TRUE(host.quads.empty());
  ASSERT_NE(OnlyParticle(), nullptr);
  // Only 0.2 seconds have passed, less than the 0.25 of a step at four hertz, so the particle has
  // not moved on since its start.
  EXPECT_FLOAT_EQ(OnlyParticle()->lastUpdate, 0.0f);
  Frame(host, 0.1f);
  // The third frame is the first beyond 0.25, and the step covers all the time gathered, up to
  // 0.3.
  EXPECT_NEAR(OnlyParticle()->lastUpdate, 0.3f, 1e-6f);
}

// An emitter links what it makes straight after its own particle, the latest made first, so
// that each parent's children follow it in the list rather than the end of the system.
TEST_F(ParticleComponentsTest, EmittedParticlesFollowTheirParentLatestFirst) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $DelayedExplosion\nlifespan = 10\ninheritvelocity = "
      "1\naddemitter\nemitter.id = $Flak\n"
      "emitter.mode = ONCE\nemitter.rate = 2\n"
      "defineparticle = $Flak\nlifespan = 10\ninheritvelocity = 1\naddemitter\n"
      "emitter.id = $Debris\nemitter.mode = PERSEC\nemitter.rate = 20\n"
      "defineparticle = $Debris\nlifespan = 100\n");
  ParticleManager::SetDensityFromSetting(4);
  const int root = 12, flak = 13, debris = 10;
  ASSERT_NE(ParticleManager::Definitions().ById(root), nullptr);
  // With inheritvelocity at 1 on both emitting definitions this speed reaches each $Flak, so
  // debris made at different moments stands at different x.
  const Vec3 velocity{100.0f, 0.0f, 0.0f};
  ASSERT_TRUE(ParticleManager::StartEffect(root, Vec3{}, &velocity));
  Frame(host, 0.1f);
  ASSERT_EQ(CountOf(flak), 2u);
  Frame(host, 0.1f);
  ASSERT_EQ(ParticleManager::Systems().size(), 1u);
  const auto& list = ParticleManager::Systems().front()->particles;
  std::vector<int> ids;
  for (const auto& p : list) ids.push_back(p->definition->id);
  const size_t made = CountOf(debris);
  ASSERT_GT(made, 2u);
  // Both $Flak were made together and emit at the same rate, so each has half of the debris.
  ASSERT_EQ(made % 2, 0u);
  std::vector<int> expected{root, flak};
  expected.insert(expected.end(), made / 2, debris);
  expected.push_back(flak);
  expected.insert(expected.end(), made / 2, debris);
  ASSERT_EQ(ids, expected);
  // Along the parent's path the later ones stand further on: latest first, so x falls within
  // each parent's children.
  const particles::ParticleNode* previous = nullptr;
  for (const auto& p : list) {
    // Another kind of particle ends the run of one parent's children, so the comparison starts
    // afresh and does not cross parents.
    if (p->definition->id != debris) {
      previous = nullptr;
      continue;
    }
    if (previous != nullptr) {
      EXPECT_LT(p->position.x, previous->position.x);
    }
    previous = p.get();
  }
}
