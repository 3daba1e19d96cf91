// The world tick: the order of its parts, its random words and clocks, the player's aircraft
// pair and the bail-out key.

#include "sim/support/movement_test_support.h"
#include "sim/movement/move_item.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_manager.h"
#include "sim/transients/transient_item.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"
#include "world/ground_item.h"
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

void NoteAircraft(MobileItem&, World&) {
  Note("aircraft");
}
void NoteGround(MobileItem&, World&) {
  Note("ground");
}

class WorldTickTest : public MovementTest {
 protected:
  void InstallRecordingHooks() {
    AiHooks ai;
    ai.aiTick = [] { Note("ai"); };
    ai.checkCollisions = [] { Note("collisions"); };
    ai.liveListEvent = [](LiveList*) { Note("guns"); };
    SetAiHooks(ai);
    CampaignHooks campaign;
    campaign.optionBit = [](int bit) { return bit == 7; };
    campaign.mapMoveStep = [](item*) { Note("group"); };
    campaign.mapPeriodicUpdate = [](item*) { Note("group update"); };
    SetCampaignHooks(campaign);
    SoundHooks sound;
    sound.playerAircraftSoundStep = [] { Note("player sound"); };
    SetSoundHooks(sound);
    NetHooks net;
    net.stepBookkeeping = [](AirStruc*) { Note("bookkeeping"); };
    SetNetHooks(net);
    SetMoveCodeHandler(AUTO_FOLLOWWP, NoteAircraft);
    SetMoveCodeHandler(GROUND_BLOKE, NoteGround);
  }

  World world_;
};

// The aircraft of the list by its route-following code; the player's seen aircraft flown by the
// same code is told apart.
void NoteFollowing(MobileItem& it, World&) {
  Note(&it == Persons2::PlayerSeenAC ? "player" : "aircraft");
}

// The release of an alert group stands its men on the ground: a man placed at this X tells it.
constexpr SLong kAlertedManX = 777777;

