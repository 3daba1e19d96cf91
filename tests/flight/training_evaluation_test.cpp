// After the player's step: the training flights' debriefs, the landing record, the
// multiplayer stand-still rule and the engine sound.

#include <cmath>

#include "engine_models.h"
#include "flight/engine_part.h"
#include "flight/ground_contact.h"
#include "flight/model_parts.h"
#include "services_fixture.h"
#include "world/aircraft_helpers.h"
#include "world/unique_id.h"

namespace {

using services_fixture::ServicesTest;
namespace sf = services_fixture;

constexpr int TRAINING_TAKEOFF = 12, TRAINING_LANDING = 13;

// Sets up what an evaluation needs: an aircraft under the player's control, a home base to measure
// height and distance from, and a fixed step of 4 cs, so that a count of steps is also a time.
class TrainingTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    model().Controlled = 1;
    ac.ai.homebase = &home;
    home.World = {0, 0, 0};
    SetFrameTime(4);
  }
  // The step with FirstCycle set starts the evaluation and gives the briefing. The move code has
  // to be in place before it, and the flag is cleared after it so that later calls to Step carry
  // on with the same flight.
  void Begin(int movecode) {
    ac.SetMoveCode(movecode);
    model().FirstCycle = 1;
    TrainingEvaluation(model(), ac);
    model().FirstCycle = 0;
  }
  void Step() { TrainingEvaluation(model(), ac); }

  item home;
};

// ---- The training take-off ----

struct WindCase {
  const char* name;
  bool briefed, wind, gusts;
  std::vector<sf::Radio> expected;
};
class TrainingWindTest : public TrainingTest, public ::testing::WithParamInterface<WindCase> {};

// The briefing message comes first in every case. The wind report follows only when the flight was
// not briefed before, and the comparison of the whole list also checks that order.
TEST_P(TrainingWindTest, TheBriefingThenTheWindReport) {
  const WindCase& c = GetParam();
  sf::briefed = c.briefed;
  sf::options[5] = c.wind;
  sf::options[6] = c.gusts;
  Begin(TRAINING_TAKEOFF);
  EXPECT_EQ(sf::radio, c.expected);
  EXPECT_TRUE(sf::diary.empty());
}

