// Running particle effects: starting, the first update, density, cloud wisps, frames from
// angles, and the motion of particles (gravity, drag, end of life, ground contact).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "support/temp_folder.h"
#include "views/particle_system.h"
#include "views/particle_test_host.h"

using particle_test::Frame;
using particle_test::HostScope;
using particle_test::OnlyParticle;
using particle_test::RecordingHost;
using particles::Vec3;

namespace {

// Drives the static particle manager through a recording host, so that time, ground height and
// cloud are plain numbers the tests set. A test loads definitions from text, starts an effect by
// its id, then steps the clock frame by frame and looks at the systems, the particles or the
// recorded quads. Definitions must be loaded before the start, and the start itself already runs
// one update that draws nothing. World heights grow upwards while a particle's z grows downwards,
// so ground at 100 lies at z = -100. The manager's state is shared by the whole program; the test
// main resets it around each test.
class ParticleManagerTest : public testing::Test {
 protected:
  RecordingHost host;
  // Declared after the host, so it is destroyed first: the manager lets go of its pointer while
  // the host still exists.
  HostScope scope{host};
};

}  // namespace

// Id 13 is $Flak, the one definition loaded. Id 1 has a name of its own but no definition here,
// and 400 and -3 are refused in the same way. A refused start returns false and leaves no empty
// system behind.
TEST_F(ParticleManagerTest, AnIdWithoutDefinitionStartsNothing) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Flak\nlifespan = 1\n");
  EXPECT_FALSE(ParticleManager::StartEffect(1, Vec3{}, nullptr));
  EXPECT_FALSE(ParticleManager::StartEffect(400, Vec3{}, nullptr));
  EXPECT_FALSE(ParticleManager::StartEffect(-3, Vec3{}, nullptr));
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
  EXPECT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  EXPECT_EQ(ParticleManager::SystemCount(), 1u);
}

TEST_F(ParticleManagerTest, ANewSystemsFirstUpdateDrawsNothing) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Flak\nlifespan = 1\nsize = 1\n");
  ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  EXPECT_TRUE(host.quads.empty());
  // The update inside the start leaves the system marked not visible, so the first quad comes with
  // the next frame.
  EXPECT_FALSE(ParticleManager::Systems().front()->visible);
  Frame(host, 0.1f);
  EXPECT_EQ(host.quads.size(), 1u);
}

TEST_F(ParticleManagerTest, DensityIsTheClampedSettingInQuarters) {
  // The setting is held to 1 to 4 and divided by four: 3 gives 0.75, 9 counts as 4 and gives 1.0,
  // and 0 and -5 count as 1 and give 0.25.
  const struct {
    SLong setting;
    float density;
  } cases[] = {{9, 1.0f}, {0, 0.25f}, {-5, 0.25f}, {1, 0.25f}, {2, 0.5f}, {3, 0.75f}};
  for (const auto& c : cases) {
    ParticleManager::SetDensityFromSetting(c.setting);
    EXPECT_FLOAT_EQ(ParticleManager::Density(), c.density) << c.setting;
  }
}

TEST_F(ParticleManagerTest, CloudAtTheViewerStartsWispsAboutTwentyTimesASecond) {
  std::string text;
  // With a lifespan of 100 s no wisp can die during the one simulated second, so the particles
  // counted at the end are the wisps started.
  for (int i = 0; i < 5; ++i)
    text += "defineparticle = $WEATHER_CLOUD_" + std::to_string(i) + "\nlifespan = 100\n";
  ParticleManager::LoadDefinitionsText(text);
  host.cloud = 0.6f;
  // A thousand frames of 1 ms make one second. The steps are far shorter than the twentieth of a
  // second between wisps, so the count shows a rate in time and not one wisp per frame.
  for (int i = 0; i < 1000; ++i) Frame(host, 0.001f);
  int wisps = 0;
  for (auto& s : ParticleManager::Systems()) {
    for (auto& p : s->particles) {
      EXPECT_EQ(p->definition->id, 150);
      ++wisps;
    }
  }
  // A range, not an exact 20, since the wisps come only about twenty times a second.
  EXPECT_GE(wisps, 18);
  EXPECT_LE(wisps, 21);
  // No cloud, no wisps.
  ParticleManager::ClearAll();
  host.cloud = 0.0f;
  for (int i = 0; i < 100; ++i) Frame(host, 0.01f);
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
}

