// The damage rules: the bomber's two stages and its engine failure, the fighter's fatal check
// (never for the player's aircraft), the rear gunner's death, the flying-state test and the
// debug channel 27 lines.

#include "sim/damage/damage_behaviour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "damage_test_support.h"
#include "sim/support/movement_test_support.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "support/temp_folder.h"
#include "world/ai_hooks.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using namespace aircraft_anim;
using damagetest::Losses;
using movetest::TestAircraft;

// What the faked AI and sound hooks answer and what they record. Both damage answers start true,
// so a plain fighter counts as fatally damaged until a test turns one of them off.
struct AiAnswers {
  bool fighterDamaged = true;
  bool badlyDamaged = true;
  int removed = 0;
  WayPoint* home = nullptr;
  std::vector<SLong> samples;
};

// The hook lambdas capture nothing, so they reach the test's state through this static. It
// outlives each test, which is why SetUp assigns a fresh AiAnswers before anything else uses it.
AiAnswers& Answers() {
  static AiAnswers answers;
  return answers;
}

class DamageBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movetest::StartMovementTest();
    damagetest::InstallLossLog();
    Answers() = AiAnswers{};
    // Must follow the reset above, which leaves home null. The fixture's waypoint is then what the
    // lookup hook hands out, and tests recognise a bomber that turned home by this address.
    Answers().home = &home_;
    // The current hooks are copied, changed and set back, so hooks not named here keep what they
    // had before.
    AiHooks ai = GetAiHooks();
    ai.removeFromGroup = [](AirStruc*) { ++Answers().removed; };
    ai.fighterDamaged = [](AirStruc*) { return Answers().fighterDamaged; };
    ai.isBadlyDamaged = [](AirStruc*) { return Answers().badlyDamaged; };
    // Name 9 is answered with home_; any other name returns the waypoint the search started from.
    // A bomber on route_ that looked up another name would therefore stay on route_ and fail the
    // tests that expect it to turn home.
    ai.findWaypointByName = [](WayPoint* from, UByte name) {
      return name == 9 ? Answers().home : from;
    };
    SetAiHooks(ai);
    SoundHooks sound = GetSoundHooks();
    sound.playOnce3 = [](SLong sample, item*, SLong volume) {
      // Checked inside the hook, so each sample played through it in any test of this fixture must
      // come at volume 128.
      EXPECT_EQ(volume, 128);
      Answers().samples.push_back(sample);
    };
    SetSoundHooks(sound);

    bomber_ = movetest::MakeType(0);
    bomber_->qavet_HeavyBombers = PT_Do17;
    fighter_ = movetest::MakeType(2);
    fighter_->qavet_FlyableAirCraft = PT_Spitfire1A;
    fighter_->qavet_PrintPlaneType = PT_Spitfire1A;
  }
  // world_ belongs to the fixture and dies with it, so the global pointer to it has to be cleared
  // first.
  void TearDown() override { SetCurrentWorld(nullptr); }

  // A bomber on route_ and moving. The speed matters: an engine failure is completed once the
  // aircraft has stopped, so a bomber left at speed 0 would go straight through that step. The
  // caller owns the result and must keep it alive while a global points at it.
  std::unique_ptr<TestAircraft> Bomber() {
    auto a = std::make_unique<TestAircraft>(bomber_.get(), 0x1301);
    a->waypoint = &route_;
    a->vel_ = 1000000;
    return a;
  }
  std::unique_ptr<TestAircraft> Fighter() {
    auto a = std::make_unique<TestAircraft>(fighter_.get(), 0x1302);
    a->vel_ = 1000000;
    return a;
  }
  // One loaded 500 kg bomb record.
  static void LoadBombs(TestAircraft& a) {
    a.SetAnimByte(0, 1);
    UByte* record = launcher_record::Record(a, 0);
    record[launcher_record::TYPE] = LT_BOMB;
    launcher_record::SetWord(record, launcher_record::ROUNDS, 4);
  }
  // Tests that check explosions or bail-outs call this, since those loss calls take a world. Tests
  // of the limits alone read the aircraft's flags and do without it.
  void WithWorld() { SetCurrentWorld(&world_); }

  std::unique_ptr<ComplexPlaneInit> bomber_;
  std::unique_ptr<ComplexPlaneInit> fighter_;
  WayPoint route_;
  WayPoint home_;
  World world_;
};

// ---- Flying state ----

