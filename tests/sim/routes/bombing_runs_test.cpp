// The bombing runs: the start at the bombing waypoint, the level run (fall time, release,
// overshoot, no bombs, no target), the wingmen dropping with their leader, and the dive attack
// (one group at a time, the aim offsets by place, the fighter-bomber's straight dive, the
// guarded divisions and the regroup).

#include "sim/routes/bombing_runs.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/support/movement_test_support.h"
#include "platform/os/install_root.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_manager.h"
#include "support/temp_folder.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

using movetest::MovementTest;
using movetest::TestAircraft;

constexpr UWord kTargetUid = 0x2a00;
constexpr ShapeNum kTargetShape = 700;

// What the hooks saw.
struct Seen {
  std::vector<SLong> radio;  // script words, in order
  std::vector<item*> radioCallee;
  std::vector<UByte> doors;
  int releases = 0;
  // What the release answers, call by call (1 once the list is used up).
  std::vector<SLong> releaseAnswers;
  std::vector<AirStruc*> known;
  int strafes = 0;
  SLong groupDamage = 0;
  int contacts = 0;
};

Seen& S() {
  static Seen seen;
  return seen;
}

UByte BombStep(const AirStruc& a) {
  return static_cast<UByte>(a.ai.ManStep & 0x1f);
}

class BombingTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    S() = Seen{};
    Engine3dHooks engine;
    engine.releaseBombs = [](AirStruc*, World*) {
      const size_t n = static_cast<size_t>(S().releases++);
      return n < S().releaseAnswers.size() ? S().releaseAnswers[n] : SLong{1};
    };
    engine.setBombDoors = [](AirStruc*, UByte state) { S().doors.push_back(state); };
    engine.damageRandomGroupElement = [](item*, SLong count) { S().groupDamage += count; };
    SetEngine3dHooks(engine);
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& call) {
      S().radio.push_back(call.script);
      S().radioCallee.push_back(call.callee);
    };
    SetSoundHooks(sound);
    AiHooks ai;
    ai.knownAircraft = [](SLong i) -> AirStruc* {
      return i < static_cast<SLong>(S().known.size()) ? S().known[static_cast<size_t>(i)] : nullptr;
    };
    ai.findBuddy = [](AirStruc* a) -> item* {
      if (a->follower != nullptr) return a->follower;
      return a->leader;
    };
    ai.fireAtTarget = [](AirStruc*) { ++S().strafes; };
    ai.countSquadronSize = [](item*) { return SLong{4}; };
    SetAiHooks(ai);
    CampaignHooks campaign;
    campaign.noteContact = [](AirStruc*, item*) { ++S().contacts; };
    SetCampaignHooks(campaign);

    target_.uniqueID.count = kTargetUid;
    target_.shape = kTargetShape;
    target_.World = {0, 10000, 0};
    target_.Anim = AnimDataPtr::Allocate(1);
    bombWp_.target = &target_;
    bombWp_.World = {0, 100000, 0};  // 1 km above the target
    bombWp_.nextwp = &nextWp_;
    nextWp_.prevwp = &bombWp_;
    nextWp_.World = {500000, 300000, 0};
  }

  // An aircraft of the type at the bombing waypoint with bombs in its first record.
  std::unique_ptr<TestAircraft> Make(const VehicleInit* type, UWord uid, SLong bombs = 4) {
    auto a = std::make_unique<TestAircraft>(type, uid);
    a->waypoint = &bombWp_;
    a->World = {0, 260000, -500000};
    a->vel_ = 1100000;
    a->SetNationality(2);
    if (bombs > 0) SetRecord(*a, 0, LT_BOMB, bombs);
    return a;
  }

  // The wingman flies second in its leader's element.
  static void Pair(AirStruc& lead, AirStruc& wing) {
    lead.follower = &wing;
    wing.leader = &lead;
    wing.formation = 0x10;
  }

  static void SetRecord(AirStruc& a, int n, UByte type, SLong rounds) {
    UByte* r = launcher_record::Record(a, n);
    r[launcher_record::TYPE] = type;
    launcher_record::SetWord(r, launcher_record::INITIAL, rounds);
    launcher_record::SetWord(r, launcher_record::ROUNDS, rounds);
    UByte& head = *a.Anim.At(0);
    if ((head & 7) < n + 1) head = static_cast<UByte>((head & ~7) | (n + 1));
  }

  // Frames of the run, as the dispatch gives them: only while the aircraft is on AUTO_BOMB.
  void Bomb(AirStruc& a, int frames = 1) {
    for (int i = 0; i < frames && a.MoveCode() == AUTO_BOMB; ++i) AutoBomb(a, world_);
  }

  bool BackOnRoute(const AirStruc& a) const {
    return a.MoveCode() == AUTO_FOLLOWWP && a.waypoint == &nextWp_ && a.ai.unfriendly == nullptr &&
           a.manoeuvretime == 0;
  }

  World world_;
  item target_;
  WayPoint bombWp_;
  WayPoint nextWp_;
};