TEST_F(WorldTickTest, OneTickMovesTheWorldInItsFixedOrder) {
  InstallRecordingHooks();
  SetMoveCodeHandler(AUTO_FOLLOWWP, NoteFollowing);
  SetMoveCodeHandler(AUTO_TAKEOFF, [](MobileItem&, World&) { Note("player still taking off"); });
  SoundHooks sound = GetSoundHooks();
  sound.playLooped = [](SLong, item*, SLong) { Note("transients"); };
  SetSoundHooks(sound);
  ViewsHooks views = GetViewsHooks();
  views.playerViewMode = [] {
    Note("ground proximity");
    return SLong{1};  // watching from outside: the proximity test goes no further
  };
  SetViewsHooks(views);
  NetHooks net = GetNetHooks();
  net.isRecording = [] { return true; };
  net.queueExtraPacket = [](UByte code, const UByte(&)[5]) {
    Note(code == 207 ? "bail-out packet" : "other packet");
  };
  SetNetHooks(net);
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D& at) {
    if (at.X == kAlertedManX) Note("alert released");
    return SLong{0};
  };
  SetLandscapeHooks(land);

  TestAircraft aircraft(fighter_.get(), 0x1300);
  aircraft.SetMoveCode(AUTO_FOLLOWWP);
  MobileItem::ACList = &aircraft;
  MobileItem man;
  man.SetMoveCode(GROUND_BLOKE);
  man.PushOnList();
  // A grouped-aircraft record in the UID table.
  ActivateUIDTable();
  TestAircraft group(bomber_.get(), 4700);
  ASSERT_TRUE(SetUIDEntry(&group));
  world_.AddToSector(&group);
  int liveList = 0;
  World_Tick.liveList = reinterpret_cast<LiveList*>(&liveList);
  // A fire burning on the ground: a transient.
  auto* fire = new TransientItem;
  fire->SetMoveCode(MOBILE_GROUNDEXP);
  fire->timer = 100;
  Transient_Manager.AddToTransientList(fire);
  // The player's pair: the ghost has climbed out after its take-off, so its route check hands
  // route following to the seen aircraft, which then flies by that movecode after the guns.
  item base;
  TestAircraft player(fighter_.get(), 0x1301);
  TestAircraft ghost(fighter_.get(), 0x1301);
  player.SetMoveCode(AUTO_TAKEOFF);
  ghost.SetMoveCode(AUTO_TAKEOFF);
  ghost.ai.homebase = &base;
  ghost.World.Y = 1000000;
  Persons2::PlayerSeenAC = &player;
  Persons2::PlayerGhostAC = &ghost;
  Manual_Pilot.ControlledAC2 = &player;
  // The bail-out key in a recorded flight goes out as a packet.
  Key_Tests.SetKeyState(KeyBit(EJECTPILOT), false, true);
  // A man of an alerted group whose alert runs out in this tick.
  GroundItem alerted;
  alerted.uniqueID.count = 15424 + 1;
  alerted.SGT = 55;
  alerted.World.X = kAlertedManX;
  world_.AddToSector(&alerted);
  Transient_Manager.SetWalkWorld(&world_);
  Transient_Manager.AlertGroup(55, 4);

  MoveFrame(1024, &world_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "ai", "collisions", "aircraft", "group", "group update", "ground", "guns",
                         "transients", "player", "ground proximity", "player sound",
                         "bail-out packet", "alert released", "bookkeeping"}));
  EXPECT_EQ(World_Tick.frameClock, 1024);
  EXPECT_EQ(World_Tick.tickClock, 0);
  EXPECT_EQ(alerted.MoveCode(), GROUND_BLOKE);

  // The periodic update of the groups comes once in 512 centiseconds; no live list, no guns.
  Calls().clear();
  World_Tick.liveList = nullptr;
  MoveFrame(1028, &world_);
  EXPECT_EQ(CountOf("group"), 1);
  EXPECT_EQ(CountOf("group update"), 0);
  EXPECT_EQ(CountOf("guns"), 0);
  // A group waiting for its take-off time is not moved; its periodic update still comes.
  group.SetMoveCode(AUTO_WAIT4TIME);
  Calls().clear();
  MoveFrame(1536, &world_);
  EXPECT_EQ(CountOf("group"), 0);
  EXPECT_EQ(CountOf("group update"), 1);
  world_.RemoveFromSector(&alerted, SectorOfItem(&alerted));
  world_.RemoveFromSector(&group, SectorOfItem(&group));
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(WorldTickTest, FrameRandomWordsAreTheNextTwoDrawsInASinglePlayerGame) {
  MathLib reference;
  const UWord first = reference.Rnd();
  const UWord second = reference.Rnd();
  MoveFrame(0, &world_);
  EXPECT_EQ(World_Tick.frameRandom[0], first);
  EXPECT_EQ(World_Tick.frameRandom[1], second);
  EXPECT_EQ(Math_Lib.drawCount, 2);
}

TEST_F(WorldTickTest, MultiplayerFrameWordsAre0x8000AndDrawNothing) {
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  MoveFrame(0, &world_);
  EXPECT_EQ(World_Tick.frameRandom[0], 0x8000);
  EXPECT_EQ(World_Tick.frameRandom[1], 0x8000);
  EXPECT_EQ(Math_Lib.drawCount, 0);
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(after);
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
}

bool g_option7 = false;

TEST_F(WorldTickTest, CollisionChecksNeedTheGameOptionAndTheSetting) {
  AiHooks ai;
  ai.checkCollisions = [] { Note("collisions"); };
  SetAiHooks(ai);
  CampaignHooks campaign;
  campaign.optionBit = [](int bit) { return bit == 7 && g_option7; };
  SetCampaignHooks(campaign);
  struct Case {
    bool option;
    bool setting;
    int checks;
  };
  for (const Case& c :
       {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 0}}) {
    Calls().clear();
    g_option7 = c.option;
    TLX_Values.Collision_Detection_And_Avoidance = c.setting;
    MoveFrame(0, &world_);
    EXPECT_EQ(CountOf("collisions"), c.checks) << c.option << c.setting;
  }
}

// Notes whether the aircraft's moved mark was clear when it moved, and the tick clock byte.
void CheckMarkAndClock(MobileItem& it, World&) {
  const auto& aircraft = static_cast<AirStruc&>(it);
  Note((aircraft.ai.manoeuvre & 0x80) != 0 ? "marked" : "clear");
  Note("clock byte " + std::to_string(World_Tick.tickClock));
}

