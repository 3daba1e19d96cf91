// The program's world as the replay's session header and blocks carry it: what a header and a
// block capture comes back when they are applied, and a damaged campaign save is refused whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/decisions/art_int.h"
#include "campaign/campaign.h"
#include "campaign/campaign_save.h"
#include "campaign/game_settings.h"
#include "core/math_lib.h"
#include "landscape/weather_model.h"
#include "net/event_packets.h"
#include "net/packet_rings.h"
#include "net/replay_world.h"
#include "platform/os/mapped_file.h"
#include "sim/host/host_state.h"
#include "sim/player/manual_pilot.h"
#include "support/temp_folder.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

SLong g_words[3];

TEST(ReplayWorld, HeaderBringsBackTheRandomStateGlobalsAndCampaignRecord) {
  ASSERT_TRUE(SetGlobalVarSlot(5, &g_words[0]));
  ASSERT_TRUE(SetGlobalVarSlot(206 - 1, &g_words[1]));
  g_words[0] = 77;
  g_words[1] = -3;
  Campaign::Record.fill(0);
  Campaign::Record[100] = 0x42;
  for (int i = 0; i < 10; ++i) Math_Lib.Rnd();
  ProgramReplayWorld world;
  replay::SessionHeader header;
  header.gameMode = 2;
  world.CaptureHeader(header);
  const UWord next = Math_Lib.Rnd();

  g_words[0] = g_words[1] = 0;
  Campaign::Record[100] = 0;
  for (int i = 0; i < 7; ++i) Math_Lib.Rnd();
  ASSERT_TRUE(world.ApplyHeader(header));
  EXPECT_EQ(g_words[0], 77);
  EXPECT_EQ(g_words[1], -3);
  EXPECT_EQ(Campaign::Record[100], 0x42);
  EXPECT_EQ(Math_Lib.Rnd(), next);
}

TEST(ReplayWorld, DamagedCampaignSaveIsRefusedAndChangesNothing) {
  Campaign::Record.fill(0);
  Campaign::Record[200] = 9;
  replay::SessionHeader header;
  header.gameMode = 4;
  header.campaignState = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
  ProgramReplayWorld world;
  EXPECT_FALSE(world.ApplyHeader(header));
  EXPECT_EQ(Campaign::Record[200], 9);
  // A record of another length is no campaign record.
  header.gameMode = 2;
  header.campaignState.assign(100, 0);
  EXPECT_FALSE(world.ApplyHeader(header));
}

// A block is written between frames, part-way into the generator's period; the next frame
// starts by topping the period up. Applied, the block gives that frame the same draws.
TEST(ReplayWorld, BlockGivesTheNextFrameTheSameDraws) {
  for (int drawn : {0, 5, 63, 70}) {
    Math_Lib.ResetForTests();
    for (int i = 0; i < drawn; ++i) Math_Lib.Rnd();
    ProgramReplayWorld world;
    replay::BlockData block;
    world.CaptureBlock(block);
    Math_Lib.SyncRandomDraws();
    const UWord next[2] = {Math_Lib.Rnd(), Math_Lib.Rnd()};
    for (int i = 0; i < 9; ++i) Math_Lib.Rnd();
    world.ApplyBlock(block, true);  // a scan leaves the generator alone
    Math_Lib.SyncRandomDraws();
    EXPECT_NE(Math_Lib.Rnd(), next[0]) << drawn;
    world.ApplyBlock(block, false);
    Math_Lib.SyncRandomDraws();
    EXPECT_EQ(Math_Lib.Rnd(), next[0]) << drawn;
    EXPECT_EQ(Math_Lib.Rnd(), next[1]) << drawn;
  }
}

// The player's aircraft and its ghost, apart, as a flight has them.
class ReplayPlayerPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    UWord uid = 0x1300;
    for (AirStruc* ac : {&seen, &ghost}) {
      ac->uniqueID.count = uid++;
      ac->sectorlink = item::NeverInSector();
      ASSERT_TRUE(SetUIDEntry(ac));
    }
    Persons2::PlayerSeenAC = &seen;
    Persons2::PlayerGhostAC = &ghost;
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    for (AirStruc* ac : {&seen, &ghost}) {
      DeleteModel(*ac);
      ClearUIDEntry(ac->UID());
    }
  }
  AirStruc seen, ghost;
};