// ---- The start ----

TEST_F(BombingTest, StartBombingSetsTheRunOnTheWaypointsTarget) {
  auto bomber = Make(bomber_.get(), 0x1300);
  auto wingman = Make(bomber_.get(), 0x1301);
  bomber->follower = wingman.get();
  wingman->leader = bomber.get();
  wingman->formation = 0x10;
  bomber->formationword = 0x1c;
  bomber->SetTimer(99);
  StartBombing(*bomber);
  EXPECT_EQ(bomber->MoveCode(), AUTO_BOMB);
  EXPECT_EQ(bomber->ai.unfriendly, &target_);
  EXPECT_EQ(bomber->ai.ManStep, BOMB_LEVEL_DOORS);
  EXPECT_EQ(bomber->formationword & 0xfc, 0);
  EXPECT_EQ(bomber->manoeuvretime, 0);
  ASSERT_EQ(S().radio.size(), 1u);
  EXPECT_EQ(S().radio[0], RADIO_BOMB_START);
  EXPECT_EQ(S().radioCallee[0], wingman.get());
  EXPECT_EQ(S().contacts, 1);
  // A dive bomber starts at the wind-up; a wingman says nothing.
  auto diver = Make(fighter_.get(), 0x1310);
  diver->formation = 0x10;
  StartBombing(*diver);
  EXPECT_EQ(diver->ai.ManStep, BOMB_DIVE_WINDUP);
  EXPECT_EQ(S().radio.size(), 1u);
}

// ---- The level run ----

TEST_F(BombingTest, FallTimeGrowsWithHeightAndNeverFromBelowTheTarget) {
  struct Case {
    SLong height;
    double time;
  } cases[] = {
      {0, 0.0},
      {250000, 4.2 * 500 + 375},
      {1000000, 4.2 * 1000 + 1500},
      {-5000, 0.0},  // below the target: no square root of a negative height
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BombFallTime(c.height), c.time, 1e-6) << c.height;
  }
}

TEST_F(BombingTest, OnTheReleasePointTheLeaderDropsAndWaitsOneFallTime) {
  auto bomber = Make(bomber_.get(), 0x1300);
  StartBombing(*bomber);
  // 2.5 km above the target: fall time 2475; at 110 m/s the bombs are thrown 2224 m forward.
  bomber->World = {0, 260000, -222000};
  bomber->hdg = ANGLES_0Deg;
  S().releaseAnswers = {1, 1, 0};
  Bomb(*bomber);
  EXPECT_EQ(S().doors, std::vector<UByte>{BOMB_DOORS_OPEN});
  EXPECT_EQ(BombStep(*bomber), BOMB_LEVEL_RELEASING);
  EXPECT_NEAR(bomber->manoeuvretime, 2475, 1);
  // The release began, then went on every frame (the same frame included) until it answered 0.
  EXPECT_EQ(S().releases, 2);
  ASSERT_GE(Transient_Manager.AlertCount(), 1);
  EXPECT_EQ(Transient_Manager.AlertAt(0).group, kTargetUid);
  Bomb(*bomber);
  EXPECT_EQ(BombStep(*bomber), BOMB_LEVEL_RELEASED);
  // The release radio is only for a high formation.
  for (SLong s : S().radio) EXPECT_NE(s, RADIO_BOMB_RELEASE);
  // Straight on until the bombs have fallen, then back on the route with the doors shut.
  const Angles heading = bomber->hdg;
  Bomb(*bomber, 2475 / 4 - 2);
  EXPECT_EQ(bomber->MoveCode(), AUTO_BOMB);
  EXPECT_EQ(bomber->hdg, heading);
  Bomb(*bomber, 4);
  EXPECT_TRUE(BackOnRoute(*bomber));
  EXPECT_EQ(bomber->ai.ManStep, 0);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_CLOSED);
}

