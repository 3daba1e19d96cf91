// The small movecodes: resurrection in a multiplayer battle, waiting for the take-off time,
// the hand-back to route following and straight flight.

#include "flight/device_aero.h"
#include "sim/support/movement_test_support.h"
#include "sim/movement/movecode.h"
#include "sim/movement/small_movecodes.h"
#include "world/flight_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {

using movetest::Calls;
using movetest::CountOf;
using movetest::IndexOf;
using movetest::MovementTest;
using movetest::Note;
using movetest::TestAircraft;

// The multiplayer session of a test.
struct MovecodeSession {
  // While this is true, AutoResurrect does its one-time setup and then clears it. The end of the
  // climb sets it again for the next resurrection.
  bool firstFrame = true;
  // One bit for each slot, the lowest for slot 0: 0x0b means slots 0, 1 and 3.
  UByte present = 0;
  UWord uids[8] = {};
  SLong own = 0;
  bool multiplayer = false;
  SLong fighterKind = 0;
};
// The hooks below are lambdas without captures, so they reach the session through this global.
MovecodeSession g_session;

class SmallMovecodesTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    g_session = MovecodeSession{};
    // A new NetHooks is filled in, not a copy of the current one, so no hook set by an earlier
    // test carries over.
    NetHooks net;
    net.firstResurrectFrame = [] { return g_session.firstFrame; };
    net.setFirstResurrectFrame = [](bool on) { g_session.firstFrame = on; };
    net.playersPresent = [] { return g_session.present; };
    // The mask keeps the index inside the eight entries of uids.
    net.playerAircraftUID = [](SLong slot) { return g_session.uids[slot & 7]; };
    net.localPlayerSlot = [] { return g_session.own; };
    net.isMultiplayer = [] { return g_session.multiplayer; };
    net.fighterKind = [] { return g_session.fighterKind; };
    // Hooks that act on the game only note their names, which lets the tests check both which
    // calls were made and in what order.
    net.repairAircraft = [](AirStruc*) {
      Note("repair");
      return SLong{0};
    };
    net.resetPlayerAircraft = [] { Note("reset player"); };
    net.clearResurrectSlot = [] { Note("clear slot"); };
    net.markPlayerAlive = [] { Note("alive"); };
    net.queueExtraPacket = [](UByte code, const UByte(&)[5]) {
      Note("packet " + std::to_string(code));
    };
    SetNetHooks(net);
    FlightHooks flight;
    flight.syncFromItem = [](AirStruc&) { Note("sync"); };
    SetFlightHooks(flight);
    SoundHooks sound;
    sound.resetSoundState = [] { Note("sounds"); };
    SetSoundHooks(sound);
    ViewsHooks views;
    views.viewAircraft = [](AirStruc*) { Note("view"); };
    SetViewsHooks(views);

    // The return fills each tank to its capacity times 1000, so 100 here gives a fuel_content of
    // 100000 and 50 gives 50000.
    fighter_->VehicleInitFields::FuelTankCap[0] = 100;
    fighter_->VehicleInitFields::FuelTankCap[1] = 50;
    player_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    ghost_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    // AutoResurrect runs the full climb only for the player's aircraft. Any other aircraft in the
    // code is just repaired, so these globals must be set before the tests call it.
    Manual_Pilot.ControlledAC2 = player_.get();
    Persons2::PlayerSeenAC = player_.get();
    Persons2::PlayerGhostAC = ghost_.get();
    player_->SetMoveCode(AUTO_RESURRECT);
  }
  void TearDown() override {
    // Both aircraft were built on the fighter_ of the base fixture, so they are released before
    // its TearDown runs.
    player_.reset();
    ghost_.reset();
    MovementTest::TearDown();
  }
  // Frames of the resurrection until the aircraft leaves the code (at most limit).
  int Climb(int limit) {
    // The limit keeps a climb that never leaves the code from hanging the test. The count includes
    // the frame in which the code changes.
    int frames = 0;
    while (player_->MoveCode() == AUTO_RESURRECT && frames < limit) {
      AutoResurrect(*player_, world_);
      ++frames;
    }
    return frames;
  }

  World world_;
  std::unique_ptr<TestAircraft> player_;
  std::unique_ptr<TestAircraft> ghost_;
};