// Option 6 counts only together with option 5: gusts without wind give the calm report 66851, wind
// alone gives 66847 and both give 66849.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingWindTest,
    ::testing::Values(WindCase{"calm", false, false, false, {{66110, 527}, {66851, 106}}},
                      WindCase{
                          "gusts_without_wind", false, false, true, {{66110, 527}, {66851, 106}}},
                      WindCase{"wind", false, true, false, {{66110, 527}, {66847, 106}}},
                      WindCase{"wind_and_gusts", false, true, true, {{66110, 527}, {66849, 106}}},
                      WindCase{"briefed", true, true, true, {{66110, 527}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TakeOffCase {
  const char* name;
  SLong liftOff;  // cs: the wheels leave the ground
  SLong rollAt;   // cs: one step with the roll below (-1 none)
  SWord roll;
  SLong buffetAt;  // cs: one step buffeting above 1 (-1 none)
  SLong climbAt;   // cs: 1501 cm above the base from here
  SLong result;
};
// Each case flies one take-off that is over at climbAt, with at most one untidy step on the way.
class TakeOffTest : public TrainingTest, public ::testing::WithParamInterface<TakeOffCase> {};

TEST_P(TakeOffTest, TheResultByTidinessAndTime) {
  const TakeOffCase& c = GetParam();
  // A base well above zero shows that the climb is measured from the base and not from height 0.
  home.World.Y = 2000;
  Begin(TRAINING_TAKEOFF);
  // Drops the briefing and the wind report, so that the list below holds the result alone.
  sf::radio.clear();
  SLong t = 0;
  // The loop ends with the step that books a result. The limit of 20000 cs stops a run that never
  // gets one, and the check of t after the loop then fails.
  while (sf::diary.empty() && t < 20000) {
    t += 4;
    model().GearTouched = t < c.liftOff ? 1 : 0;
    // The roll is given for one step only, and only when t meets rollAt exactly, so the times in
    // the table must be multiples of 4. The cast through UWord wraps a negative roll into the
    // unsigned angle: -1821 becomes 63715.
    ac.roll = static_cast<Angles>(static_cast<UWord>(t == c.rollAt ? c.roll : 0));
    model().BuffetLevel = t == c.buffetAt ? 1.5f : 0.0f;
    // 1500 cm is not yet high enough and 1501 cm is, so climbAt alone decides when the evaluation
    // is made.
    ac.World.Y = home.World.Y + (t >= c.climbAt ? 1501 : 1500);
    Step();
  }
  EXPECT_EQ(t, c.climbAt);
  EXPECT_EQ(sf::diary, std::vector<SLong>{c.result});
  EXPECT_EQ(sf::radio, (std::vector<sf::Radio>{{c.result, 82}}));
  EXPECT_EQ(sf::aiTimers, std::vector<SLong>{1000});
  // Done: later steps say nothing more.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(sf::diary.size(), 1u);
  EXPECT_EQ(sf::radio.size(), 1u);
}

// The limits are met exactly: 3996 cs is under 40 s and 4000 cs is not. A full turn is 65536, so
// 10 degrees are 1820.4, and 1820 is still tidy where 1821 is not. A roll counts on the ground too
// (1000 is before the lift-off at 2000), but buffeting counts only in the air. From 60 s on, tidy
// and untidy flights share the result 66114.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOffTest,
    ::testing::Values(TakeOffCase{"tidy_under_40s", 2000, -1, 0, -1, 3996, 66111},
                      TakeOffCase{"tidy_at_40s", 2000, -1, 0, -1, 4000, 66112},
                      TakeOffCase{"tidy_under_60s", 2000, -1, 0, -1, 5996, 66113},
                      TakeOffCase{"tidy_at_60s", 2000, -1, 0, -1, 6000, 66114},
                      TakeOffCase{"roll_of_10_degrees_is_tidy", 2000, 1000, 1820, -1, 3000, 66111},
                      TakeOffCase{"rolled_under_40s", 2000, 1000, -1821, -1, 3000, 66115},
                      TakeOffCase{"rolled_at_45s", 2000, 1000, 2000, -1, 4500, 66117},
                      TakeOffCase{"rolled_at_60s", 2000, 1000, 2000, -1, 6000, 66114},
                      TakeOffCase{"buffeted_in_the_air_at_45s", 2000, -1, 0, 2500, 4500, 66118},
                      TakeOffCase{"buffet_on_the_ground_is_tidy", 2000, -1, 0, 1000, 4500, 66112}),
    [](const auto& info) { return std::string(info.param.name); });

// 5000 steps are 200 s, far beyond the 60 s of the slowest result, so it is the height and not the
// time that brings on the evaluation.
TEST_F(TrainingTest, ATakeOffNeverAbove1500cmIsNeverEvaluated) {
  home.World.Y = 500;
  Begin(TRAINING_TAKEOFF);
  for (int i = 0; i < 5000; ++i) {
    model().GearTouched = i < 500 ? 1 : 0;
    ac.World.Y = 2000;  // exactly 1500 above the base
    Step();
  }
  EXPECT_TRUE(sf::diary.empty());
  EXPECT_EQ(sf::radio.size(), 2u);  // the briefing and the wind only
  EXPECT_TRUE(sf::aiTimers.empty());
}

// The aircraft is high enough for a take-off result at once. The first run lacks only the player's
// control and the second only a training move code, and neither gets so much as a briefing.
TEST_F(TrainingTest, OnlyThePlayerOnATrainingFlightIsEvaluated) {
  ac.World.Y = 100000;
  model().Controlled = 0;
  Begin(TRAINING_TAKEOFF);
  for (int i = 0; i < 10; ++i) Step();
  model().Controlled = 1;
  Begin(TRAINING_TAKEOFF + 2);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_TRUE(sf::radio.empty());
  EXPECT_TRUE(sf::diary.empty());
}

// ---- The training landing ----

struct LandingCase {
  const char* name;
  UByte leftWheel, rightWheel, front;  // damage at the start
  bool hard, broken, bounce;
  SLong homeX;  // where the base is; the aircraft stops at 0
  SLong result;
};
class LandingTest : public TrainingTest, public ::testing::WithParamInterface<LandingCase> {};

// Flies an approach, a touch-down, a bounce if the case has one, and a roll-out that slows to a
// stop. The result must come in the first step below 5 m/s and not before.
TEST_P(LandingTest, TheResultOnceStoppedBelowHalfTheTaxiSpeed) {
  const LandingCase& c = GetParam();
  aircraft_anim::SetByte(ac, aircraft_anim::LEFTWHEEL, c.leftWheel);
  aircraft_anim::SetByte(ac, aircraft_anim::RIGHTWHEEL, c.rightWheel);
  aircraft_anim::SetByte(ac, aircraft_anim::FRONT, c.front);
  home.World = {c.homeX, 100, 0};
  model().RestingHeight = 100;
  // The contact point carries the compression and friction state by which the hard and broken
  // cases differ from the clean one.
  ContactPoint* wheel = AddContactPoint(model(), ContactPoint::LEFT);
  Begin(TRAINING_LANDING);
  EXPECT_EQ(sf::radio, (std::vector<sf::Radio>{{197924, 527}, {66851, 106}}));
  sf::radio.clear();
  // The approach: slowing in the air is no landing.
  model().Speed = 3.0f;
  ac.World.Y = 5000;
  for (int i = 0; i < 5; ++i) Step();
  // Touch-down and the roll-out.
  ac.World.Y = 100;
  model().GearTouched = 1;
  model().Speed = 30.0f;
  // The compression of the touch-down step tells a hard landing: 1.0 is hard and 0.6 is not. It
  // drops to 0.5 afterwards, so only that one step can count.
  wheel->compression = c.hard ? 1.0f : 0.6f;
  Step();
  wheel->compression = 0.5f;
  if (c.bounce) {
    model().GearTouched = 0;
    ac.World.Y = 151;  // above 1.5 x the resting height
    Step();
    model().GearTouched = 1;
    ac.World.Y = 100;
  }
  if (c.broken) wheel->frictionState = 2.0f;
  // Steps at 25, 20, 15, 10 and 5 m/s. At exactly 5 the aircraft still counts as rolling, so the
  // diary is empty until the step at 4.9.
  for (float v = 25.0f; v >= 5.0f; v -= 5.0f) {
    model().Speed = v;
    Step();
  }
  EXPECT_TRUE(sf::diary.empty());
  model().Speed = 4.9f;
  Step();
  EXPECT_EQ(sf::diary, std::vector<SLong>{c.result});
  EXPECT_EQ(sf::radio, (std::vector<sf::Radio>{{c.result, 82}}));
  EXPECT_EQ(sf::aiTimers, std::vector<SLong>{1000});
}

// The three damage bytes are added up: 40 + 40 + 5 = 85 is still undamaged and 86 is damaged. The
// worst case adds up to 256, which a single byte could not hold. Damage outranks the rest, as the
// damaged case is also hard and the badly damaged one also bounces. A base 100000 cm away is near
// enough; one more centimetre gives the same result as a bounce.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandingTest,
    ::testing::Values(
        LandingCase{"clean", 0, 0, 0, false, false, false, 0, 0x40250},
        LandingCase{"hard", 0, 0, 0, true, false, false, 0, 0x2024D},
        LandingCase{"broken_wheel", 0, 0, 0, false, true, false, 0, 0x2024D},
        LandingCase{"bounced", 0, 0, 0, false, false, true, 0, 0x30255},
        LandingCase{"at_100000_cm", 0, 0, 0, false, false, false, 100000, 0x40250},
        LandingCase{"too_far_from_base", 0, 0, 0, false, false, false, 100001, 0x30255},
        LandingCase{"damage_85_is_undamaged", 40, 40, 5, false, false, false, 0, 0x40250},
        LandingCase{"damaged", 40, 40, 6, true, false, false, 0, 0x20247},
        LandingCase{"badly_damaged", 100, 100, 56, false, false, true, 0, 0x2024A}),
    [](const auto& info) { return std::string(info.param.name); });

// The flight meets both near misses of a bounce, so the result must be that of a clean landing.
TEST_F(TrainingTest, ABounceNeedsATouchDownFirstAndHeightAboveOneAndAHalfRestingHeights) {
  model().RestingHeight = 100;
  AddContactPoint(model(), ContactPoint::LEFT);
  Begin(TRAINING_LANDING);
  // In the air before touch-down no height counts.
  ac.World.Y = 1000;
  Step();
  model().GearTouched = 1;
  ac.World.Y = 100;
  Step();
  // Off the ground, but not 1.5 resting heights up: no bounce.
  model().GearTouched = 0;
  // Exactly 1.5 x 100 is not above the limit; the bounce in the landing cases uses 151.
  ac.World.Y = 150;
  Step();
  model().GearTouched = 1;
  model().Speed = 1.0f;
  Step();
  EXPECT_EQ(sf::diary, std::vector<SLong>{0x40250});
}

// ---- The landing record ----

struct RecordCase {
  const char* name;
  int side;
  SLong homeX;
  UniqueID airfield;  // an airfield item 50000 cm away (0 none)
  SLong result;
};
class LandingRecordTest : public ServicesTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    model().Controlled = 1;
    ac.ai.homebase = &home;
    // The table must be active before a test enters its airfield with SetUIDEntry.
    ActivateUIDTable();
  }
  void Step() {
    LandingStateStep(model(), ac);
    model().FirstCycle = 0;
  }
  item home, field;
};

