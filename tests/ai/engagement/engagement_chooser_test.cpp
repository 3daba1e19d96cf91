// The engagement chooser: the manoeuvres it keeps, the spin test by skill and the choice
// tables, each row driven by chosen draws of the shared generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/support/engagement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"

namespace {

using namespace engagetest;

// Heights and flight-model speeds (m/s) on either side of the chooser's limits: 5000 ft, and
// 230 mph (210 mph against a bomber).
constexpr SLong kLow = 100000;
constexpr SLong kHigh = 200000;
constexpr float kSlow = 90.0f;       // 201 mph
constexpr float kMidSpeed = 100.0f;  // 224 mph
constexpr float kFast = 110.0f;      // 246 mph
constexpr UWord kNoSpin = 65535;

// The pilot's class draw for skill 100: good above 55536, bad below 24336.
enum Case { Good, Bad, Neither };
UWord ClassDraw(Case c) {
  return c == Good ? 65535 : (c == Bad ? 0 : 40000);
}

class ChooserTest : public EngagementFixture {
 public:
  void SetUp() override {
    EngagementFixture::SetUp();
    enemy_ = Spitfire(kLuftwaffeSide, {0, kHeight, 100000});
  }
  // A pilot in air combat, its flight model flying it at the speed (m/s).
  TestAircraft* Pilot(SLong reference, SLong skill, SLong height, float speed) {
    TestAircraft* a = Plane(Type(2, reference), kRafSide, {0, height, 0});
    a->ai.combatskill = static_cast<UByte>(skill);
    a->ai.manoeuvre = MANOEUVRE_SELECT;
    a->SetMoveCode(AUTO_COMBAT);
    a->ai.simpleacm = 0;
    a->fly.pModel->Speed = speed;
    a->vel_ = static_cast<SLong>(speed * 10000.0f);
    a->CalcVelXYZ();
    return a;
  }
  TestAircraft* enemy_ = nullptr;
};

// Expected results of one draw: slow and low, fast and low, slow and high, fast and high.
struct Row {
  Case c;
  int draw;
  int n;
  int lowSlow, lowFast, highSlow, highFast;
};

void CheckTable(ChooserTest& f, SLong reference, bool spinTest, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const int results[4] = {row.lowSlow, row.lowFast, row.highSlow, row.highFast};
    for (int v = 0; v < 4; ++v) {
      SCOPED_TRACE(testing::Message()
                   << "case " << row.c << " draw " << row.draw << " variant " << v);
      TestAircraft* a =
          f.Pilot(reference, 100, (v & 2) != 0 ? kHigh : kLow, (v & 1) != 0 ? kFast : kSlow);
      std::vector<UWord> draws{ClassDraw(row.c)};
      if (spinTest) draws.push_back(kNoSpin);
      draws.push_back(PickValue(row.draw, row.n));
      QueueDraws(draws);
      EXPECT_EQ(ai::EngagementChooser(*a, *f.enemy_), results[v]);
      EXPECT_EQ(seltest::DrawsMade(), static_cast<SLong>(draws.size()));
    }
  }
}

TEST_F(ChooserTest, TurningFighters) {
  CheckTable(*this, PT_Spitfire1A, true,
             {
                 {Good, 0, 5, 50, 49, 20, 20},
                 {Good, 1, 5, 47, 47, 47, 47},
                 {Good, 2, 5, 44, 44, 44, 44},
                 {Good, 3, 5, 45, 58, 34, 34},
                 {Good, 4, 5, 50, 50, 50, 50},
                 {Bad, 0, 4, 44, 17, 34, 17},
                 {Bad, 1, 4, 45, 58, 42, 42},
                 {Bad, 2, 4, 44, 44, 44, 44},
                 {Bad, 3, 4, 45, 45, 45, 45},
                 {Neither, 0, 5, 44, 49, 48, 48},
                 {Neither, 1, 5, 50, 49, 34, 49},
                 {Neither, 2, 5, 50, 50, 50, 50},
                 {Neither, 3, 5, 52, 52, 52, 52},
                 {Neither, 4, 5, 45, 58, 48, 58},
             });
  // The Hurricane flies the same table.
  CheckTable(*this, PT_Hurricane1A, true, {{Good, 0, 5, 50, 49, 20, 20}});
}

