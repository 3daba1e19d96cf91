// The start of a battle: each slot's place, the battlefield blocks that hand out unique IDs, the
// random state, the wait for the players' aircraft, the frame counts of the first exchange, the
// player state message, and the time-outs that end the start instead of the program.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory_link.h"
#include "net_test_world.h"
#include "engine3d/animation_data.h"
#include "net/aggregator.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/net_hooks_install.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "world/aircraft_helpers.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace battle_start_test {

using nettest::kGuest;
using nettest::kHost;

// A client of a running battle: the host in slot 0, this machine in slot 1; T is 20 ms.
class StartUp : public nettest::BattleTest<2> {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    _DPlay.gameRunning = 1;
    _DPlay.isHost = 0;
    _DPlay.ownPlayer = kGuest;
    _DPlay.mySlot = 1;
    for (int i = 0; i < 2; ++i) anim[i] = aircraft[i].Anim.Data();
  }

  UByte* anim[2] = {};
};

TEST(SlotPositions, PlayersOnOneTypeAreCountedInSlotOrder) {
  std::array<H2HPlayerRecord, H2H_SLOTS> table{};
  const struct {
    SWord status;
    SLong aircraft;
    SLong place;
  } rows[H2H_SLOTS] = {{H2H_IN_LOBBY, 5, 0}, {H2H_IN_LOBBY, 5, 1}, {H2H_FREE, 5, 2},
                       {H2H_IN_LOBBY, 2, 0}, {H2H_IN_LOBBY, 5, 2}, {H2H_IN_LOBBY, 2, 1},
                       {H2H_FREE, 0, 0},     {H2H_IN_LOBBY, 7, 0}};
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    table[s].status = rows[s].status;
    table[s].aircraft = rows[s].aircraft;
  }
  const auto places = battle_start::SlotPositions(table);
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    if (rows[s].status == H2H_FREE) continue;
    EXPECT_EQ(places[s], rows[s].place) << s;
  }
}

