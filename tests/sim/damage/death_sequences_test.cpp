// The death of an aircraft: the death switch (the kill booked once, the player's packet and
// records), the death timer, the level-off and spiral to the ground and the death glide. The
// campaign, AI, network, sound, views and 3D engine are fakes that record what they are asked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/damage/death_sequences.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "sim/support/movement_test_support.h"

namespace {

using namespace movetest;
using namespace aircraft_anim;

constexpr ShapeNum kAircraftShape = 100;
constexpr ShapeNum kDeadShape = 101;
constexpr SLong kHigh = 300000;  // 3 km: GroundBelow asks nothing up there

struct Recorded {
  std::vector<std::pair<item*, item*>> kills;    // victim, hitter
  std::vector<std::string> events;               // "kind uid a b"
  std::vector<std::pair<UByte, UByte>> packets;  // code, first byte
  std::vector<RadioCall> radio;
  std::vector<SLong> marks;
  std::vector<AirStruc*> flightsKilled;
  std::vector<SLong> effects;
  int tracked = 0;
  int processed = 0;
  int removed = 0;
  int unfriendly = 0;
  int sagChecks = 0;
  int hud = 0;
  SLong hudSpeed = 0, hudHeight = 0;  // the last read-outs, in the record's units
  int engineSound = 0;
  int forgotten = 0;
  item* eventItem = nullptr;
  bool multiplayer = false;
  UWord deadTimeWord = 0;  // the aircraft shape's death word
  SLong ground = 0;
};
Recorded* g_rec = nullptr;

const ShapeHeader* Shape(ShapeNum shape) {
  static ShapeHeader aircraft;
  static ShapeHeader other;
  aircraft.AnimType = 1;
  aircraft.size = 40;
  aircraft.deathWord = g_rec != nullptr ? g_rec->deadTimeWord : 0;
  return shape == kAircraftShape ? &aircraft : &other;
}

class DeathTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    g_rec = &rec_;
    SetCurrentWorld(&world_);
    ActivateUIDTable();
    fighter_->WFields().SAGsubshape = kDeadShape;
    bomber_->WFields().SAGsubshape = kDeadShape;

    CampaignHooks c;
    c.addKill = [](item* victim, item* hitter) { g_rec->kills.emplace_back(victim, hitter); };
    c.trackDamage = [](AirStruc*) { ++g_rec->tracked; };
    c.processDamage = [](AirStruc*) { ++g_rec->processed; };
    c.raiseEventMark = [](AirStruc*, SLong level) { g_rec->marks.push_back(level); };
    c.doAllSAGChecks = [] { ++g_rec->sagChecks; };
    c.killWholeFlight = [](AirStruc* group) { g_rec->flightsKilled.push_back(group); };
    SetCampaignHooks(c);
    AiHooks ai;
    ai.removeFromGroup = [](AirStruc*) { ++g_rec->removed; };
    ai.setUnfriendly = [](AirStruc*, item* target) {
      if (target == nullptr) ++g_rec->unfriendly;
    };
    SetAiHooks(ai);
    NetHooks net;
    net.isMultiplayer = [] { return g_rec->multiplayer; };
    net.queueExtraPacket = [](UByte code, const UByte(&bytes)[5]) {
      g_rec->packets.emplace_back(code, bytes[0]);
    };
    SetNetHooks(net);
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& call) { g_rec->radio.push_back(call); };
    sound.updateEngineSound = [](AirStruc*, SLong, SLong, SLong) { ++g_rec->engineSound; };
    SetSoundHooks(sound);
    ViewsHooks views;
    views.setHudValues = [](SLong speed, SLong height, Angles, SLong) {
      ++g_rec->hud;
      g_rec->hudSpeed = speed;
      g_rec->hudHeight = height;
    };
    views.eventItem = [](ViewPoint*) { return g_rec->eventItem; };
    views.forgetEventItem = [](ViewPoint*, item* it) {
      if (it == g_rec->eventItem) ++g_rec->forgotten;
    };
    // The particle system shows every effect but the dead aircraft's own transient.
    views.startItemEffect = [](SLong effect, item*) {
      g_rec->effects.push_back(effect);
      return SLong{1};
    };
    SetViewsHooks(views);
    Engine3dHooks engine;
    engine.getShapeData = &Shape;
    SetEngine3dHooks(engine);
    LandscapeHooks land;
    land.groundLevelAt = [](const Coords3D&) { return g_rec->ground; };
    SetLandscapeHooks(land);
    world_events::SetSink([](const char* kind, UWord uid, SLong a, SLong b) {
      g_rec->events.push_back(std::string(kind) + " " + std::to_string(uid) + " " +
                              std::to_string(a) + " " + std::to_string(b));
    });
  }
  void TearDown() override {
    for (auto& a : aircraft_) ClearUIDEntry(a->UID());
    g_rec = nullptr;
  }

  // A flying aircraft of the type, entered under its UID, level at 3 km and 120 m/s.
  TestAircraft& Aircraft(const VehicleInit* type, UWord uid, UByte side = 1) {
    auto& a = aircraft_.emplace_back(std::make_unique<TestAircraft>(type, uid));
    a->shape = kAircraftShape;
    a->SetMoveCode(AUTO_FOLLOWWP);
    a->SetNationality(side);
    a->World = Coords3D{0x400000, kHigh, 0x400000};
    a->vel_ = 1200000;
    a->CalcVelXYZ();
    EXPECT_TRUE(SetUIDEntry(a.get()));
    return *a;
  }

  int CountEvents(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : rec_.events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  static UByte ItemState(const AirStruc& a) { return (Byte(a, ANIM_HEAD) >> 4) & 3; }

  Recorded rec_;
  World world_;
  std::vector<std::unique_ptr<TestAircraft>> aircraft_;
};