// The angles are 16-bit binary angles with 65536 to the full turn, so 16384 is a quarter turn and
// 32768 a half turn.
struct AngleCase {
  const char* name;
  UWord h, p, r;
  particles::Frame expected;
};

class FrameFromAnglesTest : public testing::TestWithParam<AngleCase> {};

TEST_P(FrameFromAnglesTest, MatchesTheClosedForm) {
  const AngleCase& c = GetParam();
  const auto m = particles::FrameFromAngles(c.h, c.p, c.r);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6f) << c.name << " m" << i;
  // Any frame is a rotation: its columns are unit length and at right angles.
  for (int a = 0; a < 3; ++a) {
    // Takes the dot product of each pair of triples of consecutive values: 1 for a triple with
    // itself, 0 for two different ones. This catches a scaled or skewed frame apart from the
    // comparison with the table.
    for (int b = 0; b < 3; ++b) {
      const float dot =
          m[a * 3] * m[b * 3] + m[a * 3 + 1] * m[b * 3 + 1] + m[a * 3 + 2] * m[b * 3 + 2];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-6f) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, FrameFromAnglesTest,
    testing::Values(AngleCase{"identity", 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
                    AngleCase{"heading", 16384, 0, 0, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
                    AngleCase{"pitch", 0, 16384, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
                    AngleCase{"roll", 0, 0, 16384, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
                    AngleCase{"half turn", 32768, 0, 0, {-1, 0, 0, 0, -1, 0, 0, 0, 1}}),
    [](const testing::TestParamInfo<AngleCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "half
      // turn" has to become "half_turn".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(ParticleManagerTest, GravityAloneFallsByTheSumOfItsSteps) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Debris\nlifespan = 100\ngravity = 1\n");
  // Puts the ground far out of reach, so that no contact disturbs the fall.
  host.ground = -1e9f;
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{}, nullptr));
  const float dt = 0.04f;
  for (int n = 1; n <= 25; ++n) {
    Frame(host, dt);
    const auto* p = OnlyParticle();
    ASSERT_NE(p, nullptr);
    // Each step adds gravity to the speed first and then moves by the new speed, so step k covers
    // k x g x dt x dt. One step falls 980.665 x 0.0016 = 1.57 cm and 25 steps fall 1.57 x 325 =
    // about 510 cm, where the exact half g t squared would give 490. Swapping the two updates
    // would change the sum to n(n - 1)/2.
    const double expected = 980.665 * dt * dt * n * (n + 1) / 2.0;
    EXPECT_NEAR(p->position.z, expected, expected * 1e-4 + 1e-3) << n;
    EXPECT_FLOAT_EQ(p->position.x, 0.0f);
  }
}

TEST_F(ParticleManagerTest, DragTakesItsShareOfTheSpeedEachStep) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Debris\nlifespan = 100\ndrag = 0.5\ninheritvelocity = 1\n");
  // The speed is 500 (a 3-4-5 triangle). It reaches the particle through inheritvelocity = 1, and
  // z stays 0 so that only drag acts.
  const Vec3 v{300.0f, -400.0f, 0.0f};
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{}, &v));
  const float dt = 0.1f;
  for (int n = 1; n <= 10; ++n) {
    Frame(host, dt);
    const auto* p = OnlyParticle();
    ASSERT_NE(p, nullptr);
    const float speed = std::hypot(p->velocity.x, p->velocity.y);
    // A step of 0.1 s at drag 0.5 keeps 0.95 of the speed: 500 becomes 475 after one step and
    // about 299.4 after ten. It is a product of linear steps, not an exponential in time.
    EXPECT_NEAR(speed, 500.0 * std::pow(1.0 - 0.5 * dt, n), 1e-2) << n;
  }
}