TEST_F(SmallMovecodesTest, AloneTheResurrectedPlayerClimbsToTheCeilingInASlowTurn) {
  player_->World.Y = 100000;
  // Speed and pitch start away from zero so that the checks below can see the first frame clear
  // them.
  player_->vel_ = 500000;
  player_->pitch = ANGLES(2000);
  player_->hdg = ANGLES(0);
  AutoResurrect(*player_, world_);
  EXPECT_EQ(Manual_Pilot.controlmode, 2);
  EXPECT_FALSE(g_session.firstFrame);
  EXPECT_EQ(player_->vel_, 0);
  EXPECT_EQ(player_->pitch, 0);
  EXPECT_EQ(player_->World.Y, 100305);
  // A full turn is 0x10000, so at 728 a frame the aircraft needs about 90 frames to come round.
  EXPECT_EQ(player_->hdg, 728);
  // The list is exact: the calls that announce the return, such as "reset player", are not made
  // until the climb ends.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"repair", "clear slot", "sync"}));

  // 304800 alone: (304800 - 100305) / 305 = 670.5 frames more.
  const int frames = Climb(1000);
  EXPECT_EQ(frames, 671);
  EXPECT_GE(player_->World.Y, 304800);
  // The climb ends on the first frame at or above the ceiling, so it overshoots by less than one
  // step: 100305 + 671 * 305 = 304960.
  EXPECT_LT(player_->World.Y, 304800 + 305);
  EXPECT_EQ(player_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(Manual_Pilot.controlmode, 1);
  EXPECT_EQ(player_->vel_, 1117600);
  EXPECT_TRUE(g_session.firstFrame);
}

TEST_F(SmallMovecodesTest, TheCeilingIsAboveTheHighestOtherPlayerButNoHigherThanTheLimit) {
  TestAircraft low(fighter_.get(), 0x1400);
  TestAircraft high(fighter_.get(), 0x1401);
  TestAircraft self(fighter_.get(), 0x1402);
  // The session knows the other players by UID only, so their aircraft must be in this table for
  // their heights to be found.
  ActivateUIDTable();
  ASSERT_TRUE(SetUIDEntry(&low));
  ASSERT_TRUE(SetUIDEntry(&high));
  ASSERT_TRUE(SetUIDEntry(&self));
  low.World.Y = 50000;
  high.World.Y = 100000;
  self.World.Y = 200000;     // this machine's own slot does not count
  g_session.present = 0x0b;  // slots 0, 1, 3
  g_session.uids[0] = 0x1400;
  g_session.uids[1] = 0x1402;
  g_session.uids[3] = 0x1401;
  g_session.own = 1;
  player_->World.Y = 0;
  // At 305 a frame, 160960 takes 528 frames and the upper limit of 304800 takes 1000, so 2000
  // leaves room for both climbs.
  Climb(2000);
  // 100000 + 60960.
  EXPECT_GE(player_->World.Y, 160960);
  EXPECT_LT(player_->World.Y, 160960 + 305);

  high.World.Y = 290000;  // 350960 is above the limit
  // The first climb ended in AUTO_FOLLOWWP, and Climb does nothing unless the aircraft is back in
  // the resurrection code.
  player_->SetMoveCode(AUTO_RESURRECT);
  player_->World.Y = 0;
  Climb(2000);
  EXPECT_GE(player_->World.Y, 304800);
  EXPECT_LT(player_->World.Y, 304800 + 305);
}

TEST_F(SmallMovecodesTest, TheResurrectKeyEndsTheClimbAtOnce) {
  player_->World.Y = 5000;
  AutoResurrect(*player_, world_);
  EXPECT_EQ(player_->MoveCode(), AUTO_RESURRECT);
  Key_Tests.SetKeyState(KeyBit(RESURRECTKEY), false, true);
  AutoResurrect(*player_, world_);
  EXPECT_EQ(player_->MoveCode(), AUTO_FOLLOWWP);
  // The frame that sees the key still climbs its step before it leaves the code: 5000 + 305 + 305
  // = 5610.
  EXPECT_EQ(player_->World.Y, 5610);
}

TEST_F(SmallMovecodesTest, TheReturnRestoresTheAircraftAndAnnouncesIt) {
  player_->SetDeadTime(3);
  player_->Status.deaded = 1;
  ghost_->SetDeadTime(2);
  player_->formationword = 0xff;
  player_->ai.ManStep = 5;
  player_->ai.aiflag = 1;
  ghost_->ai.ManStep = 31;
  ghost_->ai.aiflag = 1;
  player_->fly.pModel->EngineControls[0].StartFlag = 1;
  // The ground is put above the aircraft's 1000, so the first frame has to lift it: 20000 + 305,
  // and another 305 for the climb.
  player_->fly.pModel->GroundLevelCache = 20000;
  player_->World.Y = 1000;
  // With the key already set, a single call does both the setup of the first frame and the return
  // at the end of the climb.
  Key_Tests.SetKeyState(KeyBit(RESURRECTKEY), false, true);
  AutoResurrect(*player_, world_);
  // Below the ground on the first frame: put 305 above it, then the frame's climb.
  EXPECT_EQ(player_->World.Y, 20610);
  EXPECT_EQ(player_->Status.deadtime, 0);
  EXPECT_EQ(player_->Status.deaded, 0);
  EXPECT_EQ(ghost_->Status.deadtime, 0);
  // Bits 2 to 7 are cleared and the two lowest are kept: 0xff becomes 0x03.
  EXPECT_EQ(player_->formationword, 0x03);
  EXPECT_EQ(player_->ai.ManStep, 5);  // the AI flag cleared, the step kept
  EXPECT_EQ(player_->ai.aiflag, 0);
  EXPECT_EQ(ghost_->ai.ManStep, 31);
  EXPECT_EQ(ghost_->ai.aiflag, 0);
  EXPECT_EQ(player_->fly.fuel_content[0], 100000);
  EXPECT_EQ(player_->fly.fuel_content[1], 50000);
  // The fixture gives tank 2 no capacity, so it comes back empty.
  EXPECT_EQ(player_->fly.fuel_content[2], 0);
  EXPECT_EQ(player_->fly.pModel->EngineControls[0].StartFlag, 0);
  EXPECT_EQ(CountOf("packet 192"), 1);
  const std::vector<std::string> order = {"reset player", "packet 192", "sounds", "alive", "view"};
  // Starting at -1 lets the first step stand at index 0. Each later step must then have a higher
  // index than the one before it.
  int last = -1;
  for (const std::string& step : order) {
    EXPECT_GT(IndexOf(step), last) << step;
    last = IndexOf(step);
  }
  // One repair belongs to the first frame and one to the return, and here both fall in the same
  // call.
  EXPECT_EQ(CountOf("repair"), 2);
}

TEST_F(SmallMovecodesTest, AnotherAircraftInTheCodeIsOnlyRepaired) {
  TestAircraft other(fighter_.get(), 0x1500);
  other.World.Y = 1000;
  other.SetMoveCode(AUTO_RESURRECT);
  AutoResurrect(other, world_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"repair"});
  EXPECT_EQ(other.World.Y, 1000);
  // An aircraft that is not the player's must leave this flag alone, or the player's own
  // resurrection would miss its setup.
  EXPECT_TRUE(g_session.firstFrame);
}

