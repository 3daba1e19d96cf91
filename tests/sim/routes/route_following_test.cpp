// Route and leader following: the route flying of AutoFollowWp (bank limits, re-aim countdowns,
// a waypoint behind), followers keeping formation, the aircraft without a waypoint, the
// training leader, accelerated flight and closing on a target.

#include <algorithm>

#include "core/error_reporter.h"
#include "route_test_support.h"
#include "sim/movement/formation_keeping.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movecode_table.h"
#include "sim/routes/takeoff_landing.h"
#include "world/flight_hooks.h"
#include "world/frontend_hooks.h"
#include "world/manoeuvre.h"

namespace {

using movetest::CountOf;
using movetest::Note;
using routetest::Heard;
using routetest::RouteTest;
using routetest::Scripts;

using routetest::kHeight;

class FollowTest : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    ac_ = AddAircraft(fighter_.get(), 0x1300);
    ac_->World = {0, kHeight, 0};
    ac_->vel_ = 1000000;
    ac_->CalcVelXYZ();
    ac_->fly.fuel_content = {100000000, 0, 0, 0};
    ac_->fly.use_this_tank = {1, 0, 0, 0};
  }
  // A waypoint at a distance and a bearing off the heading (0x4000 = 90 degrees right).
  WayPoint* WaypointAt(SLong range, UWord bearing) {
    double s, c;
    Math_Lib.SinCos(ANGLES(bearing), s, c);
    WayPoint* wp =
        AddWaypoint({static_cast<SLong>(range * s), kHeight, static_cast<SLong>(range * c)});
    AddWaypoint({0, kHeight, 50000000});
    return wp;
  }
  void Step() { AutoFollowWp(*ac_, world_); }

  movetest::TestAircraft* ac_ = nullptr;
};

struct BankCase {
  SLong range;
  UWord formpos;
  SLong limit;
};

void PrintTo(const BankCase& c, std::ostream* os) {
  *os << "range " << c.range << " formpos " << c.formpos;
}

class BankLimitTest : public FollowTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(BankLimitTest, RollIsHeldWithinTheLimitOfTheRange) {
  const BankCase& c = GetParam();
  ac_->waypoint = WaypointAt(c.range, 0x4000);  // a hard turn right
  ac_->formpos = c.formpos;
  ac_->roll = ANGLES(16000);  // banked beyond every limit
  Step();
  EXPECT_EQ(AngleSigned(ac_->roll), c.limit);
  ac_->roll = ANGLES(-16000);
  ac_->SetTimer(0);
  ac_->formationword = 0;
  ac_->World = {0, kHeight, 0};
  ac_->hdg = ANGLES_0Deg;
  Step();
  EXPECT_EQ(AngleSigned(ac_->roll), -c.limit);
}

INSTANTIATE_TEST_SUITE_P(Ranges, BankLimitTest,
                         ::testing::Values(BankCase{200000, 0, 13744}, BankCase{500000, 0, 10923},
                                           BankCase{700000, 0, 8192}, BankCase{700000, 3, 10923},
                                           BankCase{1001000, 0, 5461}, BankCase{1001000, 4, 10923},
                                           BankCase{200000, 4, 13744}));

TEST_F(FollowTest, CountdownAfterAReAimFollowsTheRangeLeft) {
  struct Case {
    SLong range;
    UWord countdown;
  };
  for (const Case& c : {Case{2000000, 1000}, Case{400000, 100}, Case{40000, 1}}) {
    waypoints_.clear();
    ac_->waypoint = WaypointAt(c.range, 0);
    ac_->waypoint->World.Y = kHeight;
    ac_->SetTimer(0);
    ac_->World = {0, kHeight, 0};
    Step();
    EXPECT_EQ(ac_->manoeuvretime, c.countdown) << c.range;
  }
}

TEST_F(FollowTest, RouteIsNotReAimedWhileTheCountdownRunsWithEverythingReached) {
  ac_->waypoint = WaypointAt(2000000, 0x2000);
  ac_->SetTimer(1000);
  ac_->formationword = 0x1C;
  const Angles hdg = ac_->hdg;
  Step();
  EXPECT_EQ(ac_->hdg, hdg);
  EXPECT_EQ(ac_->manoeuvretime, 996);
  EXPECT_EQ(ac_->roll, ANGLES_0Deg);
  // With a bit missing the aircraft steers (banking into the turn), but the countdown is not
  // set again.
  ac_->formationword = 0x14;
  Step();
  EXPECT_LT(AngleSigned(ac_->roll), 0);  // a right bank is a negative roll
  EXPECT_EQ(ac_->manoeuvretime, 992);
}