// ---- The death switch ----

struct SwitchCase {
  const char* name;
  UByte before;
  SLong request;
  SLong result;
  UByte after;
  size_t kills;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class DeathSwitchTest : public DeathTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DeathSwitchTest, SwitchesOnlyALivingAircraftAndBooksItsKillOnce) {
  const SwitchCase& c = GetParam();
  TestAircraft& a = Aircraft(fighter_.get(), 0x1300);
  a.SetMoveCode(c.before);
  a.ai.ManStep = 21;
  a.ai.aiflag = 1;
  EXPECT_EQ(SetDeathMovecode(a, c.request), c.result);
  EXPECT_EQ(a.MoveCode(), c.after);
  EXPECT_EQ(a.Nationality(), 1);
  EXPECT_EQ(rec_.kills.size(), c.kills);
  if (c.before == AUTO_SPAREAC || c.before == 52) {
    // Accepted without effect.
    EXPECT_EQ(a.Status.deaded, 0);
    EXPECT_EQ(a.ai.ManStep, 21);
    EXPECT_EQ(rec_.sagChecks, 0);
    return;
  }
  EXPECT_EQ(a.Status.deaded, 1);
  EXPECT_EQ(ItemState(a), 3);
  EXPECT_EQ(a.ai.ManStep, 0);
  EXPECT_EQ(a.ai.aiflag, 1);
  EXPECT_EQ(rec_.sagChecks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeathSwitchTest,
    ::testing::Values(
        SwitchCase{"route_to_death", AUTO_FOLLOWWP, AUTO_DEATHSEQUENCE, 1, AUTO_DEATHSEQUENCE, 1},
        SwitchCase{"route_to_glide", AUTO_FOLLOWWP, AUTO_DEATHGLIDE, 1, AUTO_DEATHGLIDE, 1},
        SwitchCase{"spare", AUTO_SPAREAC, AUTO_DEATHSEQUENCE, 1, AUTO_SPAREAC, 0},
        SwitchCase{"map_only", 52, AUTO_DEATHSEQUENCE, 1, 52, 0},
        SwitchCase{"crashing", AUTO_CRASHSKID, AUTO_DEATHSEQUENCE, 0, AUTO_CRASHSKID, 1},
        SwitchCase{"in_water", AUTO_HITWATER, AUTO_CRASHROLL, 0, AUTO_HITWATER, 1},
        SwitchCase{"same_code", AUTO_DEATHGLIDE, AUTO_DEATHGLIDE, 0, AUTO_DEATHGLIDE, 1},
        // In the air a pilotless request keeps the movecode that brings the aircraft down.
        SwitchCase{"pilotless_asked", AUTO_DEATHSEQUENCE, AUTO_NOPPILOT, 0, AUTO_DEATHSEQUENCE, 1},
        SwitchCase{"pilotless_in_the_air", AUTO_FOLLOWWP, AUTO_NOPPILOT, 1, AUTO_DEATHSEQUENCE, 1}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(DeathTest, ASecondHitNeitherRestartsTheSequenceNorBooksASecondKill) {
  // The shape gives a dead time of 0, which left a second request booking the kill again.
  for (UWord deathWord : {UWord{0}, UWord{0x0500}}) {
    rec_ = Recorded{};
    rec_.deadTimeWord = deathWord;
    TestAircraft& a = Aircraft(fighter_.get(), static_cast<UWord>(0x1300 + deathWord / 0x100));
    ASSERT_EQ(SetDeathMovecode(a, AUTO_DEATHSEQUENCE), 1);
    a.fly.pModel->deathlevelled = 1;
    a.fly.pModel->deathrollstep = 91;
    a.ai.spiralchosen = 1;
    EXPECT_EQ(SetDeathMovecode(a, AUTO_DEATHSEQUENCE), 0);
    EXPECT_EQ(SetDeathMovecode(a, AUTO_CRASHTUMBLE), 0);
    EXPECT_EQ(a.MoveCode(), AUTO_DEATHSEQUENCE);
    EXPECT_EQ(a.fly.pModel->deathlevelled, 1);
    EXPECT_EQ(a.fly.pModel->deathrollstep, 91);
    EXPECT_EQ(a.ai.spiralchosen, 1);
    EXPECT_EQ(rec_.kills.size(), 1u) << deathWord;
    EXPECT_EQ(CountEvents("kill "), 1) << deathWord;
    EXPECT_EQ(a.Status.deadtime, deathWord >> 8);
  }
}

TEST_F(DeathTest, TheKillGoesToTheLastHitterOrElseToTheAircraftItself) {
  TestAircraft& hitter = Aircraft(fighter_.get(), 0x1310, 2);
  struct Case {
    UWord lasthitter;
    bool byHitter;
  };
  const Case cases[] = {{0x1310, true}, {0, false}, {0x1377, false}, {0x3fff, false}};
  UWord uid = 0x1320;
  for (const Case& c : cases) {
    rec_.kills.clear();
    rec_.events.clear();
    TestAircraft& a = Aircraft(fighter_.get(), uid++);
    a.ai.lasthitter = c.lasthitter;
    SetDeathMovecode(a, AUTO_DEATHSEQUENCE);
    ASSERT_EQ(rec_.kills.size(), 1u);
    EXPECT_EQ(rec_.kills[0].first, &a);
    item* expected = c.byHitter ? static_cast<item*>(&hitter) : &a;
    EXPECT_EQ(rec_.kills[0].second, expected) << c.lasthitter;
    EXPECT_EQ(rec_.events.front(),
              "kill " + std::to_string(a.UID()) + " " + std::to_string(expected->UID()) + " 0");
  }
}

TEST_F(DeathTest, ALossIsBookedInTheDiaryExceptForThePlayersOwnAircraft) {
  struct Case {
    bool player;
    SLong typeofloss;
    bool booked;
  };
  const Case cases[] = {{false, 0, true}, {true, 0, false}, {true, 9, true}};
  UWord uid = 0x1330;
  for (const Case& c : cases) {
    rec_ = Recorded{};
    TestAircraft& a = Aircraft(fighter_.get(), uid++);
    a.leader = &a;  // still in a formation
    a.fly.pModel->typeofloss = c.typeofloss;
    Manual_Pilot.ControlledAC2 = c.player ? &a : nullptr;
    SetDeathMovecode(a, AUTO_DEATHSEQUENCE);
    EXPECT_EQ(rec_.tracked, c.booked ? 1 : 0);
    EXPECT_EQ(rec_.processed, c.booked ? 1 : 0);
    EXPECT_EQ(a.fly.pModel->donekillprocess, c.booked ? 1 : 0);
    // Out of combat and out of the formation either way.
    EXPECT_EQ(rec_.unfriendly, 1);
    EXPECT_EQ(rec_.removed, 2);
    EXPECT_EQ(rec_.kills.size(), 1u);
  }
  Manual_Pilot.ControlledAC2 = nullptr;
}

TEST_F(DeathTest, ThePlayersDeathTellsTheOtherPlayersHowHeDied) {
  struct Case {
    SLong request;
    UByte kind;
  };
  const Case cases[] = {{AUTO_DEATHSEQUENCE, 3}, {AUTO_SPIRAL2GROUND, 3}, {AUTO_CRASHSKID, 1},
                        {AUTO_HITWATER, 1},      {AUTO_CRASHROLL, 2},     {AUTO_CRASHTUMBLE, 0},
                        {AUTO_DEATHGLIDE, 0}};
  UWord uid = 0x1340;
  for (const Case& c : cases) {
    for (bool multiplayer : {true, false}) {
      rec_ = Recorded{};
      rec_.multiplayer = multiplayer;
      TestAircraft& seen = Aircraft(fighter_.get(), uid++);
      TestAircraft& ghost = Aircraft(fighter_.get(), uid++);
      Persons2::PlayerSeenAC = &seen;
      Persons2::PlayerGhostAC = &ghost;
      Manual_Pilot.controlmode = CONTROL_BY_MOVECODE;
      ASSERT_EQ(SetDeathMovecode(seen, c.request), 1);
      if (multiplayer) {
        ASSERT_EQ(rec_.packets.size(), 1u) << c.request;
        EXPECT_EQ(rec_.packets[0].first, 201);
        EXPECT_EQ(rec_.packets[0].second, c.kind) << c.request;
      } else {
        EXPECT_TRUE(rec_.packets.empty());
      }
      EXPECT_EQ(rec_.marks, std::vector<SLong>{6});
      EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_DYING);
      // The ghost dies with it.
      EXPECT_EQ(ghost.MoveCode(), c.request);
      EXPECT_EQ(ghost.Status.deaded, 1);
    }
  }
  Persons2::PlayerSeenAC = nullptr;
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(DeathTest, APilotlessAircraftStopsOnTheGroundUnlessTheGameKeepsTheDeadMoving) {
  // On its wheels: the aircraft rests on the ground below it.
  TestAircraft& a = Aircraft(fighter_.get(), 0x1350);
  a.World.Y = 5000;
  rec_.ground = 5000;
  SetDeathMovecode(a, AUTO_NOPPILOT);
  EXPECT_EQ(a.MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(a.vel_, 0);
  EXPECT_EQ(a.vel_x, 0);
  EXPECT_EQ(a.vel_y, 0);
  EXPECT_EQ(a.vel_z, 0);
  // A wreck on the ground that is asked again stops too.
  TestAircraft& wreck = Aircraft(fighter_.get(), 0x1352);
  wreck.World.Y = 5000;
  wreck.SetMoveCode(AUTO_CRASHSKID);
  SetDeathMovecode(wreck, AUTO_NOPPILOT);
  EXPECT_EQ(wreck.MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(wreck.vel_, 0);
  NetHooks net = GetNetHooks();
  net.keepDeadMoving = [] { return true; };
  SetNetHooks(net);
  TestAircraft& b = Aircraft(fighter_.get(), 0x1351);
  b.World.Y = 5000;
  SetDeathMovecode(b, AUTO_NOPPILOT);
  EXPECT_EQ(b.MoveCode(), AUTO_NOPPILOT);
  EXPECT_EQ(b.vel_, 1200000);
}

TEST_F(DeathTest, APilotlessAircraftInTheAirSpiralsDownToTheGround) {
  // Blown apart or without its pilot at 1 km: it left 155 m and 4.5 km above the ground standing
  // still in the air for the rest of the mission.
  rec_.ground = 2000;
  TestAircraft& a = Aircraft(fighter_.get(), 0x1353);
  a.World.Y = 100000;
  ASSERT_EQ(SetDeathMovecode(a, AUTO_NOPPILOT), 1);
  EXPECT_EQ(a.MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_EQ(a.vel_, 1200000);
  EXPECT_EQ(CountEvents("kill "), 1);
  // It flies on down by its death sequence, no level-off first, and reaches the ground.
  rec_.events.clear();
  int frame = 0;
  for (; frame < 20000 && CountEvents("crash ") == 0; ++frame) {
    Math_Lib.SyncRandomDraws();
    AutoDeathSequence(a, world_);
  }
  ASSERT_EQ(CountEvents("crash "), 1) << "still in the air after " << frame << " frames";
  EXPECT_EQ(CountEvents("levelled "), 0);
  EXPECT_EQ(CountEvents("spiral "), 1);
  EXPECT_LE(a.World.Y, rec_.ground + 300);
  // Asked again on the way down, it keeps falling.
  TestAircraft& b = Aircraft(fighter_.get(), 0x1354);
  b.World.Y = 100000;
  ASSERT_EQ(SetDeathMovecode(b, AUTO_DEATHSEQUENCE), 1);
  EXPECT_EQ(SetDeathMovecode(b, AUTO_NOPPILOT), 0);
  EXPECT_EQ(b.MoveCode(), AUTO_DEATHSEQUENCE);
  EXPECT_EQ(b.vel_, 1200000);
}

TEST_F(DeathTest, ThePlayerIsOfferedTheEndOnlyWhenNoEnemyIsLeftNearHim) {
  TestAircraft& ghost = Aircraft(fighter_.get(), 0x1360, 1);
  Persons2::PlayerGhostAC = &ghost;
  TestAircraft& first = Aircraft(bomber_.get(), 0x1361, 2);
  TestAircraft& second = Aircraft(bomber_.get(), 0x1362, 2);
  TestAircraft& last = Aircraft(bomber_.get(), 0x1363, 2);
  ghost.nextmobile = &first;
  first.nextmobile = &second;
  second.nextmobile = &last;
  MobileItem::ACList = &ghost;
  // An enemy still flies 15 km away: no offer.
  last.World.X += 1500000;
  SetDeathMovecode(first, AUTO_DEATHSEQUENCE);
  EXPECT_TRUE(rec_.radio.empty());
  // Beyond 16 km it no longer counts, nor does the dead one beside the player.
  last.World.X += 200000;
  SetDeathMovecode(second, AUTO_DEATHSEQUENCE);
  ASSERT_EQ(rec_.radio.size(), 1u);
  EXPECT_EQ(rec_.radio[0].script, 0x3B01);
  EXPECT_EQ(rec_.radio[0].kind, 15);
  EXPECT_EQ(rec_.radio[0].caller, &ghost);
  EXPECT_EQ(rec_.radio[0].target, &ghost);
  EXPECT_EQ(rec_.radio[0].callee, &ghost);
  EXPECT_EQ(rec_.radio[0].decision, ItemPtr_SetupQuitContinue);
  // An aircraft of the player's own side brings none.
  TestAircraft& own = Aircraft(fighter_.get(), 0x1364, 1);
  SetDeathMovecode(own, AUTO_DEATHSEQUENCE);
  EXPECT_EQ(rec_.radio.size(), 1u);
  MobileItem::ACList = nullptr;
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(DeathTest, KillAndLogMarksAnAircraftShotDownInTheAirOnlyAboveItsGround) {
  struct Case {
    SLong height;
    SLong request;
    UByte state;
    bool result;
  };
  const Case cases[] = {{kHigh, AUTO_DEATHSEQUENCE, 2, true},
                        {10000, AUTO_DEATHSEQUENCE, 3, true},
                        {10001, AUTO_CRASHTUMBLE, 2, true},
                        // Pilotless in the air it goes down as shot down; on the ground it
                        // stops there, dead.
                        {kHigh, AUTO_NOPPILOT, 2, true},
                        {0, AUTO_NOPPILOT, 3, true}};
  UWord uid = 0x1370;
  for (const Case& c : cases) {
    rec_ = Recorded{};
    TestAircraft& a = Aircraft(fighter_.get(), uid++);
    a.World.Y = c.height;
    a.fly.pModel->GroundLevelCache = 0;
    EXPECT_EQ(KillAircraftAndLog(a, static_cast<UByte>(c.request)), c.result);
    EXPECT_EQ(ItemState(a), c.state) << c.height << " " << c.request;
    // The diary tracks around the switch (and once more inside it for the loss).
    EXPECT_EQ(rec_.tracked, 2);
    EXPECT_EQ(rec_.processed, 2);
  }
  TestAircraft& dying = Aircraft(fighter_.get(), uid++);
  SetDeathMovecode(dying, AUTO_DEATHSEQUENCE);
  EXPECT_FALSE(KillAircraftAndLog(dying, AUTO_DEATHSEQUENCE));
}

// ---- The death timer ----

struct TimerCase {
  const char* name;
  UByte itemstate;
  bool headFlag;
  bool inAir;
  bool seen;
  bool finished;
};
void PrintTo(const TimerCase& c, std::ostream* os) {
  *os << c.name;
}

class DeathTimerTest : public DeathTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(DeathTimerTest, FinishesAfterAMinuteAnAircraftNotShownDead) {
  const TimerCase& c = GetParam();
  transient_manager::ResetForTests();
  TestAircraft& a = Aircraft(fighter_.get(), 0x1380);
  // The airborne handlers' last call comes on the frame the aircraft strikes the ground, after
  // the landing effects have chosen its crash; until then the timer waits (below).
  const UByte dying = c.inAir ? AUTO_CRASHTUMBLE : AUTO_DEATHSEQUENCE;
  a.SetMoveCode(dying);
  if (c.inAir) a.World.Y = rec_.ground;
  SetByte(a, ANIM_HEAD, static_cast<UByte>((c.itemstate << 4) | (c.headFlag ? 0x40 : 0)));
  if (c.seen) Persons2::PlayerSeenAC = &a;
  rec_.eventItem = &a;
  a.fly.pModel->deathtimer = 5996;
  DeathTimer(a, c.inAir);
  // 6000 is not yet past the minute.
  EXPECT_EQ(a.fly.pModel->deathtimer, 6000);
  EXPECT_EQ(a.MoveCode(), dying);
  DeathTimer(a, c.inAir);
  EXPECT_EQ(a.fly.pModel->deathtimer, c.seen ? 6004 : 0x8000);
  EXPECT_EQ(a.MoveCode(), c.finished ? UByte{AUTO_NOPPILOT} : dying);
  int wrecks = 0;
  for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) {
    if (!t->IsDead() && t->MoveCode() == MOBILE_DEADAC) {
      ++wrecks;
      EXPECT_EQ(t->shape, kDeadShape);
    }
  }
  EXPECT_EQ(wrecks, c.finished && c.inAir ? 1 : 0);
  const bool stopped = c.finished && !c.inAir;
  EXPECT_EQ(a.vel_ == 0, stopped);
  EXPECT_EQ(a.vel_z == 0, stopped);
  if (stopped) {
    EXPECT_EQ(Byte(a, ANIM_HEAD) & 0x70, 0x70);
  }
  EXPECT_EQ(rec_.forgotten, stopped ? 1 : 0);
  // Finished once: later frames change nothing.
  const SLong timer = a.fly.pModel->deathtimer;
  a.SetMoveCode(AUTO_CRASHSKID);
  DeathTimer(a, c.inAir);
  if (!c.seen) {
    EXPECT_EQ(a.fly.pModel->deathtimer, timer);
  }
  EXPECT_EQ(a.MoveCode(), AUTO_CRASHSKID);
  Persons2::PlayerSeenAC = nullptr;
  transient_manager::ResetForTests();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeathTimerTest,
    ::testing::Values(TimerCase{"shot_down_in_air", 2, false, true, false, true},
                      TimerCase{"shot_down_on_ground", 2, false, false, false, true},
                      TimerCase{"alive_state_on_ground", 0, false, false, false, true},
                      TimerCase{"shown_dead", 3, false, true, false, false},
                      TimerCase{"head_flag", 2, true, false, false, false},
                      TimerCase{"players_seen_aircraft", 2, false, true, true, false}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(DeathTest, AGlideFromHighUpOutlastsTheMinuteAndIsFinishedWhereItComesDown) {
  // Out of fuel at 8 km: the glide takes longer than the death timer's minute. Finished in the
  // air, it stopped 2.7 km up and hung there for good.
  transient_manager::ResetForTests();
  TestAircraft& a = Aircraft(fighter_.get(), 0x1388);
  a.World.Y = 800000;
  a.fly.pModel->GroundLevelCache = 0;
  ASSERT_TRUE(KillAircraftAndLog(a, AUTO_DEATHGLIDE));
  rec_.events.clear();
  int frame = 0;
  for (; frame < 20000 && CountEvents("crash ") == 0; ++frame) {
    Math_Lib.SyncRandomDraws();
    AutoDeathGlide(a, world_);
    ASSERT_TRUE(CountEvents("crash ") == 1 || a.MoveCode() == AUTO_DEATHGLIDE)
        << "stopped " << a.World.Y << " above the ground after " << frame << " frames";
  }
  ASSERT_EQ(CountEvents("crash "), 1) << "still in the air after " << frame << " frames";
  EXPECT_GT(frame, 1500) << "down within the minute: the timer was not tested";
  EXPECT_EQ(a.World.Y, rec_.ground);
  // No wreck took its place on the way down.
  for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) {
    EXPECT_NE(t->MoveCode(), MOBILE_DEADAC);
  }
  transient_manager::ResetForTests();
}

// ---- The level-off and the spiral ----

TEST_F(DeathTest, ADyingAircraftLevelsOffSpiralsAndReachesTheGround) {
  TestAircraft& a = Aircraft(fighter_.get(), 0x1390);
  a.World.Y = 200000;
  a.pitch = ANGLES(-0x1800);  // 34 degrees down
  a.roll = ANGLES(0x3000);    // 67 degrees of bank
  a.CalcVelXYZ();
  rec_.ground = 1000;
  ASSERT_EQ(SetDeathMovecode(a, AUTO_DEATHSEQUENCE), 1);
  rec_.events.clear();
  Model& m = *a.fly.pModel;
  int frame = 0;
  int levelledAt = -1;
  int spiralAt = -1;
  for (; frame < 20000 && CountEvents("crash ") == 0; ++frame) {
    Math_Lib.SyncRandomDraws();
    AutoDeathSequence(a, world_);
    if (levelledAt < 0 && m.deathlevelled != 0) {
      levelledAt = frame;
      EXPECT_LE(std::abs(AngleSigned(a.pitch)), 2730);
      EXPECT_LE(std::abs(AngleSigned(a.roll)), 5460);
      // No death timer while levelling off.
      EXPECT_EQ(m.deathtimer, 0);
      EXPECT_EQ(a.ai.spiralchosen, 0);
    }
    if (spiralAt < 0 && a.ai.spiralchosen != 0) spiralAt = frame;
  }
  ASSERT_GT(levelledAt, 0) << "levelled on the first frame: nothing tested";
  EXPECT_EQ(spiralAt, levelledAt + 1);
  ASSERT_EQ(CountEvents("crash "), 1) << "no ground after " << frame << " frames";
  // It struck the ground in one piece: it blows up there.
  const std::string uid = std::to_string(a.UID());
  EXPECT_EQ(rec_.events.back(), "explode " + uid + " " + uid + " 1");
  EXPECT_EQ(a.World.Y, rec_.ground);
  // The spiral pitch was reached on the way down, and the timer ran from the spiral on.
  const std::set<UWord> pitches = {0xD555, 0xCE39, 0xC71C, 0xC000};
  EXPECT_TRUE(pitches.count(m.deathpitch) == 1);
  EXPECT_EQ(m.deathtimer, (frame - spiralAt) * 4);
  const std::vector<std::string> order = {"levelled", "spiral", "crash", "explode"};
  size_t at = 0;
  for (const std::string& e : rec_.events) {
    if (at < order.size() && e.rfind(order[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, order.size());
}

TEST_F(DeathTest, TheSpiralTurnsAwayFromTheLostWingAndAtRandomWithBoth) {
  struct Case {
    const ComplexPlaneInit* type;
    UByte left;
    UByte right;
    int sign;    // of both steps; 0: either
    SWord roll;  // expected step, 0 for any of the type's table
  };
  const Case cases[] = {{bomber_.get(), 255, 0, -1, 183},
                        {bomber_.get(), 0, 255, 1, 183},
                        {fighter_.get(), 255, 0, -1, 0},
                        {fighter_.get(), 0, 255, 1, 0},
                        {fighter_.get(), 250, 0, -1, 0}};
  UWord uid = 0x13a0;
  for (const Case& c : cases) {
    for (int i = 0; i < 12; ++i) {
      Math_Lib.SyncRandomDraws();
      TestAircraft& a = Aircraft(c.type, uid++);
      a.SetAnimByte(LEFTWINGOUT, c.left);
      a.SetAnimByte(RIGHTWINGOUT, c.right);
      a.SetMoveCode(AUTO_DEATHSEQUENCE);
      AutoDeathSequence(a, world_);
      const Model& m = *a.fly.pModel;
      ASSERT_EQ(a.ai.spiralchosen, 1);
      // The lost wing leaves no level-off.
      EXPECT_EQ(m.deathlevelled, 0);
      EXPECT_EQ(m.deathrollstep > 0 ? 1 : -1, c.sign) << int{c.left} << " " << int{c.right};
      EXPECT_EQ(m.deathhdgstep > 0 ? 1 : -1, c.sign);
      if (c.roll != 0) {
        EXPECT_EQ(std::abs(m.deathrollstep), c.roll);
        EXPECT_EQ(std::abs(m.deathhdgstep), 91);
      }
      // The longer countdown with a wing gone: no steering yet.
      EXPECT_EQ(a.manoeuvretime, 96);
    }
  }
}

TEST_F(DeathTest, WithBothOuterWingsTheSpiralDirectionAndShapeAreDrawn) {
  for (const ComplexPlaneInit* type : {fighter_.get(), bomber_.get()}) {
    std::set<int> signs;
    std::set<UWord> pitches;
    for (UWord i = 0; i < 40; ++i) {
      Math_Lib.SyncRandomDraws();
      TestAircraft& a =
          Aircraft(type, static_cast<UWord>(0x13c0 + i + (type == bomber_.get()) * 64));
      a.fly.pModel->deathlevelled = 1;
      a.SetMoveCode(AUTO_DEATHSEQUENCE);
      AutoDeathSequence(a, world_);
      const Model& m = *a.fly.pModel;
      EXPECT_EQ((m.deathrollstep > 0), (m.deathhdgstep > 0));
      signs.insert(m.deathrollstep > 0 ? 1 : -1);
      pitches.insert(m.deathpitch);
      EXPECT_EQ(a.manoeuvretime, 46);
    }
    EXPECT_EQ(signs.size(), 2u);
    // The fighter has four spirals, the bomber three (the -90 degree dive is the fighters').
    EXPECT_EQ(pitches.count(0xC000), type == fighter_.get() ? 1u : 0u);
    EXPECT_GE(pitches.size(), 3u);
  }
}

TEST_F(DeathTest, AnUnknownSpiralPitchFallsBackToTheShallowSpiral) {
  TestAircraft& a = Aircraft(fighter_.get(), 0x1450);
  a.SetMoveCode(AUTO_DEATHSEQUENCE);
  a.fly.pModel->deathlevelled = 1;
  a.ai.spiralchosen = 1;
  a.fly.pModel->deathpitch = 0x1234;
  const Angles hdg = a.hdg;
  AutoDeathSequence(a, world_);
  const Model& m = *a.fly.pModel;
  EXPECT_EQ(m.deathpitch, 0xD555);
  EXPECT_EQ(std::abs(m.deathrollstep), 36);
  EXPECT_EQ(std::abs(m.deathhdgstep), 36);
  // Steered at once (the countdown had run out): pitching down.
  EXPECT_LT(AngleSigned(a.pitch), 0);
  EXPECT_NE(a.hdg, hdg);
}

TEST_F(DeathTest, ThePlayersSpiralShowsOnTheHudAndInTheEngineSound) {
  TestAircraft& a = Aircraft(fighter_.get(), 0x1460);
  Persons2::PlayerSeenAC = &a;
  a.SetMoveCode(AUTO_DEATHSEQUENCE);
  a.fly.pModel->deathlevelled = 1;
  a.fly.pModel->deathtimer = 7000;
  for (int i = 0; i < 3; ++i) AutoDeathSequence(a, world_);
  EXPECT_EQ(rec_.hud, 3);
  // The record's own speed and height (cm), as every other caller passes them: the spiral slows
  // the aircraft by a twentieth a step and it falls a little, no 1000th or feet.
  EXPECT_GT(rec_.hudSpeed, a.vel_);
  EXPECT_LT(rec_.hudSpeed, a.vel_ * 11 / 10);
  EXPECT_NEAR(rec_.hudHeight, a.World.Y, kHigh / 10);
  EXPECT_EQ(rec_.engineSound, 3);
  // The player's aircraft is never finished by the timer.
  EXPECT_EQ(a.MoveCode(), AUTO_DEATHSEQUENCE);
  Persons2::PlayerSeenAC = nullptr;
}

// ---- The death glide ----

TEST_F(DeathTest, AGlideTurnsHomeOrElseKeepsItsOwnHeading) {
  item home;
  home.World = Coords3D{0x400000 + 2000000, 0, 0x400000};  // due east (heading 0x4000)
  for (bool withHome : {true, false}) {
    TestAircraft& a = Aircraft(bomber_.get(), withHome ? 0x1470 : 0x1471);
    a.SetMoveCode(AUTO_DEATHGLIDE);
    a.hdg = ANGLES(0x1000);
    a.ai.homebase = withHome ? &home : nullptr;
    // What another aircraft left in the heading cell.
    Intercept().hdg = ANGLES(0xC000);
    for (int i = 0; i < 100; ++i) {
      AutoDeathGlide(a, world_);
      if (!withHome) Intercept().hdg = ANGLES(0xC000);
    }
    if (withHome) {
      EXPECT_GT(AngleSigned(a.hdg), 0x1000);
      EXPECT_LE(AngleSigned(a.hdg), 0x4000);
    } else {
      EXPECT_EQ(a.hdg, ANGLES(0x1000));
      EXPECT_EQ(a.roll, ANGLES_0Deg);
    }
    // 45 degrees down, gliding on and dying.
    EXPECT_LT(AngleSigned(a.pitch), 0);
    EXPECT_LT(a.World.Y, kHigh);
    EXPECT_EQ(a.fly.pModel->deathtimer, 400);
  }
}

TEST_F(DeathTest, AGroupGlidingIntoTheGroundExplodesAndItsFlightIsKilledOnce) {
  TestAircraft& group = Aircraft(bomber_.get(), 0x1200 + 5);
  group.fly.numinsag = 3;
  group.SetMoveCode(AUTO_DEATHGLIDE);
  group.World.Y = 500;
  rec_.ground = 800;
  AutoDeathGlide(group, world_);
  EXPECT_EQ(group.World.Y, 800);
  EXPECT_EQ(rec_.flightsKilled, std::vector<AirStruc*>{&group});
  EXPECT_EQ(std::count(rec_.effects.begin(), rec_.effects.end(), EFFECT_BIGEXPLOSION), 1);
  EXPECT_EQ(CountEvents("crash "), 0);
  // The group is gone: it does not blow up again.
  EXPECT_EQ(group.MoveCode(), AUTO_NOPPILOT);

  // A single aircraft hands its impact to the landing effects instead.
  TestAircraft& single = Aircraft(bomber_.get(), 0x1480);
  single.SetMoveCode(AUTO_DEATHGLIDE);
  single.World.Y = 500;
  AutoDeathGlide(single, world_);
  EXPECT_EQ(rec_.flightsKilled.size(), 1u);
  EXPECT_EQ(CountEvents("crash " + std::to_string(0x1480) + " 5 0"), 1);
}

}  // namespace