// ---- Waiting for the take-off time ----

class WaitTest : public SmallMovecodesTest {
 protected:
  void SetUp() override {
    SmallMovecodesTest::SetUp();
    for (int i = 0; i < 5; ++i) {
      // The five waypoints form a straight route that ends in null. Tests that need names, a band
      // or a loop add them to it.
      wp_[i].nextwp = i < 4 ? &wp_[i + 1] : nullptr;
      wp_[i].prevwp = i > 0 ? &wp_[i - 1] : nullptr;
    }
    wp_[0].wptime = 5000;
    // The clock already stands at the waypoint's time, so a test that leaves both alone sees the
    // aircraft go on the first call.
    World_Tick.frameClock = 5000;  // the take-off time
    waiter_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1310);
    waiter_->SetMoveCode(AUTO_WAIT4TIME);
    waiter_->waypoint = &wp_[0];
  }
  void TearDown() override {
    waiter_.reset();
    SmallMovecodesTest::TearDown();
  }
  WayPoint wp_[5];
  std::unique_ptr<TestAircraft> waiter_;
};

TEST_F(WaitTest, WaitsUntilTheTimeThenTakesOffToTheNextWaypoint) {
  World_Tick.frameClock = 4996;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->MoveCode(), AUTO_WAIT4TIME);
  EXPECT_EQ(waiter_->waypoint, &wp_[0]);
  // A clock equal to wptime counts as due, while 4996 was still too early.
  World_Tick.frameClock = 5000;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->MoveCode(), AUTO_TAKEOFF);
  EXPECT_EQ(waiter_->waypoint, &wp_[1]);  // no band: simply the next
}