TEST_F(FollowTest, WaypointExactly90DegreesOffCountsAsBehindClose) {
  // 90 degrees to the left, and above: ahead of it the aircraft would climb and turn for it.
  ac_->waypoint = WaypointAt(150000, 0xC000);
  ac_->waypoint->World.Y = kHeight + 50000;
  ac_->pitch = ANGLES(300);
  Step();
  // Behind: the pitch aim is 0 and the heading is kept, the wings level.
  EXPECT_LT(AngleSigned(ac_->pitch), 300);
  EXPECT_EQ(ac_->hdg, ANGLES_0Deg);
  EXPECT_EQ(ac_->roll, ANGLES_0Deg);
  // A little less (89 degrees) is ahead: it climbs and banks for it.
  waypoints_.clear();
  ac_->waypoint = WaypointAt(150000, 0xC100);
  ac_->waypoint->World.Y = kHeight + 50000;
  ac_->SetTimer(0);
  ac_->formationword = 0;
  ac_->World = {0, kHeight, 0};
  ac_->pitch = ANGLES(300);
  Step();
  EXPECT_GT(AngleSigned(ac_->pitch), 300);
  EXPECT_GT(AngleSigned(ac_->roll), 0);  // banking left
}

TEST_F(FollowTest, ArrivalRunsTheWaypointAction) {
  WayPoint* wp = WaypointAt(20000, 0);
  wp->wprange = 30000;
  ac_->waypoint = wp;
  Step();
  EXPECT_EQ(ac_->waypoint, wp->nextwp);
}

TEST_F(FollowTest, WithoutAWaypointItIsReportedAndFliesStraightOn) {
  ac_->hdg = ANGLES(0x4000);
  ac_->CalcVelXYZ();
  Step();
  EXPECT_NE(_Error.CollectedText().find("Should never run out of waypoints while in autofollowwp"),
            std::string::npos);
  EXPECT_FALSE(_Error.FatalFlag());           // the battle goes on
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);  // nothing acted on
  EXPECT_EQ(ac_->hdg, ANGLES(0x4000));
  EXPECT_NEAR(ac_->World.X, 400, 1);  // 100 m/s for 4 cs
  EXPECT_EQ(ac_->World.Z, 0);
  // Reported once: later steps fly on without filling the collected warnings.
  const std::string once = _Error.CollectedText();
  Step();
  Step();
  EXPECT_EQ(_Error.CollectedText(), once);
  EXPECT_NEAR(ac_->World.X, 1200, 3);
}

TEST_F(FollowTest, FollowerOnItsLeadersRouteKeepsFormationWithoutAnotherAdvance) {
  auto* leader = AddAircraft(fighter_.get(), 0x1310);
  leader->World = {0, kHeight, 100000};
  leader->vel_ = 1000000;
  leader->CalcVelXYZ();
  WayPoint* wp = WaypointAt(5000000, 0);
  leader->waypoint = ac_->waypoint = wp;
  ac_->leader = leader;
  ac_->formation = 0x10;
  const UWord steps = ac_->fly.pModel->StepCount;
  Step();
  // The formation step advanced it once (one model step), and it aims at its slot.
  EXPECT_EQ(ac_->fly.pModel->StepCount, steps + 1);
  EXPECT_EQ(SteeringAimPoint.Z > ac_->World.Z, true);
  EXPECT_EQ(ac_->manoeuvretime == 0 || ac_->manoeuvretime == 500 || ac_->manoeuvretime == 3000,
            true);
  // Beyond 5000000, or on another waypoint, it flies the route itself.
  leader->waypoint = wp->nextwp;
  Step();
  EXPECT_EQ(ac_->fly.pModel->StepCount, steps + 2);
  EXPECT_NE(ac_->manoeuvretime, 0);
}

