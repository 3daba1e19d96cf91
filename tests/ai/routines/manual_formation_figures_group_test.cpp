// The manual member routines that fly with or around the group (look-round, top cover, the
// welded wingman, the line and vic attacks), the bail-out, the head-on pass and the barrel-roll
// attack's aim, the pincer and multi-wave approaches and the homeward routines.

#include <cmath>
#include <string>
#include <vector>

#include "manual_formation_figures_test_support.h"

namespace {

using namespace membertest;
using namespace ai::manual;
using assesstest::Calls;
using assesstest::NextRnd;

constexpr UWord kLow = 100;      // a draw that takes the first of two choices
constexpr UWord kHigh2 = 40000;  // one that takes the second

// ---- Bail-out ----

TEST_F(MemberTest, BailOutOpensTheCanopyRollsInvertedAndLetsThePilotGoOnce) {
  Fight(*ac_, target_, MANOEUVRE_BAILOUT);
  target_->ai.unfriendly = ac_;
  Tick(&ManualBailOut, *ac_);
  EXPECT_EQ(ac_->fly.pModel->BailOut, 1);
  EXPECT_EQ(Rec(*ac_).thrustRequest, 0);
  EXPECT_TRUE(Raised(*ac_, ai::kFlagCanopyOpen));
  EXPECT_EQ(target_->ai.unfriendly, nullptr);  // the target drops its own target
  EXPECT_EQ(std::abs(AngleOf(Rec(*ac_).CtrlRoll)), 32768);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ac_->roll = ANGLES(24576);
  Tick(&ManualBailOut, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ac_->roll = ANGLES(-24577);
  Tick(&ManualBailOut, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 100);
  Tick(&ManualBailOut, *ac_);
  EXPECT_EQ(Rec(*ac_).elevatorDemand, 16384);
  EXPECT_TRUE(BailedOut().empty());
  ac_->SetTimer(4);
  for (int i = 0; i < 5; ++i) Tick(&ManualBailOut, *ac_);
  ASSERT_EQ(BailedOut().size(), 1u);
  EXPECT_EQ(BailedOut()[0], ac_);
}

TEST_F(MemberTest, BailOutChatterComesOnlyFromRafOutsideThePlayersSquadron) {
  struct Case {
    const char* name;
    int side;
    bool playerInSquadron;
    UWord draw;
    bool chatter;
  } cases[] = {
      {"RAF, one time in 20", assesstest::kRafSide, false, 0, true},
      {"RAF, the other 19", assesstest::kRafSide, false, 3300, false},
      {"Luftwaffe", assesstest::kLuftwaffeSide, false, 0, false},
      {"RAF with the player in the squadron", assesstest::kRafSide, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TestAircraft* mate = Make(Type(2, PT_Spitfire1A), 0x1700, c.side, {0, kHigh, -5000});
    ac_->SetNationality(c.side);
    Flight({ac_, mate});
    if (c.playerInSquadron) Persons2::PlayerGhostAC = mate;
    Fight(*ac_, target_, MANOEUVRE_BAILOUT);
    ac_->ai.ManStep = 2;
    ac_->SetTimer(4);
    Calls().clear();
    NextRnd(c.draw);
    Tick(&ManualBailOut, *ac_);
    ASSERT_EQ(BailedOut().size(), 1u);
    if (!c.chatter) {
      EXPECT_TRUE(Calls().empty());
      continue;
    }
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].script, 66600);
    EXPECT_EQ(Calls()[0].kind, 53);
    EXPECT_EQ(Calls()[0].caller, mate);  // the buddy tells the group leader
    EXPECT_EQ(Calls()[0].target, ac_);
    EXPECT_EQ(Calls()[0].callee, ac_);
    EXPECT_EQ(Calls()[1].script, 66601);
    EXPECT_EQ(Calls()[1].kind, 55);
    EXPECT_EQ(Calls()[1].caller, ac_);
    EXPECT_EQ(Calls()[1].callee, mate);
  }
}

// ---- Look-round and top cover ----

TEST_F(MemberTest, LookRoundCirclesAloneAndTurnsToItsGroup) {
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  NextRnd(kLow);
  Tick(&LookRound, *ac_);
  EXPECT_EQ(ac_->ai.desiredroll, -8192);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), -8192);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), AngleSigned(CalcBestClimbPitch(*ac_)));
  EXPECT_EQ(Rec(*ac_).thrustRequest, 100);
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  NextRnd(kHigh2);
  Tick(&LookRound, *ac_);
  EXPECT_EQ(ac_->ai.desiredroll, 8192);
  // A wingman turns toward the group's first aircraft, off to its right and above.
  TestAircraft* first =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {100000, kHigh + 10000, 20000});
  Flight({first, ac_});
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  Tick(&LookRound, *ac_);
  EXPECT_GT(AngleOf(Rec(*ac_).CtrlRoll), 8192);
  EXPECT_GT(AngleOf(Rec(*ac_).CtrlPitch), 0);
}