TEST_F(ParticleManagerTest, AgePassingOneGetsOneLastUpdateAtExactlyOne) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Debris\nlifespan = 1\n");
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{}, nullptr));
  for (int i = 0; i < 3; ++i) Frame(host, 0.3f);
  ASSERT_NE(OnlyParticle(), nullptr);
  // Age is the share of the lifespan used up, which equals seconds here because the lifespan is 1.
  EXPECT_NEAR(OnlyParticle()->age, 0.9f, 1e-5f);
  Frame(host, 0.3f);
  ASSERT_NE(OnlyParticle(), nullptr);
  // The fourth step would bring the age to 1.2. It is held at exactly 1, so the particle gets an
  // update at its end values before the next frame removes it.
  EXPECT_EQ(OnlyParticle()->age, 1.0f);
  Frame(host, 0.3f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
  // The empty system goes on the next frame.
  Frame(host, 0.3f);
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
}

TEST_F(ParticleManagerTest, ADefinitionWithoutLifespanDiesAtItsFirstUpdate) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Debris\nsize = 1\n");
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{}, nullptr));
  // The start returns true, yet its own update already ends the particle. The system stays, empty,
  // until the next frame drops it.
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
}

TEST_F(ParticleManagerTest, DieOnGroundCutsTheLifespanToThePresentAge) {
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Debris\nlifespan = 100\ndieonground = 1\ninheritvelocity = 1\n");
  host.ground = 100.0f;  // 100 cm above the sea
  const Vec3 down{0.0f, 0.0f, 1000.0f};
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{0.0f, 0.0f, -200.0f}, &down));
  Frame(host, 0.05f);  // 50 cm down: still above
  ASSERT_NE(OnlyParticle(), nullptr);
  EXPECT_FLOAT_EQ(OnlyParticle()->lifespan, 100.0f);
  Frame(host, 0.1f);  // through the ground
  ASSERT_NE(OnlyParticle(), nullptr);
  // The first step took the particle from z = -200 to -150. The second would reach -50, past the
  // ground at -100, so it is put on the ground and its lifespan becomes the time lived so far,
  // 0.05 + 0.1 s.
  EXPECT_NEAR(OnlyParticle()->lifespan, 0.15f, 1e-5f);
  EXPECT_FLOAT_EQ(OnlyParticle()->position.z, -100.0f);
  Frame(host, 0.1f);
  ASSERT_NE(OnlyParticle(), nullptr);
  // The shortened lifespan ends by the usual path: one update at age 1, then removal.
  EXPECT_EQ(OnlyParticle()->age, 1.0f);
  Frame(host, 0.1f);
  EXPECT_EQ(ParticleManager::ParticleCount(), 0u);
}

// Bounce is the share of the vertical speed given back in the other direction, and friction the
// share of the horizontal speed kept. With 0.5 and 1, (200, 400) becomes (200, -200); with 1 and
// 0.25 it becomes (50, -400).
struct ContactCase {
  float bounce, friction;
  Vec3 velocity;  // after the first contact
};

class GroundContactTest : public ParticleManagerTest,
                          public testing::WithParamInterface<ContactCase> {};