// The landing state goes from 255 (not yet flown) to 0 (in flight) and then to 1 (landing booked).
// Each change is tried just short of its limit first and then just past it.
TEST_P(LandingRecordTest, BookedOnceStoodAfterFlying500FtAboveTheBase) {
  const RecordCase& c = GetParam();
  ac.SetNationality(c.side);
  ac.World = {0, 1000, 0};
  home.World = {c.homeX, 1000, 0};
  if (c.airfield != 0) {
    field.uniqueID.count = c.airfield;
    field.World = {50000, 1000, 0};
    ASSERT_TRUE(SetUIDEntry(&field));
  }
  model().FirstCycle = 1;
  // 500 ft are 15240 cm, and the base lies at 1000 cm. The height must exceed their sum, so the
  // state stays at 255 here and changes at 16241.
  model().Pos.y = 16240;  // exactly 500 ft above the base
  Step();
  EXPECT_EQ(model_services::LandingState(), 255);
  // Standing before the flight counts for nothing.
  model().GearTouched = 1;
  model().Speed = 0.0f;
  Step();
  EXPECT_TRUE(sf::diary.empty());
  model().GearTouched = 0;
  model().Speed = 100.0f;
  model().Pos.y = 16241;
  Step();
  EXPECT_EQ(model_services::LandingState(), 0);
  // Landed; still rolling at 10 m/s.
  model().Pos.y = 1100;
  model().GearTouched = 1;
  model().Speed = 10.0f;
  Step();
  EXPECT_TRUE(sf::diary.empty());
  model().Speed = 9.9f;
  Step();
  EXPECT_EQ(sf::diary, std::vector<SLong>{c.result});
  EXPECT_EQ(sf::aiTimers, std::vector<SLong>{1000});
  EXPECT_EQ(model_services::LandingState(), 1);
  // Once only, even after another flight.
  model().Pos.y = 50000;
  Step();
  model().Pos.y = 1100;
  Step();
  EXPECT_EQ(sf::diary.size(), 1u);
  // The airfield item goes away with the fixture, so its entry is taken out of the table before
  // the test ends.
  if (c.airfield != 0) ClearUIDEntry(c.airfield);
}

