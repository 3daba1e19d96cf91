// The movecode table, the dispatch of MoveItem with its after-move checks, and the walk of a
// mobile list with its sector upkeep.

#include <array>
#include <utility>

#include "sim/support/movement_test_support.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/frontend_hooks.h"
#include "world/landscape_hooks.h"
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

// The codes that have a handler in 3D.
constexpr int kMovingCodes[] = {0,  2,  4,  5,  6,  7,  8,  9,  10, 11, 15, 16, 17, 18, 19, 20, 21,
                                22, 23, 29, 30, 31, 32, 33, 36, 37, 38, 40, 41, 42, 43, 44, 63};

// Linear search in kMovingCodes, a list kept apart from the table under test, so a handler added
// or dropped by mistake shows up as a mismatch. It accepts any int, and a number outside the list
// simply gives false. A code that newly gets a handler has to be entered in that list too.
bool Moves(int code) {
  return std::find(std::begin(kMovingCodes), std::end(kMovingCodes), code) !=
         std::end(kMovingCodes);
}

// A handler per code that notes which entry ran.
std::vector<int>& Ran() {
  // The handlers are plain functions with no place for test state, so they write here. The vector
  // outlives a single test, which is why DispatchTest::SetUp empties it and why tests that make
  // several moves clear it in between.
  static std::vector<int> ran;
  return ran;
}
// A handler receives the item and the world but not the table entry it was reached through. With
// the code as a template argument there is a separate function for each code, so the number pushed
// tells which entry ran, even where the real table shares one behaviour between several codes.
template <int N>
void Recorder(MobileItem&, World&) {
  Ran().push_back(N);
}
// The pack 0, 1, 2 and so on expands to Recorder<0>, Recorder<1>, Recorder<2>, so the element at
// index N records N. InstallRecorders relies on this when it indexes kRecorders by code.
template <int... N>
constexpr std::array<MoveCodeHandler, MOVECODE_COUNT> Recorders(std::integer_sequence<int, N...>) {
  return {Recorder<N>...};
}
constexpr auto kRecorders = Recorders(std::make_integer_sequence<int, MOVECODE_COUNT>{});

// Recorders are set just for the codes that move, because SetMoveCodeHandler refuses the others.
// ASSERT_TRUE needs a function returning void, and a failure here leaves this helper but not the
// test that called it.
void InstallRecorders() {
  for (int code : kMovingCodes) ASSERT_TRUE(SetMoveCodeHandler(code, kRecorders[code]));
}

class DispatchTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    Ran().clear();
  }
  World world_;
};

TEST_F(DispatchTest, TableHasAnEntryForEveryCodeThatMoves) {
  // The loop begins one below the first code and ends one past the last, so both edges outside the
  // table must give a null handler and a refused set. The handler is read before it is set in each
  // pass, since the set replaces what the read would return.
  for (int code = -1; code <= MOVECODE_COUNT; ++code) {
    const bool moves = code >= 0 && code < MOVECODE_COUNT && Moves(code);
    EXPECT_EQ(GetMoveCodeHandler(code) != nullptr, moves) << code;
    EXPECT_EQ(SetMoveCodeHandler(code, kRecorders[0]), moves) << code;
  }
  // A null handler is refused even for a code that moves, so an entry cannot be emptied this way.
  EXPECT_FALSE(SetMoveCodeHandler(AUTO_FOLLOWWP, nullptr));
  // The loop above left Recorder<0> in the entries of the moving codes. Without this reset the
  // comparisons below would find that recorder instead of the real behaviours.
  movecode_table::ResetForTests();
  // One behaviour serves several codes.
  EXPECT_EQ(GetMoveCodeHandler(AUTO_FOLLOWWP), &AutoFollowWp);
  EXPECT_EQ(GetMoveCodeHandler(AUTO_TELLLEADER), &AutoFollowWp);
  EXPECT_EQ(GetMoveCodeHandler(AUTO_SPIRAL2GROUND), &AutoDeathSequence);
  EXPECT_EQ(GetMoveCodeHandler(AUTO_HITWATER), &AutoCrashSkid);
  EXPECT_EQ(GetMoveCodeHandler(AUTO_TRACKINGBOGIE), &AutoPreCombat);
  EXPECT_EQ(GetMoveCodeHandler(GROUND_BLOKEFREAK), &GroundBloke);
}