TEST_F(MemberTest, LookRoundHandsOverToTopCover) {
  // The first aircraft of an idle group takes top cover.
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(4);
  Tick(&LookRound, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TOPCOVER);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  // A wingman follows its first aircraft into top cover.
  TestAircraft* first =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, 20000});
  Flight({first, ac_});
  first->ai.manoeuvre = MANOEUVRE_TOPCOVER;
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(4);
  Tick(&LookRound, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TOPCOVER);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

// Needs the group tests (GroupIdle) of the flight-path primitives.
TEST_F(MemberTest, LookRoundLooksAgainWhileTheGroupFights) {
  TestAircraft* mate =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, -5000});
  Flight({ac_, mate});
  Fight(*mate, target_, MANOEUVRE_TURNINGFIGHT);
  Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(4);
  Tick(&LookRound, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LOOKROUND);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(MemberTest, TopCoverCirclesThenTheIdleGroupLeaves) {
  Fight(*ac_, target_, MANOEUVRE_TOPCOVER);
  NextRnd(kHigh2);
  Tick(&TopCover, *ac_);
  EXPECT_EQ(Rec(*ac_).thrustRequest, 90);
  EXPECT_EQ(ac_->ai.desiredroll, 5461);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), 5461);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  ac_->SetTimer(4);
  Tick(&TopCover, *ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
}

// Every routine that tosses a coin for its side reads one draw the same way: at most 32768
// the negative side, above it the positive one.
TEST_F(MemberTest, EveryCoinForASideTakesTheNegativeSideUpTo32768) {
  struct Case {
    const char* name;
    Routine routine;
    int manoeuvre;
    SWord bank;  // the positive side's ai.desiredroll
  } cases[] = {
      {"LookRound", &LookRound, MANOEUVRE_LOOKROUND, 8192},
      {"TopCover", &TopCover, MANOEUVRE_TOPCOVER, 5461},
      {"PanicTurn", &PanicTurn, MANOEUVRE_PANICTURN, 16384},
      {"Jink", &Jink, MANOEUVRE_JINK, 16384},
      {"LazyTurn", &LazyTurn, MANOEUVRE_LAZYTURN, 10923},
      {"BreakTurn, a poor flyer", &BreakTurn, MANOEUVRE_BREAKTURN, 10923},
  };
  for (const Case& c : cases) {
    for (const UWord draw : {UWord{0}, UWord{32768}, UWord{32769}, UWord{65535}}) {
      SCOPED_TRACE(std::string(c.name) + " draw " + std::to_string(draw));
      Fight(*ac_, target_, c.manoeuvre);
      ac_->ai.combatskill = 60;  // flying factor at most 120
      NextRnd(draw);
      Tick(c.routine, *ac_);
      EXPECT_EQ(ac_->ai.desiredroll, draw <= 32768 ? -c.bank : c.bank);
    }
  }
}

// Needs the group tests (NoFriendFightingNear) of the flight-path primitives.
TEST_F(MemberTest, TopCoverCirclesOnWhileAFriendFightsNear) {
  TestAircraft* mate =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, -100000});
  Flight({ac_, mate});
  Fight(*mate, target_, MANOEUVRE_TURNINGFIGHT);
  Fight(*ac_, target_, MANOEUVRE_TOPCOVER);
  ac_->ai.ManStep = 1;
  ac_->SetTimer(4);
  Tick(&TopCover, *ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(ac_->manoeuvretime, 1500);
}

TEST_F(MemberTest, TopCoverWingmanOfThePlayerResumesItsRoute) {
  TestAircraft* player =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, 20000});
  Flight({player, ac_});
  Persons2::PlayerGhostAC = player;
  Fight(*ac_, target_, MANOEUVRE_TOPCOVER);
  Tick(&TopCover, *ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
}