TEST_F(WaitTest, ATimeAlreadyPastLeavesOnTheFirstFrame) {
  waiter_->movecodebyte = 0x80 | AUTO_WAIT4TIME;
  World_Tick.frameClock = 3960000;
  AutoWait4Time(*waiter_, world_);
  // Only the code part of the byte changes. The top bits, here 0x80, have to survive the switch to
  // AUTO_TAKEOFF.
  EXPECT_EQ(waiter_->movecodebyte, 0x80 | AUTO_TAKEOFF);
}

TEST_F(WaitTest, ABandedRouteGoesToItsTakeOffWaypoint) {
  // A band on the waiting waypoint makes the aircraft search the route by wpkind instead of taking
  // nextwp. Kinds 2 and 3 both count as take-off waypoints and 9 is the break-off waypoint.
  wp_[0].wpbandfirst = 0x1300;
  wp_[2].wpkind = 3;
  wp_[4].wpkind = 9;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[2]);

  // The break-off flag sends it on to the break-off waypoint.
  waiter_->waypoint = &wp_[0];
  waiter_->ai.decisionflags = 0x40;
  // The move code is not set back first, because the choice of waypoint does not depend on it.
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[4]);
}

TEST_F(WaitTest, LaterPlacesJoinAtTheSecondTakeOffWaypoint) {
  wp_[0].wpbandfirst = 0x1300;
  wp_[1].wpkind = 2;
  wp_[3].wpkind = 3;
  // The place is held from bit 9 up. Place 2 passes the kind 2 waypoint and joins at kind 3, while
  // place 1 below stops at the first one.
  waiter_->formpos = 2 << 9;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[3]);
  waiter_->waypoint = &wp_[0];
  waiter_->formpos = 1 << 9;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[1]);
}

TEST_F(WaitTest, NoWaypointOfTheWantedNameKeepsTheOneFound) {
  wp_[0].wpbandfirst = 0x1300;
  wp_[1].wpkind = 2;
  // The search falls back in two steps: without a break-off waypoint it stays at the take-off one,
  // and without that at the waypoint it started from.
  waiter_->ai.decisionflags = 0x40;  // wants the break-off waypoint; the route has none
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[1]);
  // Nor a take-off waypoint: it keeps its own.
  wp_[1].wpkind = 0;
  waiter_->waypoint = &wp_[0];
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[0]);
}

TEST_F(WaitTest, ARouteThatLoopsBackOnItselfEndsTheSearch) {
  // A patrol loop: the last waypoint leads back to the second, and no waypoint has a name.
  wp_[4].nextwp = &wp_[1];
  wp_[0].wpbandfirst = 0x1300;
  // The walk goes 1, 2, 3, 4, 1 and never meets a null nextwp, so a search that waited for the end
  // of the route would not return.
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->MoveCode(), AUTO_TAKEOFF);
  // Finding no waypoint does not hold the aircraft back: it takes off and keeps the waypoint it
  // had.
  EXPECT_EQ(waiter_->waypoint, &wp_[0]);
  // A take-off waypoint in the loop but no break-off waypoint: it stops at the take-off one.
  wp_[3].wpkind = 2;
  waiter_->waypoint = &wp_[0];
  waiter_->ai.decisionflags = 0x40;
  AutoWait4Time(*waiter_, world_);
  EXPECT_EQ(waiter_->waypoint, &wp_[3]);
}

