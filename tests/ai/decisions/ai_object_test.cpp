// The AI global: its reset, the per-tick work (the obstacle pass, the timed decisions, the
// repeating quit prompt, the flak over enemy territory) and the collision sweep over the
// aircraft near the player.

#include "ai/decisions/art_int.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ai/decisions/decisions.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/support/assessment_test_support.h"
#include "core/tlx_values.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/movement/movecode.h"
#include "sim/host/world_tick.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/manoeuvre.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace {

using ai::Art_Int;
using assesstest::TestAircraft;

// These tests drive the global Art_Int through its reset, tick and collision functions and check
// both its fields and what it asks of the rest of the program. The hooks installed by the fixture
// write sound effects, obstacle checks and aircraft pairs into static records, which are emptied
// before each test. The known aircraft sweep is replaced by steps that merely set its two indices,
// so a test can choose where a tick finds it. Tests then set the clock, delays and aircraft list,
// run one or more ticks and read the records. Since this state is global, the setup has to run
// before any of it is read.
struct Effect {
  SLong effect;
  item* it;
};

// The hook lambdas capture nothing, so they reach their record through a function that returns a
// static object.
inline std::vector<Effect>& Effects() {
  static std::vector<Effect> effects;
  return effects;
}
inline std::vector<AirStruc*>& Obstacles() {
  static std::vector<AirStruc*> checked;
  return checked;
}
inline std::vector<std::pair<AirStruc*, AirStruc*>>& Pairs() {
  static std::vector<std::pair<AirStruc*, AirStruc*>> pairs;
  return pairs;
}
// The hook asks for this value on each call, so a test can switch it after the setup has installed
// the hook.
inline bool& Multiplayer() {
  static bool on = false;
  return on;
}
inline SLong& GameType() {
  static SLong type = 0;
  return type;
}

// The sweep's step as the tests want it: resting in the middle of a sweep, or arriving at the
// end of a full sweep (first entry, members done), or leaving the members of the first entry.
void SweepMidway() {
  // Neither index is zero, so a tick with this step leaves the obstacle pass out. The setup
  // installs it as the default.
  Art_Int.ACArrayInd = 17;
  Art_Int.MemberListInd = 2;
}
void SweepEnds() {
  Art_Int.ACArrayInd = 0;
  Art_Int.MemberListInd = 0;
}
void SweepFirstEntryBusy() {
  Art_Int.ACArrayInd = 0;
  Art_Int.MemberListInd = 1;
}
void SweepOtherEntryDone() {
  Art_Int.ACArrayInd = 1;
  Art_Int.MemberListInd = 0;
}

constexpr SLong kPlayerUid = 0x1400;
constexpr SLong kOthersUid = 0x1500;
// The largest positive signed 32-bit number, far above the clock values used in these tests.
constexpr SLong kNoPrompt = 0x7FFFFFFF;

class AiObjectTest : public assesstest::AssessmentTest {
 protected:
  void SetUp() override {
    AssessmentTest::SetUp();
    Effects().clear();
    Obstacles().clear();
    Pairs().clear();
    Multiplayer() = false;
    GameType() = 0;
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return Multiplayer(); };
    net.gameType = [] { return GameType(); };
    SetNetHooks(net);
    ViewsHooks views = GetViewsHooks();
    views.startItemEffect = [](SLong effect, item* it) {
      Effects().push_back({effect, it});
      return SLong{0};
    };
    SetViewsHooks(views);
    Engine3dHooks engine = GetEngine3dHooks();
    engine.obstacleCheck = [](AirStruc* aircraft) { Obstacles().push_back(aircraft); };
    SetEngine3dHooks(engine);
    // Installed anew for each test, so a test may change the step without putting it back.
    art_int::SetSweepStep(&SweepMidway);
    art_int::SetPairCheck([](AirStruc* a, AirStruc* b) { Pairs().push_back({a, b}); });