// Home comes first: with the base near, an airfield close by changes nothing. With the base 300000
// cm away, an airfield of the aircraft's own side gives 2 and anything else 3. For side 1 the
// cases accept 13056 and 13407 and refuse 13408; 13100 is refused for side 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandingRecordTest,
    ::testing::Values(RecordCase{"at_home", 1, 99999, 0, 1},
                      RecordCase{"at_home_with_an_airfield_near", 1, 0, 13100, 1},
                      RecordCase{"side1_airfield", 1, 300000, 13056, 2},
                      RecordCase{"side1_last_airfield", 1, 300000, 13407, 2},
                      RecordCase{"past_side1_airfields", 1, 300000, 13408, 3},
                      RecordCase{"side2_airfield", 2, 300000, 13440, 2},
                      RecordCase{"side2_at_a_side1_airfield", 2, 300000, 13100, 3},
                      RecordCase{"elsewhere", 1, 300000, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The stand-still rule ----

class StandStillTest : public ServicesTest {
 protected:
  // The aircraft stands on its wheels in a multiplayer game. A speed of 0.5 counts as standing,
  // since the rule takes 1.0 as moving.
  void SetUp() override {
    ServicesTest::SetUp();
    model().Controlled = 1;
    sf::multiplayer = true;
    SetFrameTime(4);
    ac.SetMoveCode(0);
    model().GearTouched = 1;
    model().Speed = 0.5f;
  }
  void Step() { LandingStateStep(model(), ac); }
};

TEST_F(StandStillTest, WarnsThenGivesTheAircraftUpAfterTenSeconds) {
  std::vector<SLong> warnedAt;
  // t follows the stand-still time of the model, which grows by 4 cs a step. This loop stops at
  // 996, one step short of the limit.
  for (SLong t = 4; t < 1000; t += 4) {
    const size_t before = sf::sounds.size();
    Step();
    if (sf::sounds.size() > before) {
      EXPECT_EQ(sf::sounds.back(), (std::array<SLong, 2>{29526, 128}));
      warnedAt.push_back(t);
    }
  }
  // Times with none of the bits of 100 (64, 32 and 4) set.
  ASSERT_FALSE(warnedAt.empty());
  EXPECT_EQ(warnedAt.front(), 8);
  for (SLong t : warnedAt) EXPECT_EQ(t & 100, 0) << t;
  // A multiple of 4 below 1000 without those bits is made up of 8, 16, 128, 256 and 512 only. That
  // gives 32 sums, the largest 920, and 31 without zero.
  EXPECT_EQ(warnedAt.size(), 31u);
  EXPECT_TRUE(sf::controlModes.empty());
  sf::sounds.clear();
  Step();  // 1000 cs
  // 1000 has the bits 64 and 32 set, so this step gives no warning and the final sound stands
  // alone. The time goes back to 0 once the aircraft is given up.
  EXPECT_EQ(sf::sounds, (std::vector<std::array<SLong, 2>>{{29544, 128}}));
  EXPECT_EQ(sf::controlModes, std::vector<SLong>{2});
  EXPECT_EQ(ac.MoveCode(), 1);
  EXPECT_EQ(model().StandStillTime, 0);
}

// Each run of 200 steps is 800 cs, below the limit of 1000. Without the fresh starts the two would
// add up to 1600 and the aircraft would be given up.
TEST_F(StandStillTest, MovingOrAirborneStartsTheTimeAgain) {
  for (int i = 0; i < 200; ++i) Step();
  model().Speed = 1.0f;
  Step();
  EXPECT_EQ(model().StandStillTime, 0);
  model().Speed = 0.0f;
  for (int i = 0; i < 200; ++i) Step();
  model().GearTouched = 0;
  Step();
  EXPECT_EQ(model().StandStillTime, 0);
  EXPECT_TRUE(sf::controlModes.empty());
}

// 300 steps are 1200 cs, enough to give the aircraft up if the rule applied. The game type is set
// back before the second run, so that only multiplayer being off holds the rule back there.
TEST_F(StandStillTest, NotInGameType2NorOutsideMultiplayer) {
  sf::gameType = 2;
  for (int i = 0; i < 300; ++i) Step();
  sf::gameType = 0;
  sf::multiplayer = false;
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_TRUE(sf::sounds.empty());
  EXPECT_TRUE(sf::controlModes.empty());
  EXPECT_EQ(model().StandStillTime, 0);
}

// ---- The engine sound ----

class EngineSoundTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The curves are created before any test builds its engine.
    engine_models::CreateEngineCurves();
  }
};