TEST(BattlefieldBlock, RoundTripsItsFieldsAndGlobals) {
  BattlefieldBlock b;
  b.sequence = 513;
  b.band = 0x1300;
  b.id = 0x1305;
  b.globals[0] = 1;
  b.globals[7] = -7;
  b.globals[8] = 0x7fffffff;
  b.globals[206] = 99;
  const std::vector<UByte> bytes = battle_start::WriteBlock(b);
  EXPECT_TRUE(msg::CheckSize(bytes.data(), bytes.size()));
  BattlefieldBlock back;
  ASSERT_TRUE(battle_start::ReadBlock(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.sequence, 513);
  EXPECT_EQ(back.band, 0x1300);
  EXPECT_EQ(back.id, 0x1305);
  EXPECT_EQ(back.globals, b.globals);
}

TEST(BattlefieldBlock, BadBlocksAreRefused) {
  BattlefieldBlock b;
  b.id = 12;
  b.globals[3] = 5;
  const std::vector<UByte> good = battle_start::WriteBlock(b);
  BattlefieldBlock out;
  // Cut inside a value.
  EXPECT_FALSE(battle_start::ReadBlock(good.data(), 16, out));
  EXPECT_FALSE(battle_start::ReadBlock(good.data(), 13, out));
  // Variable 207 does not exist.
  std::vector<UByte> past(good.begin(), good.begin() + 14);
  for (int g = 0; g < 25; ++g) past.push_back(0);
  past.insert(past.end(), {0x80, 1, 0, 0, 0});
  EXPECT_FALSE(battle_start::ReadBlock(past.data(), past.size(), out));
  // A value past the message's end.
  std::vector<UByte> shortv(good.begin(), good.begin() + 14);
  shortv.insert(shortv.end(), {0x01, 1, 0});
  EXPECT_FALSE(battle_start::ReadBlock(shortv.data(), shortv.size(), out));
  // An ID that is no UID.
  BattlefieldBlock big;
  big.id = 0x4000;
  const std::vector<UByte> bad = battle_start::WriteBlock(big);
  EXPECT_FALSE(battle_start::ReadBlock(bad.data(), bad.size(), out));
  // Another message type.
  std::vector<UByte> other = good;
  other[0] = 30;
  EXPECT_FALSE(battle_start::ReadBlock(other.data(), other.size(), out));
}

TEST(NextBattlefieldUID, TheHostRecordsABlockForEveryIDAndBand65280RecordsIDZero) {
  ResetUIDBands();
  ActivateUIDTable();
  SLong word = 0;
  ASSERT_TRUE(SetGlobalVarSlot(4, &word));
  word = 31;
  SLong band = AirPlaneBAND;
  const UniqueID first = NextBattlefieldUID(band);
  EXPECT_NE(first, 0);
  SLong none = BAND_NO_ITEM;
  EXPECT_EQ(NextBattlefieldUID(none), 0);
  ASSERT_EQ(Battle_Start.blocks.size(), 2u);
  EXPECT_EQ(Battle_Start.blocks[0].sequence, 0);
  EXPECT_EQ(Battle_Start.blocks[0].id, first);
  EXPECT_EQ(Battle_Start.blocks[0].globals[4], 31);
  EXPECT_EQ(Battle_Start.blocks[1].sequence, 1);
  EXPECT_EQ(Battle_Start.blocks[1].band, BAND_NO_ITEM);
  EXPECT_EQ(Battle_Start.blocks[1].id, 0);
}

TEST_F(StartUp, AClientTakesItsIDsFromTheHostsBlocksInOrder) {
  SLong word = 0;
  ASSERT_TRUE(SetGlobalVarSlot(9, &word));
  for (UWord seq : {UWord{1}, UWord{0}}) {
    BattlefieldBlock b;
    b.sequence = seq;
    b.band = 0x1300;
    b.id = 0x1340 + seq;
    b.globals[9] = 100 + seq;
    Hand(kHost, battle_start::WriteBlock(b));
  }
  // A block from a player that is not the host does not count.
  BattlefieldBlock forged;
  forged.sequence = 2;
  forged.id = 0x1399;
  Hand(kGuest, battle_start::WriteBlock(forged));
  SLong band = 0;
  EXPECT_EQ(NextBattlefieldUID(band), 0x1340);
  EXPECT_EQ(word, 100);
  EXPECT_EQ(NextBattlefieldUID(band), 0x1341);
  EXPECT_EQ(word, 101);
  EXPECT_EQ(band, 0x1300);
  EXPECT_TRUE(StartFailure().empty());
  // No third block: the wait ends after 6T with the text, and no ID.
  EXPECT_EQ(NextBattlefieldUID(band), 0);
  EXPECT_EQ(StartFailure(), "Timed out (FCNB)");
}

// The loader's ID of every item goes through the session: outside a battle its own choice, on
// the host its own choice recorded for the guests, on a guest the host's ID whatever its own.
TEST_F(StartUp, TheLoadersIDsComeFromTheHostsBlocksOnAGuestAndAreRecordedOnTheHost) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  static int ownChoices = 0;
  ownChoices = 0;
  auto own = [](void* context) -> UniqueID {
    ++ownChoices;
    return *static_cast<UniqueID*>(context);
  };
  UniqueID mine = 0x1399;
  BattlefieldBlock b;
  b.band = 0x1300;
  b.id = 0x1340;
  Hand(kHost, battle_start::WriteBlock(b));
  SLong band = 0x1300;
  EXPECT_EQ(hooks.battlefieldUID(band, own, &mine), 0x1340);
  EXPECT_EQ(ownChoices, 0);
  EXPECT_EQ(Battle_Start.nextBlock, 1);

  _DPlay.isHost = 1;
  _DPlay.ownPlayer = kHost;
  _DPlay.mySlot = 0;
  Battle_Start.blocks.clear();
  mine = 0x1777;
  EXPECT_EQ(hooks.battlefieldUID(band, own, &mine), 0x1777);
  ASSERT_EQ(Battle_Start.blocks.size(), 1u);
  EXPECT_EQ(Battle_Start.blocks[0].id, 0x1777);
  EXPECT_EQ(Battle_Start.blocks[0].band, 0x1300);

  _DPlay.gameRunning = 0;
  EXPECT_EQ(hooks.battlefieldUID(band, own, &mine), 0x1777);
  EXPECT_EQ(Battle_Start.blocks.size(), 1u);
  EXPECT_EQ(ownChoices, 2);
}