TEST_F(DamageBehaviourTest, FlyingStateExcludesTheDeathAndCrashCodes) {
  struct Case {
    int movecode;
    bool flying;
  };
  const Case cases[] = {{AUTO_FOLLOWWP, true},
                        {AUTO_NOPPILOT, false},
                        {AUTO_SPIRAL2GROUND, false},
                        {AUTO_RESURRECT, true},
                        {AUTO_DEATHSEQUENCE, false},
                        {AUTO_DEATHGLIDE, false},
                        {16, true},
                        {AUTO_CRASHSKID, false},
                        {AUTO_CRASHTUMBLE, false},
                        {AUTO_BOMB, true},
                        {AUTO_HITWATER, false},
                        {AUTO_COMBAT, true}};
  auto a = Bomber();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movecode);
    // The nationality is set beside the movecode to show that the reported movecode comes back
    // without any trace of it.
    a->SetNationality(2);
    a->SetMoveCode(c.movecode);
    // A value that is in none of the cases, so the check below proves that the call wrote the
    // movecode.
    SLong movecode = -5;
    EXPECT_EQ(IsFlyingState(*a, movecode), c.flying);
    EXPECT_EQ(movecode, c.movecode);
  }
}

TEST_F(DamageBehaviourTest, FlyingStateNeedsAMobileItemOfAnAircraftShape) {
  item still;
  // Starts at 7 so that the -1 reported for an item that is not mobile is seen to be written by
  // the call.
  SLong movecode = 7;
  EXPECT_FALSE(IsFlyingState(still, movecode));
  EXPECT_EQ(movecode, -1);

  auto a = Bomber();
  Engine3dHooks engine = GetEngine3dHooks();
  // Same aircraft, but its shape now has AnimType 5 where the fixture's has 1. The answer turns
  // false, yet the movecode is still read from the aircraft and reported.
  engine.getShapeData = &damagetest::GroundShape;
  SetEngine3dHooks(engine);
  EXPECT_FALSE(IsFlyingState(*a, movecode));
  EXPECT_EQ(movecode, AUTO_FOLLOWWP);
}

TEST_F(DamageBehaviourTest, PlayersSeenAircraftInMultiplayerGoesByTheReceivedMovecode) {
  auto a = Bomber();
  Persons2::PlayerSeenAC = a.get();
  NetHooks net = GetNetHooks();
  net.isMultiplayer = [] { return true; };
  net.receivedMovecode = [](AirStruc*) { return SLong{AUTO_CRASHSKID}; };
  SetNetHooks(net);
  SLong movecode = 0;
  EXPECT_FALSE(IsFlyingState(*a, movecode));
  EXPECT_EQ(movecode, AUTO_CRASHSKID);

  net.receivedMovecode = [](AirStruc*) { return SLong{0}; };
  SetNetHooks(net);
  // The aircraft's own movecode says it is dying while the received one is 0. The answer stays
  // true, so for this aircraft the received movecode wins even when it is 0.
  a->SetMoveCode(AUTO_DEATHSEQUENCE);
  EXPECT_TRUE(IsFlyingState(*a, movecode));
  Persons2::PlayerSeenAC = nullptr;
}

// ---- Bomber, stage 1 ----