// A block's item sections put the player's aircraft back where it flew (a playback in which the
// program flies it again goes on from there), not where its ghost is; a scan moves nothing and a
// section cut short does not read.
TEST_F(ReplayPlayerPair, BlockPutsThePlayersAircraftWhereItFlew) {
  ASSERT_TRUE(CreateModel(seen));
  seen.World = {100, 200, 300};
  seen.vel_ = 4321;
  seen.ai.manoeuvre = 57;
  seen.fly.pModel->Aileron = 1234;
  seen.fly.pModel->StepCount = 99;
  ghost.World = {1, 2, 3};
  WorldItemSections items;
  replay::ByteOut out;
  items.Write(out);

  seen.World = {5, 5, 5};
  seen.vel_ = 0;
  seen.ai.manoeuvre = 0;
  seen.fly.pModel->Aileron = 0;
  seen.fly.pModel->StepCount = 0;
  replay::ByteIn scan(out.bytes.data(), out.Size());
  ASSERT_TRUE(items.Read(scan, true));
  EXPECT_EQ(scan.Left(), 0u);
  EXPECT_EQ(seen.World.X, 5);
  EXPECT_EQ(seen.fly.pModel->Aileron, 0);

  replay::ByteIn in(out.bytes.data(), out.Size());
  ASSERT_TRUE(items.Read(in, false));
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(seen.World.X, 100);
  EXPECT_EQ(seen.World.Z, 300);
  EXPECT_EQ(seen.vel_, 4321);
  EXPECT_EQ(seen.ai.manoeuvre, 57);
  EXPECT_EQ(seen.fly.pModel->Aileron, 1234);
  EXPECT_EQ(seen.fly.pModel->StepCount, 99);
  EXPECT_EQ(ghost.World.X, 1);

  for (size_t cut : {size_t{1}, size_t{40}, out.Size() - 1}) {
    replay::ByteIn part(out.bytes.data(), cut);
    EXPECT_FALSE(items.Read(part, false)) << cut;
  }
  // A presence byte other than 0 or 1 is no section of ours. It follows the empty world state,
  // the AI section (144 bytes) and the heights of the items that stand (none here).
  constexpr size_t kPresenceAt = 144 + 2;
  ASSERT_EQ(out.bytes[kPresenceAt - 2] | out.bytes[kPresenceAt - 1], 0) << "no standing items";
  ASSERT_EQ(out.bytes[kPresenceAt], 1);
  out.bytes[kPresenceAt] = 2;
  replay::ByteIn bad(out.bytes.data(), out.Size());
  EXPECT_FALSE(items.Read(bad, false));
}

// A block brings back what the world keeps beside the items' records: the height a standing
// item was put on the ground at, the order of a sector's list (the searches take its first
// item) and the AI global's sweep. A height list naming an item this world does not have, or a
// moving one, is another battlefield's: the block does not read.
class ReplayWorldSections : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    SetCurrentWorld(&world);
    UWord uid = 0x200;
    for (item* it :
         {static_cast<item*>(&post), static_cast<item*>(&lorry1), static_cast<item*>(&lorry2)}) {
      it->uniqueID.count = uid++;
      it->World = {1000, 0, 1000};
      ASSERT_TRUE(SetUIDEntry(it));
      world.AddToSector(it);
    }
  }
  void TearDown() override {
    world.DetachSector(SectorOfItem(&post));
    for (item* it :
         {static_cast<item*>(&post), static_cast<item*>(&lorry1), static_cast<item*>(&lorry2)}) {
      it->sectorlink = nullptr;
      ClearUIDEntry(it->UID());
    }
    SetCurrentWorld(nullptr);
    ai::Art_Int = ai::ArtInt{};
  }
  std::vector<UWord> SectorUids() {
    std::vector<UWord> uids;
    for (item* it = world.SectorHead(SectorOfItem(&post)); it != nullptr; it = it->sectorlink) {
      uids.push_back(it->UID());
    }
    return uids;
  }
  World world;
  item post;
  MobileItem lorry1, lorry2;
};