TEST_F(BombingTest, ATargetAboveTheBomberIsStillBombed) {
  auto bomber = Make(bomber_.get(), 0x1300);
  StartBombing(*bomber);
  target_.World.Y = 270000;  // a hill-top target 100 m above the bomber
  bomber->World = {0, 260000, -500};
  S().releaseAnswers = {1, 0};
  Bomb(*bomber);
  EXPECT_EQ(BombStep(*bomber), BOMB_LEVEL_RELEASED);
  EXPECT_EQ(bomber->manoeuvretime, 0);
}

TEST_F(BombingTest, AnOvershootFliesOnThreeFallTimesThenTurnsBack) {
  auto bomber = Make(bomber_.get(), 0x1300);
  StartBombing(*bomber);
  // Already 1 km past the target, flying away from it.
  bomber->World = {0, 260000, 100000};
  bomber->hdg = ANGLES_0Deg;
  Bomb(*bomber);
  EXPECT_EQ(BombStep(*bomber), BOMB_LEVEL_RUN);
  EXPECT_NEAR(bomber->manoeuvretime, 3 * 2475, 1);
  EXPECT_EQ(S().releases, 0);
  Bomb(*bomber, 3 * 2475 / 4 - 1);
  EXPECT_EQ(bomber->hdg, ANGLES_0Deg);
  EXPECT_NE(bomber->manoeuvretime, 0);
  Bomb(*bomber, 20);
  EXPECT_NE(bomber->hdg, ANGLES_0Deg);
  EXPECT_EQ(S().releases, 0);
}

TEST_F(BombingTest, WithoutBombsTheRunIsSkipped) {
  struct Case {
    const char* name;
    UByte type;
    SLong rounds;
    bool runs;
  } cases[] = {
      {"guns only", LT_BULLET, 100, false}, {"empty bomb record", LT_BOMB, 0, false},
      {"rockets", LT_ROCKET, 4, false},     {"napalm", LT_NAPALM, 2, true},
      {"bombs", LT_BOMB1000, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bomber = Make(bomber_.get(), 0x1300, 0);
    SetRecord(*bomber, 0, c.type, c.rounds);
    StartBombing(*bomber);
    Bomb(*bomber);
    if (c.runs) {
      EXPECT_EQ(BombStep(*bomber), BOMB_LEVEL_RUN);
      EXPECT_EQ(bomber->MoveCode(), AUTO_BOMB);
    } else {
      EXPECT_TRUE(BackOnRoute(*bomber));
    }
  }
}

TEST_F(BombingTest, ARunWithoutATargetGoesBackToTheRouteAndSaysSo) {
  testsupport::TempFolder folder{"zv_bombing_test"};
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(folder.path());
  bombWp_.target = nullptr;
  auto bomber = Make(bomber_.get(), 0x1300);
  StartBombing(*bomber);
  Bomb(*bomber, 2);
  std::filesystem::current_path(here);
  EXPECT_TRUE(BackOnRoute(*bomber));
  EXPECT_EQ(S().releases, 0);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_CLOSED);
  const std::string log = folder.Read("test49.txt");
  EXPECT_EQ(log.rfind(" AutoBomb()1 Post of Tessak  this= ", 0), 0u);
}

TEST_F(BombingTest, AWingmanTakesItsLeadersTarget) {
  bombWp_.target = nullptr;
  auto lead = Make(bomber_.get(), 0x1300);
  auto wing = Make(bomber_.get(), 0x1301);
  Pair(*lead, *wing);
  lead->ai.unfriendly = &target_;
  lead->SetMoveCode(AUTO_BOMB);
  wing->SetMoveCode(AUTO_BOMB);
  Bomb(*wing);
  EXPECT_EQ(wing->ai.unfriendly, &target_);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_DOORS);
}

// ---- Followers ----