// A locked follower takes its leader's attitude and velocity every step. Level with it, that
// keeps it where it flies; banked, the common velocity would carry it out of its slot in the
// turn, so it is put back into the slot.
TEST_F(FollowTest, LockedFollowerIsSnappedIntoItsSlotOnlyWhileBanked) {
  auto* leader = AddAircraft(fighter_.get(), 0x1310);
  leader->World = {0, kHeight, 100000};
  leader->vel_ = 1000000;
  leader->CalcVelXYZ();
  WayPoint* wp = WaypointAt(5000000, 0);
  leader->waypoint = ac_->waypoint = wp;
  ac_->leader = leader;
  ac_->formation = 0x10;
  // The slot a frame step behind the leader's present position, as the formation step takes it.
  Coords3D slot = ac_->FormationPos(leader).pos;
  slot.Z -= leader->vel_z * 4 / 10000;
  struct Case {
    SLong roll;
    SLong offX;  // where it ends across the track, from the slot
  } cases[] = {{0, 300}, {1500, 0}, {-1500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    leader->roll = ANGLES(c.roll);
    ac_->World = {slot.X + 300, slot.Y, slot.Z};
    ac_->hdg = leader->hdg;
    ac_->pitch = leader->pitch;
    ac_->roll = leader->roll;
    ac_->vel_ = leader->vel_;
    ac_->CalcVelXYZ();
    ac_->formationword = FORMATION_LOCKED;
    ac_->fly.pModel->StepCount = 0x1301;  // not the step of the formation's periodic look
    Step();
    EXPECT_EQ(ac_->formationword & FORMATION_REACHED_BITS, FORMATION_LOCKED);
    EXPECT_EQ(ac_->roll, leader->roll);
    EXPECT_EQ(ac_->World.X, slot.X + c.offX);
    EXPECT_EQ(ac_->World.Z, slot.Z + leader->vel_z * 4 / 10000);
  }
}

TEST_F(FollowTest, TellLeaderKeepsFormationWhateverTheLeadersMovecode) {
  auto* leader = AddAircraft(fighter_.get(), 0x1310);
  leader->World = {0, kHeight, 100000};
  leader->SetMoveCode(AUTO_LANDING);
  WayPoint* wp = WaypointAt(5000000, 0);
  leader->waypoint = ac_->waypoint = wp;
  ac_->leader = leader;
  ac_->formation = 0x10;
  ac_->SetMoveCode(AUTO_TELLLEADER);
  GetMoveCodeHandler(AUTO_TELLLEADER)(*ac_, world_);
  EXPECT_EQ(SteeringAimPoint.Z, ac_->FormationPos(leader).pos.Z - leader->vel_z * 4 / 10000);
  // AUTO_FOLLOWWP with a landing leader flies its own route.
  ac_->SetMoveCode(AUTO_FOLLOWWP);
  ac_->SetTimer(0);
  Step();
  EXPECT_NE(ac_->manoeuvretime, 0);
}

TEST_F(FollowTest, ArrivalAnnouncementGoesToTheBuddy) {
  AiHooks ai;
  ai.findBuddy = [](AirStruc* aircraft) -> item* { return aircraft->follower; };
  SetAiHooks(ai);
  auto* wing = AddAircraft(fighter_.get(), 0x1301);
  ac_->follower = wing;
  WayPoint* wp = WaypointAt(200000, 0);
  wp->wprange = 50000;
  ac_->waypoint = wp;
  // t = 50000 + 0.15 x 1000000 = 200000: the aircraft crosses it in this step.
  ac_->World = {0, kHeight, -300};
  ac_->SetTimer(1000);
  ac_->formationword = 0x1C;
  Destination_Cell.radius = 50000;
  Destination_Cell.pos = wp->World;
  Intercept().range = 200300;
  Step();
  EXPECT_EQ(Scripts(), (std::vector<SLong>{262821}));
  EXPECT_EQ(routetest::Radios()[0].callee, wing);
}

// ---- Engine failure and engagements ----

TEST_F(FollowTest, EngineFailureMarksAtOnceButKillsOnlyWhenStopped) {
  ac_->waypoint = WaypointAt(2000000, 0);
  ac_->SetAnimByte(aircraft_anim::ENGINELEFT, 180);
  Step();
  EXPECT_EQ(ac_->ai.enginefailing, 1);
  EXPECT_EQ(ac_->ai.enginefailuredone, 0);
  EXPECT_EQ(ac_->fly.pModel->typeofloss, 0);
  ac_->vel_ = 0;
  AutoFollowWp(*ac_, world_);
  EXPECT_EQ(ac_->ai.enginefailuredone, 1);
  // The flight model is told the loss: an engine failure, decided by the route's rule.
  EXPECT_EQ(ac_->fly.pModel->typeofloss, 7);
  EXPECT_EQ(ac_->fly.pModel->AutoDeathSequenceOverride, 53);
}

// ---- Set pieces of single missions ----

struct SinglePick {
  SLong gameMode = 2;
  SLong mission = -1;
  SLong variant = -1;
};
SinglePick g_pick;

void ChooseSingleMission(SLong gameMode, SLong mission, SLong variant) {
  g_pick = SinglePick{gameMode, mission, variant};
  FrontendHooks frontend;
  frontend.gameMode = [] { return g_pick.gameMode; };
  frontend.singleMission = [](SLong& mission, SLong& variant) {
    if (g_pick.mission < 0) return false;
    mission = g_pick.mission;
    variant = g_pick.variant;
    return true;
  };
  SetFrontendHooks(frontend);
}

TEST_F(FollowTest, SetPieceGivesASkillLessRafFighterItsSkill) {
  struct Case {
    const char* what;
    SLong gameMode, mission, variant;
    UByte side, skill;
    bool fighter;
    UByte expected;
  } cases[] = {
      {"the set piece", 2, 24, 5, 1, 0, true, 135},
      {"another variant", 2, 24, 4, 1, 0, true, 0},
      {"another mission", 2, 23, 5, 1, 0, true, 0},
      {"no mission chosen", 2, -1, -1, 1, 0, true, 0},
      {"a campaign", 5, 24, 5, 1, 0, true, 0},
      {"a Luftwaffe fighter", 2, 24, 5, 2, 0, true, 0},
      {"a skilled pilot", 2, 24, 5, 1, 90, true, 90},
      {"a bomber", 2, 24, 5, 1, 0, false, 0},
  };
  ac_->waypoint = WaypointAt(2000000, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseSingleMission(c.gameMode, c.mission, c.variant);
    ac_->classtype = c.fighter ? fighter_.get() : bomber_.get();
    ac_->SetNationality(c.side);
    ac_->ai.combatskill = c.skill;
    Step();
    EXPECT_EQ(ac_->ai.combatskill, c.expected);
  }
}

TEST_F(FollowTest, SetPieceDuelsPairALoneFighterWithThePlayersFighter) {
  AiHooks ai;
  ai.countSquadronSize = [](item*) { return SLong{1}; };
  ai.setEngage = [](AirStruc* attacker, item* target, SLong decision, SLong, SLong) {
    Note("engage " + std::to_string(attacker->UID()) + " on " + std::to_string(target->UID()) +
         " " + std::to_string(decision));
  };
  SetAiHooks(ai);
  auto* ghost = AddAircraft(fighter_.get(), 0x1310);  // 4880
  ghost->World = {0, kHeight, 200000};
  ghost->SetNationality(1);
  Persons2::PlayerGhostAC = ghost;
  Persons2::PlayerSeenAC = ghost;
  ac_->SetNationality(2);
  ac_->waypoint = WaypointAt(2000000, 0);
  struct Case {
    SLong mission;
    std::vector<std::string> calls;
  } cases[] = {
      {11, {"engage 4864 on 4880 22", "engage 4880 on 4864 57"}},
      {12, {"engage 4864 on 4880 57", "engage 4880 on 4864 57"}},
      {13, {}},  // no set piece: two fighters are left to the AI
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    movetest::Calls().clear();
    ac_->ai.decisionmade = 0;
    ChooseSingleMission(2, c.mission, 2);
    Step();
    Step();  // once per aircraft
    EXPECT_EQ(movetest::Calls(), c.calls);
  }
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(FollowTest, EngagementTimingIsClearedOnceIn2048ModelSteps) {
  ac_->waypoint = WaypointAt(2000000, 0);
  struct Case {
    UWord steps;
    SLong timing;
  } cases[] = {{0x0800, 0}, {0x1000, 0}, {0x0801, 77}, {0x07ff, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    ac_->ai.timing = 77;
    ac_->fly.pModel->StepCount = c.steps;
    Step();
    EXPECT_EQ(ac_->ai.timing, c.timing);
  }
}

TEST_F(FollowTest, LoneFighterNearTheBomberPlayerEngagesHim) {
  AiHooks ai;
  ai.countSquadronSize = [](item*) { return SLong{1}; };
  ai.setEngage = [](AirStruc* attacker, item*, SLong decision, SLong, SLong) {
    Note("engage " + std::to_string(attacker->UID()) + " " + std::to_string(decision));
  };
  SetAiHooks(ai);
  auto* ghost = AddAircraft(bomber_.get(), 0x1310);
  ghost->World = {0, kHeight, 200000};
  ghost->SetNationality(2);
  Persons2::PlayerGhostAC = ghost;
  ac_->SetNationality(1);
  ac_->waypoint = WaypointAt(2000000, 0);
  Step();
  Step();
  EXPECT_EQ(CountOf("engage 4864 16"), 1);  // once per aircraft
  Persons2::PlayerGhostAC = nullptr;
}

class StragglingBomberTest : public FollowTest {
 protected:
  void SetUp() override {
    FollowTest::SetUp();
    AiHooks ai;
    ai.knownAircraft = [](SLong n) -> AirStruc* {
      return n >= 0 && n < static_cast<SLong>(Known().size()) ? Known()[static_cast<size_t>(n)]
                                                              : nullptr;
    };
    ai.findSAGLeader = [](item* it) { return static_cast<AirStruc*>(it); };
    ai.setEngage = [](AirStruc* attacker, item* target, SLong decision, SLong, SLong) {
      Note("engage " + std::to_string(attacker->UID()) + " on " + std::to_string(target->UID()) +
           " " + std::to_string(decision));
    };
    SetAiHooks(ai);
    Known().clear();
    straggler_ = AddAircraft(bomber_.get(), 0x1300 + 0x40);
    straggler_->SetNationality(1);
    straggler_->World = {0, kHeight, 0};
    straggler_->ai.islimpinghome = 1;
    straggler_->waypoint = WaypointAt(2000000, 0);
    healthy_ = AddAircraft(bomber_.get(), 0x1350);
    healthy_->SetNationality(1);
    healthy_->World = {0, kHeight, 900000};
    // A group of two fighters of the other side fighting the healthy bomber: the leader 300000
    // away, its wingman 200000 away.
    lead_ = Fighter(0x1360, 300000);
    wing_ = Fighter(0x1361, 200000);
    lead_->follower = wing_;
    wing_->leader = lead_;
    wing_->formation = 0x10;
    Known().push_back(lead_);
  }
  static std::vector<AirStruc*>& Known() {
    static std::vector<AirStruc*> known;
    return known;
  }
  movetest::TestAircraft* Fighter(UWord uid, SLong z) {
    auto* f = AddAircraft(fighter_.get(), uid);
    f->SetNationality(2);
    f->World = {0, kHeight, z};
    f->SetMoveCode(AUTO_COMBAT);
    f->ai.unfriendly = healthy_;
    return f;
  }
  movetest::TestAircraft* straggler_ = nullptr;
  movetest::TestAircraft* healthy_ = nullptr;
  movetest::TestAircraft* lead_ = nullptr;
  movetest::TestAircraft* wing_ = nullptr;
};

TEST_F(StragglingBomberTest, NearestFighterOfAGroupOnAHealthyBomberIsDrawn) {
  AutoFollowWp(*straggler_, world_);
  EXPECT_EQ(movetest::Calls(), (std::vector<std::string>{"engage 4961 on 4928 57"}));
}

TEST_F(StragglingBomberTest, NothingWhenTheGroupAlreadyAttacksItOrNoFighterIsNear) {
  // One of the group already on the straggler: it pulls no second fighter.
  auto* third = Fighter(0x1362, 1000000);
  wing_->follower = third;
  third->leader = wing_;
  third->ai.unfriendly = straggler_;
  AutoFollowWp(*straggler_, world_);
  EXPECT_EQ(CountOf("engage 4961 on 4928 57"), 0);
  // A bomber that is not limping home draws nobody.
  third->ai.unfriendly = healthy_;
  straggler_->ai.islimpinghome = 0;
  AutoFollowWp(*straggler_, world_);
  EXPECT_TRUE(movetest::Calls().empty());
  // Nor does one whose fighters are all beyond 400000, or fight a limping bomber themselves.
  straggler_->ai.islimpinghome = 1;
  lead_->World.Z = 500000;
  wing_->World.Z = 450000;
  AutoFollowWp(*straggler_, world_);
  EXPECT_TRUE(movetest::Calls().empty());
  lead_->World.Z = 300000;
  wing_->World.Z = 200000;
  healthy_->ai.islimpinghome = 1;
  AutoFollowWp(*straggler_, world_);
  EXPECT_TRUE(movetest::Calls().empty());
}

// ---- Training leader ----

TEST_F(FollowTest, TrainingLeaderAnnouncesFliesAndEndsWhenTheGhostIsLost) {
  auto* ghost = AddAircraft(fighter_.get(), 0x1310);
  ghost->World = {0, kHeight, -10000};  // astern
  Persons2::PlayerGhostAC = ghost;
  ac_->SetMoveCode(AUTO_FOLLOWTHELEADER);
  ac_->fly.pModel->StepCount = ac_->UID();  // its first model step
  AutoFollowTheLeader(*ac_, world_);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{197223}));
  EXPECT_EQ(ac_->ai.manoeuvre & 0x7f, 22);
  EXPECT_EQ(ac_->ai.followscore, 4);  // on its tail for the step
  // The ghost drops back beyond 500 m: the lost call and the closing call of the score.
  ghost->World = {0, kHeight, -60000};
  ac_->fly.pModel->StepCount = static_cast<UWord>(ac_->UID() + 10);
  AutoFollowTheLeader(*ac_, world_);
  EXPECT_TRUE(Heard(66156));
  EXPECT_TRUE(Heard(131680));
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->ai.followscore, 0);
  Persons2::PlayerGhostAC = nullptr;
}