TEST_F(MemberTest, ForceTopCoverClimbsAboveTheFightingMember) {
  TestAircraft* mate =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, 150000, 50000});
  Flight({ac_, mate});
  Fight(*mate, target_, MANOEUVRE_TURNINGFIGHT);
  struct Case {
    const char* name;
    SLong mateHeight;
    SLong height;
    SLong desiredAlt;
    SLong pitch;
  } cases[] = {
      {"above the cover height", 150000, 300000, 226200, -1820},
      {"just above it", 150000, 229000, 226200, 0},
      {"just below it", 150000, 223200, 226200, 0},
      {"below it", 150000, 220000, 226200, 1820},
      {"6000 ft at least, just above", 50000, 185000, 182880, 0},
      {"6000 ft at least, inside the band below", 50000, 181000, 182880, 1820},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mate->World.Y = c.mateHeight;
    Fight(*ac_, target_, MANOEUVRE_FORCETOPCOVER);
    ac_->World.Y = c.height;
    Tick(&ForceTopCover, *ac_);
    EXPECT_EQ(ac_->ai.desiredalt, c.desiredAlt);
    EXPECT_EQ(ac_->manoeuvretime, 3000 - 4);
    EXPECT_EQ(Rec(*ac_).thrustRequest, 90);
    EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), c.pitch);
  }
  // Not outnumbered by the target's group: the cover starts over.
  ac_->SetTimer(4);
  Tick(&ForceTopCover, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_FORCETOPCOVER);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(MemberTest, ForceTopCoverWithNobodyFightingSendsTheFlightOnItsWay) {
  TestAircraft* mate =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, -5000});
  Flight({ac_, mate});
  Fight(*mate, nullptr, MANOEUVRE_FORCETOPCOVER);
  Fight(*ac_, target_, MANOEUVRE_FORCETOPCOVER);
  ac_->SetTimer(1000);
  Tick(&ForceTopCover, *ac_);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].script, 263545);
  EXPECT_EQ(Calls()[0].kind, 1796);
  EXPECT_EQ(Calls()[0].caller, ac_);
  EXPECT_EQ(Calls()[0].callee, mate);
  for (TestAircraft* m : {ac_, mate}) {
    EXPECT_EQ(m->MoveCode(), AUTO_FOLLOWWP);
    EXPECT_EQ(m->ai.manoeuvre, MANOEUVRE_SELECT);
    EXPECT_EQ(m->ai.unfriendly, nullptr);
    EXPECT_EQ(m->manoeuvretime, 0);
  }
}

TEST_F(MemberTest, ForceTopCoverOutnumberedWithNoWorkResumesTheRouteAtItsBreakOffPoint) {
  WayPoint* start = AddWaypoint({0, kHigh, 500000});
  WayPoint* breakoff = AddWaypoint({0, kHigh, 900000});
  breakoff->wpkind = 9;
  TestAircraft* first =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh - 100000, 20000});
  Flight({first, ac_});
  // The fighting member's target flies in a pair; the cover has nobody to add.
  TestAircraft* a = Make(Type(0, PT_He111), 0x1800, assesstest::kRafSide, {0, 100000, 90000});
  TestAircraft* b = Make(Type(0, PT_He111), 0x1801, assesstest::kRafSide, {0, 100000, 95000});
  Flight({a, b});
  Fight(*first, a, MANOEUVRE_TURNINGFIGHT);
  Fight(*ac_, nullptr, MANOEUVRE_FORCETOPCOVER);
  ac_->waypoint = start;
  ac_->ai.ManStep = 1;
  ac_->SetTimer(4);
  Tick(&ForceTopCover, *ac_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->waypoint, breakoff);
  EXPECT_EQ(ac_->manoeuvretime, 0);
}

// ---- Flying with the leader ----

TEST_F(MemberTest, WeldedWingmanClosesToItsSpacingBelowTheLeader) {
  TestAircraft* lead =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh - 15240, 51000});
  Flight({lead, ac_});
  struct Case {
    UByte morale;
    SWord thrust;
  } cases[] = {{200, 0}, {196, 100}, {150, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.morale);
    Fight(*ac_, target_, MANOEUVRE_WELDEDWINGMAN);
    ac_->ai.morale = c.morale;
    ac_->fly.pModel->Rudder = 3000;
    Tick(&WeldedWingMan, *ac_);
    EXPECT_EQ(Rec(*ac_).thrustRequest, c.thrust);
    EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL));  // the bank law inside 40 degrees
  }
  // Far off the nose the hard turn takes over, not the bank law.
  lead->World = {60000, kHigh - 15240, 0};
  Tick(&WeldedWingMan, *ac_);
  EXPECT_FALSE(Raised(*ac_, ACMRecord::ROLL));
  // Its lead flight gone to top cover, the wingman chooses again.
  TestAircraft* other =
      Make(Type(2, PT_Spitfire1A), 0x1800, assesstest::kRafSide, {0, kHigh, 90000});
  ac_->fly.leadflight = other;
  other->ai.manoeuvre = MANOEUVRE_TOPCOVER;
  Tick(&WeldedWingMan, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

TEST_F(MemberTest, LineAttacksFollowTheLeaderOnlyThroughItsManoeuvres) {
  TestAircraft* lead =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, 20000});
  Flight({lead, ac_});
  struct Case {
    const char* name;
    Routine routine;
    int leaderManoeuvre;
    SLong targetRange;
    int result;  // the aircraft's manoeuvre afterwards
  } cases[] = {
      {"abreast, leader abreast", &LineAbreast, MANOEUVRE_LINEABREAST, 100000,
       MANOEUVRE_LINEABREAST},
      {"abreast, leader zooming", &LineAbreast, MANOEUVRE_ZOOM, 100000, MANOEUVRE_LINEABREAST},
      {"abreast, close to the target", &LineAbreast, MANOEUVRE_DIVEANDZOOM, 40000,
       MANOEUVRE_LINEABREAST},
      {"abreast, leader turning", &LineAbreast, MANOEUVRE_TURNINGFIGHT, 100000, MANOEUVRE_SELECT},
      {"astern, leader abreast", &LineAstern, MANOEUVRE_LINEABREAST, 100000, MANOEUVRE_LINEASTERN},
      {"astern, leader zooming", &LineAstern, MANOEUVRE_ZOOM, 100000, MANOEUVRE_SELECT},
      {"astern, close to the target", &LineAstern, MANOEUVRE_LINEABREAST, 40000,
       MANOEUVRE_DIVEANDZOOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int own = c.routine == &LineAbreast ? MANOEUVRE_LINEABREAST : MANOEUVRE_LINEASTERN;
    Fight(*lead, target_, c.leaderManoeuvre);
    Fight(*ac_, target_, own);
    ac_->ai.attackform = 2;
    target_->World = {0, kHigh, c.targetRange};
    Tick(c.routine, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.result);
    if (c.result == MANOEUVRE_SELECT) {
      EXPECT_EQ(ac_->ai.attackform, 0);
    }
    if (c.result == own) {
      EXPECT_EQ(Rec(*ac_).thrustRequest, 100);
    }
  }
}