    // The player stands at X 0 and Z 0 and the others differ in X alone, so their offset is also
    // their distance.
    player_ = Fighter(kPlayerUid, assesstest::kRafSide, {0, assesstest::kHeight, 0});
    Persons2::PlayerGhostAC = player_;
    // Nothing due unless a test says so: the prompt far ahead, a clock off the flak period.
    Art_Int.QuitPromptTime = kNoPrompt;
    World_Tick.frameClock = 4;
  }
  void TearDown() override {
    // The globals are cleared before the base fixture tears down, so that none is left pointing at
    // this test's aircraft.
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    MobileItem::ACList = nullptr;
    AssessmentTest::TearDown();
  }

  // Another aircraft of side 2 east of the player.
  TestAircraft* Other(SLong east) {
    // The counter gives each aircraft in a test its own uid.
    const auto uid = static_cast<UWord>(kOthersUid + others_++);
    return Fighter(uid, assesstest::kLuftwaffeSide, {east, assesstest::kHeight, 0});
  }
  // The mobile aircraft list in this order.
  static void AircraftList(const std::vector<AirStruc*>& list) {
    MobileItem::ACList = list.empty() ? nullptr : list.front();
    for (size_t i = 0; i < list.size(); ++i) {
      // The last aircraft gets a null link, which ends the walk and cuts any link left from an
      // earlier list.
      list[i]->nextmobile = i + 1 < list.size() ? list[i + 1] : nullptr;
    }
  }
  // Both the quit prompt and a flak barrage close the menus, so this counts the two together.
  static int CloseMenus() { return movetest::CountOf("close menus"); }
  int Flak() const {
    int n = 0;
    for (const Effect& e : Effects()) {
      if (e.effect == EFFECT_FLAK && e.it == player_) ++n;
    }
    return n;
  }

  TestAircraft* player_ = nullptr;
  int others_ = 0;
};

// ---- Reset ----

TEST_F(AiObjectTest, ResetAIClearsTheSweepTheDelaysAndTheKnownAircraftOnly) {
  AirStruc known, member, near;
  // The view point is only held, never read here: any address stands for one.
  ViewPoint* view = reinterpret_cast<ViewPoint*>(&near);
  const ai::DecisionAI* captured = &ai::Decide(ai::Decision::DoNothing);
  known_aircraft::Add(&known);
  // The fields start with values other than those a reset writes, so a cleared field can be told
  // from an untouched one.
  Art_Int.TestGunsDelay = 300;
  Art_Int.QuitPromptDelay = 400;
  Art_Int.CapturedDecision = captured;
  Art_Int.View = view;
  Art_Int.ACArrayInd = 55;
  Art_Int.MemberListInd = 3;
  Art_Int.CollisionCountdown = 9;
  Art_Int.MemberList.fill(&member);
  Art_Int.MemberDist.fill(7.0f);
  Art_Int.NearPlayerList.fill(&near);
  Art_Int.CollisionCheckList.fill(&near);
  Art_Int.QuitPromptTime = 36000;

  ai::ResetAI();

  for (SLong i = 0; i < known_aircraft::kEntries; ++i) EXPECT_EQ(known_aircraft::At(i), nullptr);
  EXPECT_EQ(Art_Int.TestGunsDelay, 0);
  EXPECT_EQ(Art_Int.QuitPromptDelay, 0);
  EXPECT_EQ(Art_Int.ACArrayInd, 0);
  EXPECT_EQ(Art_Int.MemberListInd, 0);
  EXPECT_EQ(Art_Int.CollisionCountdown, 0);
  for (AirStruc* m : Art_Int.MemberList) EXPECT_EQ(m, nullptr);
  // Left as they were.
  EXPECT_EQ(Art_Int.CapturedDecision, captured);
  EXPECT_EQ(Art_Int.View, view);
  for (float d : Art_Int.MemberDist) EXPECT_EQ(d, 7.0f);
  for (AirStruc* n : Art_Int.NearPlayerList) EXPECT_EQ(n, &near);
  for (AirStruc* c : Art_Int.CollisionCheckList) EXPECT_EQ(c, &near);
  EXPECT_EQ(Art_Int.QuitPromptTime, 36000);
}

