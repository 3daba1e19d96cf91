// The sighting chance: distance, view and reference-point factors, the draws, the player's
// close-range rule and the traces of a test.

#include <gtest/gtest.h>

#include "perception_test_support.h"

namespace {

using namespace perceptest;

// Checks how likely one aircraft is to see another, and how that chance becomes a yes or no.
// SightingChance combines distance, view and reference-point factors on a scale up to 65535; Seen
// then compares random draws with it, after rules that can settle the answer without a draw. The
// fixture puts a target 1.6 km straight ahead of an eye at heading 0, where the factors are
// practically full, so each test can weaken one at a time. ChanceAt moves the target and leaves it
// there, so a later call to Seen judges the same position.
class SeenTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    eye_ = Plane(kLuft, {1000000, 300000, 1000000});
    Point(*eye_, 0);
    target_ = Plane(kRaf, From(eye_->World, 0, 160000));
  }
  // Bearing and elevation are binary angles measured from the world axes. As the eye flies level
  // at heading 0, they are also the angles off its nose.
  SLong ChanceAt(SLong bearing, SLong range, SLong elevation = 0) {
    target_->World = From(eye_->World, bearing, range, elevation);
    return ai::SightingChance(*eye_, *target_);
  }

  TestAircraft* eye_ = nullptr;
  TestAircraft* target_ = nullptr;
};

TEST_F(SeenTest, DistanceFactorIsFullWithinOnePointSixKilometresAndAQuarterAtDouble) {
  const SLong full = ChanceAt(0, 160000);
  EXPECT_GE(full, 65530);
  EXPECT_EQ(ChanceAt(0, 50000), full);
  // Beyond 1.6 km the chance falls with the square of the distance: twice the range leaves a
  // quarter, four times a sixteenth. The tolerances cover integer rounding.
  EXPECT_NEAR(ChanceAt(0, 320000), full / 4, 2);
  EXPECT_NEAR(ChanceAt(0, 640000), full / 16, 4);
}

TEST_F(SeenTest, ADrawBelowTheChanceSeesAndOneAtItDoesNot) {
  const SLong r = ChanceAt(0, 400000);
  // A chance of zero would make r - 1 wrap round to 65535 as an unsigned draw.
  ASSERT_GT(r, 0);
  seltest::QueueDraws({static_cast<UWord>(r - 1)});
  EXPECT_TRUE(ai::Seen(*eye_, *target_));
  // A draw must be strictly below the chance. The 65535 behind it could not see either, since no
  // chance exceeds that value.
  seltest::QueueDraws({static_cast<UWord>(r), 65535});
  EXPECT_FALSE(ai::Seen(*eye_, *target_));
}

TEST_F(SeenTest, NothingBeyondEightKilometresTheTargetOfTheEyeAlwaysAndTheSettingWithin) {
  target_->World = From(eye_->World, 0, 810000);
  eye_->ai.unfriendly = target_;
  TLX_Values.AI_Always_Sees_Enemy = true;
  // At 8.1 km the range limit comes before everything else: neither being the eye's target nor the
  // setting helps.
  EXPECT_FALSE(ai::Seen(*eye_, *target_));

  // Behind and far: no chance to speak of, but the eye's own target is seen.
  target_->World = From(eye_->World, Deg(180), 790000);
  seltest::QueueDraws(std::vector<UWord>(8, 65535));
  EXPECT_TRUE(ai::Seen(*eye_, *target_));
  eye_->ai.unfriendly = nullptr;
  EXPECT_TRUE(ai::Seen(*eye_, *target_));
  // Both sure cases are settled before any random number is used, so they leave the order of later
  // draws alone.
  EXPECT_EQ(seltest::DrawsMade(), 0);
  TLX_Values.AI_Always_Sees_Enemy = false;
  EXPECT_FALSE(ai::Seen(*eye_, *target_));
}

struct ViewCase {
  int code;
  SLong bearing;
  SLong pitch;
  bool player;
  // A share of 65535: 6553 is a tenth, 49100 about three quarters.
  SLong factor;
};

