// Rain: how many streaks, how long and which way, the box left clear round the eye, and the
// frame's rules for drawing, the sound flag and the lighting blend.

#include <gtest/gtest.h>

#include <cmath>

#include "landscape/cloud_noise.h"
#include "landscape/rain.h"
#include "world/sound_hooks.h"

namespace {

using weather::RainFollow;
using weather::RainFrameInputs;
using weather::RainLayer;

// Static state, because the hook lambdas below capture nothing and have no other way to reach it.
// It outlives a test, so SetUp clears it.
struct FakeSound {
  static inline bool playing = false;
  static inline int stops = 0;
  static inline SLong stopped = 0;
};

class RainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeSound::playing = false;
    FakeSound::stops = 0;
    FakeSound::stopped = 0;
    SoundHooks hooks;
    hooks.samplePlaying = [](SLong sample) {
      return sample == weather::kRainSample && FakeSound::playing;
    };
    // Stopping also makes the sample silent, so a query later in the same frame gets the answer a
    // real stop would give.
    hooks.stopSampleEverywhere = [](SLong sample) {
      ++FakeSound::stops;
      FakeSound::stopped = sample;
      FakeSound::playing = false;
    };
    SetSoundHooks(hooks);
    // A fixed seed gives each test of this fixture the same scatter on every run, which the count
    // limits and position comparisons rely on.
    weather::WeatherRandomSource().Seed(321);
  }
  void TearDown() override { SetSoundHooks(SoundHooks{}); }

  // Under the cloud in full rain.
  static RainFrameInputs Raining() {
    RainFrameInputs in;
    in.rainStrength = 1.0f;
    in.belowFactor = 1.0f;
    in.aboveFactor = 0.0f;
    return in;
  }
};

// Full strength is 512 streaks, so 0.5 gives 256. A strength of 0.001 comes to 0.512 and still
// yields one streak, while zero and negative strengths yield none.
TEST(RainShape, CountsFollowTheStrength) {
  struct Case {
    float strength;
    int streaks;
  };
  for (const Case& c :
       {Case{0.5f, 256}, Case{0.001f, 1}, Case{1.0f, 512}, Case{0.0f, 0}, Case{-1.0f, 0}}) {
    EXPECT_EQ(weather::RainStreakCount(c.strength), c.streaks) << c.strength;
  }
}

TEST(RainShape, LengthAndLeanFollowTheAircraft) {
  RainFollow fast;
  fast.aircraft = true;
  // The speed is in metres per second, 0.44704 to the mile per hour: 44.704 converts back to 100
  // mph before the limit applies.
  fast.speed = 100.0f * 0.44704f;  // 100 mph, held to 55
  // Headings count 0x10000 to the full turn, so 0x4000 is a quarter turn, or pi / 2.
  fast.heading = 0x4000;
  const weather::RainShape s = weather::RainStreakShape(fast);
  EXPECT_FLOAT_EQ(s.length, 550.0f);
  EXPECT_NEAR(s.mph, 55.0f, 1e-4f);
  EXPECT_NEAR(s.pitch, 0.0f, 1e-6f);  // level flight: streaks along the aircraft
  EXPECT_NEAR(s.heading, 3.14159265f / 2.0f, 1e-6f);

  RainFollow rest;
  rest.aircraft = true;
  const weather::RainShape still = weather::RainStreakShape(rest);
  EXPECT_FLOAT_EQ(still.length, 200.0f);
  EXPECT_NEAR(still.pitch, 3.14159265f / 2.0f, 1e-6f);

  RainLayer layer;
  layer.Scatter(1.0f, 2000.0f, still);
  ASSERT_FALSE(layer.Streaks().empty());
  for (const weather::RainStreak& st : layer.Streaks()) {
    EXPECT_NEAR(st.ex - st.sx, 0.0f, 1e-2f);  // vertical
    // Only the length is checked, as either end of a streak may be the upper one.
    EXPECT_NEAR(std::fabs(st.ey - st.sy), 200.0f, 1e-2f);
    EXPECT_NEAR(st.ez - st.sz, 0.0f, 1e-2f);
    EXPECT_GE(st.width, 0.0f);
    EXPECT_LE(st.width, 200.0f);
    EXPECT_FALSE(weather::RainExcluded(st.sx, st.sy, st.sz));
    EXPECT_LE(std::fabs(st.sx), 2000.0f);
  }
  // A streak that falls in the clear box is dropped and not placed again, so fewer than the 512
  // asked for remain.
  EXPECT_LT(layer.Streaks().size(), 512u);  // some fell in the clear box
  EXPECT_GT(layer.Streaks().size(), 400u);
}