TEST_F(ReplayWorldSections, HeightsSectorOrderAndTheAiSweepComeBack) {
  post.World.Y = 1;  // put on the ground
  ai::Art_Int.ACArrayInd = 77;
  ai::Art_Int.MemberListInd = -1;
  ai::Art_Int.MemberDist[2] = 12.5f;
  const std::vector<UWord> order = SectorUids();
  ASSERT_EQ(order.size(), 3u);
  WorldItemSections items;
  replay::ByteOut out;
  items.Write(out);

  post.World.Y = 0;
  ai::Art_Int = ai::ArtInt{};
  // The lorry moved out and back: it heads the list now.
  world.RemoveFromSector(&lorry1, SectorOfItem(&lorry1));
  world.AddToSector(&lorry1);
  ASSERT_NE(SectorUids(), order);

  replay::ByteIn scan(out.bytes.data(), out.Size());
  ASSERT_TRUE(items.Read(scan, true));
  EXPECT_EQ(post.World.Y, 0) << "a scan changes nothing";

  replay::ByteIn in(out.bytes.data(), out.Size());
  ASSERT_TRUE(items.Read(in, false));
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(post.World.Y, 1);
  EXPECT_EQ(SectorUids(), order);
  EXPECT_EQ(ai::Art_Int.ACArrayInd, 77);
  EXPECT_EQ(ai::Art_Int.MemberListInd, -1);
  EXPECT_EQ(ai::Art_Int.MemberDist[2], 12.5f);
  EXPECT_EQ(world.SolidCount(SectorOfItem(&post)), 3u);
}

TEST_F(ReplayWorldSections, HeightsOfAnotherBattlefieldDoNotRead) {
  WorldItemSections items;
  replay::ByteOut out;
  items.Write(out);
  // The empty world state, then the AI section (144 bytes), then the heights: n, {UID, Y}.
  constexpr size_t kHeights = 144;
  ASSERT_EQ(out.bytes[kHeights] | out.bytes[kHeights + 1] << 8, 1) << "the post alone stands";
  ASSERT_EQ(out.bytes[kHeights + 2] | out.bytes[kHeights + 3] << 8, post.UID());
  struct Case {
    const char* what;
    UWord uid;
  };
  for (const Case& c :
       {Case{"no such item", 0x2ff}, Case{"a moving item", lorry1.UID()}, Case{"UID 0", 0}}) {
    std::vector<UByte> bytes = out.bytes;
    bytes[kHeights + 2] = static_cast<UByte>(c.uid);
    bytes[kHeights + 3] = static_cast<UByte>(c.uid >> 8);
    post.World.Y = 7;
    replay::ByteIn in(bytes.data(), bytes.size());
    EXPECT_FALSE(items.Read(in, false)) << c.what;
    EXPECT_EQ(post.World.Y, 7) << c.what << ": nothing applied";
  }
  // A count past what is left.
  std::vector<UByte> bytes = out.bytes;
  bytes[kHeights] = 0xff;
  replay::ByteIn in(bytes.data(), bytes.size());
  EXPECT_FALSE(items.Read(in, false));
}

// Each frame says whether the program flew the player's aircraft in its tick; the mark is taken
// off before the packet is carried out, where the high bits would mean repeated fire.
TEST_F(ReplayPlayerPair, FrameSaysWhoFlewThePlayersAircraft) {
  ProgramReplayWorld world;
  for (UByte mode : {UByte{CONTROL_BY_MOVECODE}, UByte{CONTROL_BY_HAND}, UByte{CONTROL_DYING}}) {
    Manual_Pilot.controlmode = mode;
    UByte frame[replay::FRAME_BYTES];
    world.EncodeFrame(frame, false);
    const bool program = mode != CONTROL_BY_HAND;
    EXPECT_EQ((frame[0] & replay::FRAME_FLOWN_BY_PROGRAM) != 0, program) << int{mode};
    world.DecodeFrame(frame);
    EXPECT_EQ(world.FlownByProgram(), program) << int{mode};
  }
  Manual_Pilot.controlmode = CONTROL_BY_MOVECODE;
}

TEST(ReplayWorld, MappedFileShowsTheWholeFileReadOnly) {
  testsupport::TempFolder dir;
  dir.Write("replay.dat", "SBEG1234");
  dir.Write("empty.dat", "");
  platform::os::MappedFile map;
  ASSERT_TRUE(map.Open(dir.File("replay.dat")));
  ASSERT_EQ(map.Size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Data()), 8), "SBEG1234");
  platform::os::MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_TRUE(map.Open(dir.File("empty.dat")));
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Open(dir.File("missing.dat")));
  EXPECT_FALSE(map.Open(dir.path()));  // a folder is no file
}

// ---- the player-class steps of a playback ----

using aircraft_anim::Byte;
using aircraft_anim::SetByte;