TEST_F(DispatchTest, NamesOfTheDebugDisplay) {
  EXPECT_STREQ(MoveCodeName(AUTO_FOLLOWWP), "AUTO_FOLLOWWP");
  EXPECT_STREQ(MoveCodeName(AUTO_TRAININGFORMATION), "AUTO_TRAININGFORMATION");
  EXPECT_STREQ(MoveCodeName(AUTO_SPAREAC), "AUTO_SPAREAC");
  EXPECT_STREQ(MoveCodeName(AUTO_COMBAT), "AUTO_COMBAT");
  for (int code : {int{GROUND_TOGLOBREF}, 45, 62, 64, -1}) {
    EXPECT_STREQ(MoveCodeName(code), "*** NO VALID MOVECODE ***") << code;
  }
}

TEST_F(DispatchTest, EachCodeRunsItsEntryAndTrainingCodesBecomeTheirTargets) {
  InstallRecorders();
  for (int code = 0; code < MOVECODE_COUNT; ++code) {
    // The side is set before the code, and the code may be rewritten during the move, so different
    // sides show whether either write disturbs the side.
    for (int side : {0, 2, 3}) {
      MobileItem it;
      it.SetNationality(side);
      it.SetMoveCode(code);
      Ran().clear();
      MoveItem(it, world_);
      // A training code is replaced in the item itself before its handler is chosen:
      // AUTO_TRAININGLANDING runs the recorder of AUTO_LANDING, and MoveCode() returns
      // AUTO_LANDING afterwards. So it is the replaced code, not the loop's code, that decides
      // whether a recorder should have run.
      int expected = code;
      if (code == AUTO_TRAININGTAKEOFF) expected = AUTO_TAKEOFF;
      if (code == AUTO_TRAININGLANDING) expected = AUTO_LANDING;
      if (code == AUTO_TRAININGFORMATION) expected = AUTO_FOLLOWWP;
      if (Moves(expected)) {
        EXPECT_EQ(Ran(), std::vector<int>{expected}) << code;
      } else {
        EXPECT_TRUE(Ran().empty()) << code;
      }
      // The item keeps the code it was moved by, and its side.
      EXPECT_EQ(it.MoveCode(), expected) << code;
      EXPECT_EQ(it.Nationality(), side) << code;
    }
  }
}

TEST_F(DispatchTest, CodesThatDoNotMoveStillRunTheAfterMoveChecks) {
  InstallRecorders();
  for (int code : {3, 24, 25, 26, 27, 28, 34, 35, 39, 45, 62}) {
    TestAircraft aircraft(fighter_.get(), 0x1300);
    aircraft.World = {100, 200, 300};
    aircraft.SetMoveCode(code);
    // The countdown makes the after-move checks visible. A frame is 4 time units here, so 10
    // becomes 6 although no handler ran; the 3 used further down would become -1 and has to end at
    // 0.
    aircraft.stores.countdown = 10;
    Ran().clear();
    MoveItem(aircraft, world_);
    EXPECT_TRUE(Ran().empty()) << code;
    EXPECT_EQ(aircraft.World.X, 100) << code;
    EXPECT_EQ(aircraft.stores.countdown, 6) << code;  // one frame time less
  }
  // The countdown stops at 0.
  TestAircraft aircraft(fighter_.get(), 0x1300);
  aircraft.SetMoveCode(AUTO_TAXI);
  aircraft.stores.countdown = 3;
  MoveItem(aircraft, world_);
  EXPECT_EQ(aircraft.stores.countdown, 0);
}

