// The session's resynchronisation over the in-memory link, one machine at a time with the test
// playing the other: the position wait and its host restart, the client's transfer bringing a
// disturbed world back to the host's (the host's messages hash alike before and after), the
// host's side waiting for every ready and done, and the abort and deadline restarts.

#include <gtest/gtest.h>

#include <vector>

#include "ai/engagement/known_aircraft.h"
#include "core/math_lib.h"
#include "memory_link.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/frame_exchange.h"
#include "net/h2h_player.h"
#include "net/packet_link.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/state_transfer_resync.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace resync_run_test {

constexpr DPID kHost = 0x100;
constexpr DPID kClient = 0x200;
constexpr DPID kGroup = 0x900;

uint64_t Fnv(const std::vector<std::vector<UByte>>& messages) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const auto& m : messages) {
    for (UByte b : m) {
      h ^= b;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

class ResyncRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    UWord uid = 0x300;
    for (AirStruc* a : {&hostAc, &clientAc, &ai}) Enter(*a, uid++);
    Enter(truck, 0x2A20);
    Enter(marker, 0x131);
    Enter(post, 0x132);
    hostAc.uniqueID.commsplayer = 1;
    clientAc.uniqueID.commsplayer = 1;
    MobileItem::ACList = &hostAc;
    hostAc.nextmobile = &clientAc;
    clientAc.nextmobile = &ai;
    MobileItem::MobileList = &truck;
    hostAc.World = {1000, 5000, 1000};
    clientAc.World = {3000, 7000, -1000};
    ai.World = {100, 200, 300};
    ai.SetMoveCode(12);
    truck.World = {9000, 0, 9000};
    known_aircraft::Clear();
    known_aircraft::Set(5, &ai);

    link.AddToGroup(kGroup, kHost);
    link.AddToGroup(kGroup, kClient);
    SetPacketLink(&link);
    resync::SetClock([this] { return link.Now(); });
    Session_Handler.SetHostPlayerForTests(kHost);
    _DPlay.gameGroup = kGroup;
    for (auto& r : H2H_Player) h2h::ClearSlot(r);
    H2H_Player[0].dpid = static_cast<SLong>(kHost);
    H2H_Player[1].dpid = static_cast<SLong>(kClient);
    H2H_Player[0].status = H2H_Player[1].status = H2H_IN_BATTLE;
    Player_Tables.aircraftUID[0] = hostAc.UID();
    Player_Tables.aircraftUID[1] = clientAc.UID();
    Player_Tables.ActivePlayers = 3;
  }
  void TearDown() override {
    SetPacketLink(nullptr);
    SetLandscapeHooks(LandscapeHooks{});
    resync::ResetForTests();
    Session_Handler.SetHostPlayerForTests(0);
    Persons2::PlayerSeenAC = nullptr;
    MobileItem::ACList = nullptr;
    MobileItem::MobileList = nullptr;
    known_aircraft::Clear();
    for (item* it : {static_cast<item*>(&hostAc), static_cast<item*>(&clientAc),
                     static_cast<item*>(&ai), static_cast<item*>(&truck), &marker, &post}) {
      ClearUIDEntry(it->UID());
    }
  }
  static void Enter(item& it, UWord uid) {
    it.uniqueID.count = uid;
    it.sectorlink = item::NeverInSector();
    ASSERT_TRUE(SetUIDEntry(&it));
  }
  void Be(DPID own, SLong slot, bool host, AirStruc& seen) {
    _DPlay.ownPlayer = own;
    _DPlay.mySlot = slot;
    _DPlay.isHost = host ? 1 : 0;
    Persons2::PlayerSeenAC = &seen;
  }
  void Standard(DPID from, DPID to, SLong type, SLong slot) {
    link.Inject(from, to, msg::Write(msg::Standard{type, static_cast<SLong>(from), slot}));
  }
  // Types of what reached `to` since the last call.
  std::vector<SLong> Drain(DPID to) {
    std::vector<SLong> types;
    DPID from = 0;
    std::vector<UByte> data;
    while (link.Receive(to, from, data)) types.push_back(msg::GetLong(data.data()));
    return types;
  }
  // A player state (19) of the slot's aircraft as its own machine sends it.
  std::vector<UByte> StateOf(AirStruc& ac) {
    return battle_start::WritePlayerState(ac, true, false, false, 0);
  }

  nettest::MemoryLink link;
  AirStruc hostAc, clientAc, ai;
  MobileItem truck;
  // Items standing on the ground (height 0 until something tests them).
  item marker, post;
};

TEST_F(ResyncRun, AClientTakesTheHostsStateAndBothHashAlike) {
  Be(kClient, 1, false, clientAc);
  _DPlay.GameType = 2;
  for (int i = 0; i < 7; ++i) Math_Lib.Rnd();
  const auto hostMessages = resync::HostMessages(false, hostAc.UID());
  const uint64_t hostHash = Fnv(hostMessages);

  // The client's world has drifted from the host's.
  ai.World = {0, 0, 0};
  ai.SetMoveCode(1);
  truck.World = {1, 1, 1};
  known_aircraft::Clear();
  for (int i = 0; i < 10; ++i) Math_Lib.Rnd();
  ASSERT_NE(Fnv(resync::HostMessages(false, hostAc.UID())), hostHash);

  ResetResyncFields();
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_READY});
  // Half the messages, then the rest on a later frame; one from a non-host is not taken.
  const size_t half = hostMessages.size() / 2;
  for (size_t i = 0; i < half; ++i) link.Inject(kHost, kClient, hostMessages[i]);
  link.Inject(0x333, kClient, hostMessages[half]);
  EXPECT_FALSE(ResyncTransfer());
  for (size_t i = half; i < hostMessages.size(); ++i) link.Inject(kHost, kClient, hostMessages[i]);
  EXPECT_TRUE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_DONE});
  EXPECT_EQ(Fnv(resync::HostMessages(false, hostAc.UID())), hostHash)
      << "items, movecodes, damage and random as the host's";
  EXPECT_EQ(ai.MoveCode(), 12);
  EXPECT_EQ(known_aircraft::At(5), &ai);
}