TEST_F(ChooserTest, DiveAndClimbFighters) {
  CheckTable(*this, PT_Bf109E4, true,
             {
                 {Good, 0, 4, 45, 45, 45, 45},
                 {Good, 1, 4, 45, 58, 64, 58},
                 {Good, 2, 4, 47, 47, 47, 47},
                 {Good, 3, 4, 44, 49, 34, 34},
                 {Bad, 0, 5, 50, 17, 48, 17},
                 {Bad, 1, 5, 44, 58, 42, 42},
                 {Bad, 2, 5, 44, 44, 44, 44},
                 {Bad, 3, 5, 45, 45, 45, 45},
                 {Bad, 4, 5, 50, 49, 48, 48},
                 {Neither, 0, 5, 50, 49, 48, 48},
                 {Neither, 1, 5, 45, 49, 48, 49},
                 {Neither, 2, 5, 50, 50, 50, 50},
                 {Neither, 3, 5, 52, 52, 52, 52},
                 {Neither, 4, 5, 44, 58, 64, 64},
             });
  CheckTable(*this, PT_Bf110C4, true, {{Good, 1, 4, 45, 58, 64, 58}});
}

TEST_F(ChooserTest, OtherTypesHaveNoSpinTest) {
  CheckTable(*this, PT_Defiant, false,
             {
                 {Good, 0, 3, 45, 45, 45, 45},
                 {Good, 1, 3, 44, 58, 64, 64},
                 {Good, 2, 3, 50, 49, 34, 34},
                 {Bad, 0, 3, 50, 58, 48, 48},
                 {Bad, 1, 3, 44, 49, 34, 34},
                 {Bad, 2, 3, 47, 47, 47, 47},
                 {Neither, 0, 3, 52, 52, 52, 52},
                 {Neither, 1, 3, 50, 50, 50, 50},
                 {Neither, 2, 3, 50, 58, 42, 42},
             });
}

TEST_F(ChooserTest, TheNoviceAiSkipsTheTurningTable) {
  TLX_Values.Novice_AI = true;
  assesstest::GameMode() = 4;  // a campaign: the skilled tables still apply
  CheckTable(*this, PT_Spitfire1A, false, {{Good, 1, 3, 44, 58, 64, 64}});
}

TEST_F(ChooserTest, AgainstABomber) {
  TestAircraft* bomber = Dornier(kLuftwaffeSide, {0, kHeight, 100000});
  struct {
    int draw;
    int lowSlow, lowFast, highSlow, highFast;
  } rows[] = {{0, 50, 50, 50, 50}, {1, 50, 58, 48, 58}, {2, 50, 49, 42, 49}, {3, 47, 47, 47, 47}};
  for (const auto& row : rows) {
    const int results[4] = {row.lowSlow, row.lowFast, row.highSlow, row.highFast};
    for (int v = 0; v < 4; ++v) {
      SCOPED_TRACE(testing::Message() << "draw " << row.draw << " variant " << v);
      // 224 mph is fast against a bomber.
      TestAircraft* a =
          Pilot(PT_Spitfire1A, 100, (v & 2) != 0 ? kHigh : kLow, (v & 1) != 0 ? kMidSpeed : kSlow);
      QueueDraws({ClassDraw(Good), kNoSpin, PickValue(row.draw, 4)});
      EXPECT_EQ(ai::EngagementChooser(*a, *bomber), results[v]);
    }
  }
}