TEST_F(DispatchTest, PilotlessMovesOnlyThePlayersSeenAircraft) {
  NetHooks net;
  net.pilotlessStep = [](AirStruc*) { Note("pilotless"); };
  SetNetHooks(net);
  TestAircraft seen(fighter_.get(), 0x1300), other(fighter_.get(), 0x1301);
  Persons2::PlayerSeenAC = &seen;
  seen.SetMoveCode(AUTO_NOPPILOT);
  other.SetMoveCode(AUTO_NOPPILOT);
  // A plain item carries the same code as the two aircraft, so the check must hold for an item
  // that is no aircraft at all, besides an aircraft that is not the seen one.
  MobileItem vehicle;
  vehicle.SetMoveCode(AUTO_NOPPILOT);
  MoveItem(other, world_);
  MoveItem(vehicle, world_);
  EXPECT_EQ(CountOf("pilotless"), 0);
  MoveItem(seen, world_);
  EXPECT_EQ(CountOf("pilotless"), 1);
}

TEST_F(DispatchTest, SetMoveCodeReleasesTheAircraftThenMarksIt) {
  AiHooks ai;
  // The note takes the code at the moment of the call. It reads 63, which is AUTO_COMBAT, so the
  // release runs while the old code still stands; released after the change, the aircraft would be
  // noted with AUTO_FOLLOWWP.
  ai.groupRelease = [](AirStruc* aircraft) {
    Note("release with code " + std::to_string(aircraft->MoveCode()));
  };
  SetAiHooks(ai);
  TestAircraft aircraft(fighter_.get(), 0x1300);
  aircraft.SetNationality(2);
  aircraft.SetMoveCode(AUTO_COMBAT);
  EXPECT_EQ(SetMoveCode(aircraft, AUTO_FOLLOWWP), 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"release with code 63"});
  EXPECT_EQ(aircraft.MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(aircraft.Nationality(), 2);
  EXPECT_EQ(aircraft.Status.deadtime, 1);
}

TEST_F(DispatchTest, AIPositionsAreSentInARunningMultiplayerGame) {
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  net.gamePhase = [] { return SLong{2}; };
  net.queueAIPosition = [](AirStruc* aircraft) { Note("send " + std::to_string(aircraft->UID())); };
  SetNetHooks(net);
  // Three of the four each fail a single condition: one is dying, one is the player's ghost and
  // one belongs to another player. Just the first is left to be sent.
  TestAircraft ai(fighter_.get(), 0x1301), dead(fighter_.get(), 0x1302),
      player(fighter_.get(), 0x1303), remote(fighter_.get(), 0x1304);
  dead.SetDeadTime(3);
  Persons2::PlayerGhostAC = &player;
  remote.uniqueID.commsplayer = 1;
  for (TestAircraft* a : {&ai, &dead, &player, &remote}) MoveItem(*a, world_);
  EXPECT_EQ(Calls(), std::vector<std::string>{"send " + std::to_string(0x1301)});

  // Not before the game runs.
  net.gamePhase = [] { return SLong{1}; };
  SetNetHooks(net);
  MoveItem(ai, world_);
  // The list was not cleared, so a count of 1 is the send from the running game and nothing was
  // added in phase 1.
  EXPECT_EQ(Calls().size(), 1u);
}

// The player's damage: which marks the parts get and when the player takes the controls.
struct DamageCase {
  const char* name;
  UByte deadtime;       // of the ghost
  UByte enginefailing;  // of the ghost
  UByte canopy;         // of the aircraft moved
  bool device6Out;      // of the seen aircraft
  UByte leftWingOut;    // before
  UByte leftWingOutAfter;
  UByte finLeftAfter;
  SLong modeAfter;
};
// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class PlayerDamageTest : public DispatchTest, public ::testing::WithParamInterface<DamageCase> {};

// The hook lambda captures nothing, so the case's answer reaches it through this global. Each run
// sets it before the hook is installed, which keeps one case from seeing the value of the case
// before.
bool g_device6Out = false;