TEST_F(WorldTickTest, MovedMarksAreClearedForTheWholeListBeforeTheWalk) {
  SetMoveCodeHandler(AUTO_FOLLOWWP, CheckMarkAndClock);
  TestAircraft a(fighter_.get(), 0x1300), b(fighter_.get(), 0x1301);
  a.nextmobile = &b;
  MobileItem::ACList = &a;
  a.ai.manoeuvre = 5;
  a.ai.moved = 1;
  b.ai.moved = 1;
  MoveFrame(0x1234, &world_);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"clear", "clock byte 52", "clear", "clock byte 52"}));
  EXPECT_EQ(a.ai.manoeuvre, 5);  // the code kept, the mark set again
  EXPECT_EQ(a.ai.moved, 1);
  EXPECT_EQ(b.ai.manoeuvre, 0);
  EXPECT_EQ(b.ai.moved, 1);
  EXPECT_EQ(World_Tick.tickClock, 0);
}

// The player's pair of records.
class PlayerPairTest : public WorldTickTest {
 protected:
  void SetUp() override {
    WorldTickTest::SetUp();
    seen_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    ghost_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    Persons2::PlayerSeenAC = seen_.get();
    Persons2::PlayerGhostAC = ghost_.get();
    Manual_Pilot.ControlledAC2 = seen_.get();
  }
  void TearDown() override {
    seen_.reset();
    ghost_.reset();
    WorldTickTest::TearDown();
  }

  std::unique_ptr<TestAircraft> seen_;
  std::unique_ptr<TestAircraft> ghost_;
  WayPoint waypoint_;
  AirStruc leader_;
};

TEST_F(PlayerPairTest, GhostHandsItsRouteStateToTheSeenAircraftAndBack) {
  // The bombing run stands still here, so that only the hand-over moves the route state.
  SetMoveCodeHandler(AUTO_BOMB, [](MobileItem&, World&) {});
  ghost_->waypoint = &waypoint_;
  ghost_->leader = &leader_;
  ghost_->fly.leadflight = &leader_;
  ghost_->formpos = 3;
  ghost_->formationword = 0x1c;
  ghost_->formation = 0x21;
  ghost_->movecodebyte = 0x80 | AUTO_BOMB;
  ghost_->ai.ManStep = 5;
  ghost_->ai.aiflag = 1;
  ghost_->ai.manoeuvre = 42;
  ghost_->ai.moved = 1;
  seen_->ai.simpleacm = 1;
  seen_->ai.manoeuvre = 0x00;
  seen_->World = {1, 2, 3};
  ghost_->World = {7, 8, 9};
  ghost_->vel_ = 55;

  MoveFrame(0, &world_);
  EXPECT_EQ(seen_->waypoint, &waypoint_);
  EXPECT_EQ(seen_->leader, &leader_);
  EXPECT_EQ(seen_->fly.leadflight, &leader_);
  EXPECT_EQ(seen_->formpos, 3);
  EXPECT_EQ(seen_->formationword, 0x1c);
  EXPECT_EQ(seen_->formation, 0x21);
  EXPECT_EQ(seen_->movecodebyte, 0x80 | AUTO_BOMB);
  EXPECT_EQ(seen_->ai.ManStep, 5);  // only the step and the manoeuvre
  EXPECT_EQ(seen_->ai.aiflag, 0);
  EXPECT_EQ(seen_->ai.simpleacm, 1);
  EXPECT_EQ(seen_->ai.manoeuvre, 42);
  EXPECT_EQ(seen_->World.X, 1);  // not its position

  // The ghost keeps its own bits beside the route state, and its own position: the frames of
  // the player's flight move it (a recording holds them, a playback replays them).
  EXPECT_EQ(ghost_->ai.ManStep, 5);
  EXPECT_EQ(ghost_->ai.aiflag, 1);
  EXPECT_EQ(ghost_->ai.manoeuvre, 42);
  EXPECT_EQ(ghost_->ai.moved, 1);
  EXPECT_EQ(ghost_->World.X, 7);
  EXPECT_EQ(ghost_->World.Y, 8);
  EXPECT_EQ(ghost_->World.Z, 9);
  EXPECT_EQ(ghost_->vel_, 55);
}