TEST_P(GroundContactTest, ReflectsWithRestitutionAndNeverGoesBelow) {
  const ContactCase& c = GetParam();
  ParticleManager::LoadDefinitionsText(
      "defineparticle = $Debris\nlifespan = 100\ninheritvelocity = 1\n"
      "bounce = " +
      std::to_string(c.bounce) + "\ngroundfriction = " + std::to_string(c.friction) + "\n");
  host.ground = 0.0f;
  const Vec3 v{200.0f, 0.0f, 400.0f};
  // Starts 10 cm above the ground and falls 40 cm in the first step, so the contact comes in that
  // step.
  ASSERT_TRUE(ParticleManager::StartEffect(10, Vec3{0.0f, 0.0f, -10.0f}, &v));
  Frame(host, 0.1f);
  const auto* p = OnlyParticle();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->position.z, 0.0f);
  EXPECT_NEAR(p->velocity.x, c.velocity.x, 1e-3f);
  EXPECT_NEAR(p->velocity.z, c.velocity.z, 1e-3f);
  for (int i = 0; i < 50; ++i) {
    Frame(host, 0.1f);
    ASSERT_NE(OnlyParticle(), nullptr);
    // Z grows downwards, so "not below the ground" is z <= 0. Fifty more frames cover later
    // bounces and a particle lying at rest.
    EXPECT_LE(OnlyParticle()->position.z, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Restitution, GroundContactTest,
                         testing::Values(ContactCase{0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                                         ContactCase{0.5f, 1.0f, {200.0f, 0.0f, -200.0f}},
                                         ContactCase{1.0f, 0.25f, {50.0f, 0.0f, -400.0f}}));

TEST_F(ParticleManagerTest, ClearAllEndsEverySystem) {
  ParticleManager::LoadDefinitionsText("defineparticle = $Flak\nlifespan = 10\n");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ParticleManager::StartEffect(13, Vec3{}, nullptr));
  EXPECT_EQ(ParticleManager::SystemCount(), 5u);
  // The systems are gone at once, without a frame in between.
  ParticleManager::ClearAll();
  EXPECT_EQ(ParticleManager::SystemCount(), 0u);
}

TEST_F(ParticleManagerTest, StartsAreLoggedWhenTheSettingAsks) {
  testsupport::TempFolder dir;
  platform::os::SetInstallRoot(dir.path());
  ParticleManager::LoadDefinitionsText("defineparticle = $Flak\nlifespan = 1\n");
  ParticleManager::StartEffect(13, Vec3{}, nullptr);  // not logged: the setting is off
  TLX_Values.Varno_PS_Log = true;
  ParticleManager::StartEffect(13, Vec3{}, nullptr);
  ParticleManager::StartEffect(1, Vec3{}, nullptr);
  // A refused start is logged too, as "Failed", and an id without a name is written as "noname".
  ParticleManager::StartEffect(300, Vec3{}, nullptr);
  const std::string log = testsupport::ReadFile(dir.path() + "/pseffect.log");
  EXPECT_EQ(log,
            "Started Id 13  Name $Flak\n"
            "Failed  Id 1  Name $Explosion\n"
            "Failed  Id 300  noname\n");
  ParticleManager::Shutdown();
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/pseffect.log"), "");
}

TEST_F(ParticleManagerTest, InCloudWispsSurroundTheViewerByTheCloudsStrength) {
  TLX_Values.IN_CLOUD_EFFECT_POLY_COUNT = 40;
  TLX_Values.IN_CLOUD_EFFECT_POLY_DOMAIN = 100.0f;
  TLX_Values.IN_CLOUD_EFFECT_POLY_SIZE = 10.0f;
  TLX_Values.IN_CLOUD_EFFECT_DENSITY[0] = 0.2f;
  TLX_Values.IN_CLOUD_EFFECT_DENSITY[1] = 0.6f;
  testsupport::TempFolder dir;
  ParticleManager::InitParticleSystem(dir.path() + "/particlesystem.ini");  // no definitions
  host.viewer = Vec3{12345.0f, -500.0f, -90000.0f};
  host.cloud = 0.1f;  // below the first density: nothing
  Frame(host, 0.1f);
  EXPECT_TRUE(host.quads.empty());
  host.cloud = 0.4f;  // half strength
  Frame(host, 0.1f);
  ASSERT_FALSE(host.quads.empty());
  EXPECT_LE(host.quads.size(), 40u);
  // The domain of 100 is an edge length in feet: 3048 cm, so a wisp lies at most 1524 cm from the
  // viewer along an axis. The size of 10 becomes 304.8 cm in the same way.
  const float half = 100.0f * 30.48f * 0.5f;
  for (const auto& q : host.quads) {
    EXPECT_FLOAT_EQ(q.size, 304.8f);
    EXPECT_LE(std::fabs(q.at.x - host.viewer.x), half + 1.0f);
    EXPECT_LE(std::fabs(q.at.z - host.viewer.z), half + 1.0f);
    EXPECT_GT(q.alpha, 0.0f);
    // A cloud of 0.4 lies half way between the densities 0.2 and 0.6, so the strength of 0.5 is
    // the upper bound of the alpha.
    EXPECT_LE(q.alpha, 0.5f + 1e-6f);
  }
  ParticleManager::Shutdown();
  // The host keeps adding to its record, so the old quads must go before the check that a
  // shut-down manager draws none.
  host.quads.clear();
  Frame(host, 0.1f);
  EXPECT_TRUE(host.quads.empty());
}