// Two vics laid out as the loader lays them out: the flights' leaders wait their flight's turn
// level (250 cs a flight), the wingmen start closing at once.
TEST_F(MemberTest, VicAttackWaitsByPlaceThenClosesAndDives) {
  std::vector<TestAircraft*> group;
  for (UWord m = 0; m < 6; ++m) {
    group.push_back(m == 3 ? ac_
                           : Make(Type(2, PT_Spitfire1A), static_cast<UWord>(0x1700 + m),
                                  assesstest::kRafSide, {3000 * m, kHigh, -3000 * m}));
  }
  grouplayout::LayOut(group, grouplayout::kVicOfThree);
  Fight(*ac_, target_, MANOEUVRE_VICATTACK);
  Tick(&VicAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 250 - 4);
  EXPECT_EQ(Rec(*ac_).thrustRequest, 90);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 0);
  // A wingman of the second vic starts closing at once.
  TestAircraft* wing = group[4];
  Fight(*wing, target_, MANOEUVRE_VICATTACK);
  target_->World = {wing->World.X + 30000, kHigh + 20000, wing->World.Z + 100000};
  Tick(&VicAttack, *wing);
  EXPECT_EQ(wing->ai.ManStep, 2);
  EXPECT_NEAR(AngleOf(Rec(*wing).CtrlPitch), AngleSigned(Intercept().pitch), 1);
  EXPECT_GT(AngleOf(Rec(*wing).CtrlRoll), 0);  // gently toward the target on the right
  target_->World = {wing->World.X, kHigh, wing->World.Z + 40000};
  Tick(&VicAttack, *wing);
  EXPECT_EQ(wing->ai.ManStep, 3);
  EXPECT_EQ(Rec(*wing).thrustRequest, 100);
  target_->World = {wing->World.X, kHigh, wing->World.Z + 4000};
  Tick(&VicAttack, *wing);
  EXPECT_EQ(wing->ai.ManStep, 4);
  EXPECT_EQ(wing->manoeuvretime, 500);
  Tick(&VicAttack, *wing);
  EXPECT_EQ(AngleOf(Rec(*wing).CtrlPitch), 57344 - 65536);
}

// ---- The group's first aircraft and the others ----

// A vic of three and a Schwarm of four laid out as the loader lays them out, the test's
// aircraft in each place in turn: the first aircraft and the others fly their own parts.
class MemberPlacesTest : public MemberTest {
 protected:
  // A fresh group with the flying aircraft (ac_) at place `at`, each aircraft 200 m behind and
  // to the right of the one before, and a fresh target 1 km ahead of the first.
  std::vector<TestAircraft*> Group(const grouplayout::GroupShape& shape, int at) {
    target_ = Make(Type(2, PT_Bf109E4), nextUid_++, assesstest::kLuftwaffeSide, {0, kHigh, 100000});
    std::vector<TestAircraft*> group;
    for (int m = 0; m < shape.size; ++m) {
      group.push_back(Make(Type(2, PT_Spitfire1A), nextUid_++, assesstest::kRafSide,
                           {20000 * m, kHigh, -20000 * m}));
    }
    grouplayout::LayOut(group, shape);
    ac_ = group[static_cast<size_t>(at)];
    return group;
  }
  template <typename Check>
  void ForEachPlace(Check check) {
    for (const grouplayout::GroupShape& shape : grouplayout::kShapes) {
      for (int at = 0; at < shape.size; ++at) {
        SCOPED_TRACE(testing::Message() << shape.name << ", place " << at);
        check(Group(shape, at), at);
      }
    }
  }
  UWord nextUid_ = 0x1800;
};