TEST_F(EngineSoundTest, NothingWithoutAnEngine) {
  EngineSoundStep(model(), ac);
  EXPECT_TRUE(sf::engineSounds.empty());
}

// With a single engine, the second parameter set repeats the first.
TEST_F(EngineSoundTest, OneEngineFillsBothSets) {
  Engine* e = engine_models::BuildBf109Engine(model());  // 2100 rpm
  // omega is in radians per cs, so the wanted rpm is divided by the conversion factor: 1050 rpm is
  // half the rating.
  e->omega = 1050.0f / Engine::RPM_PER_RAD_PER_CS;
  e->PropSetting = 0.5f;
  e->starterEngaged = 1;
  ac.vel_ = 654321;
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINELEFT, 30);
  aircraft_anim::SetByte(ac, aircraft_anim::FRONT, 40);
  EngineSoundStep(model(), ac);
  ASSERT_EQ(sf::engineSounds.size(), 1u);
  const EngineSoundParams& p = sf::engineSounds[0][0];
  EXPECT_EQ(p.speed, 119);  // 1050 x 238 / 2100
  EXPECT_EQ(p.damage, 50);  // sqrt(30^2 + 40^2)
  EXPECT_NEAR(p.rpm, 1050, 1);
  EXPECT_EQ(p.vel, 654321);
  EXPECT_EQ(p.prop, 50);
  EXPECT_EQ(p.starter, 1);
  const EngineSoundParams& q = sf::engineSounds[0][1];
  EXPECT_EQ(q.speed, p.speed);
  EXPECT_EQ(q.damage, p.damage);
  EXPECT_EQ(q.rpm, p.rpm);
}