TEST_F(DamageBehaviourTest, BomberStartsLimpingJustAboveEachLimit) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, UByte>> bytes;
    bool limps;
  };
  // Each limit is tested at its value and one above. The four wing bytes are averaged with the
  // fraction dropped: 101+101+101+100 is 403, a quarter of that is 100.75 and counts as 100, which
  // is not above the limit. One wing at 255 and 150 gives 405, so 101, and limps.
  const Case cases[] = {
      {"left engine at 120", {{ENGINELEFT, 120}}, false},
      {"left engine at 121", {{ENGINELEFT, 121}}, true},
      {"right engine at 121", {{ENGINERIGHT, 121}}, true},
      {"engine at 255 counts as 245", {{ENGINERIGHT, 255}}, true},
      {"canopy at 50", {{CANOPY, 50}}, false},
      {"canopy at 51", {{CANOPY, 51}}, true},
      {"wings averaging 100",
       {{LEFTWINGOUT, 101}, {LEFTWINGIN, 101}, {RIGHTWINGOUT, 101}, {RIGHTWINGIN, 100}},
       false},
      {"wings averaging 101",
       {{LEFTWINGOUT, 101}, {LEFTWINGIN, 101}, {RIGHTWINGOUT, 101}, {RIGHTWINGIN, 101}},
       true},
      {"one wing gone", {{LEFTWINGOUT, 255}, {LEFTWINGIN, 150}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers().removed = 0;
    auto a = Bomber();
    for (auto [n, v] : c.bytes) a->SetAnimByte(n, v);
    BomberDamageBehaviour(*a);
    EXPECT_EQ(a->ai.islimpinghome, c.limps ? 1 : 0);
    EXPECT_EQ(Answers().removed, c.limps ? 1 : 0);
    EXPECT_EQ(a->ai.isindeeptrouble, 0);
  }
}

TEST_F(DamageBehaviourTest, DestroyedEnginesAreHeldAt245EvenWhenNotFlying) {
  auto a = Bomber();
  // A dying bomber fails the flying test, so no stage may run, but the engine bytes must still
  // come down from 255 to 245. The hold therefore has to come before the flying test.
  a->SetMoveCode(AUTO_DEATHSEQUENCE);
  a->SetAnimByte(ENGINELEFT, 255);
  a->SetAnimByte(ENGINERIGHT, 255);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->AnimByte(ENGINELEFT), 245);
  EXPECT_EQ(a->AnimByte(ENGINERIGHT), 245);
  EXPECT_EQ(a->ai.islimpinghome, 0);
  EXPECT_TRUE(Losses().movecodes.empty());
}

TEST_F(DamageBehaviourTest, TuningValuesMoveTheLimpingLimit) {
  // The limit is read from the tuning values at the time of the check: damage of 61 would not limp
  // at the usual 120, but does at 60.
  TLX_Values.LimpEngineDamage = 60.0f;
  auto a = Bomber();
  a->SetAnimByte(ENGINELEFT, 61);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->ai.islimpinghome, 1);
}

// Stage 1 draws the gunner's chance (1 in 9 for a Do 17) and then r in 0-11.
TEST_F(DamageBehaviourTest, LoadedLimpingBomberKeepsItsRouteForDraws0And2To6) {
  int kept = 0;
  for (SLong want = 0; want < 12; ++want) {
    SCOPED_TRACE(want);
    bool gunnerDies = false;
    // Repeats the draws in the order the damage code takes them, since a missing or swapped draw
    // would shift the next one. SeedFor stops at the first seed that fits, so gunnerDies holds
    // that seed's answer, and then seeds again so the bomber meets the same draws.
    damagetest::SeedFor([&] {
      gunnerDies = Math_Lib.rnd(9) == 0;
      return Math_Lib.rnd(12) == want;
    });
    auto a = Bomber();
    LoadBombs(*a);
    a->SetMoveCode(AUTO_BOMB);
    a->SetAnimByte(ENGINELEFT, 121);
    BomberDamageBehaviour(*a);
    // Draws 0 and 2 to 6 keep the route, six of the twelve, which is the total checked after the
    // loop. The others change both the waypoint and the movecode.
    const bool keepsRoute = want == 0 || (want >= 2 && want <= 6);
    kept += a->MoveCode() == AUTO_BOMB ? 1 : 0;
    EXPECT_EQ(a->waypoint, keepsRoute ? static_cast<item*>(&route_) : &home_);
    EXPECT_EQ(a->MoveCode(), keepsRoute ? AUTO_BOMB : AUTO_FOLLOWWP);
    EXPECT_EQ(a->ai.gunnerisdead, gunnerDies ? 1 : 0);
  }
  EXPECT_EQ(kept, 6);
}

TEST_F(DamageBehaviourTest, LimpingBomberWithoutBombsAlwaysTurnsHome) {
  // These draws would all keep a loaded bomber on its route, so turning home here can come only
  // from the missing bombs.
  for (SLong want : {0, 3, 6}) {
    SCOPED_TRACE(want);
    damagetest::SeedFor([&] {
      Math_Lib.rnd(9);
      return Math_Lib.rnd(12) == want;
    });
    auto a = Bomber();
    a->SetMoveCode(AUTO_BOMB);
    a->SetAnimByte(CANOPY, 60);
    BomberDamageBehaviour(*a);
    EXPECT_EQ(a->waypoint, &home_);
    EXPECT_EQ(a->MoveCode(), AUTO_FOLLOWWP);
  }
}