// A routine that ends into its transition (or hands over to a manoeuvre the training flight
// does not fly) has ended its training manoeuvre: the leader picks the next one in the same
// step rather than flying nothing from then on.
TEST_F(FollowTest, TrainingLeaderPicksTheNextManoeuvreWhenARoutineEndsIntoItsTransition) {
  auto* ghost = AddAircraft(fighter_.get(), 0x1310);
  ghost->World = {0, kHeight, -10000};
  Persons2::PlayerGhostAC = ghost;
  ac_->SetMoveCode(AUTO_FOLLOWTHELEADER);
  struct Case {
    UByte ending;  // what the routine leaves in the manoeuvre code
    bool newPick;  // the leader chose a new training manoeuvre
  } cases[] = {
      {MANOEUVRE_TRANSITION, true},
      {MANOEUVRE_STRAFFE, true},
      {MANOEUVRE_SELECT, true},
      {MANOEUVRE_BREAKTURN, false},  // handed over to a manoeuvre it flies: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.ending});
    AiHooks ai;
    static UByte ending;
    ending = c.ending;
    ai.flyManoeuvre = [](AirStruc* aircraft, SLong) {
      aircraft->ai.manoeuvre = ending;
      aircraft->ai.ManStep = 3;
    };
    SetAiHooks(ai);
    ac_->ai.manoeuvre = 51;
    ac_->ai.ManStep = 2;
    ac_->fly.pModel->StepCount = static_cast<UWord>(ac_->UID() + 10);
    AutoFollowTheLeader(*ac_, world_);
    EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWTHELEADER);
    const UByte now = ac_->ai.manoeuvre & 0x7f;
    if (c.newPick) {
      const UByte picks[] = {0x11, 0x12, 0x14, 0x15, 0x16, 0x22, 0x2a, 0x2c, 0x2d, 0x2e,
                             0x30, 0x31, 0x32, 0x33, 0x35, 0x3a, 0x3d, 0x40, 0x44};
      EXPECT_NE(std::find(std::begin(picks), std::end(picks), now), std::end(picks));
      EXPECT_EQ(ac_->ai.ManStep & 0x1f, 0);
    } else {
      EXPECT_EQ(now, c.ending);
      EXPECT_EQ(ac_->ai.ManStep, 3);
    }
  }
  Persons2::PlayerGhostAC = nullptr;
}