SLong g_surface = 20;  // water
SLong g_groundLevel = 0;
int g_engineStops = 0;

// The player's seen aircraft after a crash, over ground or water the landscape reports.
class ReplayWreck : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(10);
    LandscapeHooks land;
    land.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
      surface = g_surface;
      return g_groundLevel;
    };
    SetLandscapeHooks(land);
    Engine3dHooks engine;
    engine.getShapeData = [](ShapeNum) -> const ShapeHeader* {
      static ShapeHeader header = [] {
        ShapeHeader h;
        h.size = 2;  // sinks to 32 below the surface
        return h;
      }();
      return &header;
    };
    SetEngine3dHooks(engine);
    SoundHooks sound;
    sound.stopEngineSounds = [](AirStruc*) { ++g_engineStops; };
    SetSoundHooks(sound);
    g_surface = 20;
    g_groundLevel = 0;
    g_engineStops = 0;
    wreck.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    wreck.vel_ = 20000;
    SetByte(wreck, 142, 0x41);
    Persons2::PlayerSeenAC = &wreck;
  }
  void TearDown() override { Persons2::PlayerSeenAC = nullptr; }
  UByte WingDamage() {
    return std::max(Byte(wreck, aircraft_anim::LEFTWINGIN),
                    Byte(wreck, aircraft_anim::RIGHTWINGIN));
  }

  AirStruc wreck;
  ProgramReplayWorld world;
};

TEST_F(ReplayWreck, SinkingOnWaterStepsAWingAndGoesDown) {
  // The timer runs 10 cs a frame from 0: a wing steps to 85 at 140 cs, 170 at 270 and 255 at 400.
  struct Step {
    int frame;
    UByte damage;
  };
  const Step steps[] = {{14, 0}, {15, 85}, {27, 85}, {28, 170}, {40, 170}, {41, 255}, {60, 255}};
  int frame = 0;
  for (const Step& s : steps) {
    while (frame < s.frame) {
      ASSERT_EQ(world.PlayerClassStep(1), 1);
      ++frame;
    }
    EXPECT_EQ(WingDamage(), s.damage) << s.frame;
  }
  EXPECT_EQ(g_engineStops, 0);
  // It stops: silent, no longer sliding, and lowered to 16 x its size below the water.
  wreck.vel_ = 0;
  std::vector<SLong> heights;
  UByte cls = 1;
  for (int i = 0; i < 10 && cls != 0; ++i) {
    cls = world.PlayerClassStep(cls);
    heights.push_back(wreck.World.Y);
  }
  EXPECT_EQ(heights, (std::vector<SLong>{-10, -20, -30, -32, -32}));
  EXPECT_EQ(cls, 0);
  EXPECT_GT(g_engineStops, 0);
  EXPECT_EQ(Byte(wreck, 142), 0x01);
}

TEST_F(ReplayWreck, SkidOnLandTakesNoWaterDamageAndEndsWhenStopped) {
  g_surface = 3;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(world.PlayerClassStep(1), 1);
  EXPECT_EQ(WingDamage(), 0);
  wreck.vel_ = 0;
  EXPECT_EQ(world.PlayerClassStep(1), 0);
  EXPECT_EQ(wreck.World.Y, 0);
  EXPECT_EQ(g_engineStops, 1);
}

TEST_F(ReplayWreck, CrashRollBreaksTheOuterWingAndSettles) {
  SetByte(wreck, aircraft_anim::RIGHTWINGIN, 255);
  wreck.roll = static_cast<Angles>(static_cast<UWord>(SWord{-0x3000}));
  EXPECT_EQ(world.PlayerClassStep(2), 2);
  EXPECT_EQ(Byte(wreck, aircraft_anim::LEFTWINGOUT), 0);
  wreck.roll = static_cast<Angles>(static_cast<UWord>(SWord{-0x5000}));
  EXPECT_EQ(world.PlayerClassStep(2), 2);
  EXPECT_EQ(Byte(wreck, aircraft_anim::LEFTWINGOUT), 255);
  EXPECT_EQ(Byte(wreck, aircraft_anim::RIGHTWINGOUT), 0);
  // Stopped on its back: not settled until the nose is down past 30947 as well.
  wreck.vel_ = 0;
  wreck.pitch = static_cast<Angles>(20000);
  EXPECT_EQ(world.PlayerClassStep(2), 2);
  EXPECT_EQ(Byte(wreck, 142), 0x01);
  wreck.pitch = static_cast<Angles>(31000);
  EXPECT_EQ(world.PlayerClassStep(2), 0);
}

