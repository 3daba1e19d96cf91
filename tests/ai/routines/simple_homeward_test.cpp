// The simple executor's homeward routines: the home bearing, the weave of an aircraft pursued on
// its way home, regrouping, leaving the fight and going home by the route.

#include <string>
#include <vector>

#include "ai/routines/flight_path.h"
#include "core/tlx_values.h"
#include "sim/movement/formation_keeping.h"
#include "world/persons2.h"
#include "simple_figure_fixture.h"
#include "ai/support/temp_dir.h"

namespace {

using movetest::TestAircraft;
using simpletest::kFrame;
using simpletest::kStartHeight;
using simpletest::SimpleFigureTest;

class SimpleHomewardTest : public SimpleFigureTest {
 protected:
  // A home base far to the south (heading 32768 from the start).
  void GiveHome() {
    home_ = AddWaypoint({0, 0, -10000000});
    ac_->ai.homebase = home_;
  }
  // A route whose second waypoint is the one named 9 (the way home); the aircraft at its first.
  void GiveRoute() {
    StartNewRoute();
    WayPoint* first = AddWaypoint({0, kStartHeight, 3000000});
    homeWp_ = AddWaypoint({0, kStartHeight, -3000000});
    homeWp_->wpkind = 9;
    ac_->waypoint = first;
  }
  // Runs the routine until the manoeuvre or the movecode changes; the ticks it took.
  int RunUntilHandOver(int manoeuvre, int limit) {
    int ticks = 0;
    while (ac_->ai.manoeuvre == manoeuvre && ac_->MoveCode() == AUTO_COMBAT && ticks < limit) {
      RoutineAndTurn();
      ++ticks;
    }
    return ticks;
  }

  WayPoint* home_ = nullptr;
  WayPoint* homeWp_ = nullptr;
};

TEST_F(SimpleHomewardTest, DiveAndClimbForHomeSteerTheHomeBearingOrHoldTheirHeadingWithoutOne) {
  for (const int m : {MANOEUVRE_DIVEFORHOME, MANOEUVRE_CLIMBFORHOME}) {
    Flyer(m);
    GiveHome();
    Routine();
    EXPECT_EQ(ac_->ai.desiredhdg, -32768) << ManoeuvreName(m);
    EXPECT_NE(ac_->roll, ANGLES_0Deg);

    Flyer(m);
    ac_->hdg = ANGLES(1000);
    Routine();
    EXPECT_EQ(ac_->ai.desiredhdg, 1000) << ManoeuvreName(m);
    EXPECT_EQ(ac_->roll, ANGLES_0Deg);
  }
  // Low down the dive for home flies level.
  Flyer(MANOEUVRE_DIVEFORHOME);
  ac_->World.Y = 30479;
  for (int i = 0; i < 10; ++i) Routine();
  EXPECT_EQ(ac_->pitch, ANGLES_0Deg);
}

TEST_F(SimpleHomewardTest, GoHomeWeavesEveryFiveSecondsWhilePursuedBySkill) {
  struct Case {
    UByte skill;
    SLong behind;  // the target's distance behind the aircraft
    bool weave;
  };
  for (const Case c : {Case{120, 100000, true}, Case{89, 100000, false}, Case{120, 200000, false},
                       Case{90, 199999, true}}) {
    Flyer(MANOEUVRE_GOHOME);
    GiveHome();
    ac_->ai.combatskill = c.skill;
    PlaceTarget(0, 0, -c.behind);
    std::vector<SLong> offsets;
    for (int i = 0; i < 375; ++i) {
      Routine();
      ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_GOHOME);
      offsets.push_back(ai::AngleDiff(ac_->ai.desiredhdg, -32768));
      ac_->hdg = ANGLES_0Deg;
      ac_->roll = ANGLES_0Deg;
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
      // Tick i + 1 leaves 1000 - 4 (i + 1) of the period (the period starts again at 0).
      const SLong left = 1000 - kFrame * static_cast<SLong>((i % 250) + 1);
      const SLong expected = !c.weave ? 0 : (left > 500 || left <= 0) ? 3641 : -3641;
      ASSERT_EQ(offsets[i], expected) << "skill " << int{c.skill} << " tick " << i;
    }
  }
}

TEST_F(SimpleHomewardTest, GoHomeEndsWhenThePursuerIsCloseOrFarAndWithoutOneOnItsTimer) {
  struct Case {
    SLong behind;
    bool ends;
  };
  for (const Case c :
       {Case{49999, true}, Case{50000, false}, Case{390000, false}, Case{390001, true}}) {
    Flyer(MANOEUVRE_GOHOME);
    GiveHome();
    PlaceTarget(0, 0, -c.behind);
    Routine();
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_GOHOME) << c.behind;
  }
  Flyer(MANOEUVRE_GOHOME);
  GiveHome();
  ai::SetUnfriendly(ac_, nullptr);
  EXPECT_EQ(RunUntilHandOver(MANOEUVRE_GOHOME, 1000), 1000 / kFrame);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(SimpleHomewardTest, MoveAwayTurnsItsTailToTheTarget) {
  Flyer(MANOEUVRE_MOVEAWAY);
  PlaceTarget(30000, 0, 30000);  // ahead and right: away is back and left
  for (int i = 0; i < 20; ++i) Routine();
  EXPECT_LT(ac_->ai.desiredroll, 0);
  EXPECT_LT(AngleSigned(ac_->roll), 0);
  EXPECT_EQ(AngleSigned(ac_->pitch), -2731);
}