TEST_F(AiObjectTest, AResynchronisationRestartsTheSweepAndStopsTheDelays) {
  AirStruc known;
  known_aircraft::Add(&known);
  Art_Int.TestGunsDelay = 300;
  Art_Int.QuitPromptDelay = 400;
  Art_Int.ACArrayInd = 55;
  Art_Int.MemberListInd = 3;
  Art_Int.CollisionCountdown = 9;
  ai::ResyncAI();
  // Here a resynchronisation differs from ResetAI, which leaves this index at 0 and also empties
  // the known aircraft table.
  EXPECT_EQ(Art_Int.MemberListInd, -1);
  EXPECT_EQ(Art_Int.ACArrayInd, 0);
  EXPECT_EQ(Art_Int.CollisionCountdown, 0);
  EXPECT_EQ(Art_Int.TestGunsDelay, 0);
  EXPECT_EQ(Art_Int.QuitPromptDelay, 0);
  // Counting the matches shows that the aircraft was neither dropped nor entered twice.
  SLong stillKnown = 0;
  for (SLong i = 0; i < known_aircraft::kEntries; ++i)
    stillKnown += known_aircraft::At(i) == &known;
  EXPECT_EQ(stillKnown, 1);
}

TEST_F(AiObjectTest, TheWorldReachesTheAIGlobalThroughItsHooks) {
  AirStruc known;
  const AiHooks& hooks = GetAiHooks();
  hooks.addKnownAircraft(&known);
  // The slot is searched for rather than assumed, and kept so that the same entry can be checked
  // after the reset.
  SLong slot = -1;
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    if (hooks.knownAircraft(i) == &known) slot = i;
  }
  EXPECT_GE(slot, 0);
  // The landing code passes its bookkeeping value: the quit prompt's delay.
  hooks.setLandingBookkeeping(1000);
  EXPECT_EQ(Art_Int.QuitPromptDelay, 1000);
  hooks.instanceStart();
  // With the setup's clock of 4 the first prompt is due at 18004, so the tick below does not reach
  // it.
  EXPECT_EQ(Art_Int.QuitPromptTime, World_Tick.frameClock + 18000);
  ViewPoint* view = reinterpret_cast<ViewPoint*>(&known);
  hooks.setViewPoint(view);
  EXPECT_EQ(Art_Int.View, view);
  // A tick through the hook counts the delay down.
  hooks.aiTick();
  EXPECT_EQ(Art_Int.QuitPromptDelay, 1000 - FrameTime());
  hooks.checkCollisions();
  // The first call of a sweep builds the lists and handles entry 15, which leaves the countdown at
  // 15.
  EXPECT_EQ(Art_Int.CollisionCountdown, 15);
  // Both resets: the battlefield loader's and the instance's.
  hooks.resetAI();
  EXPECT_EQ(hooks.knownAircraft(slot), nullptr);
  EXPECT_EQ(Art_Int.QuitPromptDelay, 0);
  known_aircraft::Add(&known);
  Art_Int.TestGunsDelay = 50;
  hooks.resetArtInt();
  EXPECT_EQ(Art_Int.TestGunsDelay, 0);
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) EXPECT_EQ(hooks.knownAircraft(i), nullptr);
}

// ---- Obstacle pass ----

TEST_F(AiObjectTest, ObstaclePassSkipsFallenFlaggedAndSpareAircraft) {
  struct Case {
    // The upper bits decide: 0x10 and 0x80 are checked, while 0x20, 0x30 and 0x40 are passed over.
    // 0x0F changes nothing.
    UByte head;
    // A spare aircraft is skipped even when its head byte is 0.
    SLong movecode;
    bool checked;
  };
  const Case cases[] = {
      {0x00, AUTO_FOLLOWWP, true},  {0x10, AUTO_FOLLOWWP, true},   // state 1 flies on
      {0x0F, AUTO_FOLLOWWP, true},                                 // low bits play no part
      {0x20, AUTO_FOLLOWWP, false}, {0x30, AUTO_FOLLOWWP, false},  // shot down, dead
      {0x40, AUTO_FOLLOWWP, false}, {0x80, AUTO_FOLLOWWP, true},
      {0x00, AUTO_SPAREAC, false},  {0x00, AUTO_COMBAT, true},
  };
  std::vector<AirStruc*> list;
  std::vector<AirStruc*> expected;
  for (const Case& c : cases) {
    TestAircraft* a = Other(1000);
    a->SetAnimByte(aircraft_anim::ANIM_HEAD, c.head);
    a->SetMoveCode(static_cast<int>(c.movecode));
    list.push_back(a);
    if (c.checked) expected.push_back(a);
  }
  AircraftList(list);
  ai::ObstaclePass();
  // Comparing whole vectors also fixes the order, which is that of the aircraft list.
  EXPECT_EQ(Obstacles(), expected);
}