TEST_F(ReplayWreck, WreckTheProgramFliesIsLeftToItsMovecode) {
  const UByte flown[replay::FRAME_BYTES] = {replay::FRAME_FLOWN_BY_PROGRAM};
  world.DecodeFrame(flown);
  wreck.vel_ = 0;
  EXPECT_EQ(world.PlayerClassStep(1), 1);
  EXPECT_EQ(wreck.World.Y, 0);
  EXPECT_EQ(g_engineStops, 0);
  const UByte byHand[replay::FRAME_BYTES] = {};
  world.DecodeFrame(byHand);
  EXPECT_EQ(world.PlayerClassStep(1), 1);
  EXPECT_EQ(wreck.World.Y, -10);
}

TEST_F(ReplayWreck, ClassesThreeAndNoneChangeNothing) {
  for (UByte cls : {UByte{0}, UByte{3}}) {
    EXPECT_EQ(world.PlayerClassStep(cls), cls);
  }
  EXPECT_EQ(g_engineStops, 0);
  EXPECT_EQ(Byte(wreck, 142), 0x41);
}

// ---- the block's weather and preferences, the trail at a session's start ----

TEST(ReplayWorld, BlockCarriesWeatherLevelAndPreferences) {
  WeatherClass::CurrentLevel = 2;
  Game_Settings.SetInt16(12, 0x1234);
  Game_Settings.SetInt32(14, 0x0badcafe);
  Game_Settings.SetInt32(18, 0x00c0ffee);
  Game_Settings.SetInt16(22, 7);
  Game_Settings.SetInt16(24, 9);
  ProgramReplayWorld world;
  replay::BlockData block;
  world.CaptureBlock(block);
  EXPECT_TRUE(block.hasWeather);
  EXPECT_EQ(block.weather, 2);
  const replay::GamePrefs prefs{0x1234, 0x0badcafe, 7, 9, 0x00c0ffee};
  EXPECT_EQ(block.prefs, prefs);
  // A playback's blocks may set the recording's; the player's own come back afterwards.
  world.SnapshotPrefs();
  ProgramReplayWorld::SetPrefs({1, 2, 3, 4, 5});
  EXPECT_EQ(ProgramReplayWorld::CurrentPrefs(), (replay::GamePrefs{1, 2, 3, 4, 5}));
  world.RestorePrefs();
  EXPECT_EQ(ProgramReplayWorld::CurrentPrefs(), prefs);
  WeatherClass::CurrentLevel = 0;
}

// A playback's block puts the recording's weather level and preferences in place of the
// player's; a scan and a block without the weather part leave what they do not carry alone.
TEST(ReplayWorld, AppliedBlockSetsTheRecordingsWeatherAndPreferences) {
  const replay::GamePrefs recorded{0x1234, 0x0badcafe, 7, 9, 0x00c0ffee};
  const replay::GamePrefs own{1, 2, 3, 4, 5};
  const struct {
    bool scanning;
    bool hasWeather;
    SLong level;
    replay::GamePrefs prefs;
  } cases[] = {
      {false, true, 2, recorded},
      {false, false, 0, recorded},
      {true, true, 0, own},
  };
  ProgramReplayWorld world;
  for (const auto& c : cases) {
    WeatherClass::BlendWeatherLevel(0.0f);
    ProgramReplayWorld::SetPrefs(own);
    replay::BlockData block;
    world.CaptureBlock(block);
    block.weather = 2;
    block.prefs = recorded;
    block.hasWeather = c.hasWeather;
    world.ApplyBlock(block, c.scanning);
    EXPECT_EQ(WeatherClass::CurrentLevel, c.level) << c.scanning << c.hasWeather;
    EXPECT_EQ(ProgramReplayWorld::CurrentPrefs(), c.prefs) << c.scanning << c.hasWeather;
  }
  WeatherClass::CurrentLevel = 0;
}

// A recording stopped with a flush carries out every event still queued, as a recorded frame
// carries out its own, so that none is lost with the stop; a stop without the flush leaves them.
std::vector<UByte> g_carried;