// The training leader flies on its own flight model: on its first model step the model starts
// afresh (as the pilot's Rebind does) and the control laws take it; every step is a whole model
// step of the pilot object, which leaves the engine speeds in the aircraft.
TEST_F(FollowTest, TrainingLeaderRebindsOnItsFirstStepAndFliesItsModel) {
  FlightHooks flight;
  flight.initModel = [](AirStruc& a, bool player) {
    Note(std::string("init ") + (player ? "player" : "ai"));
    a.fly.pModel->bACM = 0;
  };
  flight.syncFromItem = [](AirStruc&) { Note("sync"); };
  flight.frameStep = [](AirStruc& a) {
    Note("step");
    a.fly.pModel->EngineSpeeds = {2400.4f, 0.0f};
    ++a.fly.pModel->StepCount;
  };
  SetFlightHooks(flight);
  auto* ghost = AddAircraft(fighter_.get(), 0x1310);
  ghost->World = {0, kHeight, -10000};
  Persons2::PlayerGhostAC = ghost;
  ac_->SetMoveCode(AUTO_FOLLOWTHELEADER);
  ac_->SetTimer(500);
  Manual_Pilot.analogueActive = 1;
  AutoFollowTheLeader(*ac_, world_);
  EXPECT_EQ(movetest::Calls(), (std::vector<std::string>{"init ai", "sync", "step"}));
  EXPECT_EQ(ac_->fly.pModel->bACM, 1);
  EXPECT_EQ(ac_->manoeuvretime, 0);  // the rebind cleared the countdown
  EXPECT_EQ(ac_->ai.manoeuvre & 0x7f, 22);
  EXPECT_EQ(ac_->fly.enginespeed, 2400);
  EXPECT_EQ(Manual_Pilot.analogueActive, 0);
  // Later steps fly the model without starting it again.
  movetest::Calls().clear();
  AutoFollowTheLeader(*ac_, world_);
  EXPECT_EQ(movetest::Calls(), (std::vector<std::string>{"step"}));
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(FollowTest, TrainingLeaderWithoutAGhostGoesBackToItsRoute) {
  ac_->SetMoveCode(AUTO_FOLLOWTHELEADER);
  ac_->waypoint = WaypointAt(2000000, 0);
  ac_->formationword = 0x1C;
  AutoFollowTheLeader(*ac_, world_);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->manoeuvretime, 1000);  // and flew its route at once
}