TEST_F(SimpleHomewardTest, RegroupFliesToTheGroupAboveTheGroundThenDisengagesWithoutWork) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 44;
  Flyer(MANOEUVRE_REGROUP);
  TestAircraft* lead = Make(medium_.get(), 0x2303, combattest::kRaf, {40000, 0, 40000});
  JoinFlight(*lead, *ac_);
  // The ground 140000 under the aircraft: the aim is raised to 155240, above it.
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) { return SLong{140000}; };
  SetLandscapeHooks(land);
  Routine();
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_EQ(target_->ai.attacker, nullptr);
  EXPECT_GT(ac_->manoeuvretime, 3000 - 2 * kFrame);
  for (int i = 0; i < 20; ++i) Routine();
  EXPECT_GT(AngleSigned(ac_->pitch), 0);
  EXPECT_GT(AngleSigned(ac_->roll), 0);
  const int ticks = RunUntilHandOver(MANOEUVRE_REGROUP, 2000);
  EXPECT_LE(21 + ticks, 3000 / kFrame);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  EXPECT_NE(dir.Read("test21.txt").find("SimpleRegroup()Did not find a new target this= 2301"),
            std::string::npos)
      << dir.Read("test21.txt");
}

// The route is resumed at its waypoint named 9, except by the group's first aircraft, which keeps
// its own waypoint.
TEST_F(SimpleHomewardTest, DisengagedLevelsAndThenResumesTheRouteHome) {
  for (const bool wingman : {false, true}) {
    Flyer(MANOEUVRE_DISENGAGED);
    if (wingman) {
      TestAircraft* lead = Make(medium_.get(), 0x2303, combattest::kRaf, {0, kStartHeight, -20000});
      JoinFlight(*lead, *ac_);
    }
    GiveRoute();
    const WayPoint* own = static_cast<const WayPoint*>(ac_->waypoint);
    ac_->roll = ANGLES(3000);
    Routine();
    EXPECT_EQ(ac_->ai.unfriendly, nullptr);
    const int ticks = RunUntilHandOver(MANOEUVRE_DISENGAGED, 2000);
    // Level within 909, 400 cs of level flight, 1500 cs toward the fight, then the route.
    EXPECT_LE(ticks, (800 + 400 + 1500) / kFrame) << wingman;
    EXPECT_GE(ticks, (400 + 1500) / kFrame) << wingman;
    EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP) << wingman;
    EXPECT_EQ(ac_->waypoint, wingman ? homeWp_ : own) << wingman;
    EXPECT_EQ(ac_->manoeuvretime, 0) << wingman;
    EXPECT_EQ(ac_->formationword & FORMATION_REACHED_BITS, 0) << wingman;
  }
}

TEST_F(SimpleHomewardTest, DisengagedWithNoGroupTargetFliesLevelOnItsHeading) {
  // Dogfighting allowed for the class: no route home; nobody in the group has a target.
  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  Flyer(MANOEUVRE_DISENGAGED);
  GiveRoute();
  ac_->World.Y = 151000;  // in the band where the pitch aims at the point
  ac_->hdg = ANGLES(5000);
  Routine();
  int ticks = 0;
  while (ac_->ai.ManStep < 3 && ticks++ < 1000) RoutineAndTurn();
  ASSERT_EQ(ac_->ai.ManStep, 3);
  for (int i = 0; i < 200; ++i) {
    RoutineAndTurn();
    ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  }
  EXPECT_EQ(AngleSigned(ac_->hdg), 5000);
  EXPECT_EQ(ac_->pitch, ANGLES_0Deg);
  EXPECT_EQ(ac_->roll, ANGLES_0Deg);

  // With a member still fighting it turns toward that member's target.
  TestAircraft* mate = Make(medium_.get(), 0x2304, combattest::kRaf, {0, kStartHeight, 1000});
  JoinFlight(*ac_, *mate);
  mate->SetMoveCode(AUTO_COMBAT);
  ai::SetUnfriendly(mate, target_);
  PlaceTarget(200000, 0, 0);  // to the right
  for (int i = 0; i < 20; ++i) RoutineAndTurn();
  EXPECT_EQ(AngleSigned(ac_->roll), 5461);
}