TEST_F(AiObjectTest, ObstaclePassRunsOnlyWhenTheSweepIsBackAtItsStart) {
  struct Case {
    art_int::SweepStep step;
    bool runs;
  };
  const Case cases[] = {
      {&SweepEnds, true},
      {&SweepFirstEntryBusy, false},
      {&SweepOtherEntryDone, false},
      {&SweepMidway, false},
  };
  TestAircraft* a = Other(1000);
  AircraftList({a});
  for (const Case& c : cases) {
    Obstacles().clear();
    art_int::SetSweepStep(c.step);
    // The second case starts from the indices 0 and 0 left by the first and still runs no pass, so
    // the tick reads them after the step has moved them.
    ai::AITick();
    EXPECT_EQ(Obstacles().size(), c.runs ? 1u : 0u);
  }
}

// With the real sweep: one aircraft of the known table every five ticks, so one obstacle pass
// in the 640 ticks of a full sweep.
TEST_F(AiObjectTest, ObstaclePassComesOnceAFullSweep) {
  // A null step brings back the real sweep in place of the setup's fixed one.
  art_int::SetSweepStep(nullptr);
  ai::ResetAI();
  TestAircraft* a = Other(1000);
  AircraftList({a});
  // At five ticks an entry, 640 ticks cover 128 entries.
  for (int i = 0; i < 640; ++i) ai::AITick();
  EXPECT_EQ(Obstacles().size(), 1u);
  for (int i = 0; i < 640; ++i) ai::AITick();
  EXPECT_EQ(Obstacles().size(), 2u);
}

// ---- Timed decisions ----

TEST_F(AiObjectTest, DelaysRunDownByTheTicksLengthAndStopAtZero) {
  // A delay of 10 with a frame of 4 goes to 6, then 2, then 0 on the third tick: the remainder is
  // cut off at zero and does not become -2.
  struct Case {
    SLong delay;
    SLong frame;
    int ticks;  // until it runs out
  };
  const Case cases[] = {{10, 4, 3}, {10, 8, 2}, {4, 4, 1}, {500, 4, 125}};
  for (bool guns : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.delay) + (guns ? " guns" : " quit"));
      SetFrameTime(c.frame);
      // A reference, so that the same checks follow whichever delay is being tested.
      SLong& delay = guns ? Art_Int.TestGunsDelay : Art_Int.QuitPromptDelay;
      guns ? ai::SetTestGunsDelay(c.delay) : ai::SetQuitPromptDelay(c.delay);
      for (int t = 1; t < c.ticks; ++t) {
        ai::AITick();
        EXPECT_EQ(delay, c.delay - t * c.frame);
      }
      ai::AITick();
      EXPECT_EQ(delay, 0);
      // One more tick shows that a delay that has run out stays at zero.
      ai::AITick();
      EXPECT_EQ(delay, 0);
    }
  }
}