TEST_F(DamageBehaviourTest, ControlledBomberNeverLosesItsGunnerOnLimping) {
  // The gunner's draw is forced to 0, the one that kills him in an ordinary bomber, so his
  // survival shows the exemption and not luck.
  damagetest::SeedFor([] { return Math_Lib.rnd(9) == 0; });
  auto a = Bomber();
  Manual_Pilot.ControlledAC2 = a.get();
  a->SetAnimByte(ENGINELEFT, 121);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->ai.islimpinghome, 1);
  EXPECT_EQ(a->ai.gunnerisdead, 0);
  Manual_Pilot.ControlledAC2 = nullptr;
}

// ---- Bomber, stage 2 ----

TEST_F(DamageBehaviourTest, DeepTroubleOutcomeByDraw) {
  WithWorld();
  for (SLong want = 0; want < 13; ++want) {
    SCOPED_TRACE(want);
    // The log is shared by all passes and its counts add up, so it is emptied for each draw.
    Losses() = damagetest::LossLog{};
    damagetest::SeedFor([&] {
      // This draw is thrown away so that the next one lines up with the draw in 0-12 that picks
      // the outcome.
      Math_Lib.rnd(5);
      return Math_Lib.rnd(13) == want;
    });
    auto a = Bomber();
    a->ai.islimpinghome = 1;
    a->SetAnimByte(ENGINELEFT, 151);
    BomberDamageBehaviour(*a);
    EXPECT_EQ(a->ai.isindeeptrouble, 1);
    const Model& m = *a->fly.pModel;
    // Draws 0-6 bail out, 7-8 explode and 9-12 go down without a bail-out. The faked bail-out
    // leaves the pilot aboard here, so even after one the loss is booked as 2.
    if (want <= 6) {
      EXPECT_EQ(Losses().bailOuts, 1);
      EXPECT_EQ(m.typeofloss, 2);
      EXPECT_EQ(m.AutoDeathSequenceOverride, 51);
      EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_DEATHSEQUENCE});
    } else if (want <= 8) {
      EXPECT_EQ(Losses().explosions, 1);
      EXPECT_EQ(Losses().hitter, a.get());
      EXPECT_TRUE(Losses().allParts);
      EXPECT_EQ(m.typeofloss, 3);
      EXPECT_EQ(m.AutoDeathSequenceOverride, 19);
      EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_NOPPILOT});
    } else {
      EXPECT_EQ(Losses().bailOuts, 0);
      EXPECT_EQ(m.typeofloss, 2);
      EXPECT_EQ(m.AutoDeathSequenceOverride, 10);
      EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_DEATHSEQUENCE});
    }
  }
}

// The crew that gets out leaves the bomber to go down by itself: its loss stays a bail-out, and
// it does not fly home to land and park without a pilot.
TEST_F(DamageBehaviourTest, ABomberItsCrewLeftGoesDownBookedAsABailOut) {
  WithWorld();
  // Makes the faked bail-out mark the pilot as ejected. Draw 3 is a bail-out draw, and the sole
  // difference from the same draw above is the loss type, 1 in place of 2.
  Losses().ejects = true;
  damagetest::SeedFor([] {
    Math_Lib.rnd(5);
    return Math_Lib.rnd(13) == 3;
  });
  auto a = Bomber();
  a->ai.islimpinghome = 1;
  a->SetAnimByte(CANOPY, 101);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(Losses().bailOuts, 1);
  EXPECT_EQ(a->fly.pModel->typeofloss, 1);
  EXPECT_EQ(a->fly.pModel->AutoDeathSequenceOverride, 51);
  EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_DEATHSEQUENCE});
}

