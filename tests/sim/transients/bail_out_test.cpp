// The bail-out: who may bail out and when, the canopy that lets the crew out one man at a
// time, the man launched (his life, his fate by the draw, the player's own man), the diary and
// view bookings, and the damage rules reaching it through the loss hooks.

#include <gtest/gtest.h>

#include "sim/transients/bail_out.h"
#include "sim/damage/loss_hooks.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/move_trans_item.h"
#include "sim/transients/people_movers.h"
#include "sim/transients/people_test_support.h"
#include "sim/transients/transient_launch.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace {

using namespace bail_out;
using peopletest::LastSequence;
using peopletest::S;

class BailOutTest : public ::testing::Test, protected peopletest::PeopleScene {
 protected:
  UByte Canopy() const { return aircraft_anim::Byte(plane, aircraft_anim::CANOPY); }
  void SetCanopy(UByte v) { aircraft_anim::SetByte(plane, aircraft_anim::CANOPY, v); }
};

TEST_F(BailOutTest, CanopyWithThreeCrewEjectsOneManEach50To99csThenLives250cs) {
  S().crew = 3;
  BailOut(plane, world);
  ASSERT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
  TransientItem* canopy = LiveOf(MOBILE_CANOPY)[0];
  EXPECT_EQ(canopy->timer, CANOPY_LIFE);
  EXPECT_EQ(canopy->phase, 0x0303);
  EXPECT_TRUE(plane.weap.Ejected());
  // The canopy part now shows on the canopy item only.
  EXPECT_EQ(Canopy(), 255);
  ASSERT_EQ(S().bailOuts.size(), 1u);
  EXPECT_EQ(S().bailOuts[0].second, 3);
  ASSERT_EQ(EventsOf("bail-out").size(), 1u);
  EXPECT_EQ(EventsOf("bail-out")[0]->uid, plane.UID());
  EXPECT_EQ(EventsOf("bail-out")[0]->a, 3);

  // Tick on: each expiry sends one man and sets the wait for the next.
  std::vector<SLong> waits;
  size_t men = 0;
  int ticks = 0;
  while (!canopy->IsDead() && ticks < 500) {
    Tick();
    ++ticks;
    if (Men().size() != men) {
      men = Men().size();
      waits.push_back(canopy->timer);
    }
  }
  ASSERT_EQ(men, 3u);
  ASSERT_EQ(waits.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(waits[static_cast<size_t>(i)], 50) << i;
    EXPECT_LE(waits[static_cast<size_t>(i)], 99) << i;
  }
  EXPECT_EQ(waits[2], CANOPY_AFTER_LAST);
  EXPECT_EQ(S().exits, (std::vector<SLong>{0, 1, 2}));
  // Each man leaves at his own exit, with the aircraft's speed and more.
  for (TransientItem* man : Men()) {
    EXPECT_EQ(man->launcher, &plane);
    EXPECT_TRUE(man->IsHeld());
  }
  // No more diary bookings of bail-outs than the one, and a fate for each man.
  EXPECT_EQ(S().bailOuts.size(), 1u);
  EXPECT_EQ(S().killed + S().alive, 3);
}

TEST_F(BailOutTest, CanopyAlreadyGoneSendsThePilotAtOnce) {
  SetCanopy(255);
  S().crew = 2;
  BailOut(plane, world);
  EXPECT_TRUE(LiveOf(MOBILE_CANOPY).empty());
  ASSERT_EQ(Men().size(), 1u);
  EXPECT_EQ(S().exits, (std::vector<SLong>{0}));
  ASSERT_EQ(S().bailOuts.size(), 1u);
  EXPECT_EQ(S().bailOuts[0].second, 1);
  TransientItem* man = Men()[0];
  EXPECT_EQ(man->phase & 0xff, LEAVING_STAGE);
  EXPECT_EQ(man->vel_, 25000);
  EXPECT_EQ(LastSequence(man), people_movers::SEQ_FALLING);
  // A second call does nothing: the crew has gone.
  BailOut(plane, world);
  EXPECT_EQ(Men().size(), 1u);
  EXPECT_EQ(S().bailOuts.size(), 1u);
}

TEST_F(BailOutTest, OnlyAboveAThousandFeetUnlessItIsThePlayers) {
  plane.World.Y = MIN_BAIL_OUT_HEIGHT;
  BailOut(plane, world);
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(plane.weap.Ejected());

  Persons2::PlayerSeenAC = &plane;
  BailOut(plane, world);
  EXPECT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
  EXPECT_TRUE(plane.weap.Ejected());
}

TEST_F(BailOutTest, NoBailOutForAShapeThatIsNoAircraft) {
  plane.shape = launchtest::kTruckShape;
  BailOut(plane, world);
  EXPECT_TRUE(Live().empty());
}