TEST_F(PlayerPairTest, InAMultiplayerGameTheGhostKeepsThePlaceThePacketsGaveIt) {
  // The packets carry the player's departure from his ghost: a ghost put where he flew outside
  // those sums would make every machine's copy of him run away.
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  seen_->World = {1, 2, 3};
  ghost_->World = {700, 800, 900};
  MoveFrame(0, &world_);
  EXPECT_EQ(ghost_->World.X, 700);
  EXPECT_EQ(ghost_->World.Y, 800);
  EXPECT_EQ(ghost_->World.Z, 900);
}

TEST_F(PlayerPairTest, NoCopiesForASeenAircraftOfAerobaticClassZero) {
  seen_->classtype = bomber_.get();
  ghost_->waypoint = &waypoint_;
  seen_->formpos = 5;
  MoveFrame(0, &world_);
  EXPECT_EQ(seen_->waypoint, nullptr);
  EXPECT_EQ(ghost_->formpos, 0);
}

TEST_F(PlayerPairTest, DeadSeenAircraftTakesNoRouteFromItsGhostButGivesItsOwn) {
  WayPoint seenWaypoint;
  seenWaypoint.World = {0, 100000, 50000000};  // far off: the seen aircraft flies on towards it
  ghost_->waypoint = &waypoint_;
  seen_->waypoint = &seenWaypoint;
  seen_->SetDeadTime(1);
  MoveFrame(0, &world_);
  EXPECT_EQ(seen_->waypoint, &seenWaypoint);
  EXPECT_EQ(ghost_->waypoint, &seenWaypoint);
}

TEST_F(PlayerPairTest, PlaybackMovesTheSeenAircraftWithItsGhost) {
  NetHooks net;
  net.isPlayback = [] { return true; };
  net.queueExtraPacket = [](UByte, const UByte(&)[5]) { Note("packet"); };
  SetNetHooks(net);
  FlightHooks flight;
  flight.runAeroDevices = [](AirStruc& a) { Note("devices " + std::to_string(a.World.X)); };
  SetFlightHooks(flight);
  SoundHooks sound;
  sound.playerAircraftSoundStep = [] { Note("player sound"); };
  SetSoundHooks(sound);
  world_.AddToSector(seen_.get());
  ghost_->World = {3 << 20, 5000, 7};
  ghost_->hdg = ANGLES(100);
  ghost_->pitch = ANGLES(200);
  ghost_->roll = ANGLES(300);
  ghost_->vel_ = 400;
  seen_->uniqueID.loadflag = 1;
  Key_Tests.SetKeyState(KeyBit(EJECTPILOT), false, true);

  MoveFrame(0, &world_);
  EXPECT_EQ(seen_->World.X, 3 << 20);
  EXPECT_EQ(seen_->World.Y, 5000);
  EXPECT_EQ(seen_->hdg, 100);
  EXPECT_EQ(seen_->pitch, 200);
  EXPECT_EQ(seen_->roll, 300);
  EXPECT_EQ(seen_->vel_, 400);
  EXPECT_EQ(seen_->uniqueID.loadflag, 0);
  EXPECT_EQ(world_.SectorHead(3), seen_.get());
  EXPECT_EQ(world_.SectorHead(0), nullptr);
  // The devices ran on the new position; the bail-out key does nothing in a playback.
  EXPECT_EQ(Calls(), std::vector<std::string>{"devices " + std::to_string(3 << 20)});
  EXPECT_EQ(seen_->fly.pModel->BailOut, 0);
}