TEST(ReplayWorld, StopWithFlushCarriesOutEveryQueuedEvent) {
  NetHooks recording;
  recording.isRecording = [] { return true; };
  SetNetHooks(recording);
  SetEventRecordObserver(
      [](SLong, UByte, const UByte* record, SLong) { g_carried.push_back(record[0]); });
  ProgramReplayWorld world;
  for (const bool flush : {true, false}) {
    Client_Rings.Build();
    g_carried.clear();
    // More than one packet's event area holds.
    for (int i = 0; i < 10; ++i) QueueExtra216();
    QueueExtra209();
    Replay r;
    r.SetWorld(&world);
    r.recording = true;
    r.StopRecording(flush);
    EXPECT_FALSE(r.recording);
    const SLong left = Client_Rings.SpecBuffer.NumEntries();
    if (flush) {
      EXPECT_EQ(left, 0);
      EXPECT_EQ(std::count(g_carried.begin(), g_carried.end(), UByte{216}), 10);
      EXPECT_EQ(std::count(g_carried.begin(), g_carried.end(), UByte{209}), 1);
    } else {
      EXPECT_EQ(left, 11);
      EXPECT_TRUE(g_carried.empty());
    }
  }
  SetEventRecordObserver(nullptr);
  Client_Rings.Build();
  SetNetHooks(NetHooks());
}

TEST(ReplayWorld, NewSessionTrailLeadsUpToTheGhost) {
  LandscapeHooks land;
  land.getWindHdgSpeed = [](SLong, Angles& heading, SLong& speed) {
    heading = ANGLES_0Deg;  // blowing along +z
    speed = 2500;
  };
  SetLandscapeHooks(land);
  AirStruc ghost;
  ghost.World = {100000, 5000, 200000};
  ghost.vel_x = 5000;
  ghost.vel_y = -10000;
  ghost.vel_z = 0;
  Persons2::PlayerGhostAC = &ghost;
  Replay recorder;
  recorder.SetWorld(&Program_Replay_World);
  recorder.FillTrailHistory();
  Persons2::PlayerGhostAC = nullptr;
  std::vector<replay::TrailPoint> oldestFirst;
  for (SLong k = 0; k < replay::TRAIL_HISTORY_POINTS; ++k) {
    oldestFirst.push_back(recorder.trailHistory[static_cast<size_t>((recorder.trailAt + k) %
                                                                    replay::TRAIL_HISTORY_POINTS)]);
  }
  // k x (velocity + wind) / 5000 back, k = 4, 3, 2, 1; the oldest repeated in the fifth slot.
  const std::vector<replay::TrailPoint> expected = {{99996, 5008, 199998},
                                                    {99996, 5008, 199998},
                                                    {99997, 5006, 199998},
                                                    {99998, 5004, 199999},
                                                    {99999, 5002, 199999}};
  EXPECT_EQ(oldestFirst, expected);
}

// ---- the control bar and the backups over the program ----

TEST(ReplayWorld, LeaveButtonEndsTheSession) {
  Replay player;
  player.SetWorld(&Program_Replay_World);
  player.ReplayButton(9);
  EXPECT_TRUE(ExitRequest3d.load());
  ExitRequest3d.store(false);
}

SLong g_gameMode = 4;

TEST(ReplayWorld, BackupIsTheCampaignSaveAndADamagedOneIsRefused) {
  testsupport::TempFolder dir;
  FrontendHooks front;
  front.gameMode = [] { return g_gameMode; };
  SetFrontendHooks(front);
  Replay replay;
  replay.SetFolders(dir.path(), dir.path());
  replay.SetWorld(&Program_Replay_World);
  // Nothing saved yet: nothing to restore in a campaign.
  EXPECT_FALSE(replay.RestoreBackup());
  Campaign::Record[300] = 0x5a;
  ASSERT_TRUE(replay.SaveBackup());
  // The campaign save's own bytes, which its reader takes back (its own tests read them).
  const std::string saved = testsupport::ReadFile(dir.File("rbackup.dat"));
  const std::vector<UByte> expected = campaign_save::WriteCampaignBytes();
  EXPECT_EQ(std::vector<UByte>(saved.begin(), saved.end()), expected);
  // A damaged backup is refused and the campaign stays as it is.
  dir.Write("rbackup.dat", "not a save");
  Campaign::Record[300] = 1;
  EXPECT_FALSE(replay.RestoreBackup());
  EXPECT_EQ(Campaign::Record[300], 1);
  // Outside the campaign there is nothing to restore.
  g_gameMode = 2;
  EXPECT_TRUE(replay.RestoreBackup());
  g_gameMode = 4;
}

}  // namespace