TEST_F(BailOutTest, CrewFromTheTypeWhenTheShapeSeatsNone) {
  // No class type: the aerobatic class is 0, a bomber's crew of 5.
  S().crew = 0;
  BailOut(plane, world);
  ASSERT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
  EXPECT_EQ(LiveOf(MOBILE_CANOPY)[0]->phase, 0x0505);
}

TEST_F(BailOutTest, WreckedCanopyFrameOfAFighterKeepsItsCrewIn) {
  // A fighter type (aerobatic class nonzero) whose canopy byte is wrecked but not gone.
  SetCanopy(250);
  SimplePlaneInit type(0);
  type.AerobaticFactor = 1;
  plane.classtype = &type;
  BailOut(plane, world);
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(plane.weap.Ejected());
  plane.classtype = nullptr;
}

TEST_F(BailOutTest, DeadAircraftTransientBailsOutOnceAndLivesUntilTheLastManIsOut) {
  S().crew = 2;
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 3000, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  Transient_Manager.AddTransientToWorld(wreck, &world);
  BailOut(*wreck, world);
  EXPECT_EQ(wreck->timer, 3000 + 150 * 2 + CANOPY_LIFE);
  EXPECT_NE(aircraft_anim::Byte(*wreck, aircraft_anim::ANIM_HEAD) & 0x80, 0);
  EXPECT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
  BailOut(*wreck, world);
  EXPECT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
}

TEST_F(BailOutTest, PlayersBailOutTellsTheViewAndTheManNeverExpires) {
  Persons2::PlayerSeenAC = &plane;
  Manual_Pilot.ControlledAC2 = &plane;
  Model model;
  plane.fly.pModel = &model;
  SetCanopy(255);
  S().crew = 1;
  BailOut(plane, world);
  ASSERT_EQ(Men().size(), 1u);
  TransientItem* man = Men()[0];
  EXPECT_EQ(man->timer, PLAYER_MAN_LIFE);
  EXPECT_EQ(model.BailOut, 1);
  EXPECT_EQ(S().followed, man);
  EXPECT_EQ(S().viewMode, 2);
  EXPECT_GE(S().playerFate, PLAYER_FATE_BAILED_OUT);

  // At the end of his life he stays, still held.
  man->timer = 0;
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_FALSE(man->IsDead());
  EXPECT_TRUE(man->IsHeld());
  plane.fly.pModel = nullptr;
}

TEST_F(BailOutTest, AnotherMansEndKillsHimThoughHeWasLaunchedHeld) {
  SetCanopy(255);
  BailOut(plane, world);
  ASSERT_EQ(Men().size(), 1u);
  TransientItem* man = Men()[0];
  ASSERT_TRUE(man->IsHeld());
  man->timer = 0;
  Tick();
  EXPECT_TRUE(man->IsDead());
  EXPECT_FALSE(man->IsHeld());
  // Once flushed he is gone from the list, so trimming never has to spare him.
  Transient_Manager.FlushDeadTransients();
  EXPECT_TRUE(Men().empty());
}

TEST_F(BailOutTest, CanopyStillOnSticksInsteadOfLaunchingAMan) {
  Model model;
  plane.fly.pModel = &model;
  SetCanopy(0);
  int trapped = 0;
  int cameAway = 0;
  for (int i = 0; i < 30; ++i) {
    SetCanopy(0);
    model.CrewState = 0;
    EXPECT_EQ(LaunchParachutist(plane, plane.World, 0, world, true), nullptr);
    EXPECT_EQ(peopletest::Count(S().samples, 29606), i + 1);
    if (model.CrewState == CREW_TRAPPED) {
      ++trapped;
      EXPECT_EQ(Canopy(), CANOPY_JAMMED);
    } else {
      ++cameAway;
      EXPECT_EQ(Canopy(), 255);
    }
  }
  EXPECT_GT(trapped, 0);
  EXPECT_GT(cameAway, trapped);
  EXPECT_TRUE(Men().empty());
  plane.fly.pModel = nullptr;
}

TEST_F(BailOutTest, ManLeavesAbeamWithTheAircraftsVelocity) {
  SetCanopy(255);
  plane.vel_x = 0;
  plane.vel_y = 0;
  plane.vel_z = 900000;
  plane.hdg = ANGLES_0Deg;
  TransientItem* right = LaunchParachutist(plane, plane.World, 1, world, false);
  ASSERT_NE(right, nullptr);
  // Heading 0 plus about 90 degrees: 2.5 m/s towards +X, within 22 degrees.
  EXPECT_GT(right->vel_x, 23000);
  EXPECT_NEAR(right->vel_z, 900000, 10000);
  EXPECT_EQ(right->vel_y, 5000);
  TransientItem* left = LaunchParachutist(plane, plane.World, 0, world, false);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->vel_y, -5000);
  EXPECT_TRUE(right->IsHeld());
  EXPECT_EQ(aircraft_anim::Byte(*right, MAN_FLAGS) & 0x04, 0x04);
  EXPECT_EQ(aircraft_anim::Byte(*right, MAN_STATE) & 0x80, 0x80);
}