TEST_F(BombingTest, AWingmanDropsAfterItsLeaderAndFollowsItHome) {
  auto lead = Make(bomber_.get(), 0x1300);
  auto wing = Make(bomber_.get(), 0x1301);
  Pair(*lead, *wing);
  StartBombing(*wing);
  lead->SetMoveCode(AUTO_BOMB);
  lead->ai.ManStep = BOMB_LEVEL_RUN;
  Bomb(*wing);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_DOORS);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_OPEN);
  EXPECT_EQ(S().releases, 0);
  lead->ai.ManStep = BOMB_LEVEL_RELEASING;
  Bomb(*wing);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_WAITING);
  EXPECT_LT(wing->manoeuvretime, 512);
  Bomb(*wing, 512 / 4 + 2);
  // First drop, then dropping until the release answers 0.
  EXPECT_GE(S().releases, 1);
  S().releaseAnswers.assign(static_cast<size_t>(S().releases) + 1, 1);
  S().releaseAnswers.push_back(0);
  Bomb(*wing, 3);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_CLOSING);
  Bomb(*wing, 512 / 4 + 2);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_DONE);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_CLOSED);
  EXPECT_EQ(wing->MoveCode(), AUTO_BOMB);
  // The leader back on its route: the wingman takes the leader's waypoint.
  lead->SetMoveCode(AUTO_FOLLOWWP);
  lead->waypoint = &nextWp_;
  Bomb(*wing);
  EXPECT_TRUE(BackOnRoute(*wing));
}

TEST_F(BombingTest, AWingmanGoesHomeWithALeaderThatHadNothingToDrop) {
  auto lead = Make(bomber_.get(), 0x1300, 0);
  auto wing = Make(bomber_.get(), 0x1301);
  Pair(*lead, *wing);
  StartBombing(*lead);
  StartBombing(*wing);
  Bomb(*wing);
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_DOORS);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_OPEN);
  // The leader skips the run and is back on its route; the waiting wingman follows it, its
  // doors shut, without dropping.
  Bomb(*lead);
  ASSERT_TRUE(BackOnRoute(*lead));
  Bomb(*wing);
  EXPECT_TRUE(BackOnRoute(*wing));
  EXPECT_EQ(BombStep(*wing), BOMB_FOLLOW_START);
  EXPECT_EQ(S().doors.back(), BOMB_DOORS_CLOSED);
  EXPECT_EQ(S().releases, 0);
}

// A lead shot down in the run stays a dead record in no movecode the wingman waits for: the
// wingman ends its run and goes back to its route instead of waiting on it for ever.
TEST_F(BombingTest, AWingmanWhoseLeaderIsShotDownEndsItsRun) {
  auto lead = Make(bomber_.get(), 0x1300, 0);
  auto wing = Make(bomber_.get(), 0x1301);
  Pair(*lead, *wing);
  StartBombing(*lead);
  StartBombing(*wing);
  Bomb(*wing);
  ASSERT_EQ(BombStep(*wing), BOMB_FOLLOW_DOORS);
  lead->Status.deaded = 1;
  lead->SetMoveCode(AUTO_NOPPILOT);
  Bomb(*wing);
  EXPECT_TRUE(BackOnRoute(*wing));
  EXPECT_EQ(S().releases, 0);
}

// ---- The dive attack ----

class DiveTest : public BombingTest {
 protected:
  void SetUp() override {
    BombingTest::SetUp();
    diveBomber_ = movetest::MakeType(2);
    diveBomber_->VehicleInitFields::qavet_AutoDiveBomb = ReferenceTypeIndex("Ju87B2");
  }
  std::unique_ptr<ComplexPlaneInit> diveBomber_;
};

TEST_F(DiveTest, TwoGroupsOnOneTargetNeverWindUpTogether) {
  auto first = Make(diveBomber_.get(), 0x1300);
  auto second = Make(diveBomber_.get(), 0x1310);
  auto secondWing = Make(diveBomber_.get(), 0x1311);
  second->follower = secondWing.get();
  secondWing->leader = second.get();
  secondWing->formation = 0x10;
  for (AirStruc* a : {first.get(), second.get(), secondWing.get()}) {
    a->SetMoveCode(AUTO_BOMB);
    a->ai.unfriendly = &target_;
  }
  S().known = {first.get(), second.get(), secondWing.get()};
  first->ai.ManStep = BOMB_DIVE_WINDUP;
  second->ai.ManStep = BOMB_DIVE_APPROACH;
  secondWing->ai.ManStep = BOMB_DIVE_APPROACH;
  Bomb(*second);
  EXPECT_EQ(BombStep(*second), BOMB_DIVE_APPROACH);
  EXPECT_EQ(second->manoeuvretime, 500);
  // Still waiting while the first group has an aircraft at the chosen element.
  first->ai.ManStep = BOMB_DIVE_CHOSEN;
  Bomb(*second, 500 / 4 + 1);
  EXPECT_EQ(BombStep(*second), BOMB_DIVE_APPROACH);
  EXPECT_GT(second->manoeuvretime, 0);
  // The first group is diving: the second winds up, the whole group at once.
  first->ai.ManStep = BOMB_DIVE_DIVE;
  int frames = 0;
  while (BombStep(*second) == BOMB_DIVE_APPROACH && frames < 200) {
    Bomb(*second);
    ++frames;
  }
  EXPECT_LE(frames, 500 / 4 + 1);
  EXPECT_EQ(BombStep(*second), BOMB_DIVE_WINDUP);
  EXPECT_EQ(BombStep(*secondWing), BOMB_DIVE_WINDUP);
}