// Look round: the first aircraft looks for 30 s, a wingman for 15 s, turning to the first.
TEST_F(MemberPlacesTest, LookRoundLastsByPlace) {
  ForEachPlace([this](const std::vector<TestAircraft*>&, int at) {
    Fight(*ac_, target_, MANOEUVRE_LOOKROUND);
    Tick(&LookRound, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    if (at == 0) {
      EXPECT_GT(ac_->manoeuvretime, 1500);
    } else {
      EXPECT_LE(ac_->manoeuvretime, 1500);
    }
  });
}

// Top cover: the first aircraft circles at 90 per cent, a wingman keeps station on it.
TEST_F(MemberPlacesTest, TopCoverCirclesAtTheHeadAndFollowsElsewhere) {
  ForEachPlace([this](const std::vector<TestAircraft*>& group, int at) {
    Fight(*group[0], target_, MANOEUVRE_TOPCOVER);
    Fight(*ac_, target_, MANOEUVRE_TOPCOVER);
    Tick(&TopCover, *ac_);
    if (at == 0) {
      EXPECT_EQ(ac_->ai.ManStep, 1);
      EXPECT_EQ(Rec(*ac_).thrustRequest, 90);
    } else {
      EXPECT_EQ(ac_->ai.ManStep, 0);
      EXPECT_NE(Rec(*ac_).thrustRequest, 90);
      EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
    }
  });
}

// Line abreast: the first aircraft has no leader and dives in; each wingman keeps its slot 2048
// units per place abeam of its leader (the slot straight ahead of an aircraft placed abreast of
// it, 2 km behind).
TEST_F(MemberPlacesTest, LineAbreastSpacesTheWingmenByPlace) {
  ForEachPlace([this](const std::vector<TestAircraft*>& group, int at) {
    TestAircraft* lead = group[0];
    lead->World = {0, kHigh, 200000};
    lead->hdg = ANGLES_0Deg;
    lead->vel_ = 0;
    lead->CalcVelXYZ();
    target_->World = {0, kHigh, 2000000};
    Fight(*lead, target_, MANOEUVRE_LINEABREAST);
    Fight(*ac_, target_, MANOEUVRE_LINEABREAST);
    ac_->World = {2048 * at, kHigh, 0};
    Tick(&LineAbreast, *ac_);
    if (at == 0) {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DIVEANDZOOM);
    } else {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LINEABREAST);
      EXPECT_EQ(AngleSigned(Intercept().hdg), 0);
    }
  });
}

// Vic attack: the first aircraft levels for its flight's turn (none for the first flight), a
// wingman turns in toward the target at once.
TEST_F(MemberPlacesTest, VicAttackWaitsOnlyAtTheHead) {
  ForEachPlace([this](const std::vector<TestAircraft*>&, int at) {
    target_->World = {ac_->World.X + 30000, kHigh + 20000, ac_->World.Z + 100000};
    Fight(*ac_, target_, MANOEUVRE_VICATTACK);
    Tick(&VicAttack, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    if (at == 0) {
      EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), 0);
      EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 0);
    } else {
      EXPECT_GT(AngleOf(Rec(*ac_).CtrlRoll), 0);
      EXPECT_GT(AngleOf(Rec(*ac_).CtrlPitch), 0);
    }
  });
}

// ---- The head-on pass ----

TEST_F(MemberTest, HeadOnPassesAbeamTheTargetOnItsSide) {
  struct Case {
    const char* name;
    Coords3D target;
    SWord desired;
  } cases[] = {
      {"target ahead", {0, kHigh, 200000}, -16384},
      {"target to the left", {-30000, kHigh, 200000}, -16384},
      {"target to the right", {30000, kHigh, 200000}, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_HEADON);
    target_->World = c.target;
    target_->hdg = ANGLES(32768);
    Tick(&HeadOn, *ac_);
    EXPECT_EQ(ac_->ai.desiredhdg, c.desired);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL));
  }
}