TEST_F(WaitTest, MultiplayerFightersOfTheGamesKindWithEnginesRunningLeaveAtOnce) {
  struct Case {
    bool multiplayer;
    SLong kind;
    UByte side;
    SLong vel;
    UByte expected;
  };
  // The first case meets every condition: multiplayer, kind 2, side 1 and no speed. Each of the
  // others changes just one of them, and that alone keeps the aircraft waiting.
  for (const Case& c : {Case{true, 2, 1, 0, AUTO_TAKEOFF}, Case{false, 2, 1, 0, AUTO_WAIT4TIME},
                        Case{true, 1, 1, 0, AUTO_WAIT4TIME}, Case{true, 2, 0, 0, AUTO_WAIT4TIME},
                        Case{true, 2, 1, 10, AUTO_WAIT4TIME}}) {
    g_session.multiplayer = c.multiplayer;
    g_session.fighterKind = c.kind;
    wp_[0].wptime = 5000;
    // At 0 the clock is far short of 5000, so only the early departure can give AUTO_TAKEOFF.
    World_Tick.frameClock = 0;
    // A case that takes off moves the aircraft on along the route, so each case puts it back at
    // the start.
    waiter_->waypoint = &wp_[0];
    // The side goes in the bits above the move code, so side 1 adds 0x40.
    waiter_->movecodebyte = static_cast<UByte>((c.side << 6) | AUTO_WAIT4TIME);
    waiter_->vel_ = c.vel;
    AutoWait4Time(*waiter_, world_);
    EXPECT_EQ(waiter_->MoveCode(), c.expected) << c.multiplayer << c.kind << int(c.side) << c.vel;
  }
}

// The engine is taken as running unless the model's first device of type 1 stands anywhere but
// fully out: then the fighter waits for its time like any other.
TEST_F(WaitTest, AFighterWhoseFirstTypeOneDeviceIsNotOutWaitsForItsTime) {
  g_session.multiplayer = true;
  g_session.fighterKind = 2;
  AeroDeviceParams params;
  params.type = AeroDevice::LEG;
  // The device gets no keys, and the loop below sets its position directly.
  params.extendKey = device_keys::NONE;
  params.retractKey = device_keys::NONE;
  AeroDevice* device = NewAeroDevice(*waiter_, *waiter_->fly.pModel, params);
  // The early departure depends on the first device of this type, so the test first makes sure
  // that the lookup finds this one.
  ASSERT_EQ(FirstDeviceOfType(*waiter_->fly.pModel, AeroDevice::LEG), device);
  // Neither 0 nor a position part of the way is enough; the fighter leaves early only at OUT.
  for (const SWord position : {SWord{0}, SWord{0x2000}, AeroDevice::OUT}) {
    device->position = position;
    wp_[0].wptime = 5000;
    World_Tick.frameClock = 0;
    waiter_->waypoint = &wp_[0];
    waiter_->movecodebyte = static_cast<UByte>((1 << 6) | AUTO_WAIT4TIME);
    waiter_->vel_ = 0;
    AutoWait4Time(*waiter_, world_);
    EXPECT_EQ(waiter_->MoveCode(), position == AeroDevice::OUT ? AUTO_TAKEOFF : AUTO_WAIT4TIME)
        << position;
  }
}

// ---- The small hand-backs ----

TEST_F(SmallMovecodesTest, DiceThrowHandsBackToRouteFollowing) {
  TestAircraft ac(fighter_.get(), 0x1320);
  ac.movecodebyte = 0xC0 | AUTO_MISSIONDICETHROW;
  ac.formationword = 0x3ff;
  AutoMissionDiceThrow(ac, world_);
  EXPECT_EQ(ac.movecodebyte, 0xC0 | AUTO_FOLLOWWP);
  // Bits 2 to 7 are cleared as in the resurrection, and the bits above them stay: 0x3ff becomes
  // 0x303.
  EXPECT_EQ(ac.formationword, 0x303);
}

TEST_F(SmallMovecodesTest, CommsAccelFliesStraightAheadAtItsHeight) {
  TestAircraft ac(fighter_.get(), 0x1320);
  ac.World = {1000000, 300000, 2000000};
  ac.hdg = ANGLES(0x4000);  // along +X
  ac.pitch = ANGLES(0);
  ac.vel_ = 1000000;  // 100 m/s: 400 cm a frame
  AutoCommsAccel(ac, world_);
  // The aircraft steers for a point 500000 ahead on its own heading and at its own height, which
  // is why the pitch stays 0.
  EXPECT_EQ(Intercept().range, 500000);
  EXPECT_NEAR(Intercept().hdg, 0x4000, 1);
  EXPECT_EQ(Intercept().pitch, 0);
  // Heading 0x4000 puts the whole 400 step on X. The tolerance of 1 on X and Z allows for
  // rounding, while the height must match exactly.
  EXPECT_NEAR(ac.World.X, 1000400, 1);
  EXPECT_EQ(ac.World.Y, 300000);
  EXPECT_NEAR(ac.World.Z, 2000000, 1);
  EXPECT_EQ(ac.uniqueID.loadflag, 1);
}

}  // namespace