TEST_F(ChooserTest, LessSkilledPilots) {
  // Skill 60: good above 61936, bad below 38416. Draws: class, bail-out (no 5), spin, pick.
  struct {
    UWord classDraw;
    std::vector<UWord> extra;  // the bad case's bail-out draw
    int n;
    std::vector<int> results;
  } cases[] = {
      {65535, {}, 5, {18, 51, 52, 44, 68}},
      {0, {PickValue(0, 10)}, 4, {18, 52, 46, 45}},
      {50000, {}, 5, {44, 46, 51, 52, 58}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < c.n; ++k) {
      SCOPED_TRACE(testing::Message() << "class draw " << c.classDraw << " pick " << k);
      TestAircraft* a = Pilot(PT_Spitfire1A, 60, kHigh, kFast);
      std::vector<UWord> draws{c.classDraw, PickValue(0, 30), kNoSpin};
      draws.insert(draws.end(), c.extra.begin(), c.extra.end());
      draws.push_back(PickValue(k, c.n));
      QueueDraws(draws);
      EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), c.results[static_cast<size_t>(k)]);
    }
  }
  // A skilled pilot flies as a novice with the novice AI outside a campaign.
  TLX_Values.Novice_AI = true;
  TestAircraft* a = Pilot(PT_Spitfire1A, 100, kHigh, kFast);
  QueueDraws({65535, PickValue(0, 30), kNoSpin, PickValue(4, 5)});
  EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), 68);
}

TEST_F(ChooserTest, TheLeastSkilledPilotAgainstAFighter) {
  const int results[] = {50, 45, 53, 47, 27};
  for (int k = 0; k < 5; ++k) {
    TestAircraft* a = Pilot(PT_Spitfire1A, 0, kHigh, kFast);
    QueueDraws({PickValue(0, 20), kNoSpin, PickValue(k, 5)});
    EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), results[k]) << k;
  }
}

// The spin test's threshold by skill: a draw one below spins out, the threshold itself not.
TEST_F(ChooserTest, SpinThresholdsBySkill) {
  struct {
    SLong skill;
    UWord threshold;
  } rows[] = {{0, 4915},   {44, 4915},  {45, 1311},  {89, 1311},  {90, 1311}, {91, 3276},
              {164, 3276}, {165, 1311}, {180, 1311}, {181, 1311}, {255, 1311}};
  for (const auto& row : rows) {
    for (UWord r : {static_cast<UWord>(row.threshold - 1), row.threshold}) {
      SCOPED_TRACE(testing::Message() << "skill " << row.skill << " draw " << r);
      TestAircraft* a = Pilot(PT_Spitfire1A, row.skill, kHigh, kSlow);
      std::vector<UWord> draws;
      if (row.skill == 0) {
        draws = {PickValue(0, 20), r};
      } else if (row.skill < 90) {
        draws = {40000, PickValue(0, 30), r};
      } else {
        draws = {40000, r};
      }
      QueueDraws(draws);
      const bool spins = ai::EngagementChooser(*a, *enemy_) == MANOEUVRE_SPINOUT;
      EXPECT_EQ(spins, r < row.threshold);
    }
  }
}

TEST_F(ChooserTest, SpinTestVariants) {
  // A damaged aircraft spins below 4915 whatever its skill.
  TestAircraft* a = Pilot(PT_Spitfire1A, 200, kHigh, kSlow);
  a->SetAnimByte(aircraft_anim::RIGHTWINGIN, 95);
  QueueDraws({40000, 4914});
  EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), MANOEUVRE_SPINOUT);
  QueueDraws({40000, 4915, PickValue(2, 5)});  // good at skill 200
  EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), 44);

  // A less skilled pilot meeting a medium type: only the damage part.
  TestAircraft* medium = Plane(Type(1, PT_Bf110C4), kLuftwaffeSide, {0, kHeight, 90000});
  TestAircraft* b = Pilot(PT_Spitfire1A, 30, kHigh, kSlow);
  QueueDraws({60000, PickValue(0, 30), 100, PickValue(0, 5)});  // neither at skill 30
  EXPECT_EQ(ai::EngagementChooser(*b, *medium), 44);
  QueueDraws({60000, PickValue(0, 30), 100});
  EXPECT_EQ(ai::EngagementChooser(*b, *enemy_), MANOEUVRE_SPINOUT);

  // With the spin-out setting off nothing spins and no draw is spent on it.
  TLX_Values.Use_The_Spinout_Maneuver = false;
  TestAircraft* c = Pilot(PT_Spitfire1A, 100, kLow, kSlow);
  QueueDraws({ClassDraw(Neither), PickValue(3, 5)});
  EXPECT_EQ(ai::EngagementChooser(*c, *enemy_), 52);
}