TEST(ViewFactor, ByPlaneTypeBearingAndPitch) {
  // Angles are binary: 8192 is 45 degrees, and a pitch of -5461 about 30 degrees down. Rows come
  // in pairs on both sides of a limit. A bearing of 8192 still belongs to the front sector and
  // 8193 to the next, while the pitch limit itself is already outside: -5460 is full, -5461 a
  // tenth. The player flag changes the result for the types with a rear gunner.
  const ViewCase cases[] = {
      // The single-seat fighters (types 23, 25, 44).
      {25, 0, 0, false, 65535},
      {25, 8192, -5460, false, 65535},
      {25, 8192, -5461, false, 6553},
      {23, 8193, 0, false, 49100},
      {44, 16384, -5461, false, 6553},
      {25, 16385, -8191, false, 32768},
      {25, 24576, -8192, false, 6553},
      {25, 24577, -1819, false, 16384},
      {25, 32767, -1820, false, 6553},
      {25, 0, 0, true, 65535},
      // The rear gunners and the Defiant and Blenheim (17, 24, 32, 45).
      {24, 0, 0, false, 65535},
      {24, 0, 0, true, 6553},
      {45, 8192, -5461, false, 6553},
      {17, 8193, -1819, false, 49100},
      {17, 8193, -1819, true, 16384},
      {32, 16384, -1820, false, 6553},
      {24, 24576, -8191, true, 49100},
      {24, 24576, -8192, false, 6553},
      {32, 30000, 0, false, 65535},
      {32, 30000, -1820, false, 6553},
      // The bombers see all round; every other type hardly at all.
      {19, 32767, -16384, false, 65535},
      {20, 20000, -9000, true, 65535},
      {22, 0, -16384, false, 65535},
      {350, 0, 0, false, 6553},
  };
  for (const ViewCase& c : cases) {
    EXPECT_EQ(ai::ViewFactor(c.code, c.bearing, c.pitch, c.player), c.factor)
        << "type " << c.code << " bearing " << c.bearing << " pitch " << c.pitch << " player "
        << c.player;
  }
}

TEST_F(SeenTest, TheViewFactorTurnsWithTheTargetsBearingFromTheEye) {
  // Held in 64 bits because the product with 49100 comes to about 3.2 thousand million, more than
  // a signed 32-bit number can hold.
  const std::int64_t ahead = ChanceAt(0, 160000);
  EXPECT_NEAR(ChanceAt(Deg(60), 160000), ahead * 49100 / 65535, 2);
  // A bearing to the left counts by its size: 170 degrees falls in the rear sector, with its
  // factor of a quarter.
  EXPECT_NEAR(ChanceAt(Deg(-170), 160000), ahead * 16384 / 65535, 2);
  // Well below the nose.
  EXPECT_NEAR(ChanceAt(0, 160000, Deg(-40)), ahead * 6553 / 65535, 2);
}

TEST_F(SeenTest, ATargetAboveTheEyeExactlyTowardsTheReferencePointIsNeverSeen) {
  const Coords3D ref = ai::SightingReferencePoint();
  // The eye is 5 km below the point and the target 4 km below it on the same vertical, so the line
  // of sight runs exactly through the point.
  eye_->World = {ref.X, ref.Y - 500000, ref.Z};
  target_->World = {ref.X, ref.Y - 400000, ref.Z};
  EXPECT_EQ(ai::ReferencePointFactor(*eye_, *target_), 0);
  EXPECT_EQ(ai::SightingChance(*eye_, *target_), 0);
  // Even the lowest draw fails, because 0 is not below a chance of 0.
  seltest::QueueDraws({0, 0, 0});
  EXPECT_FALSE(ai::Seen(*eye_, *target_));
  // Below the eye the reference point plays no part.
  eye_->World = {ref.X, ref.Y + 500000, ref.Z};
  target_->World = {ref.X, ref.Y + 400000, ref.Z};
  EXPECT_EQ(ai::ReferencePointFactor(*eye_, *target_), 65535);
}