TEST_P(PlayerDamageTest, MarksPartsAndHandsOverTheControls) {
  const DamageCase& c = GetParam();
  g_device6Out = c.device6Out;
  FlightHooks flight;
  flight.isDevice6Out = [](const AirStruc&) { return g_device6Out; };
  SetFlightHooks(flight);
  // The inputs are split over two aircraft: the dying and engine marks are read from the ghost,
  // while the canopy and wing bytes belong to the seen aircraft, which is the one moved and
  // marked.
  TestAircraft seen(fighter_.get(), 0x1300), ghost(fighter_.get(), 0x1300);
  Persons2::PlayerSeenAC = &seen;
  Persons2::PlayerGhostAC = &ghost;
  Manual_Pilot.ControlledAC2 = &seen;
  ghost.SetDeadTime(c.deadtime);
  ghost.ai.enginefailing = c.enginefailing;
  seen.SetAnimByte(aircraft_anim::CANOPY, c.canopy);
  seen.SetAnimByte(aircraft_anim::LEFTWINGOUT, c.leftWingOut);
  seen.SetMoveCode(AUTO_TAXI);
  MoveItem(seen, world_);
  EXPECT_EQ(seen.AnimByte(aircraft_anim::LEFTWINGOUT), c.leftWingOutAfter);
  EXPECT_EQ(seen.AnimByte(aircraft_anim::FINLEFT), c.finLeftAfter);
  EXPECT_EQ(Manual_Pilot.controlmode, c.modeAfter);
}