// ---- Accelerated flight ----

TEST_F(FollowTest, AcceleratedLowAircraftClimbsAndTheOthersFlyTheirRoute) {
  Manual_Pilot.controlmode = 4;
  ac_->SetMoveCode(AUTO_ACCELERATE);
  ac_->waypoint = WaypointAt(2000000, 0x2000);
  ac_->World.Y = 2000;  // low
  AutoAccelerate(*ac_, world_);
  EXPECT_GT(AngleSigned(ac_->pitch), 0);
  EXPECT_EQ(ac_->roll, ANGLES_0Deg);  // no turn while climbing away from the ground
  ac_->World.Y = kHeight;
  ac_->pitch = ANGLES_0Deg;
  AutoAccelerate(*ac_, world_);
  EXPECT_LT(AngleSigned(ac_->roll), 0);  // banking right for its route
  EXPECT_EQ(CountOf("close menus"), 0);
  ac_->SetMoveCode(AUTO_FOLLOWWP);
  AutoAccelerate(*ac_, world_);
  EXPECT_EQ(CountOf("close menus"), 1);
}

TEST_F(FollowTest, AcceleratedFlightRaisesTheGearWhenFastOrLow) {
  FlightHooks flight;
  flight.retractGear = [](AirStruc& a) {
    Note("retract gear");
    aircraft_anim::SetByte(a, takeoff_landing::ANIM_GEAR_LEFT, 255);
    aircraft_anim::SetByte(a, takeoff_landing::ANIM_GEAR_RIGHT, 255);
  };
  SetFlightHooks(flight);
  Manual_Pilot.controlmode = 4;
  ac_->SetMoveCode(AUTO_ACCELERATE);
  ac_->waypoint = WaypointAt(2000000, 0);
  struct Case {
    const char* what;
    SLong speed, height;
    UByte gear;  // both gear bytes: 0 down, 255 up
    int retracted;
  } cases[] = {
      {"fast and high, gear down", 1000000, kHeight, 0, 1},
      {"slow and low, gear down", 300000, 2000, 0, 1},
      {"slow and high, gear down", 300000, kHeight, 0, 0},
      {"fast, gear half up", 1000000, kHeight, 128, 1},
      {"fast, gear up", 1000000, kHeight, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movetest::Calls().clear();
    ac_->World = {0, c.height, 0};
    ac_->vel_ = c.speed;
    ac_->pitch = ac_->roll = ANGLES_0Deg;
    ac_->CalcVelXYZ();
    ac_->SetAnimByte(takeoff_landing::ANIM_GEAR_LEFT, c.gear);
    ac_->SetAnimByte(takeoff_landing::ANIM_GEAR_RIGHT, c.gear);
    AutoAccelerate(*ac_, world_);
    EXPECT_EQ(CountOf("retract gear"), c.retracted);
  }
}

// ---- Closing on a target ----

TEST_F(FollowTest, ClosingAircraftWithoutATargetGoesBackToItsRoute) {
  AiHooks ai;
  ai.resumeFollowWP = [](AirStruc* aircraft) {
    Note("resume");
    aircraft->SetMoveCode(AUTO_FOLLOWWP);
  };
  SetAiHooks(ai);
  ac_->SetMoveCode(AUTO_PRECOMBAT);
  ac_->waypoint = WaypointAt(2000000, 0);
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("resume"), 1);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->ai.manoeuvre & 0x7f, 0x4a);
}