// A frame recorded while the program flew the player's aircraft: the playback lets its movecode
// fly it again (whatever the movecode decides happens again), and the seen aircraft keeps the place
// the movecode gave it rather than taking the ghost's. A frame flown by hand is followed through
// the ghost.
TEST_F(PlayerPairTest, PlaybackFliesTheSeenAircraftByItsMovecodeWhereTheProgramFlewIt) {
  static bool flownByProgram = false;
  NetHooks net;
  net.isPlayback = [] { return true; };
  net.playbackFlownByProgram = [] { return flownByProgram; };
  SetNetHooks(net);
  SetMoveCodeHandler(AUTO_FOLLOWWP, [](MobileItem& it, World&) {
    Note(&it == Persons2::PlayerSeenAC ? "player" : "aircraft");
    it.World.X += 10;
  });
  Manual_Pilot.controlmode = CONTROL_BY_MOVECODE;
  seen_->SetMoveCode(AUTO_FOLLOWWP);
  ghost_->SetMoveCode(AUTO_FOLLOWWP);
  seen_->World = {1000, 5000, 7};
  ghost_->World = {3 << 20, 5000, 7};
  world_.AddToSector(seen_.get());

  flownByProgram = true;
  MoveFrame(0, &world_);
  EXPECT_EQ(CountOf("player"), 1);
  EXPECT_EQ(seen_->World.X, 1010);
  EXPECT_EQ(ghost_->World.X, 3 << 20) << "the frames move the ghost, not the tick";

  Calls().clear();
  flownByProgram = false;
  MoveFrame(4, &world_);
  EXPECT_EQ(CountOf("player"), 0);
  EXPECT_EQ(seen_->World.X, 3 << 20);
}

bool g_multiplayer = false;
bool g_recording = false;
SLong g_phase = 0;

struct EjectCase {
  const char* name;
  bool multiplayer;
  bool recording;
  SLong phase;
  UByte head;  // first animation byte
  bool packet;
  bool bailOut;
};
void PrintTo(const EjectCase& c, std::ostream* os) {
  *os << c.name;
}

class EjectTest : public PlayerPairTest, public ::testing::WithParamInterface<EjectCase> {};

TEST_P(EjectTest, BailOutGoesThroughThePacketStreamWhereOthersMustSeeIt) {
  const EjectCase& c = GetParam();
  g_multiplayer = c.multiplayer;
  g_recording = c.recording;
  g_phase = c.phase;
  NetHooks net;
  net.isMultiplayer = [] { return g_multiplayer; };
  net.isRecording = [] { return g_recording; };
  net.gamePhase = [] { return g_phase; };
  net.queueExtraPacket = [](UByte code, const UByte(&bytes)[5]) {
    std::string text = "packet " + std::to_string(code);
    for (UByte b : bytes) {
      text += ' ';
      text += std::to_string(b);
    }
    Note(text);
  };
  SetNetHooks(net);
  seen_->SetAnimByte(aircraft_anim::ANIM_HEAD, c.head);
  Key_Tests.SetKeyState(KeyBit(EJECTPILOT), false, true);
  MoveFrame(0, &world_);
  EXPECT_EQ(CountOf("packet 207 0 0 0 0 0"), c.packet ? 1 : 0);
  EXPECT_EQ(seen_->fly.pModel->BailOut, c.bailOut ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EjectTest,
    ::testing::Values(EjectCase{"single", false, false, 0, 0, false, true},
                      EjectCase{"single_recording", false, true, 0, 0, true, false},
                      EjectCase{"multiplayer_running", true, false, 2, 0, true, false},
                      EjectCase{"multiplayer_starting", true, false, 1, 0, false, true},
                      EjectCase{"already_gone", false, false, 0, 0x40, false, false},
                      EjectCase{"dead", false, false, 0, 0x30, false, false},
                      EjectCase{"shot_down_in_the_air", false, false, 0, 0x20, false, true}),
    [](const ::testing::TestParamInfo<EjectCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerPairTest, BailOutNeedsTheKeyAndAnUncrashedModel) {
  MoveFrame(0, &world_);
  EXPECT_EQ(seen_->fly.pModel->BailOut, 0);
  seen_->fly.pModel->CrashState = 9;
  Key_Tests.SetKeyState(KeyBit(EJECTPILOT), false, true);
  MoveFrame(4, &world_);
  EXPECT_EQ(seen_->fly.pModel->BailOut, 0);
}

TEST_F(PlayerPairTest, PlayerFlyingByHandFiresInsteadOfTheAutomaticSound) {
  SoundHooks sound;
  sound.playerAircraftSoundStep = [] { Note("player sound"); };
  SetSoundHooks(sound);
  Manual_Pilot.controlmode = 1;
  MoveFrame(0, &world_);
  EXPECT_EQ(CountOf("player sound"), 0);
  Manual_Pilot.controlmode = 0;
  MoveFrame(4, &world_);
  EXPECT_EQ(CountOf("player sound"), 1);
}

}  // namespace