TEST_F(SeenTest, TheReferencePointFactorFallsInsideItsConeOnly) {
  const Coords3D ref = ai::SightingReferencePoint();
  eye_->World = {ref.X, ref.Y - 500000, ref.Z};
  // Ten degrees off the line towards the reference point: cos^2 = 0.9698.
  target_->World = From(eye_->World, 0, 100000, Deg(80));
  const double k = std::pow(std::cos(10.0 * M_PI / 180.0), 2);
  // The factor rises from 0 on the line to full where cos^2 falls to 0.9, about 18 degrees off. At
  // ten degrees it is 0.0302 / 0.1, or about 19760 of 65535.
  EXPECT_NEAR(ai::ReferencePointFactor(*eye_, *target_), (1 - k) / 0.1 * 65535, 20);
  // Twenty degrees off: outside the cone (cos^2 = 0.883).
  target_->World = From(eye_->World, 0, 100000, Deg(70));
  EXPECT_EQ(ai::ReferencePointFactor(*eye_, *target_), 65535);
  // The eye at the reference point itself: no line, no factor.
  eye_->World = ref;
  target_->World = {ref.X, ref.Y + 100000, ref.Z};
  EXPECT_EQ(ai::ReferencePointFactor(*eye_, *target_), 65535);
}

TEST_F(SeenTest, AGroupRecordGetsOneTryPerAircraftOnEachSide) {
  target_->World = From(eye_->World, Deg(180), 700000);
  // The tries must all fail for the count to mean anything, so the chance is kept small: 7 km
  // leaves about a twentieth, and the rear view a quarter of that.
  ASSERT_LT(ai::SightingChance(*eye_, *target_), 1000);
  eye_->fly.numinsag = 12;
  seltest::QueueDraws(std::vector<UWord>(40, 65535));
  EXPECT_FALSE(ai::Seen(*eye_, *target_));
  EXPECT_EQ(seltest::DrawsMade(), 12);

  target_->fly.numinsag = 3;
  seltest::QueueDraws(std::vector<UWord>(40, 65535));
  EXPECT_FALSE(ai::Seen(*eye_, *target_));
  // The tries multiply: 12 eyes times 3 targets make 36 draws.
  EXPECT_EQ(seltest::DrawsMade(), 36);
}

TEST_F(SeenTest, ThePlayerWithinTwoAndAHalfKilometresAlwaysSeesUnlessAutoVectoring) {
  Persons2::PlayerGhostAC = eye_;
  struct Case {
    SLong range;
    bool autoVectoring;
    bool sure;
  } cases[] = {{240000, false, true}, {240000, true, false}, {260000, false, false}};
  for (const Case& c : cases) {
    OptionBits() = c.autoVectoring ? std::vector<int>{19} : std::vector<int>{};
    // At 2.4 km distance alone would cut the chance to under half, so 65535 can only come from the
    // close-range rule.
    const SLong r = ChanceAt(Deg(170), c.range);
    EXPECT_EQ(r == 65535, c.sure) << c.range << " " << c.autoVectoring;
  }
}

TEST_F(SeenTest, ChannelThirtyOneTracesBothLinesOfATest) {
  // The trace goes to a file in the current directory; the temporary one keeps runs from reading
  // each other's output.
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 31;
  seltest::QueueDraws({0});
  ai::Seen(*eye_, *target_);
  const std::string text = dir.Read("test7.txt");
  EXPECT_NE(text.find("Seen  eye= "), std::string::npos);
  // The square of the 8 km limit in centimetres: 800000 * 800000 = 6.4e11.
  EXPECT_NE(text.find("SQUAREVISIBLERANGE= 6.40000e+11\n"), std::string::npos);
  EXPECT_NE(text.find("TLX_Values.AI_Always_Sees_Enemy= 0\n"), std::string::npos);
}

}  // namespace