struct FateCase {
  UByte side;
  bool beyond;
  UWord draw;
  UByte fate;
};
void PrintTo(const FateCase& c, std::ostream* os) {
  *os << "side " << int{c.side} << (c.beyond ? " beyond" : " short") << " draw " << c.draw;
}

class ManFateTest : public ::testing::TestWithParam<FateCase> {};

TEST_P(ManFateTest, FateByTheDrawAndTheGround) {
  const FateCase c = GetParam();
  EXPECT_EQ(ManFate(OverOtherSidesGround(c.side, c.beyond), c.draw), c.fate);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, ManFateTest,
    ::testing::Values(FateCase{1, false, 0, 0xF2}, FateCase{1, false, 4096, 0xF2},
                      FateCase{1, false, 4097, 0xF4}, FateCase{1, false, 8192, 0xF4},
                      FateCase{1, false, 8193, 0x01}, FateCase{1, false, 65535, 0x01},
                      // Side 1's man beyond the diagonal is on the other side's ground.
                      FateCase{1, true, 8193, 0xF1}, FateCase{1, true, 100, 0xF2},
                      // Every other side holds the ground beyond it.
                      FateCase{0, true, 9000, 0x01}, FateCase{0, false, 9000, 0xF1},
                      FateCase{2, false, 9000, 0xF1}, FateCase{2, true, 5000, 0xF4}));

TEST(ManLifeTest, ShortensAsTheTransientListFills) {
  EXPECT_EQ(ManLife(true, 0), PLAYER_MAN_LIFE);
  EXPECT_EQ(ManLife(true, 2000), PLAYER_MAN_LIFE);
  EXPECT_EQ(ManLife(false, 0), 12000);
  EXPECT_EQ(ManLife(false, 512), 6500);
  EXPECT_EQ(ManLife(false, 1024), 1000);
  EXPECT_EQ(ManLife(false, 5000), 1000);
}

TEST_F(BailOutTest, ManOverTheOtherSidesGroundIsBookedWithFate240) {
  SetCanopy(255);
  plane.SetNationality(1);
  // Beyond the map diagonal: X - Z above 10000000.
  Coords3D beyond = plane.World;
  beyond.X = beyond.Z + 20000000;
  ASSERT_TRUE(IsBeyondDiagonal(beyond));
  TransientItem* man = LaunchParachutist(plane, beyond, 0, world, false);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ((man->phase >> 8) & 0xF0, 0xF0);
  Coords3D home = plane.World;
  home.X = home.Z;
  TransientItem* other = LaunchParachutist(plane, home, 0, world, false);
  ASSERT_NE(other, nullptr);
  const UByte fate = static_cast<UByte>(other->phase >> 8);
  // At home only a dead man's fate has the high bits (0xF2, 0xF4); a living one is 1.
  EXPECT_TRUE(fate == 0x01 || fate == 0xF2 || fate == 0xF4) << int{fate};
  EXPECT_EQ(S().killed + S().alive, 2);
}

TEST_F(BailOutTest, DeadAircraftsManHasNoOtherSidesGround) {
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 3000, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  aircraft_anim::SetByte(*wreck, aircraft_anim::CANOPY, 255);
  // Short of the diagonal: the other side's ground for any side but 1, and a wreck's movecode
  // byte keeps no side.
  Coords3D home = plane.World;
  home.X = home.Z;
  ASSERT_FALSE(IsBeyondDiagonal(home));
  int living = 0;
  for (int i = 0; i < 12; ++i) {
    TransientItem* man = LaunchParachutist(*wreck, home, 0, world, false);
    ASSERT_NE(man, nullptr);
    const UByte fate = static_cast<UByte>(man->phase >> 8);
    if ((fate & FATE_LIVES) != 0) {
      ++living;
      EXPECT_EQ(fate, FATE_LIVES);
    }
  }
  EXPECT_GT(living, 0);
}

// ---- Wiring: the damage rules reach the bail-out, and the walk ejects the crew ----

TEST_F(BailOutTest, LossHookBailsOutAndTheWorldTickEjectsTheCrew) {
  S().crew = 2;
  // The damage rules and death sequences call this.
  GetLossHooks().bailOut(plane, world);
  EXPECT_TRUE(plane.weap.Ejected());
  ASSERT_EQ(LiveOf(MOBILE_CANOPY).size(), 1u);
  ASSERT_NE(GetTransMover(MOBILE_CANOPY), nullptr);
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_EQ(Men().size(), 2u);
  EXPECT_EQ(EventsOf("bail-out").size(), 1u);
}

}  // namespace