// The first set is the left engine's and the second the right one's, told apart by the x of the
// thrust point. Each takes the damage of its own side together with that of the front.
TEST_F(EngineSoundTest, TwoEnginesEachTheirOwnAndTheScalesAreHeld) {
  Engine* left = engine_models::BuildBf109Engine(model());
  Engine* right = engine_models::BuildBf109Engine(model());
  right->thrustPoint->position.x = 300.0f;                    // right of the centre line
  left->omega = 2.0f * 2100.0f / Engine::RPM_PER_RAD_PER_CS;  // twice the rating
  right->omega = 0.0f;
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINELEFT, 255);
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINERIGHT, 10);
  aircraft_anim::SetByte(ac, aircraft_anim::FRONT, 255);
  EngineSoundStep(model(), ac);
  ASSERT_EQ(sf::engineSounds.size(), 1u);
  // Twice the rating would give 2 x 238 = 476, which is held at 255, as is the damage: sqrt(255^2
  // + 255^2) is about 361.
  EXPECT_EQ(sf::engineSounds[0][0].speed, 255);
  EXPECT_EQ(sf::engineSounds[0][0].damage, 255);
  EXPECT_EQ(sf::engineSounds[0][1].speed, 0);
  EXPECT_EQ(sf::engineSounds[0][1].damage, 255);  // sqrt(10^2 + 255^2) rounded, capped
}

}  // namespace