// The mark is 245. A dying ghost or a lost canopy marks wing and fin, a failing engine marks just
// the wing. The canopy counts as gone at 251 but not at 250, and device 6 being out cancels it. A
// wing byte of 255 is not lowered to 245, and a wing already at 245 hands over the controls
// without a fin mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerDamageTest,
    ::testing::Values(DamageCase{"intact", 0, 0, 0, false, 0, 0, 0, 0},
                      DamageCase{"ghost dying", 2, 0, 0, false, 0, 245, 245, 1},
                      DamageCase{"engine failing", 0, 1, 0, false, 0, 245, 0, 1},
                      DamageCase{"canopy gone", 0, 0, 251, false, 0, 245, 245, 1},
                      DamageCase{"canopy gone, device 6 out", 0, 0, 251, true, 0, 0, 0, 0},
                      DamageCase{"canopy at 250", 0, 0, 250, false, 0, 0, 0, 0},
                      DamageCase{"wing destroyed stays destroyed", 2, 0, 0, false, 255, 255, 245,
                                 1},
                      DamageCase{"wing already gone", 0, 0, 0, false, 245, 245, 0, 1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so other
      // characters are replaced: "canopy at 250" becomes "canopy_at_250". Names must stay distinct
      // after this. The cast matters because isalnum is undefined for a negative char.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(DispatchTest, PlayerDamageLeavesAnotherControlModeAndOtherAircraftAlone) {
  TestAircraft seen(fighter_.get(), 0x1300), other(fighter_.get(), 0x1301);
  Persons2::PlayerSeenAC = &seen;
  Persons2::PlayerGhostAC = &seen;
  // A deadtime of 2 is enough to mark the parts and switch to mode 1 when the control mode is 0,
  // as in the "ghost dying" case. So the zeros below come from moving another aircraft first and
  // from mode 4 afterwards.
  seen.SetDeadTime(2);
  other.SetMoveCode(AUTO_TAXI);
  MoveItem(other, world_);
  EXPECT_EQ(other.AnimByte(aircraft_anim::LEFTWINGOUT), 0);
  Manual_Pilot.controlmode = 4;
  seen.SetMoveCode(AUTO_TAXI);
  MoveItem(seen, world_);
  EXPECT_EQ(seen.AnimByte(aircraft_anim::LEFTWINGOUT), 0);
  EXPECT_EQ(Manual_Pilot.controlmode, 4);
}

// ---- The list walk ----

// A handler that moves the item by 2^20 in X (into the next sector), marking the move or not.
void StepEastMarked(MobileItem& it, World&) {
  it.World.X += 1 << 20;
  it.hdg = ANGLES(it.hdg + 300);
  it.uniqueID.loadflag = 1;
}
void StepEastUnmarked(MobileItem& it, World&) {
  it.World.X += 1 << 20;
}

class ListWalkTest : public DispatchTest {
 protected:
  // Follows the sectorlink chain from the sector's head to its null end, so it tells where the
  // item is linked, which can differ from where its position lies.
  bool InSector(const item* it, int sector) {
    for (const item* p = world_.SectorHead(sector); p != nullptr; p = p->sectorlink) {
      if (p == it) return true;
    }
    return false;
  }
};

TEST_F(ListWalkTest, ItemIsReSectoredOnlyWhenItsMoverMarksIt) {
  TestAircraft marked(fighter_.get(), 0x1300), unmarked(fighter_.get(), 0x1301);
  marked.SetMoveCode(AUTO_FOLLOWWP);
  unmarked.SetMoveCode(AUTO_BOMB);
  // The turn of 300 wraps past north: 0xFF00 is 65280, and 65580 comes out as 44. A plain
  // difference would be -65236, while the expected turnstep is the short way round, 300.
  marked.hdg = ANGLES(0xFF00);
  SetMoveCodeHandler(AUTO_FOLLOWWP, StepEastMarked);
  SetMoveCodeHandler(AUTO_BOMB, StepEastUnmarked);
  // Both items start in the chain of sector 0, at X 0, so that the walk has a chain to move them
  // out of.
  world_.AddToSector(&marked);
  world_.AddToSector(&unmarked);
  marked.nextmobile = &unmarked;

  MoveMobileList(&marked, world_);
  EXPECT_TRUE(InSector(&marked, 1));
  EXPECT_FALSE(InSector(&marked, 0));
  EXPECT_EQ(marked.uniqueID.loadflag, 0);
  EXPECT_DOUBLE_EQ(marked.fly.turnstep, 300.0);  // the turn across north, as a signed step
  // Its X now lies in the next sector, yet it is still linked in sector 0: the walk trusts
  // loadflag and does not compare positions. A mover that changes the position has to set the
  // flag.
  EXPECT_TRUE(InSector(&unmarked, 0));
  EXPECT_FALSE(InSector(&unmarked, 1));
  EXPECT_DOUBLE_EQ(unmarked.fly.turnstep, 0.0);
  // Both carry the moved mark.
  EXPECT_EQ(marked.ai.moved, 1);
  EXPECT_EQ(unmarked.ai.moved, 1);
  EXPECT_EQ(CurrentWorld(), &world_);
}

TEST_F(ListWalkTest, PilotlessItemKeepsItsMark) {
  TestAircraft aircraft(fighter_.get(), 0x1300);
  aircraft.SetMoveCode(AUTO_NOPPILOT);
  aircraft.uniqueID.loadflag = 1;
  world_.AddToSector(&aircraft);
  MoveMobileList(&aircraft, world_);
  EXPECT_EQ(aircraft.uniqueID.loadflag, 1);
  EXPECT_TRUE(InSector(&aircraft, 0));
}

// A handler that takes its item off the list while the walk is on it.
void Unlink(MobileItem& it, World&) {
  Note("moved " + std::to_string(it.UID()));
  it.nextmobile = nullptr;
}
void NoteMove(MobileItem& it, World&) {
  Note("moved " + std::to_string(it.UID()));
}

TEST_F(ListWalkTest, WalkFollowsTheLinkAsItStoodBeforeTheMove) {
  MobileItem a, b, c;
  a.uniqueID.count = 1;
  b.uniqueID.count = 2;
  c.uniqueID.count = 3;
  a.nextmobile = &b;
  b.nextmobile = &c;
  a.SetMoveCode(AUTO_FOLLOWWP);
  b.SetMoveCode(AUTO_BOMB);
  c.SetMoveCode(AUTO_BOMB);
  SetMoveCodeHandler(AUTO_FOLLOWWP, Unlink);
  SetMoveCodeHandler(AUTO_BOMB, NoteMove);
  // The first handler clears its item's link during the move. A walk that read the link afterwards
  // would end at "moved 1"; reading it beforehand still reaches the second and third items.
  MoveMobileList(&a, world_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"moved 1", "moved 2", "moved 3"}));
}