TEST_F(StartUp, OnlyTheBare114ByteStateSetsTheGenerator) {
  Math_Lib.ResetForTests();
  UByte state[MathLib::RND_STATE_BYTES] = {};
  for (size_t i = 0; i < 110; ++i) state[i] = static_cast<UByte>(i * 7 + 1);
  state[110] = 3;   // read index
  state[112] = 40;  // write index
  std::vector<UByte> typed(4 + sizeof state);
  msg::PutLong(typed.data(), msg::RANDOM_STATE);
  std::memcpy(typed.data() + 4, state, sizeof state);
  Hand(kHost, typed);
  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  EXPECT_FALSE(SyncRandomState());
  EXPECT_EQ(StartFailure(), "Timed out (SIP)");
  UByte now[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(now);
  EXPECT_EQ(0, std::memcmp(before, now, sizeof now));

  Battle_Start.failure.clear();
  Hand(kGuest, std::vector<UByte>(state, state + sizeof state));  // not the host's
  Hand(kHost, std::vector<UByte>(state, state + sizeof state));
  EXPECT_TRUE(SyncRandomState());
  Math_Lib.StoreRndState(now);
  EXPECT_EQ(0, std::memcmp(state, now, sizeof now));
  EXPECT_EQ(Math_Lib.drawCount, 0);
  EXPECT_EQ(VelocityShift, 6);
}

TEST_F(StartUp, PlayerAircraftComeFromMessagesThatNameAnAircraft) {
  H2H_Player[2].dpid = 0x3000;
  H2H_Player[2].status = H2H_IN_BATTLE;
  // Slot 2 names no aircraft, then a real one.
  Session_Handler.HandleGameMessage(msg::Write(msg::Standard{msg::AIRCRAFT_UID, 0x1377, 0}).data(),
                                    12, 0x3000);
  EXPECT_EQ(Player_Tables.aircraftUID[2], 0);
  Player_Tables.aircraftUID[0] = 0x1300;
  Session_Handler.HandleGameMessage(msg::Write(msg::Standard{msg::AIRCRAFT_UID, 0x1301, 0}).data(),
                                    12, 0x3000);
  EXPECT_EQ(Player_Tables.aircraftUID[2], 0x1301);
  H2H_Player[1].status = H2H_IN_LOBBY;
  EXPECT_TRUE(WaitForPlayerUIDs());
  EXPECT_EQ(aircraft[0].uniqueID.commsplayer, 1);
  EXPECT_EQ(aircraft[1].uniqueID.commsplayer, 1);
  EXPECT_EQ(Player_Tables.activeCount, 2);
}

TEST_F(StartUp, AMissingPlayerAircraftEndsTheStartWithTheText) {
  Player_Tables.aircraftUID[0] = 0x1300;
  EXPECT_FALSE(WaitForPlayerUIDs());
  EXPECT_EQ(StartFailure(), "Timed out waiting for player UIDs");
}

TEST_F(StartUp, RegisteringTakesOnlyAnAircraft) {
  RegisterPlayerAircraft(3, 0x1377);
  RegisterPlayerAircraft(9, 0x1300);
  EXPECT_EQ(Player_Tables.ActivePlayers, 0);
  anim[1][0] = 0xff;
  RegisterPlayerAircraft(3, 0x1301);
  EXPECT_EQ(Player_Tables.aircraftUID[3], 0x1301);
  EXPECT_EQ(Player_Tables.ActivePlayers, 1 << 3);
  EXPECT_EQ(anim[1][0], 0xff & ~0x40);
}

TEST(SteerFrameCount, TheFirstExchangeBringsTheCountsTogether) {
  // Far from the host's count: taken at once.
  EXPECT_EQ(battle_start::SteerFrameCount(111, 100, 3), 101);
  EXPECT_EQ(battle_start::SteerFrameCount(5, 250, 3), 251);
  // Below it: the first packet jumps past it, later every sixth takes it.
  EXPECT_EQ(battle_start::SteerFrameCount(97, 100, 1), 102);
  EXPECT_EQ(battle_start::SteerFrameCount(97, 100, 2), 98);
  EXPECT_EQ(battle_start::SteerFrameCount(97, 100, 6), 101);
  // Near it: one more every sixth packet.
  EXPECT_EQ(battle_start::SteerFrameCount(110, 100, 5), 111);
  EXPECT_EQ(battle_start::SteerFrameCount(103, 100, 6), 105);
  // Three apart: one frame gained per six exchanges.
  UByte c = 103;
  UByte d = 100;
  for (SLong n = 1; n <= 12; ++n) {
    c = battle_start::SteerFrameCount(c, d, n);
    ++d;
  }
  EXPECT_EQ(c - d, 5);
}

TEST_F(StartUp, TheFirstExchangeAndTheConfirmationStartTheFrames) {
  nettest::MemoryLink link;
  nettest::LinkScope scope(link);
  link.keepLog = true;
  Player_Tables.ActivePlayers = 0b11;
  Client_Rings.Build();
  ResetPacketBuffers();
  // The answer to packet 50 has the own count 55.
  Battle_State.FrameCount = 55;
  ExpandedAggPacket agg;
  agg.Count = 50;
  agg.player[0].IDCode = ID_ALIGN_PACKET;
  EXPECT_FALSE(battle_start::AlignmentPacket(agg));
  EXPECT_EQ(link.log.back()[8], 0xC4);
  EXPECT_EQ(link.log.back()[14], 55);
  // That answer comes in line in packet 55 beside the other player's: five packets of round trip,
  // whatever the steering made of the count since.
  agg.Count = 55;
  agg.player[0].Count = 55;
  agg.player[1].IDCode = ID_ALIGN_PACKET;
  agg.player[1].Count = 55;
  EXPECT_TRUE(battle_start::AlignmentPacket(agg));
  EXPECT_EQ(Battle_Start.firstPacketSeen, 1);
  EXPECT_EQ(Battle_State.FrameCount, 61);

  // Each ready packet answers with the packet's count and the round trip, even after a lost one.
  agg.Count = 58;
  agg.player[0].IDCode = ID_READY_PACKET;
  agg.player[1].IDCode = ID_EMPTY_PACKET;
  EXPECT_FALSE(battle_start::ConfirmationPacket(agg));
  EXPECT_EQ(link.log.back()[8], 0xC3);
  EXPECT_EQ(link.log.back()[14], 63);
  EXPECT_EQ(Battle_State.FrameCount, 64);
  // Everybody ready in packet 77: the frames start at 78, and the own packets of frames 78 to 81
  // are ready packets, sent now (none went yet) and kept until they come back.
  agg.player[1].IDCode = ID_READY_PACKET;
  agg.Count = 77;
  const size_t sent = link.log.size();
  EXPECT_TRUE(battle_start::ConfirmationPacket(agg));
  EXPECT_TRUE(_DPlay.frameExchange);
  EXPECT_EQ(Client_Rings.PacketBuffer.GetCurr()->Count, 78);
  EXPECT_EQ(Battle_State.FrameCount, 82);
  ASSERT_EQ(link.log.size(), sent + 4);
  ASSERT_EQ(Client_Rings.SendPackBuffer.NumEntries(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(link.log[sent + static_cast<size_t>(k)][8], 0xC3);
    EXPECT_EQ(link.log[sent + static_cast<size_t>(k)][14], 78 + k);
    EXPECT_EQ(Client_Rings.SendPackBuffer.At(k).packet.Count, 78 + k);
  }
}

TEST_F(StartUp, PlayerStateIsCheckedAndItsChangesStayInTheBlock) {
  Player_Tables.aircraftUID[0] = 0x1300;
  AirStruc sender;
  sender.World.X = 1000;
  sender.World.Y = 2000;
  sender.World.Z = -3000;
  sender.vel_ = 555;
  std::vector<UByte> m = battle_start::WritePlayerState(sender, true, false, false, 4321);
  m[26] = 3;
  ASSERT_GE(m.size(), PLAYER_STATE_HEADER);
  // n says one change but none follows; a slot outside the table; a slot without an aircraft.
  std::vector<UByte> liar = m;
  msg::PutLong(liar.data() + 41, 1);
  EXPECT_FALSE(ApplyPlayerState(liar.data(), liar.size(), 0));
  EXPECT_EQ(aircraft[0].World.X, 0);
  EXPECT_FALSE(ApplyPlayerState(m.data(), m.size(), 8));
  EXPECT_FALSE(ApplyPlayerState(m.data(), m.size(), 1));
  EXPECT_EQ(Battle_Start.stateMask, 0u);

  // Changes at offsets 5, 15 and 16: the last lies past this aircraft's 16 bytes, and it and
  // everything after it is left out (the sender's own block may be larger).
  std::vector<UByte> changes = m;
  msg::PutLong(changes.data() + 41, 4);
  changes.insert(changes.end(), {5, 0, 0xAA, 10, 0, 0xBB, 1, 0, 0xCC, 0xff, 0xff, 0xDD});
  // A byte this machine alone changed goes back to the block's first state: the sender's block
  // is its changes on that state.
  std::vector<UByte> fresh;
  animation_data::FreshAnimBlock(&aircraft[0], fresh);
  ASSERT_EQ(fresh.size(), kAnimBytes);
  anim[0][9] = static_cast<UByte>(fresh[9] ^ 0x5A);
  ASSERT_TRUE(ApplyPlayerState(changes.data(), changes.size(), 0));
  EXPECT_EQ(aircraft[0].World.X, 1000);
  EXPECT_EQ(aircraft[0].World.Z, -3000);
  EXPECT_EQ(aircraft[0].vel_, 555);
  EXPECT_EQ(anim[0][5], 0xAA);
  EXPECT_EQ(anim[0][15], 0xBB);
  EXPECT_EQ(anim[0][9], fresh[9]);
  EXPECT_EQ(H2H_Player[0].score[0], 3);
  EXPECT_EQ(Battle_Start.stateMask, 1u);
}

// The own state tells a repair of the own aircraft once, in the next message after it.
TEST_F(StartUp, TheOwnStateTellsARepairOnce) {
  AirStruc& own = aircraft[1];
  Persons2::PlayerSeenAC = &own;
  own.Status.deaded = 1;
  std::vector<UByte> m = battle_start::OwnPlayerState();
  ASSERT_GE(m.size(), PLAYER_STATE_HEADER);
  EXPECT_EQ(msg::GetLong(m.data() + 29), 0) << "dead";
  EXPECT_EQ(m[33], 0) << "not repaired";
  RepairAircraft(&own);
  m = battle_start::OwnPlayerState();
  EXPECT_EQ(msg::GetLong(m.data() + 29), 1);
  EXPECT_EQ(m[33], 1) << "repaired since the last";
  m = battle_start::OwnPlayerState();
  EXPECT_EQ(m[33], 0) << "told once";
  // Another player's aircraft repaired here is not the own.
  RepairAircraft(&aircraft[0]);
  m = battle_start::OwnPlayerState();
  EXPECT_EQ(m[33], 0);
  Persons2::PlayerSeenAC = nullptr;
  EXPECT_TRUE(battle_start::OwnPlayerState().empty());
}

TEST_F(StartUp, AStartWithoutEveryAircraftGoesBackToTheLobby) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  hooks.setUpPlayers();
  EXPECT_EQ(StartFailure(), "Timed out waiting for player UIDs");
  EXPECT_EQ(_DPlay.gameRunning, 0);
  EXPECT_EQ(H2H_Player[1].status, H2H_LEFT_BATTLE);
}

// The host alone: its aggregator and its own player over the in-memory link, from the start
// state through the first exchange and the confirmation to frames whose packets come back
// confirmed.
TEST(OneMachine, TheStartUpLinesUpAndTheFramesFlow) {
  constexpr DPID kOwn = 1;
  constexpr DPID kAgg = 2;
  constexpr DPID kGroup = 3;
  nettest::MemoryLink link;
  nettest::LinkScope scope(link);
  link.AddToGroup(kGroup, kOwn);
  link.SetImpair(0, 0, {0.0, 30, 10});
  SetFrameTime(4);
  _DPlay.isHost = 1;
  _DPlay.playersCreated = 1;
  _DPlay.ownPlayer = kOwn;
  _DPlay.hostAggregator = kAgg;
  _DPlay.gameGroup = kGroup;
  _DPlay.RateDivider = 1;
  _DPlay.mySlot = 0;
  H2H_Player[0].dpid = static_cast<SLong>(kOwn);
  H2H_Player[0].status = H2H_IN_BATTLE;
  Client_Rings.Build();
  Aggregator_Rings.Build(BUFFER_SIZE_MAX);
  _Aggregator.ResetAggregator();
  StartBattleState();
  bool started = false;
  int tick = 0;
  for (; tick < 400 && !started; ++tick) {
    if (_Aggregator.active != 0) _Aggregator.AggregatorGetPackets();
    link.Advance(40);
    started = MultiplayerFrameStart();
  }
  ASSERT_TRUE(started) << "after " << tick << " ticks";
  EXPECT_TRUE(_DPlay.frameExchange);
  EXPECT_EQ(Battle_Start.firstPacketSeen, 1);
  EXPECT_EQ(Player_Tables.ActivePlayers, 1);
  // Frames: receive, then the own packet; the host echoes each, and the sent ones are confirmed.
  link.keepLog = true;
  for (int frame = 0; frame < 50; ++frame) {
    _Aggregator.AggregatorGetPackets();
    link.Advance(40);
    ReceivePackets();
    MakeAndSendPacket();
  }
  EXPECT_FALSE(_DPlay.resyncRequested);
  EXPECT_LT(Client_Rings.SendPackBuffer.NumEntries(), 8);
  // Every own count went once: the last ready packet did not take the first frame's count.
  std::vector<int> counts;
  for (const auto& bytes : link.log) {
    if (bytes.size() == ACPACKET_SIZE) counts.push_back(bytes[14]);
  }
  ASSERT_EQ(counts.size(), 50u);
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], (counts[i - 1] + 1) & 0xff);
}

}  // namespace battle_start_test