TEST_F(DamageBehaviourTest, DeepTroubleLimitsAndOneStagePerCheck) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, UByte>> bytes;
    bool trouble;
  };
  // Unlike the limping check, this one averages each wing by itself. On the left, 161 and 161 give
  // 161, above 160, though over all four bytes they would be only 80. On the right, 160 and 161
  // give 160.5, which counts as 160 and is not enough.
  const Case cases[] = {
      {"engine at 150", {{ENGINERIGHT, 150}}, false},
      {"engine at 151", {{ENGINERIGHT, 151}}, true},
      {"canopy at 100", {{CANOPY, 100}}, false},
      {"canopy at 101", {{CANOPY, 101}}, true},
      {"right wing averaging 160", {{RIGHTWINGOUT, 160}, {RIGHTWINGIN, 161}}, false},
      {"left wing averaging 161", {{LEFTWINGOUT, 161}, {LEFTWINGIN, 161}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = Bomber();
    a->ai.islimpinghome = 1;
    for (auto [n, v] : c.bytes) a->SetAnimByte(n, v);
    BomberDamageBehaviour(*a);
    EXPECT_EQ(a->ai.isindeeptrouble, c.trouble ? 1 : 0);
  }
  // A fresh bomber past both limits only starts limping this check.
  auto fresh = Bomber();
  fresh->SetAnimByte(ENGINELEFT, 200);
  BomberDamageBehaviour(*fresh);
  EXPECT_EQ(fresh->ai.islimpinghome, 1);
  EXPECT_EQ(fresh->ai.isindeeptrouble, 0);
}

// ---- Engine failure ----

TEST_F(DamageBehaviourTest, FailingEngineBringsTheBomberDownOnceStopped) {
  WithWorld();
  auto a = Bomber();
  // Both stages are marked as already passed, so what follows comes from the engine failure check
  // alone.
  a->ai.islimpinghome = 1;
  a->ai.isindeeptrouble = 1;
  a->SetAnimByte(ENGINELEFT, 179);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->ai.enginefailing, 0);
  // This limit includes its own value: 180 already fails, whereas the stage limits must be
  // exceeded. While the bomber still moves, the failure is noted but not yet completed.
  a->SetAnimByte(ENGINELEFT, 180);
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->ai.enginefailing, 1);
  EXPECT_EQ(a->ai.enginefailuredone, 0);

  a->vel_ = 0;
  BomberDamageBehaviour(*a);
  EXPECT_EQ(a->ai.enginefailuredone, 1);
  EXPECT_EQ(a->fly.pModel->typeofloss, 7);
  EXPECT_EQ(a->fly.pModel->AutoDeathSequenceOverride, 54);
  EXPECT_EQ(Losses().bailOuts, 1);
  EXPECT_EQ(Losses().movecodes, std::vector<SLong>{AUTO_DEATHSEQUENCE});

  // A further check of the stopped bomber must not ask the death switch again, or its loss would
  // be booked twice.
  BomberDamageBehaviour(*a);
  EXPECT_EQ(Losses().movecodes.size(), 1u);
}