TEST_F(FollowTest, ClosingAircraftEngagesWithin400000AndGivesUpBeyond800000) {
  AiHooks ai;
  ai.setEngage = [](AirStruc*, item*, SLong decision, SLong, SLong) {
    Note("engage " + std::to_string(decision));
  };
  ai.resumeFollowWP = [](AirStruc*) { Note("resume"); };
  SetAiHooks(ai);
  auto* enemy = AddAircraft(bomber_.get(), 0x1310);
  ac_->SetMoveCode(AUTO_PRECOMBAT);
  ac_->ai.unfriendly = enemy;
  enemy->World = {0, kHeight, 300000};
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("engage 0"), 1);
  enemy->World = {0, kHeight, 900000};
  ac_->SetTimer(0);
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("resume"), 1);
  // Between the two it just closes.
  enemy->World = {0, kHeight, 600000};
  ac_->SetTimer(0);
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("engage 0"), 1);
  EXPECT_EQ(CountOf("resume"), 1);
}

TEST_F(FollowTest, FollowerOfAClosingLeaderKeepsFormationAndEngagesNearTheTarget) {
  AiHooks ai;
  ai.setEngage = [](AirStruc*, item*, SLong, SLong, SLong) { Note("engage"); };
  SetAiHooks(ai);
  auto* leader = AddAircraft(fighter_.get(), 0x1310);
  leader->World = {0, kHeight, 100000};
  leader->SetMoveCode(AUTO_PRECOMBAT);
  auto* enemy = AddAircraft(bomber_.get(), 0x1320);
  enemy->World = {0, kHeight, 200000};
  ac_->leader = leader;
  ac_->formation = 0x10;
  ac_->SetMoveCode(AUTO_PRECOMBAT);
  ac_->ai.unfriendly = enemy;
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("engage"), 0);  // 200000 away
  enemy->World = {0, kHeight, 100000};
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(CountOf("engage"), 1);
}