TEST_F(ListWalkTest, AnotherPlayersAircraftMovesByItsPacketsUnlessAccelerated) {
  InstallRecorders();
  NetHooks net;
  net.remoteAircraftStep = [](AirStruc*) { Note("packets"); };
  SetNetHooks(net);
  Engine3dHooks engine;
  engine.shapeEngineKind = [](UWord) { return SLong{2}; };
  SetEngine3dHooks(engine);
  TestAircraft remote(fighter_.get(), 0x1300);
  // A nonzero commsplayer marks the aircraft as flown by another player, so its movecode is passed
  // over and the packet step moves it instead.
  remote.uniqueID.commsplayer = 1;
  remote.World = {1000, 2000, 3000};
  remote.SetMoveCode(AUTO_FOLLOWWP);

  MoveMobileList(&remote, world_);
  EXPECT_EQ(CountOf("packets"), 1);
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(remote.fly.enginespeed, 2000);
  EXPECT_EQ(remote.fly.enginespeed2, 2000);
  // The propeller word is three fifths of the engine speed: 2000 x 3 / 5 = 1200.
  EXPECT_EQ(aircraft_anim::Word(remote, aircraft_anim::ANIM_PROPELLER_A), 1200);
  EXPECT_EQ(aircraft_anim::Word(remote, aircraft_anim::ANIM_PROPELLER_B), 0);  // one engine
  EXPECT_DOUBLE_EQ(remote.fly.pModel->Pos.y, 2000.0);

  // Under acceleration the packet step is not called again. The item's code is overwritten with
  // AUTO_COMMSACCEL and that entry runs, and the model position still follows World afterwards.
  World_Tick.accelerated = true;
  remote.World.Y = 5000;
  MoveMobileList(&remote, world_);
  EXPECT_EQ(CountOf("packets"), 1);
  EXPECT_EQ(Ran(), std::vector<int>{AUTO_COMMSACCEL});
  EXPECT_EQ(remote.MoveCode(), AUTO_COMMSACCEL);
  EXPECT_DOUBLE_EQ(remote.fly.pModel->Pos.y, 5000.0);

  // Shape 0x201 is a player without an aircraft: nothing moves.
  Ran().clear();
  remote.shape = 0x201;
  MoveMobileList(&remote, world_);
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(CountOf("packets"), 1);
}