TEST_F(DamageBehaviourTest, FighterEngineFailureWatchesTheEnginesItHas) {
  struct Case {
    const char* name;
    SLong flyable;
    int engine;
    bool failing;
  };
  const Case cases[] = {{"single engine, left", PT_Spitfire1A, ENGINELEFT, true},
                        {"single engine, right", PT_Spitfire1A, ENGINERIGHT, false},
                        {"Bf 110, right", PT_Bf110C4, ENGINERIGHT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter_->qavet_FlyableAirCraft = c.flyable;
    auto a = Fighter();
    // Made the player's aircraft to keep the fatal check out of the way, since both damage answers
    // are true. Engine failure is still watched for it.
    Manual_Pilot.ControlledAC2 = a.get();
    a->SetAnimByte(c.engine, 180);
    FighterDamageBehaviour(*a);
    EXPECT_EQ(a->ai.enginefailing, c.failing ? 1 : 0);
    Manual_Pilot.ControlledAC2 = nullptr;
  }
}

// ---- Fighter ----

TEST_F(DamageBehaviourTest, PlayersFighterNeverGoesDownByTheseRules) {
  WithWorld();
  for (int role = 0; role < 3; ++role) {
    SCOPED_TRACE(role);
    auto a = Fighter();
    // The three ways an aircraft can be the player's, tried one at a time. The slots are globals,
    // so each is cleared before its aircraft is freed.
    AirStruc** slots[] = {&Manual_Pilot.ControlledAC2, &Persons2::PlayerSeenAC,
                          &Persons2::PlayerGhostAC};
    *slots[role] = a.get();
    a->SetAnimByte(ENGINELEFT, 255);
    a->SetAnimByte(LEFTWINGOUT, 255);
    for (UWord seed = 1; seed <= 20; ++seed) {
      damagetest::Seed(seed);
      FighterDamageBehaviour(*a);
    }
    EXPECT_EQ(a->ai.isindeeptrouble, 0);
    EXPECT_EQ(Losses().explosions, 0);
    EXPECT_EQ(Losses().bailOuts, 0);
    EXPECT_TRUE(Losses().movecodes.empty());
    // The player's destroyed engine stays at 255, while that of other fighters is held at 245.
    EXPECT_EQ(a->AnimByte(ENGINELEFT), 255);
    *slots[role] = nullptr;
  }
}

TEST_F(DamageBehaviourTest, BadlyDamagedFighterOutcomeByDraw) {
  WithWorld();
  struct Case {
    SLong draw;
    int explosions;
    int bailOuts;
    SLong loss;
    SLong override;
    SLong movecode;
  };
  // The draw is in 0-9: 0 explodes, 1 and 2 go down without a bail-out, and 3 and 9 are the ends
  // of the range that bails out.
  const Case cases[] = {{0, 1, 0, 3, 18, AUTO_NOPPILOT},
                        {1, 0, 0, 2, 13, AUTO_DEATHSEQUENCE},
                        {2, 0, 0, 2, 13, AUTO_DEATHSEQUENCE},
                        {3, 0, 1, 2, 50, AUTO_DEATHSEQUENCE},
                        {9, 0, 1, 2, 50, AUTO_DEATHSEQUENCE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    Losses() = damagetest::LossLog{};
    damagetest::SeedFor([&] { return Math_Lib.rnd(10) == c.draw; });
    auto a = Fighter();
    a->SetAnimByte(ENGINELEFT, 255);
    FighterDamageBehaviour(*a);
    EXPECT_EQ(a->AnimByte(ENGINELEFT), 245);
    EXPECT_EQ(a->ai.isindeeptrouble, 1);
    EXPECT_EQ(Losses().explosions, c.explosions);
    EXPECT_EQ(Losses().bailOuts, c.bailOuts);
    EXPECT_EQ(a->fly.pModel->typeofloss, c.loss);
    EXPECT_EQ(a->fly.pModel->AutoDeathSequenceOverride, c.override);
    EXPECT_EQ(Losses().movecodes, std::vector<SLong>{c.movecode});
  }
}

TEST_F(DamageBehaviourTest, FighterGoesDownOnlyWhenBothAssessmentsAgree) {
  for (int which = 0; which < 2; ++which) {
    // Each pass leaves one of the two answers true, so neither alone may bring the fighter down.
    Answers().fighterDamaged = which == 0;
    Answers().badlyDamaged = which == 1;
    auto a = Fighter();
    FighterDamageBehaviour(*a);
    EXPECT_EQ(a->ai.isindeeptrouble, 0);
  }
  EXPECT_TRUE(Losses().movecodes.empty());
}

// ---- Rear gunner ----

TEST_F(DamageBehaviourTest, RearGunnerDiesWhenTheCanopyIsHitButNotGone) {
  struct Case {
    UByte canopy;
    bool dies;
  };
  // The gunner dies for canopy damage from 3 to 252. The neighbours 2 and 253 fix both ends, and
  // 255, a canopy that is gone, spares him.
  const Case cases[] = {{2, false}, {3, true}, {252, true}, {253, false}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.canopy));
    Answers().samples.clear();
    auto a = Bomber();
    a->SetAnimByte(CANOPY, c.canopy);
    RearGunnerCheck(*a);
    EXPECT_EQ(a->ai.gunnerisdead, c.dies ? 1 : 0);
    EXPECT_EQ(Answers().samples.size(), c.dies ? 1u : 0u);
  }
}

TEST_F(DamageBehaviourTest, RearGunnerCriesOutOnceInEight) {
  for (bool scream : {true, false}) {
    Answers().samples.clear();
    // Draw 3 of 0-7 plays 29618 and any other plays 29611. Comparing the whole list also proves
    // that a single sample was played.
    damagetest::SeedFor([&] { return (Math_Lib.rnd(8) == 3) == scream; });
    auto a = Bomber();
    a->SetAnimByte(CANOPY, 3);
    RearGunnerCheck(*a);
    EXPECT_EQ(Answers().samples, std::vector<SLong>{scream ? 29618 : 29611});
  }
}

TEST_F(DamageBehaviourTest, RearGunnerOfTheSeenOrADeadAircraftIsLeftAlone) {
  auto seen = Bomber();
  // Damage of 100 lies well inside the fatal range, so the gunner is spared because of whose
  // aircraft it is, and below because it is already dead.
  seen->SetAnimByte(CANOPY, 100);
  Persons2::PlayerSeenAC = seen.get();
  RearGunnerCheck(*seen);
  EXPECT_EQ(seen->ai.gunnerisdead, 0);
  Persons2::PlayerSeenAC = nullptr;

  auto dead = Bomber();
  dead->SetAnimByte(CANOPY, 100);
  dead->Status.deaded = 1;
  RearGunnerCheck(*dead);
  EXPECT_EQ(dead->ai.gunnerisdead, 0);
}