// The host's flight tested the marker (a collision search stood it at the ground's height); the
// client's fresh load has tested nothing. After the transfer every item on the ground stands at
// the ground's height on both, and an item with a height of its own keeps it.
TEST_F(ResyncRun, ItemsOnTheGroundStandAtTheGroundsHeightOnHostAndClient) {
  LandscapeHooks land = GetLandscapeHooks();
  land.groundLevelAt = [](const Coords3D&) { return SLong{150}; };
  SetLandscapeHooks(land);
  marker.World = {1000, 150, 2000};
  post.World = {3000, 0, 4000};
  Be(kClient, 1, false, clientAc);
  _DPlay.GameType = 2;
  const auto hostMessages = resync::HostMessages(false, hostAc.UID());
  EXPECT_EQ(post.World.Y, 150) << "the host stands its untested items on the ground too";

  // The client's world as its load left it.
  marker.World.Y = 0;
  post.World = {3000, 70, 4000};
  ResetResyncFields();
  EXPECT_FALSE(ResyncTransfer());
  for (const auto& m : hostMessages) link.Inject(kHost, kClient, m);
  EXPECT_TRUE(ResyncTransfer());
  EXPECT_EQ(marker.World.Y, 150);
  EXPECT_EQ(post.World.Y, 70) << "a height of its own is kept";
}

TEST_F(ResyncRun, TheHostSendsOnceEveryoneIsReadyAndFinishesOnEveryDone) {
  Be(kHost, 0, true, hostAc);
  _DPlay.GameType = 2;
  ResetResyncFields();
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_TRUE(Drain(kClient).empty()) << "nothing before the client's ready";
  link.keepLog = true;
  Standard(kClient, kHost, resync::MSG_READY, 1);
  EXPECT_FALSE(ResyncTransfer());
  const auto expected = resync::HostMessages(false, hostAc.UID());
  EXPECT_EQ(link.log, expected);
  EXPECT_FALSE(ResyncTransfer()) << "waits for the done";
  Standard(kClient, kHost, resync::MSG_DONE, 1);
  EXPECT_TRUE(ResyncTransfer());
  EXPECT_EQ(link.log.size(), expected.size()) << "sent once";
}

TEST_F(ResyncRun, AnAbortOrTheDeadlineRestartsTheTransfer) {
  Be(kClient, 1, false, clientAc);
  _DPlay.GameType = 2;
  ResetResyncFields();
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_READY});
  Standard(kHost, kClient, resync::MSG_ABORT, 0);
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_READY}) << "ready again after the abort";

  link.Advance(resync::kTransferDeadlineMs);
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_ABORT});
  EXPECT_FALSE(ResyncTransfer());
  EXPECT_EQ(Drain(kHost), std::vector<SLong>{resync::MSG_READY});
}

TEST_F(ResyncRun, ThePositionWaitTakesEveryStateAndTheHostRestartsAfterTenSeconds) {
  Be(kHost, 0, true, hostAc);
  _DPlay.GameType = 1;
  ResetResyncFields();
  EXPECT_FALSE(ResyncPositions());
  link.Advance(resync::kPositionWaitMs - 1);
  EXPECT_FALSE(ResyncPositions());
  EXPECT_FALSE(Frame_Exchange.resyncByHost);
  link.Advance(1);
  EXPECT_FALSE(ResyncPositions());
  EXPECT_TRUE(Frame_Exchange.resyncByHost) << "restarted by the host";
  EXPECT_TRUE(_DPlay.resyncRequested);

  // The restarted wait ends when the client's state comes; its place is applied.
  clientAc.World = {0, 0, 0};
  AirStruc sent;
  sent.World = {4444, 5555, 6666};
  link.Inject(kClient, kHost, StateOf(sent));
  EXPECT_TRUE(ResyncPositions());
  EXPECT_EQ(clientAc.World.X, 4444);
  EXPECT_EQ(clientAc.World.Y, 5555);
}

// Each machine sends its state once per position wait and the request that stops the others'
// frames once: on a link that loses every unguaranteed send both still arrive.
TEST_F(ResyncRun, TheWaitsStateAndTheStopRequestArriveOnALinkThatLosesUnguaranteedSends) {
  link.SetImpair(0, 0, {1.0, 0, 0});
  Be(kClient, 1, false, clientAc);
  _DPlay.GameType = 2;
  _DPlay.frameExchange = true;
  Frame_Exchange.resyncByHost = true;
  RequestResync();
  ResetResyncFields();
  EXPECT_FALSE(ResyncPositions());
  EXPECT_EQ(Drain(kHost), (std::vector<SLong>{msg::RESYNC_REQUEST, msg::PLAYER_STATE}));
  Frame_Exchange.resyncByHost = false;
}

TEST_F(ResyncRun, AStateFromSomeoneOutsideTheBattleDoesNotEndTheWait) {
  Be(kHost, 0, true, hostAc);
  _DPlay.GameType = 1;
  ResetResyncFields();
  EXPECT_FALSE(ResyncPositions());
  link.Inject(0x777, kHost, StateOf(ai));
  EXPECT_FALSE(ResyncPositions());
}

}  // namespace resync_run_test