// The box reaches at least 599 to the sides and ends somewhere between 599 and 700 ahead. In
// height its limit is 400, and a point at exactly 400 is already outside.
TEST(RainShape, TheBoxRoundTheEyeStaysClear) {
  EXPECT_FALSE(weather::RainExcluded(0.0f, 0.0f, 700.0f));
  EXPECT_TRUE(weather::RainExcluded(0.0f, 0.0f, 500.0f));
  EXPECT_TRUE(weather::RainExcluded(599.0f, -399.0f, -599.0f));
  EXPECT_FALSE(weather::RainExcluded(0.0f, 400.0f, 0.0f));
}

TEST_F(RainTest, DrawsUnderTheCloudAndSetsTheFlagWhileTheSampleIsSilent) {
  RainLayer rain;
  EXPECT_TRUE(rain.Frame(Raining(), RainFollow{}, nullptr));
  EXPECT_EQ(rain.DrawnLastFrame(), static_cast<int>(rain.Streaks().size()));
  EXPECT_GT(rain.DrawnLastFrame(), 400);
  EXPECT_EQ(rain.SoundFlag(), 1);

  RainLayer second;
  FakeSound::playing = true;
  second.Frame(Raining(), RainFollow{}, nullptr);
  EXPECT_EQ(second.SoundFlag(), 0);
}

TEST_F(RainTest, FramesBetweenTicksDrawTheSameStreaksAgain) {
  RainLayer rain;
  rain.Frame(Raining(), RainFollow{}, nullptr);
  const std::vector<weather::RainStreak> ticked = rain.Streaks();
  RainFrameInputs between = Raining();
  between.tickThisFrame = false;
  // A frame without a tick must reuse the stored streaks, or the rain would flicker at the frame
  // rate.
  EXPECT_FALSE(rain.Frame(between, RainFollow{}, nullptr));  // no lighting blend
  EXPECT_EQ(rain.DrawnLastFrame(), static_cast<int>(ticked.size()));
  ASSERT_EQ(rain.Streaks().size(), ticked.size());
  EXPECT_EQ(rain.Streaks()[0].sx, ticked[0].sx);
  EXPECT_EQ(rain.SoundFlag(), 0);  // cleared on a frame without a tick
  rain.Frame(Raining(), RainFollow{}, nullptr);
  EXPECT_NE(rain.Streaks()[0].sx, ticked[0].sx);  // new positions on the next tick
}

TEST_F(RainTest, SwitchedOffDrawsNothingButTheFlagStillFollows) {
  RainLayer rain;
  RainFrameInputs off = Raining();
  // The switch affects the drawing alone: the lighting blend and the sound flag go on as if the
  // rain were shown.
  off.rainSwitch = false;
  EXPECT_TRUE(rain.Frame(off, RainFollow{}, nullptr));
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
  EXPECT_EQ(rain.SoundFlag(), 1);
  off.tickThisFrame = false;
  rain.Frame(off, RainFollow{}, nullptr);
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
}

TEST_F(RainTest, AboveTheCloudTheRainSoundStops) {
  RainLayer rain;
  rain.Frame(Raining(), RainFollow{}, nullptr);
  ASSERT_EQ(rain.SoundFlag(), 1);
  FakeSound::playing = true;
  RainFrameInputs above = Raining();
  above.belowFactor = 0.0f;
  above.aboveFactor = 1.0f;
  EXPECT_TRUE(rain.Frame(above, RainFollow{}, nullptr));
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
  EXPECT_EQ(FakeSound::stops, 1);
  EXPECT_EQ(FakeSound::stopped, weather::kRainSample);
  EXPECT_EQ(rain.SoundFlag(), 0);
}

TEST_F(RainTest, TheMapStopsEverything) {
  RainLayer rain;
  rain.Frame(Raining(), RainFollow{}, nullptr);
  FakeSound::playing = true;
  RainFrameInputs map = Raining();
  // The map takes precedence over the cloud rules. Although the factors now say above the cloud
  // and the sample is playing, no stop is sent, and the flag keeps the 1 from the first frame.
  map.mapShown = true;
  map.belowFactor = 0.0f;
  map.aboveFactor = 1.0f;
  EXPECT_FALSE(rain.Frame(map, RainFollow{}, nullptr));
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
  EXPECT_EQ(FakeSound::stops, 0);
  EXPECT_EQ(rain.SoundFlag(), 1);
}

TEST_F(RainTest, NoRainWithoutStrengthOrAboveTheCloud) {
  RainLayer rain;
  RainFrameInputs dry = Raining();
  dry.rainStrength = 0.0f;
  EXPECT_TRUE(rain.Frame(dry, RainFollow{}, nullptr));
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
  EXPECT_EQ(rain.SoundFlag(), 0);
  RainFrameInputs above = Raining();
  // Here aboveFactor stays 0, so it is the missing belowFactor alone that prevents the drawing.
  above.belowFactor = 0.0f;
  rain.Frame(above, RainFollow{}, nullptr);
  EXPECT_EQ(rain.DrawnLastFrame(), 0);
}

}  // namespace