TEST_F(MemberTest, HeadOnBreaksOrPassesByDistanceSkillAndChance) {
  struct Case {
    const char* name;
    SLong range;
    UByte skill;
    UWord draw;
    int manoeuvre;
    int step;
  } cases[] = {
      // Below a flying factor of 200 the choice is made at 600 m, even inside 300 m.
      {"inside 300 m, break", 25000, 100, kLow, MANOEUVRE_BREAKTURN, 0},
      {"inside 300 m, a panicky break", 25000, 40, kLow, MANOEUVRE_PANICTURN, 0},
      {"inside 300 m, pass on its side", 25000, 100, kHigh2, MANOEUVRE_HEADON, 2},
      // At 200 and above only inside 300 m: break, or reverse the side and pass.
      {"inside 300 m, a hero breaks", 25000, 220, kLow, MANOEUVRE_BREAKTURN, 0},
      {"inside 300 m, a hero reverses and passes", 25000, 220, kHigh2, MANOEUVRE_HEADON, 2},
      {"inside 600 m, a skilled break", 45000, 100, kLow, MANOEUVRE_BREAKTURN, 0},
      {"inside 600 m, a panicky break", 45000, 40, kLow, MANOEUVRE_PANICTURN, 0},
      {"inside 600 m, pass", 45000, 100, kHigh2, MANOEUVRE_HEADON, 2},
      {"inside 600 m, a hero holds on", 45000, 220, kLow, MANOEUVRE_HEADON, 1},
      {"beyond 600 m", 80000, 100, kLow, MANOEUVRE_HEADON, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_HEADON);
    ac_->ai.combatskill = c.skill;
    ac_->ai.ManStep = 1;
    ac_->ai.desiredhdg = -16384;
    ac_->SetTimer(1000);
    // Head-on: the aim point 30 m to the target's left of its track is dead ahead.
    target_->hdg = ANGLES(32768);
    target_->World = {-3000, kHigh, c.range};
    NextRnd(c.draw);
    Tick(&HeadOn, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.manoeuvre);
    EXPECT_EQ(ac_->ai.ManStep, c.step);
    // Only the hero's pass inside 300 m turns to the other side of the target.
    const bool reverses = c.range < 30000 && c.skill >= 200 && c.step == 2;
    EXPECT_EQ(ac_->ai.desiredhdg, reverses ? 16384 : -16384);
  }
}

TEST_F(MemberTest, HeadOnAfterThePassTurnsOnTheTargetsTail) {
  TestAircraft* follower =
      Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, -5000});
  struct Case {
    const char* name;
    UByte skill;
    UWord draw;
    bool player;
    int manoeuvre;
  } cases[] = {
      {"skilled, turning fight", 100, kLow, false, MANOEUVRE_TURNINGFIGHT},
      {"skilled, break", 100, kHigh2, false, MANOEUVRE_BREAKTURN},
      {"unskilled, jink", 40, kLow, false, MANOEUVRE_JINK},
      {"unskilled, scissors", 40, kHigh2, false, MANOEUVRE_MILDSCISSORS},
      {"on the player's tail", 100, kLow, true, MANOEUVRE_TURNINGFIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls().clear();
    Persons2::PlayerGhostAC = c.player ? target_ : nullptr;
    target_->follower = c.player ? follower : nullptr;
    Fight(*ac_, target_, MANOEUVRE_HEADON);
    ac_->ai.combatskill = c.skill;
    ac_->ai.ManStep = 2;
    ac_->SetTimer(1000);
    target_->hdg = ANGLES(0);  // flying away: the aircraft sits on its tail line
    target_->World = {0, kHigh, 50000};
    NextRnd(c.draw);
    Tick(&HeadOn, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.manoeuvre);
    EXPECT_EQ(ac_->ai.ManStep, 0);
    if (c.player) {
      ASSERT_EQ(Calls().size(), 1u);
      EXPECT_EQ(Calls()[0].script, 197683);
      EXPECT_EQ(Calls()[0].kind, 65);
      EXPECT_EQ(Calls()[0].caller, follower);
    } else {
      EXPECT_TRUE(Calls().empty());
    }
  }
  target_->follower = nullptr;
  // Still crossing: the pass runs out of time.
  Fight(*ac_, target_, MANOEUVRE_HEADON);
  ac_->ai.ManStep = 2;
  target_->hdg = ANGLES(32768);
  ac_->SetTimer(4);
  Tick(&HeadOn, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
}

// ---- The barrel-roll attack ----

TEST_F(MemberTest, BarrelRollAttackStartsItsRollInsideRangeBehindTheTarget) {
  Fight(*ac_, target_, MANOEUVRE_BARRELROLLATTACK);
  target_->World = {0, kHigh, 70000};
  Tick(&BarrelRollAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 3500 - 4);
  EXPECT_EQ(Rec(*ac_).thrustRequest, 100);
  // In front of the target (it flies toward the aircraft): no roll yet.
  target_->World = {0, kHigh, 50000};
  target_->hdg = ANGLES(32768);
  Tick(&BarrelRollAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  target_->hdg = ANGLES(0);
  Tick(&BarrelRollAttack, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 700);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL));
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), 0);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::AOA_TRACK));
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlAoA), 728);
}