TEST_F(DiveTest, TheDivesAimOffsetDependsOnThePlaceAndTheSkill) {
  // Straight above the shifted aim point, the range is the height alone.
  struct Case {
    UByte formation;
    UByte skill;
    SLong shift;
  } cases[] = {
      {0x10, 0, 6000},    // place 1: 0.3 x 400 x 50 to the positive side
      {0x20, 0, -6000},   // place 2: to the negative side
      {0x10, 200, 3000},  // a skilled pilot aims closer
      {0x30, 100, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.formation));
    auto a = Make(diveBomber_.get(), 0x1300);
    a->formation = c.formation;
    a->ai.combatskill = c.skill;
    a->SetMoveCode(AUTO_BOMB);
    a->ai.unfriendly = &target_;
    a->ai.ManStep = BOMB_DIVE_DIVE;
    a->weap.attackweapon = LT_BOMB;
    a->pitch = ANGLES(-0x3800);
    a->World = {target_.World.X + c.shift, target_.World.Y + 300000, target_.World.Z + c.shift};
    Bomb(*a);
    EXPECT_EQ(Intercept().range, 300000);
  }
}

TEST_F(DiveTest, AFighterBomberDivesWithoutTheRollIn) {
  struct Case {
    const char* name;
    bool diveBomberType;
    UByte weapon;
    UByte step;
  } cases[] = {
      {"fighter-bomber with bombs", false, LT_BOMB, BOMB_DIVE_DIVE},
      {"dive bomber with guns only", true, 0, BOMB_DIVE_DIVE},
      {"dive bomber with bombs, far off", true, LT_BOMB, BOMB_DIVE_ROLLIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transient_Manager.ClearAlertCount();
    auto a = Make(c.diveBomberType ? diveBomber_.get() : fighter_.get(), 0x1300);
    a->SetMoveCode(AUTO_BOMB);
    a->ai.unfriendly = &target_;
    a->ai.ManStep = BOMB_DIVE_ROLLIN;
    a->weap.attackweapon = c.weapon;
    Bomb(*a);
    EXPECT_EQ(BombStep(*a), c.step);
    EXPECT_EQ(Transient_Manager.AlertCount() > 0, c.step == BOMB_DIVE_DIVE);
  }
}

TEST_F(DiveTest, TheDiveTimeIsGuardedAgainstAZeroPitchRate) {
  diveBomber_->PFields().MaxPitchRate = 0;
  auto a = Make(diveBomber_.get(), 0x1300);
  a->SetMoveCode(AUTO_BOMB);
  a->ai.unfriendly = &target_;
  a->ai.ManStep = BOMB_DIVE_DIVE;
  a->weap.attackweapon = LT_BOMB;
  a->World = {0, target_.World.Y + 400000, -100000};
  a->pitch = ANGLES(-0x3000);
  a->CalcVelXYZ();
  ASSERT_LT(a->vel_y, 0);
  Bomb(*a);
  // 4 km above the target and diving: not yet time to pull out.
  EXPECT_EQ(BombStep(*a), BOMB_DIVE_DIVE);
}

TEST_F(DiveTest, AStoppedAircraftInThePullOutReleasesNothing) {
  auto a = Make(diveBomber_.get(), 0x1300);
  a->SetMoveCode(AUTO_BOMB);
  a->ai.unfriendly = &target_;
  a->ai.ManStep = BOMB_DIVE_PULLOUT;
  a->weap.attackweapon = LT_BOMB;
  a->World = {0, target_.World.Y + 50000, 0};
  a->vel_ = 0;
  a->vel_x = a->vel_y = a->vel_z = 0;
  Bomb(*a);
  EXPECT_EQ(S().releases, 0);
  EXPECT_EQ(BombStep(*a), BOMB_DIVE_PULLOUT);
}

TEST_F(DiveTest, ThePullOutReleasesOverTheAimPointAndFinishes) {
  auto a = Make(diveBomber_.get(), 0x1300);
  a->SetMoveCode(AUTO_BOMB);
  a->ai.unfriendly = &target_;
  a->ai.ManStep = BOMB_DIVE_PULLOUT;
  a->weap.attackweapon = LT_BOMB;
  a->formation = 0;  // place 0: the aim point lies 6000 to the negative side
  a->World = {-6000, target_.World.Y + 80000, -6000 - 20000};
  a->pitch = ANGLES(-0x1000);
  a->CalcVelXYZ();
  Bomb(*a);
  EXPECT_EQ(S().releases, 2);
  // Climbing away more than 750 m above it, the aircraft is done.
  a->pitch = ANGLES(0x0400);
  Bomb(*a);
  EXPECT_EQ(BombStep(*a), BOMB_DIVE_REGROUP);
  EXPECT_EQ(a->ai.bombingdone, 1);
}

TEST_F(DiveTest, AStrafingGroupRecordDamagesTheTargetsElements) {
  auto a = Make(fighter_.get(), 0x1300);
  a->fly.numinsag = 3;
  a->SetMoveCode(AUTO_BOMB);
  a->ai.unfriendly = &target_;
  a->ai.ManStep = BOMB_DIVE_DIVE;
  // 500 m short and 500 m above, diving straight at it within gun range.
  a->World = {0, target_.World.Y + 50000, -50000};
  a->pitch = ANGLES(-0x2000);
  a->hdg = ANGLES_0Deg;
  a->CalcVelXYZ();
  Bomb(*a);
  EXPECT_EQ(S().groupDamage, 2 * 4);
  EXPECT_EQ(S().strafes, 0);
}

TEST_F(DiveTest, TheGroupRegroupsAndLeavesWhenAllButOneAreDone) {
  std::vector<std::unique_ptr<TestAircraft>> group;
  for (UWord i = 0; i < 4; ++i) group.push_back(Make(diveBomber_.get(), 0x1300 + i));
  for (size_t i = 1; i < group.size(); ++i) {
    group[i - 1]->follower = group[i].get();
    group[i]->leader = group[0].get();
    group[i]->formation = static_cast<UByte>(i << 4);
  }
  for (auto& a : group) {
    a->SetMoveCode(AUTO_BOMB);
    a->ai.unfriendly = &target_;
    a->ai.ManStep = BOMB_DIVE_REGROUP;
    a->ai.bombingdone = 1;
  }
  group[3]->ai.ManStep = BOMB_DIVE_DIVE;
  group[3]->ai.bombingdone = 0;
  group[2]->ai.bombingdone = 0;
  Bomb(*group[0]);
  EXPECT_EQ(group[0]->MoveCode(), AUTO_BOMB);
  group[2]->ai.bombingdone = 1;
  Bomb(*group[0]);
  for (auto& a : group) {
    EXPECT_TRUE(BackOnRoute(*a)) << a->UID();
    EXPECT_EQ(a->ai.bombingdone, 0);
  }
}

TEST_F(DiveTest, ADestroyedTargetEndsTheWindUpForTheWholeGroup) {
  ActivateUIDTable();
  ASSERT_TRUE(SetUIDEntry(&target_));
  *target_.Anim.At(0) = 0x30;  // destroyed
  auto lead = Make(diveBomber_.get(), 0x1300);
  auto wing = Make(diveBomber_.get(), 0x1301);
  Pair(*lead, *wing);
  for (AirStruc* a : {lead.get(), wing.get()}) {
    a->SetMoveCode(AUTO_BOMB);
    a->ai.unfriendly = &target_;
    a->ai.ManStep = BOMB_DIVE_WINDUP;
  }
  Bomb(*lead);
  ClearUIDEntry(kTargetUid);
  EXPECT_EQ(BombStep(*lead), BOMB_DIVE_REGROUP);
  EXPECT_EQ(BombStep(*wing), BOMB_DIVE_REGROUP);
  EXPECT_EQ(wing->ai.bombingdone, 1);
}

}  // namespace