TEST_F(FollowTest, OutnumberedLeaderBreaksOffToTheBreakOffWaypoint) {
  AiHooks ai;
  ai.oddsAgainst = [](AirStruc*, float) { return true; };
  ai.countSquadronSize = [](item* it) { return it->UID() == 0x1300 ? SLong{2} : SLong{12}; };
  ai.findWaypointByName = [](WayPoint* from, UByte name) {
    WayPoint* w = from;
    while (w != nullptr && w->wpkind != name) w = w->nextwp;
    return w != nullptr ? w : from;
  };
  ai.setUnfriendly = [](AirStruc* aircraft, item* target) { aircraft->ai.unfriendly = target; };
  SetAiHooks(ai);
  WayPoint* wp = WaypointAt(2000000, 0);
  WayPoint* breakOff = wp->nextwp;
  breakOff->wpkind = 9;
  auto* enemy = AddAircraft(bomber_.get(), 0x1320);
  enemy->World = {0, kHeight, 600000};
  auto* wing = AddAircraft(fighter_.get(), 0x1301);
  wing->formation = 0x10;
  wing->SetMoveCode(AUTO_COMBAT);
  wing->ai.unfriendly = enemy;
  ac_->follower = wing;
  auto* second = AddAircraft(fighter_.get(), 0x1302);
  second->formation = 1;
  second->SetMoveCode(AUTO_PRECOMBAT);
  second->ai.unfriendly = enemy;
  ac_->fly.nextflight = second;
  ac_->waypoint = wing->waypoint = second->waypoint = wp;
  ac_->SetMoveCode(AUTO_PRECOMBAT);
  ac_->ai.unfriendly = enemy;
  ac_->fly.pModel->StepCount = 0x2000;
  AutoPreCombat(*ac_, world_);
  EXPECT_EQ(Scripts(), (std::vector<SLong>{263545}));
  EXPECT_EQ(ac_->waypoint, breakOff);
  EXPECT_EQ(ac_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac_->ai.unfriendly, nullptr);
  // The next flight is called off its target.
  EXPECT_EQ(second->waypoint, breakOff);
  EXPECT_EQ(second->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(second->ai.unfriendly, nullptr);
  EXPECT_EQ(second->ai.manoeuvre & 0x7f, 0x4b);
  // The fighting wingman moves its waypoint but keeps fighting.
  EXPECT_EQ(wing->waypoint, breakOff);
  EXPECT_EQ(wing->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(wing->ai.unfriendly, enemy);
}

}  // namespace