TEST_F(ListWalkTest, SeenAircraftFlownByTheTickOnlyKeepsItsGhostInStep) {
  InstallRecorders();
  NetHooks net;
  net.isRecording = [] { return true; };
  net.accumulateACState = [](AirStruc* a, SLong flag, SLong kind) {
    Note("accumulate " + std::to_string(a->UID()) + " " + std::to_string(flag) + " " +
         std::to_string(kind));
  };
  net.ghostPacketStep = [](AirStruc*) { Note("ghost packet"); };
  SetNetHooks(net);
  TestAircraft seen(fighter_.get(), 0x1300), ghost(fighter_.get(), 0x1301);
  Persons2::PlayerSeenAC = &seen;
  Persons2::PlayerGhostAC = &ghost;
  MoveMobileList(&seen, world_);
  EXPECT_TRUE(Ran().empty());
  // 4865 is 0x1301, the ghost and not the seen aircraft that was walked. The flag of 1 before the
  // packet step and 0 after it brackets the step, so the order of the three calls matters.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"accumulate 4865 1 4", "ghost packet",
                                               "accumulate 4865 0 4"}));
  // Neither recording, playing back nor in a multiplayer game: nothing at all.
  Calls().clear();
  SetNetHooks(NetHooks{});
  MoveMobileList(&seen, world_);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ListWalkTest, SeenBomberMovesByItsMovecodeWithTheSessionAndInstrumentsAround) {
  NetHooks net;
  net.sendStateBegin = [](AirStruc*) { Note("send begin"); };
  net.sendStateEnd = [](AirStruc*) { Note("send end"); };
  SetNetHooks(net);
  LandscapeHooks landscape;
  landscape.savePlayerAttitude = [](Angles h, Angles, Angles) {
    Note("attitude " + std::to_string(h));
  };
  SetLandscapeHooks(landscape);
  SoundHooks sound;
  sound.updateEngineSound = [](AirStruc*, SLong scaled, SLong rate, SLong speed) {
    Note("engine " + std::to_string(scaled) + " " + std::to_string(rate) + " " +
         std::to_string(speed));
  };
  SetSoundHooks(sound);
  ViewsHooks views;
  views.setHudValues = [](SLong speed, SLong height, Angles, SLong throttle) {
    Note("hud " + std::to_string(speed) + " " + std::to_string(height) + " " +
         std::to_string(throttle));
  };
  SetViewsHooks(views);
  SetMoveCodeHandler(AUTO_FOLLOWWP, NoteMove);

  TestAircraft seen(bomber_.get(), 0x1300);
  Persons2::PlayerSeenAC = &seen;
  seen.hdg = ANGLES(1234);
  seen.fly.enginespeed = 1500;  // half of MaxRPM 3000
  seen.fly.thrustpercent = 75;
  seen.vel_ = 900000;
  seen.World.Y = 300000;
  MoveMobileList(&seen, world_);
  // The expected order is fixed: the session's begin and end enclose the rest, the attitude is
  // saved before the move, and the engine sound and instruments follow it with the values the move
  // left. The 127 is half of a 255 scale, cut to a whole number.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"send begin", "attitude 1234", "moved 4864",
                                               "engine 127 1500 900000", "hud 900000 300000 75",
                                               "send end"}));
}

TEST_F(ListWalkTest, CampaignChecksDyingAircraftWhenTheClocksLowByteIsZero) {
  FrontendHooks frontend;
  frontend.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(frontend);
  CampaignHooks campaign;
  campaign.campaignAircraftCheck = [](AirStruc* a) { Note("check " + std::to_string(a->UID())); };
  SetCampaignHooks(campaign);

  // The walk should report the first by its head byte and the second by its death timer. The spare
  // and the seen aircraft carry the same head byte as the first but are passed over, one for its
  // movecode and one for being the player's.
  TestAircraft shotDown(fighter_.get(), 1), finished(fighter_.get(), 2), alive(fighter_.get(), 3),
      spare(fighter_.get(), 4), seen(fighter_.get(), 5);
  shotDown.SetAnimByte(aircraft_anim::ANIM_HEAD, 0x40);
  finished.fly.pModel->deathtimer = 0x8000;
  spare.SetAnimByte(aircraft_anim::ANIM_HEAD, 0x40);
  spare.SetMoveCode(AUTO_SPAREAC);
  seen.SetAnimByte(aircraft_anim::ANIM_HEAD, 0x40);
  Persons2::PlayerSeenAC = &seen;
  shotDown.nextmobile = &finished;
  finished.nextmobile = &alive;
  alive.nextmobile = &spare;
  spare.nextmobile = &seen;

  // 0x300 has a low byte of 0 and triggers the check; 0x304 does not, although the list is
  // unchanged.
  World_Tick.frameClock = 0x300;
  MoveMobileList(&shotDown, world_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"check 1", "check 2"}));
  Calls().clear();
  World_Tick.frameClock = 0x304;
  MoveMobileList(&shotDown, world_);
  EXPECT_TRUE(Calls().empty());
  // Outside campaign games, never.
  SetFrontendHooks(FrontendHooks{});
  World_Tick.frameClock = 0x300;
  MoveMobileList(&shotDown, world_);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
