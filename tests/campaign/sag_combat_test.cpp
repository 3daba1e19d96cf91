// SAG combat: the losses drawn each round, the phases of the combat step, and the loss of a
// whole flight booked in the squadron diary.

#include <gtest/gtest.h>

#include <cstring>

#include "campaign/campaign.h"
#include "campaign/diary_accounting.h"
#include "campaign/packages.h"
#include "campaign/sag_move.h"
#include "campaign/squad_diary.h"
#include "core/math_lib.h"
#include "diary_squads.h"
#include "world/aircraft_helpers.h"
#include "world/waypoint.h"
#include "sag_fixture.h"

namespace sag_test {
namespace {

// The next two draws of the shared random generator, which stays where it was.
std::pair<SLong, SLong> NextDraws() {
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  const SLong first = Math_Lib.Rnd();
  const SLong second = Math_Lib.Rnd();
  EXPECT_TRUE(Math_Lib.LoadRndState(state));
  return {first, second};
}

// One round drawn from the generator's present state, which is then put back, so that every
// call of a test meets the same draws.
sag::CombatLosses Fixed(bool dogfights, SLong a, SLong d, SLong s, SLong t, double r, double q) {
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  const sag::CombatLosses out = sag::DrawCombatLosses(dogfights, a, d, s, t, r, q);
  EXPECT_TRUE(Math_Lib.LoadRndState(state));
  return out;
}

TEST(SagCombatLosses, ANonDogfightingTargetLosesOneBelowItsLimit) {
  // With equal skills the limit is 4500 a / d: one aircraft more brings it past the draw.
  const SLong below = NextDraws().first / 4500;
  EXPECT_FALSE(Fixed(false, below, 1, 100, 100, 1, 1).targetLoses);
  EXPECT_TRUE(Fixed(false, below + 1, 1, 100, 100, 1, 1).targetLoses);
}

TEST(SagCombatLosses, TheBombersGunnersDrawSecond) {
  // Their limit with equal skills: 1500 d / a.
  const SLong below = NextDraws().second / 1500;
  EXPECT_FALSE(Fixed(false, 1, below, 0, 0, 1, 1).attackerLoses);
  EXPECT_TRUE(Fixed(false, 1, below + 1, 0, 0, 1, 1).attackerLoses);
}

TEST(SagCombatLosses, SkillWeighsTheDraw) {
  // A skilled attacker (s = 255) against a raw target (t = 0): (511 x 4500) / 256 = 8982 for
  // each aircraft of its own against one.
  const SLong draw = NextDraws().first;
  const SLong need = draw * 256 / (511 * 4500) + 1;
  EXPECT_TRUE(Fixed(false, need, 1, 255, 0, 1, 1).targetLoses);
}

TEST(SagCombatLosses, FightersWeighTheirTypesStrengths) {
  // Equal skills: 4000 r a / (q d). A strong type against a weak one: 8000 for each aircraft.
  const double strong = sag::RelativeStrength(25);
  const double weak = sag::RelativeStrength(32);
  SLong below = NextDraws().first / 8000;
  EXPECT_FALSE(Fixed(true, below, 1, 0, 0, strong, weak).targetLoses);
  EXPECT_TRUE(Fixed(true, below + 1, 1, 0, 0, strong, weak).targetLoses);
  // The other way round: 2000 for each; and a dogfight has no gunners' draw.
  below = NextDraws().first / 2000;
  EXPECT_FALSE(Fixed(true, below, 1, 0, 0, weak, strong).targetLoses);
  const sag::CombatLosses l = Fixed(true, below + 1, 1, 0, 0, weak, strong);
  EXPECT_TRUE(l.targetLoses);
  EXPECT_FALSE(l.attackerLoses);
}

TEST(SagCombatLosses, NoAircraftOnEitherSideDrawsNoLoss) {
  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  for (const auto& [a, d] : {std::pair<SLong, SLong>{0, 5}, {5, 0}, {0, 0}}) {
    for (bool dogfights : {false, true}) {
      const sag::CombatLosses l = sag::DrawCombatLosses(dogfights, a, d, 0, 0, 1, 1);
      EXPECT_FALSE(l.targetLoses);
      EXPECT_FALSE(l.attackerLoses);
    }
  }
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST(SagCombatLosses, RelativeStrengthsByPlaneTypeCode) {
  const std::pair<SLong, double> table[] = {{17, 0.6}, {23, 0.95}, {24, 0.85}, {25, 1.0},
                                            {32, 0.5}, {44, 0.9},  {0, 0.75},  {99, 0.75}};
  for (const auto& [code, strength] : table) {
    EXPECT_DOUBLE_EQ(sag::RelativeStrength(code), strength) << code;
  }
}

class SagCombatTest : public SagWorld {
 protected:
  void SetUp() override {
    SagWorld::SetUp();
    ghost_->World = {0, kHeight, 0};
    f_ = LoadSAG(0x1210, kFighter, 4, 3000000, kHeight, 0);
    r_ = LoadSAG(0x1211, kBomber, 6, 3000000 + 200000, kHeight, 0);
    ASSERT_TRUE(f_ && r_);
    r_->SetNationality(kRaf);
  }
  AirStruc* f_ = nullptr;
  AirStruc* r_ = nullptr;
};

TEST_F(SagCombatTest, EngagingStartsTheFirstRoundAndDriftingApartCloses) {
  f_->SetMoveCode(sag::kSagCombat49);
  f_->ai.unfriendly = r_;
  r_->ai.attacker = f_;
  f_->vel_ = 1000000;
  sag::SAGMove(f_);
  EXPECT_EQ(f_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(f_->ai.manoeuvre, 19);
  EXPECT_EQ(sag::GroupOf(*f_)->combatTimer, FrameTime());
  EXPECT_EQ(f_->manoeuvretime, 1500 - FrameTime());
  r_->World.X = f_->World.X + 300000;
  sag::SAGMove(f_);
  EXPECT_EQ(f_->MoveCode(), AUTO_PRECOMBAT);
}

TEST_F(SagCombatTest, WithoutATargetCombatAndClosingEndButTheMoveGoesOn) {
  for (int mc : {int{AUTO_COMBAT}, int{AUTO_PRECOMBAT}}) {
    f_->SetMoveCode(mc);
    f_->hdg = ANGLES_0Deg;
    f_->pitch = ANGLES_0Deg;
    f_->vel_ = 1000000;
    const SLong z = f_->World.Z;
    sag::SAGMove(f_);
    EXPECT_EQ(f_->MoveCode(), AUTO_FOLLOWWP) << mc;
    EXPECT_GT(f_->World.Z, z) << mc;
  }
}

TEST_F(SagCombatTest, AnEmptySagIsKilledByItsPeriodicStep) {
  for (sag::SagElement& e : sag::GroupOf(*f_)->elements) e.anim |= sag::kElementHidden;
  sag::SAGPeriodic(f_);
  EXPECT_EQ(f_->MoveCode(), sag::kSagDestroyed);
}

// The diary of a raid whose squad the SAG stands for.
SLong g_raidRef = -1;

DiaryAircraft DescribeAsRaid(const void* p) {
  DiaryAircraft d;
  const auto* g = static_cast<const AirStruc*>(p);
  if (g->UID() != 0x1211) return d;
  d.id = p;
  d.isAircraft = true;
  d.mobile = true;
  d.ref = g_raidRef;
  d.side = 2;
  d.crew = 4;
  d.killClass = 1;
  return d;
}

TEST_F(SagCombatTest, KillWholeFlightBooksEveryElementInTheDiary) {
  Campaign::Date = Campaign::kFirstDay;
  Campaign::CurrentTime = 36000;
  Package& raid = Campaign_Packages.pack[1];
  raid.duty = 8;
  raid.targets[0].uid = 0x2101;
  AddDiarySquad(raid, 160, 8, 0, 9);
  SquadDiary::AddPackage(Campaign_Packages, 1);
  const SLong ref = raid.squads.Entry(0).diaryLink;
  g_raidRef = ref;
  diary_accounting::SetDescribe(&DescribeAsRaid);
  // Of its six, one already lost and one shown as the wreck a collapse left (booked when its
  // aircraft was lost).
  sag::GroupOf(*r_)->elements[3].anim |= sag::kElementHidden;
  sag::GroupOf(*r_)->elements[5].anim = sag::kElementDead;
  GetCampaignHooks().killWholeFlight(r_);
  EXPECT_EQ(r_->MoveCode(), sag::kSagDestroyed);
  EXPECT_EQ(sag::SAGCountSquadronSize(*r_), 0);
  EXPECT_FALSE(sag::GroupOf(*r_)->elements[5].Visible());
  EXPECT_EQ(SquadDiary::SquadOfRef(ref)->numlosses, 4);
  EXPECT_EQ(SquadDiary::SquadOfRef(ref)->numpilotslost, 4 * 4);
}

}  // namespace
}  // namespace sag_test

namespace sag_test {
namespace {

struct ActionCase {
  UWord action;
  int movecode;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << "action " << c.action;
}

class SagWaypointActionTest : public SagCombatTest,
                              public ::testing::WithParamInterface<ActionCase> {};

TEST_P(SagWaypointActionTest, ThePeriodicStepActsOnTheWaypointReached) {
  WayPoint wp;
  wp.wpaction = GetParam().action;
  // Flown past, not moved on from.
  wp.wprange = 600000;
  r_->waypoint = &wp;
  r_->ai.manoeuvre = 40;
  GetCampaignHooks().groupRouteStep(r_);
  EXPECT_EQ(sag::GroupOf(*r_)->pendingAction, GetParam().action);
  EXPECT_EQ(r_->waypoint, &wp);
  EXPECT_EQ(r_->ai.manoeuvre, 0);
  sag::SAGPeriodic(r_);
  EXPECT_EQ(r_->MoveCode(), GetParam().movecode);
  EXPECT_EQ(sag::GroupOf(*r_)->pendingAction, 0);
  r_->waypoint = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Table, SagWaypointActionTest,
                         ::testing::Values(ActionCase{3, AUTO_LANDING}, ActionCase{10, AUTO_BOMB},
                                           ActionCase{14, AUTO_BOMB}, ActionCase{15, AUTO_FOLLOWWP},
                                           ActionCase{4, AUTO_FOLLOWWP}));

}  // namespace
}  // namespace sag_test