// The player's aircraft flown by the AI: the group lists its ghost while the seen record flies
// the routine. With nobody left fighting the group goes home, the seen aircraft with it.
TEST_F(SimpleHomewardTest, DisengagedSendsThePlayersSeenAircraftHomeWithTheGroup) {
  TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
  Flyer(MANOEUVRE_DISENGAGED);
  GiveRoute();
  TestAircraft* lead = Make(medium_.get(), 0x2303, combattest::kRaf, {0, kStartHeight, 20000});
  TestAircraft* ghost = Make(medium_.get(), 0x2304, combattest::kRaf, {0, kStartHeight, 0});
  for (TestAircraft* a : {lead, ghost}) a->SetMoveCode(AUTO_COMBAT);
  JoinFlight(*lead, *ghost);
  ac_->leader = lead;
  ac_->formation = ghost->formation;
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = ac_;
  ai::SetUnfriendly(ac_, nullptr);
  ac_->ai.ManStep = 3;
  ac_->SetTimer(0);
  Routine();
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_EQ(lead->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ghost->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
}

TEST_F(SimpleHomewardTest, DisengagedHoldsAboutFiveThousandFeetOnItsWayToTheGroupsFight) {
  struct Case {
    SLong height;
    SLong pitch;  // kAim: the pitch toward the aim
  };
  constexpr SLong kAim = 99999;
  for (const Case c : {Case{137159, 909}, Case{137160, 183}, Case{150875, 183}, Case{150876, kAim},
                       Case{152400, kAim}, Case{152401, -182}}) {
    TLX_Values.Do_You_Want_The_JU87_To_DogFight = true;
    Flyer(MANOEUVRE_DISENGAGED);
    TestAircraft* mate = Make(medium_.get(), 0x2304, combattest::kRaf, {0, kStartHeight, 1000});
    JoinFlight(*ac_, *mate);
    mate->SetMoveCode(AUTO_COMBAT);
    ai::SetUnfriendly(mate, target_);
    ai::SetUnfriendly(ac_, nullptr);
    ac_->World.Y = c.height;
    PlaceTarget(0, 20000, 100000);  // a little above, ahead
    ac_->ai.ManStep = 3;
    ac_->SetTimer(1000);
    for (int i = 0; i < 60; ++i) Routine();
    ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
    ac_->CalcRangeHdgPitch(target_->World);
    const SLong expected = c.pitch == kAim ? AngleSigned(Intercept().pitch) : c.pitch;
    EXPECT_EQ(AngleSigned(ac_->pitch), expected) << c.height;
  }
}

// Step 2 by height, read as the manual routine reads it: going home the aircraft dives at 60
// degrees only above 4,000 ft and levels at or below it; going home at or below 2,000 ft it
// starts the run home at once; not going home it levels at any height.
TEST_F(SimpleHomewardTest, DisengagedDivesForHomeOnlyAboveFourThousandFeet) {
  struct Case {
    SLong y;
    bool home;
    bool dives;
    bool runsAtOnce;
  };
  for (const Case c : {Case{200000, true, true, false}, Case{121921, true, true, false},
                       Case{121920, true, false, false}, Case{90000, true, false, false},
                       Case{60961, true, false, false}, Case{60960, true, false, true},
                       Case{200000, false, false, false}, Case{90000, false, false, false},
                       Case{50000, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.y << (c.home ? " home" : ""));
    Flyer(MANOEUVRE_DISENGAGED);
    ai::SetUnfriendly(ac_, nullptr);
    LoadGuns(*ac_, c.home ? 0 : 500);
    ac_->World.Y = c.y;
    ac_->ai.ManStep = 2;
    ac_->SetTimer(400);
    Routine();
    if (c.dives) {
      EXPECT_LT(Signed(ac_->pitch), 0);
    } else {
      EXPECT_EQ(ac_->pitch, ANGLES_0Deg);
    }
    EXPECT_EQ(ac_->ai.ManStep, c.runsAtOnce ? 3 : 2);
  }
}

TEST_F(SimpleHomewardTest, ScrewYouGuysLevelsClimbsHomeAndTakesTheRouteHome) {
  Flyer(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME);
  GiveHome();
  GiveRoute();
  ac_->formationword = static_cast<UWord>(ac_->formationword | FORMATION_REACHED_BITS);
  Routine();
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  int ticks = 0;
  while (ac_->ai.ManStep < 3 && ticks++ < 1000) RoutineAndTurn();
  ASSERT_EQ(ac_->ai.ManStep, 3);
  // Already level: 100 cs of level flight, then the climb home.
  EXPECT_LE(ticks, 100 / kFrame + 1);
  for (int i = 0; i < 60; ++i) RoutineAndTurn();
  EXPECT_EQ(AngleSigned(ac_->pitch), 1820);
  EXPECT_EQ(ac_->ai.desiredroll, ai::BankTable(ai::AngleDiff(ac_->hdg, -32768)));
  ticks += 60 + RunUntilHandOver(MANOEUVRE_SCREWYOUGUYSIMGOINGHOME, 2000);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->waypoint, homeWp_);
  EXPECT_EQ(ac_->manoeuvretime, 0);
  EXPECT_EQ(ac_->formationword & FORMATION_REACHED_BITS, 0);
  EXPECT_LE(ticks, (100 + 3000) / kFrame + 2);
}

}  // namespace