TEST_F(MemberTest, BarrelRollAttackPutsItsLiftOnTheTarget) {
  struct Case {
    const char* name;
    SLong roll;        // the aircraft's bank
    Coords3D target;   // from the aircraft at (0, kHigh, 0) flying north level
    SLong wantedRoll;  // the roll request
    float pull;        // the pull request: up over forward in the aircraft's frame
  } cases[] = {
      {"ahead and right", 0, {30000, kHigh, 30000}, 16384, 0.0f},
      {"ahead and left", 0, {-30000, kHigh, 30000}, -16384, 0.0f},
      {"ahead and above", 0, {0, kHigh + 30000, 30000}, 0, 1.0f},
      {"ahead, above and left", 0, {-30000, kHigh + 30000, 30000}, -8192, 1.0f},
      {"banked right, target above", 16384, {0, kHigh + 30000, 30000}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_BARRELROLLATTACK);
    ac_->ai.ManStep = 2;
    ac_->SetTimer(700);
    ac_->roll = ANGLES(c.roll);
    target_->World = c.target;
    Tick(&BarrelRollAttack, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BARRELROLLATTACK);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL));
    EXPECT_NEAR(AngleOf(Rec(*ac_).CtrlRoll), c.wantedRoll, 2);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::PULL));
    EXPECT_NEAR(Rec(*ac_).pullInput, c.pull, 1e-4);
  }
}

TEST_F(MemberTest, BarrelRollAttackAbeamOfTheTargetAsksForNothing) {
  Fight(*ac_, target_, MANOEUVRE_BARRELROLLATTACK);
  ac_->ai.ManStep = 2;
  ac_->SetTimer(700);
  // Straight off the right wing; the target heads north-east, so the aircraft is still
  // within 90 degrees of its tail line.
  target_->World = {30000, kHigh, 0};
  target_->hdg = ANGLES(8192);
  Rec(*ac_).pullInput = 0.5f;
  Tick(&BarrelRollAttack, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BARRELROLLATTACK);
  EXPECT_FALSE(Raised(*ac_, ACMRecord::ROLL));
  EXPECT_FALSE(Raised(*ac_, ACMRecord::PULL));
  EXPECT_EQ(Rec(*ac_).pullInput, 0.5f);
  EXPECT_EQ(ac_->manoeuvretime, 700 - 4);
}

TEST_F(MemberTest, BarrelRollAttackEndsCloseInOrOffTheTail) {
  struct Case {
    const char* name;
    Coords3D target;
    SLong targetHdg;
    UWord countdown;
    bool ends;
  } cases[] = {
      {"200.1 m behind", {0, kHigh, 20010}, 0, 700, false},
      {"inside 200.1 m", {0, kHigh, 20009}, 0, 700, true},
      {"in front of the target", {0, kHigh, 50000}, 32768, 700, true},
      {"out of time", {0, kHigh, 50000}, 0, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_BARRELROLLATTACK);
    ac_->ai.ManStep = 2;
    ac_->SetTimer(c.countdown);
    target_->World = c.target;
    target_->hdg = ANGLES(c.targetHdg);
    Tick(&BarrelRollAttack, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_BARRELROLLATTACK);
  }
}

// ---- Approaches ----

TEST_F(MemberTest, PincerAimsWideOfTheTargetUntilItIsCloseOrOffTheNose) {
  Fight(*ac_, target_, MANOEUVRE_PINCER);
  ac_->ai.desiredhdg = 16384;  // the slot 1.2 km to the right of the target's track
  target_->World = {0, kHigh, 400000};
  Tick(&Pincer, *ac_);
  const InterceptResults aimed = Intercept();
  ac_->CalcRangeHdgPitch({120000, kHigh + 15240, 400000});
  EXPECT_EQ(aimed.range, Intercept().range);
  EXPECT_EQ(aimed.hdg, Intercept().hdg);
  EXPECT_EQ(aimed.pitch, Intercept().pitch);
  struct Case {
    const char* name;
    Coords3D target;
    UWord countdown;
    bool ends;
  } cases[] = {
      {"far, out of time", {0, kHigh, 300000}, 4, false},
      {"near, out of time", {0, kHigh, 200000}, 4, true},
      {"near, time left", {0, kHigh, 200000}, 1000, false},
      {"off the nose", {300000, kHigh, 40000}, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_PINCER);
    ac_->ai.ManStep = 1;
    ac_->SetTimer(c.countdown);
    target_->World = c.target;
    Tick(&Pincer, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_PINCER);
  }
}