// ---- Debug channel 27 ----

std::string Hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

TEST_F(DamageBehaviourTest, Channel27WritesTheSquadronAndTheBomberLines) {
  testsupport::TempFolder dir("zv_damage_trace");
  const std::filesystem::path before = std::filesystem::current_path();
  // The trace file is opened by a bare name, so the test moves into a temporary folder and back
  // again before that folder is removed.
  std::filesystem::current_path(dir.path());
  WithWorld();
  TLX_Values.Maneuvre_Testing2 = 27;
  damagetest::SeedFor([] {
    Math_Lib.rnd(5);
    return Math_Lib.rnd(13) == 10;
  });
  auto lead = Bomber();
  auto wing = std::make_unique<TestAircraft>(bomber_.get(), 0x1305);
  // Links the pair both ways, so the trace lists the leader as count 0 and this follower as count
  // 1.
  lead->follower = wing.get();
  wing->leader = lead.get();
  wing->formation = 0x10;
  wing->SetMoveCode(AUTO_FOLLOWWP);
  wing->SetAnimByte(ENGINELEFT, 7);
  lead->ai.islimpinghome = 1;
  lead->SetAnimByte(ENGINELEFT, 151);
  lead->SetAnimByte(CANOPY, 9);
  BomberDamageBehaviour(*lead);
  const std::string text = testsupport::ReadFile("test27.txt");
  std::filesystem::current_path(before);
  TLX_Values.Maneuvre_Testing2 = 0;

  // The squadron lines show the state after the death switch: the leader's movecode has gone from
  // 0 to 10, while the follower keeps 0. Status.deaded stays 0 because the faked switch changes
  // just the movecode. UIDs are in hex and damage in decimal; i= 10 is the outcome draw.
  const std::string expected =
      "BomberDamageBehaviour DO17  "
      "    count= 0 squadac= 1301 ac= 1301 ac->ai.attacker= 0 ac->movecode= 10 "
      "ac->Status.deaded= 0 ac->Status.deadtime= 0 ENGINELEFT= 151 ENGINERIGHT= 0 "
      "adptr->CANOPY= 9 ac->ai.diaryptr= 0\n"
      "    count= 1 squadac= 1301 ac= 1305 ac->ai.attacker= 0 ac->movecode= 0 "
      "ac->Status.deaded= 0 ac->Status.deadtime= 0 ENGINELEFT= 7 ENGINERIGHT= 0 "
      "adptr->CANOPY= 0 ac->ai.diaryptr= 0\n"
      "    ac= 1301 ac->ai.attacker= 0 i= 10 ENGINELEFT= 151 ENGINERIGHT= 0 adptr->CANOPY= 9 "
      "ac->fly.pModel->typeofloss= 2 ac->ai.diaryptr= 0\n";
  EXPECT_EQ(text, expected);
}

TEST_F(DamageBehaviourTest, Channel27WritesTheFighterLineToTest7) {
  testsupport::TempFolder dir("zv_damage_trace");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WithWorld();
  TLX_Values.Maneuvre_Testing = 27;
  // Draw 1 is the outcome without a bail-out, which fixes j, the loss type 2 and the override 13
  // in the expected line.
  damagetest::SeedFor([] { return Math_Lib.rnd(10) == 1; });
  auto a = Fighter();
  a->SetAnimByte(ENGINERIGHT, 80);
  FighterDamageBehaviour(*a);
  const std::string text = testsupport::ReadFile("test7.txt");
  std::filesystem::current_path(before);
  TLX_Values.Maneuvre_Testing = 0;
  EXPECT_EQ(text, "FighterDamageBehaviour SPIT   ac= " + Hex(0x1302) +
                      " j= 1 ENGINELEFT= 0 ENGINERIGHT= 80 ac->ai.diaryptr= 0 adptr->CANOPY= 0 "
                      "ac->fly.pModel->typeofloss= 2 ac->weap.Ejected= 0 "
                      "ac->fly.pModel->AutoDeathSequenceOverride= 13\n");
}

}  // namespace