// The spin-out has no height rule: a damaged pilot spins out on a low draw low down as high up.
TEST_F(ChooserTest, SpinsOutAtAnyHeight) {
  for (const SLong height : {kLow, SLong{152400}, SLong{152401}}) {
    SCOPED_TRACE(height);
    TestAircraft* a = Pilot(PT_Spitfire1A, 200, height, kSlow);
    a->SetAnimByte(aircraft_anim::RIGHTWINGIN, 95);  // damaged: spins on a draw below 4915
    QueueDraws({40000, 4914, PickValue(2, 5)});
    EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), MANOEUVRE_SPINOUT);
    EXPECT_EQ(seltest::DrawsMade(), 2);
  }
}

// Fast or slow by the speed the aircraft flies at: the flight model's while the model flies it
// (manual air combat), the aircraft's own on its route or on the simple executor, whose model
// stands still. A fighter bounced on its route at 246 mph is fast.
TEST_F(ChooserTest, FastBySpeedItFliesAt) {
  struct Case {
    const char* name;
    UByte movecode;
    UByte simpleacm;
    float modelSpeed;
    SLong vel;
    bool fast;
  };
  const Case cases[] = {
      {"bounced on its route", AUTO_FOLLOWWP, 0, 0.0f, 1100000, true},
      {"slow on its route", AUTO_FOLLOWWP, 0, kFast, 900000, false},
      {"manual combat", AUTO_COMBAT, 0, kFast, 900000, true},
      {"manual combat, slow model", AUTO_COMBAT, 0, kSlow, 1100000, false},
      {"simple combat", AUTO_COMBAT, 1, 0.0f, 1100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAircraft* a = Pilot(PT_Spitfire1A, 100, kLow, kSlow);
    a->SetMoveCode(c.movecode);
    a->ai.simpleacm = c.simpleacm;
    a->fly.pModel->Speed = c.modelSpeed;
    a->vel_ = c.vel;
    a->CalcVelXYZ();
    // The good pilot's first pick, low: fast BREAKHIGH (49), slow BREAK90 (50).
    QueueDraws({ClassDraw(Good), kNoSpin, PickValue(0, 5)});
    EXPECT_EQ(ai::EngagementChooser(*a, *enemy_), c.fast ? 49 : 50);
  }
}

TEST_F(ChooserTest, TheManoeuvresItKeepsComeBackWithoutADraw) {
  const std::vector<int> kept = {3,  10, 17, 18, 20, 21, 23, 28, 29, 30, 31, 34, 35, 41, 42, 44,
                                 45, 46, 47, 48, 49, 50, 51, 52, 53, 58, 63, 64, 66, 68, 76, 79};
  TestAircraft* a = Pilot(PT_Spitfire1A, 100, kLow, kSlow);
  for (int m = 0; m < MANOEUVRE_LAST; ++m) {
    SCOPED_TRACE(m);
    a->ai.manoeuvre = static_cast<UByte>(m);
    QueueDraws({});
    const SLong result = ai::EngagementChooser(*a, *enemy_);
    if (std::find(kept.begin(), kept.end(), m) != kept.end()) {
      EXPECT_EQ(result, m);
      EXPECT_EQ(seltest::DrawsMade(), 0);
    } else {
      EXPECT_GT(seltest::DrawsMade(), 0);
    }
  }
}

}  // namespace