TEST_F(AiObjectTest, RunOutDelaysAndThePromptPostTheirDecisionFromThePlayerToItself) {
  struct Case {
    const char* what;
    // Called after the records are cleared, so whatever is recorded comes from the single tick
    // that follows.
    void (*arm)();
    SLong script;
    ai::Decision decision;
  };
  const Case cases[] = {
      {"test guns", [] { ai::SetTestGunsDelay(4); }, 0xFF0000, ai::Decision::RealTestGuns},
      {"landed", [] { ai::SetQuitPromptDelay(4); }, 0x3B01, ai::Decision::SetupQuitContinue},
      {"prompt", [] { Art_Int.QuitPromptTime = World_Tick.frameClock; }, 0x3B01,
       ai::Decision::SetupQuitContinue},
  };
  // Static so that the observer, which captures nothing, can write to it. It is emptied for each
  // case.
  static std::vector<SLong> taken;
  ai::SetDecisionObserver(
      [](const ai::DecisionAI& d, AirStruc*, AirStruc*, AirStruc*) { taken.push_back(d.index); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assesstest::Calls().clear();
    taken.clear();
    c.arm();
    ai::AITick();
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(assesstest::Calls().size(), 1u);
    const RadioCall& call = assesstest::Calls().front();
    EXPECT_EQ(call.script, c.script);
    EXPECT_EQ(call.kind, 15);
    EXPECT_EQ(call.caller, player_);
    EXPECT_EQ(call.target, player_);
    EXPECT_EQ(call.callee, player_);
    // Without options the decision is not offered with the message; it runs at once.
    EXPECT_EQ(call.decision, 0);
    EXPECT_EQ(taken, std::vector<SLong>{static_cast<SLong>(c.decision)});
    // No second message follows: a spent delay stays at zero, and the prompt time has moved 18000
    // ahead.
    ai::AITick();
    EXPECT_EQ(assesstest::Calls().size(), 1u);
  }
}

TEST_F(AiObjectTest, RepeatingPromptMovesOn18000ATimeWhateverTheClocksLead) {
  Art_Int.QuitPromptTime = 0;
  // With 3960000 as 11:00, an hour is 360000 units and a second 100, so the interval of 18000 is
  // three minutes.
  World_Tick.frameClock = 3960000;  // 11:00, far ahead of the prompt time
  ai::AITick();
  EXPECT_EQ(Art_Int.QuitPromptTime, 18000);
  EXPECT_EQ(CloseMenus(), 1);
  ai::AITick();
  // The time moves from its own old value and not from the clock, so a prompt that lags far behind
  // fires again on the next tick.
  EXPECT_EQ(Art_Int.QuitPromptTime, 36000);
  EXPECT_EQ(CloseMenus(), 2);
  // Behind the prompt time: nothing; reaching it exactly: the next prompt.
  World_Tick.frameClock = 35999;
  ai::AITick();
  EXPECT_EQ(Art_Int.QuitPromptTime, 36000);
  EXPECT_EQ(CloseMenus(), 2);
  World_Tick.frameClock = 36000;
  ai::AITick();
  EXPECT_EQ(Art_Int.QuitPromptTime, 54000);
  EXPECT_EQ(CloseMenus(), 3);
}

// The instance clock is the time of day: the session's first prompt comes one interval after its
// start, not once a tick until a prompt time of 0 catches up; past midnight the interval starts
// again from the clock.
TEST_F(AiObjectTest, ThePromptComesOneIntervalIntoTheSessionAndAfterMidnight) {
  World_Tick.frameClock = 3960000;
  ai::InstanceStart();
  // These ticks advance the clock by 200 * 4 = 800, well short of the 18000 to the first prompt.
  for (int i = 0; i < 200; ++i) {
    ai::AITick();
    World_Tick.frameClock += 4;
  }
  EXPECT_EQ(CloseMenus(), 0);
  World_Tick.frameClock = 3960000 + 18000;
  ai::AITick();
  EXPECT_EQ(CloseMenus(), 1);
  EXPECT_EQ(Art_Int.QuitPromptTime, 3960000 + 36000);

  World_Tick.frameClock = 8;  // past midnight
  // The prompt time of 3996000 is now far ahead of the clock, so it is set to 8 + 18000 = 18008
  // without a prompt. A prompt time just ahead, as with 35999 against 36000, is left alone.
  ai::AITick();
  EXPECT_EQ(CloseMenus(), 1);
  EXPECT_EQ(Art_Int.QuitPromptTime, 18008);
  World_Tick.frameClock = 18008;
  ai::AITick();
  EXPECT_EQ(CloseMenus(), 2);
}

TEST_F(AiObjectTest, NoPlayerNoPostButTheClocksRunOn) {
  Persons2::PlayerGhostAC = nullptr;
  ai::SetTestGunsDelay(4);
  Art_Int.QuitPromptTime = 0;
  ai::AITick();
  // The delay is used up even though there was nobody to post to, so the decision is not held back
  // for a later player.
  EXPECT_EQ(Art_Int.TestGunsDelay, 0);
  EXPECT_EQ(Art_Int.QuitPromptTime, 18000);
  EXPECT_TRUE(assesstest::Calls().empty());
}

// ---- Flak over enemy territory ----

TEST_F(AiObjectTest, FlakBarrageOverFranceNeedsEveryCondition) {
  // Each row without a barrage departs in one respect from a row that has one, so its failure can
  // be put down to that condition. In multiplayer, game type 2 gets the barrage and type 1 does
  // not.
  struct Case {
    const char* what;
    bool setting;
    int side;
    SLong clock;
    bool multiplayer;
    SLong gameType;
    Coords3D at;
    bool barrage;
  };
  // X - Z is 11500000 here. In the row at the line it is 11500000 - 500000 = 11000000, which is
  // not enough, so the difference must be greater than that. The height must likewise exceed
  // 60960, which is 2000 * 30.48 cm.
  const Coords3D east{12000000, 300000, 500000};
  // This is 3993600, and a clock 4 units later gives no barrage.
  const SLong period = 512 * 7800;
  const Case cases[] = {
      {"all", true, 1, period, false, 0, east, true},
      {"game type 2", true, 1, period, true, 2, east, true},
      {"setting off", false, 1, period, false, 0, east, false},
      {"side 2", true, 2, period, false, 0, east, false},
      {"off the period", true, 1, period + 4, false, 0, east, false},
      {"other game type", true, 1, period, true, 1, east, false},
      {"X - Z at the line", true, 1, period, false, 0, {11500000, 300000, 500000}, false},
      {"at 2000 ft", true, 1, period, false, 0, {12000000, 60960, 500000}, false},
      {"just above", true, 1, period, false, 0, {12000000, 60961, 500000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effects().clear();
    // The close menus calls are kept in a record of their own, which also has to start empty for
    // each case.
    movetest::Calls().clear();
    TLX_Values.Do_You_Want_Flak_Over_France = c.setting;
    player_->SetNationality(c.side);
    player_->World = c.at;
    World_Tick.frameClock = c.clock;
    Multiplayer() = c.multiplayer;
    GameType() = c.gameType;
    ai::AITick();
    EXPECT_EQ(Flak(), c.barrage ? 1 : 0);
    EXPECT_EQ(CloseMenus(), c.barrage ? 1 : 0);
  }
}

// ---- Near lists and the collision sweep ----

TEST_F(AiObjectTest, PlayerAloneHasOnlyItselfNearAndNothingToCheck) {
  TestAircraft* far = Other(50000);  // exactly 500 m: not near
  AircraftList({player_, far});
  // Sixteen calls make a full sweep, so each entry of the check list has had its turn.
  for (int t = 0; t < 16; ++t) ai::CheckCollisions();
  EXPECT_EQ(Art_Int.NearPlayerList[0], player_);
  // The player is in the aircraft list as well, yet it appears in the near list just once, at
  // entry 0.
  for (size_t i = 1; i < Art_Int.NearPlayerList.size(); ++i) {
    EXPECT_EQ(Art_Int.NearPlayerList[i], nullptr) << i;
  }
  for (AirStruc* c : Art_Int.CollisionCheckList) EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(Pairs().empty());
}

TEST_F(AiObjectTest, AircraftAvoidingOrCoveringAreNearButNotChecked) {
  TestAircraft* plain = Other(1000);
  TestAircraft* cover = Other(2000);
  TestAircraft* avoiding = Other(3000);
  TestAircraft* colliding = Other(4000);
  // One unit inside the 50000 limit and on the other side of the player, so the distance counts
  // and not its sign.
  TestAircraft* last = Other(-49999);
  cover->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
  avoiding->ai.manoeuvre = MANOEUVRE_COLLISIONAVOIDANCE;
  colliding->ai.manoeuvre = MANOEUVRE_COLLIDE;
  // At 500 units the seen aircraft is well within range and first in the list, but it goes into
  // neither result.
  TestAircraft* seen = Other(500);
  Persons2::PlayerSeenAC = seen;
  AircraftList({seen, plain, player_, cover, avoiding, colliding, last});
  ai::BuildNearPlayerLists();
  const std::vector<AirStruc*> near(Art_Int.NearPlayerList.begin(),
                                    Art_Int.NearPlayerList.begin() + 8);
  // Entry 0 is the player and entry 1 stays empty, so the others begin at entry 2 in list order.
  // The three on special manoeuvres are still present here.
  EXPECT_EQ(near, (std::vector<AirStruc*>{player_, nullptr, plain, cover, avoiding, colliding, last,
                                          nullptr}));
  const std::vector<AirStruc*> checked(Art_Int.CollisionCheckList.begin(),
                                       Art_Int.CollisionCheckList.begin() + 4);
  // The check list keeps entry 0 empty and closes up over the skipped aircraft, so the last one
  // lands right behind the plain one.
  EXPECT_EQ(checked, (std::vector<AirStruc*>{nullptr, plain, last, nullptr}));
}

TEST_F(AiObjectTest, ListsStopAtTheirSizes) {
  std::vector<AirStruc*> list;
  // The offsets run from 1000 to 4900, so all 40 are in range and only the list sizes can leave
  // any out.
  for (int i = 0; i < 40; ++i) list.push_back(Other(1000 + 100 * i));
  AircraftList(list);
  ai::BuildNearPlayerLists();
  EXPECT_EQ(Art_Int.NearPlayerList[1], nullptr);
  // With two entries taken up at the front, 30 of the 40 fit into the near list, and the rest are
  // dropped without disturbing those already placed.
  for (size_t i = 2; i < 32; ++i) EXPECT_EQ(Art_Int.NearPlayerList[i], list[i - 2]) << i;
  EXPECT_EQ(Art_Int.CollisionCheckList[0], nullptr);
  // Entry 0 stays empty, which leaves room for the first 15.
  for (size_t k = 1; k < 16; ++k) EXPECT_EQ(Art_Int.CollisionCheckList[k], list[k - 1]) << k;
}

TEST_F(AiObjectTest, EachTickChecksTheNextEntryDownAgainstEveryNearAircraft) {
  std::vector<AirStruc*> list;
  // Fifteen aircraft fill the check list's entries 1 to 15 exactly, so list[14] sits in entry 15
  // and is the first to be checked.
  for (int i = 0; i < 15; ++i) list.push_back(Other(1000 + 100 * i));
  AircraftList(list);
  // Tick 1 builds the lists and checks entry 15 against the player and the 14 others.
  ai::CheckCollisions();
  // The near list holds the player and 15 others, and the aircraft is not paired with itself,
  // which gives 15 pairs.
  ASSERT_EQ(Pairs().size(), 15u);
  EXPECT_EQ(Pairs()[0], std::make_pair(list[14], static_cast<AirStruc*>(player_)));
  for (size_t i = 1; i < 15; ++i) {
    // Near entry 0 comes first as pair 0, the empty entry 1 yields no pair, and so pair i belongs
    // to list[i - 1].
    EXPECT_EQ(Pairs()[i], std::make_pair(list[14], list[i - 1])) << i;
  }
  // The lists stay as built for the sweep's 16 ticks, whatever the aircraft list does.
  AircraftList({});
  std::vector<AirStruc*> order;
  for (int t = 2; t <= 16; ++t) {
    Pairs().clear();
    ai::CheckCollisions();
    // The last tick of the sweep records no pairs, so the first one may be read only after this
    // test.
    if (!Pairs().empty()) order.push_back(Pairs().front().first);
    for (const auto& p : Pairs()) EXPECT_EQ(p.first, Pairs().front().first);
  }
  // Entries 14 down to 1; entry 0 is always empty, so tick 16 checks nothing.
  const std::vector<AirStruc*> down(list.rbegin() + 1, list.rend());
  EXPECT_EQ(order, down);
  // Tick 17 rebuilds from the (now empty) aircraft list.
  Pairs().clear();
  ai::CheckCollisions();
  EXPECT_TRUE(Pairs().empty());
  // Entry 2 is where the first aircraft other than the player would stand.
  EXPECT_EQ(Art_Int.NearPlayerList[2], nullptr);
  EXPECT_EQ(Art_Int.CollisionCountdown, 15);
}

TEST_F(AiObjectTest, MultiplayerSessionsHaveNoNearListsAndNoCollisionSweep) {
  TestAircraft* plain = Other(1000);
  AircraftList({plain});
  Multiplayer() = true;
  // Twice the length of a sweep, and the countdown never leaves 0.
  for (int t = 0; t < 32; ++t) ai::CheckCollisions();
  ai::BuildNearPlayerLists();
  EXPECT_TRUE(Pairs().empty());
  EXPECT_EQ(Art_Int.CollisionCountdown, 0);
  // This includes entry 0, which holds the player outside multiplayer. The direct call to build
  // the lists leaves them empty too.
  for (AirStruc* n : Art_Int.NearPlayerList) EXPECT_EQ(n, nullptr);
  for (AirStruc* c : Art_Int.CollisionCheckList) EXPECT_EQ(c, nullptr);
}

}  // namespace