TEST_F(MemberTest, MultiWaveClimbsInUntilInside1500Metres) {
  struct Case {
    SLong range;
    UWord countdown;
    bool ends;
  } cases[] = {{150000, 4, false}, {149999, 4, true}, {100000, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Fight(*ac_, target_, MANOEUVRE_MULTIWAVE);
    ac_->ai.ManStep = 1;
    ac_->SetTimer(c.countdown);
    target_->World = {0, kHigh, c.range};
    Tick(&MultiWave, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_MULTIWAVE);
  }
}

TEST_F(MemberTest, LagPursuitKeepsToTheSideAwayFromTheTargetsBank) {
  Fight(*ac_, target_, MANOEUVRE_LAGPURSUIT);
  target_->roll = ANGLES(-3000);  // banked left
  Tick(&LagPursuit, *ac_);
  EXPECT_EQ(ac_->ai.desiredroll, -3000);
  EXPECT_EQ(ac_->ai.desiredhdg, 16384);
  // The aim point lies 200 m to the right of the target's track.
  const InterceptResults aimed = Intercept();
  ac_->CalcRangeHdgPitch({20000, kHigh, 100000});
  EXPECT_EQ(aimed.hdg, Intercept().hdg);
  Tick(&LagPursuit, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_LAGPURSUIT);
  // The target reverses its bank: the lag is over.
  target_->roll = ANGLES(2000);
  Tick(&LagPursuit, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  // Off the target's tail.
  Fight(*ac_, target_, MANOEUVRE_LAGPURSUIT);
  target_->hdg = ANGLES(32768);
  Tick(&LagPursuit, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.desiredhdg, -16384);  // a target banked right puts the aim on its left
}

TEST_F(MemberTest, SplitManoeuvreChoosesAgainOnItsHeading) {
  struct Case {
    const char* name;
    SWord desired;
    UWord countdown;
    bool chooses;
  } cases[] = {
      {"within 40 degrees", 7000, 800, true},
      {"far off, time left", 16384, 800, false},
      {"far off, out of time", 16384, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_SPLITMANOEUVRE);
    ac_->ai.ManStep = 1;
    ac_->ai.desiredhdg = c.desired;
    ac_->SetTimer(c.countdown);
    Tick(&SplitManoeuvre, *ac_);
    if (c.chooses) {
      EXPECT_NE(ac_->ai.manoeuvre, MANOEUVRE_SPLITMANOEUVRE);
    } else {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPLITMANOEUVRE);
      EXPECT_EQ(ac_->ai.ManStep, 1);
    }
  }
}

// ---- Going home and moving away ----

TEST_F(MemberTest, DiveForHomeHoldsItsHomeBearingAndDivesAboveTheDeck) {
  item home;
  home.World = {-400000, 0, 0};  // due west
  ac_->ai.homebase = &home;
  Fight(*ac_, target_, MANOEUVRE_DIVEFORHOME);
  Tick(&DiveForHome, *ac_);
  EXPECT_EQ(ac_->ai.desiredhdg, -16384);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 62805 - 65536);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), -15110);  // 90 degrees to turn: a steep left bank
  ac_->World.Y = 30479;
  home.World = {0, 0, 400000};
  Tick(&DiveForHome, *ac_);
  EXPECT_EQ(ac_->ai.desiredhdg, -16384);  // kept from the first step
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 0);
}

TEST_F(MemberTest, GoHomeJinksOffItsBearingWhenChasedAndEndsWhenCaught) {
  item home;
  home.World = {0, 0, 900000};  // due north
  struct Case {
    const char* name;
    Coords3D target;
    UByte skill;
    SWord desired;
    bool ends;
  } cases[] = {
      {"chased from behind", {0, kHigh, -60000}, 100, 3641, false},
      {"chased, unskilled", {0, kHigh, -60000}, 80, 0, false},
      {"target behind but far", {0, kHigh, -100000}, 100, 0, false},
      {"target ahead", {0, kHigh, 60000}, 100, 0, false},
      {"caught", {0, kHigh, -40000}, 100, 3641, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_GOHOME);
    ac_->ai.homebase = &home;
    ac_->ai.combatskill = c.skill;
    target_->World = c.target;
    Tick(&GoHome, *ac_);
    EXPECT_EQ(ac_->ai.desiredhdg, c.desired);
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_GOHOME);
  }
}

// Needs the steering law (SteerToHdgPitch) of the flight-path primitives: on the home bearing
// with the wings level it holds the flight-path pitch.
TEST_F(MemberTest, GoHomeDescendsFasterTheFasterItFlies) {
  item home;
  home.World = {0, 0, 900000};
  struct Case {
    float mach;
    SLong pitch;
  } cases[] = {{0.1f, -910}, {0.3f, -910}, {0.6f, -456}, {0.9f, -1}, {1.2f, -1}, {NAN, -910}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mach);
    Fight(*ac_, nullptr, MANOEUVRE_GOHOME);
    ac_->ai.homebase = &home;
    ac_->fly.pModel->Inst.Mach = c.mach;
    Tick(&GoHome, *ac_);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
    EXPECT_NEAR(AngleOf(Rec(*ac_).CtrlPitch), c.pitch, 1);
  }
}

TEST_F(MemberTest, MoveAwayTurnsItsTailToTheTarget) {
  Fight(*ac_, target_, MANOEUVRE_MOVEAWAY);
  target_->World = {30000, kHigh, 100000};  // ahead and to the right
  Tick(&MoveAway, *ac_);
  EXPECT_LT(AngleOf(Rec(*ac_).CtrlRoll), 0);  // away to the left
  EXPECT_TRUE(Raised(*ac_, ACMRecord::VEL_PITCH));
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 62805 - 65536);
  target_->World = {-30000, kHigh, 100000};
  Tick(&MoveAway, *ac_);
  EXPECT_GT(AngleOf(Rec(*ac_).CtrlRoll), 0);
}

}  // namespace
