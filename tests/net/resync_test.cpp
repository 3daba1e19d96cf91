// The data of a resynchronisation: the host's messages taken by a client bring the aircraft,
// the mobiles, the AI's known aircraft and the random state back to the host's; messages out of
// their step wait, and messages that break their size rules are refused with nothing taken. A
// repositioned slot's aircraft goes above the others.

#include <gtest/gtest.h>

#include <vector>

#include "ai/engagement/known_aircraft.h"
#include "core/math_lib.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/state_transfer.h"
#include "net/state_transfer_resync.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

using Offer = resync::Client::Offer;

class Resync : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    UWord uid = 0x300;
    for (AirStruc* a : {&ai1, &ai2, &player}) Enter(*a, uid++);
    Enter(truck, 0x2A20);
    player.uniqueID.commsplayer = 1;
    MobileItem::ACList = &ai1;
    ai1.nextmobile = &ai2;
    ai2.nextmobile = &player;
    MobileItem::MobileList = &truck;
    ai1.World = {100, 200, 300};
    ai2.World = {-5, 6, -7};
    ai2.SetMoveCode(12);
    truck.World = {9000, 0, 9000};
    truck.vel_ = 40000;
    known_aircraft::Clear();
    known_aircraft::Set(5, &ai2);
    known_aircraft::Set(127, &ai1);
  }
  void TearDown() override {
    MobileItem::ACList = nullptr;
    MobileItem::MobileList = nullptr;
    known_aircraft::Clear();
    for (item* it : {static_cast<item*>(&ai1), static_cast<item*>(&ai2),
                     static_cast<item*>(&player), static_cast<item*>(&truck)}) {
      ClearUIDEntry(it->UID());
    }
  }
  static void Enter(item& it, UWord uid) {
    it.uniqueID.count = uid;
    it.sectorlink = item::NeverInSector();
    ASSERT_TRUE(SetUIDEntry(&it));
  }
  // Offers every message in order (each refusal counted); true when the client finished.
  bool Feed(resync::Client& client, const std::vector<std::vector<UByte>>& messages) {
    for (const auto& m : messages) {
      if (client.Take(m.data(), m.size()) == Offer::Refused) ++refused;
    }
    return client.Finished();
  }

  AirStruc ai1, ai2, player;
  MobileItem truck;
  int refused = 0;
};

TEST_F(Resync, TheHostsMessagesBringTheClientToTheHostsState) {
  UByte random[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(random);
  const std::vector<std::vector<UByte>> messages = resync::HostMessages(false, player.UID());
  // Two AI aircraft (the player's is its own computer's), 57, the mobile, 58, 47, 39 and the
  // damage entries it announces, 61, 48.
  std::vector<SLong> types;
  for (const auto& m : messages) types.push_back(msg::GetLong(m.data()));
  const std::vector<SLong> start = {24, 24, 57, 26, 58, 47, 39};
  ASSERT_GE(types.size(), start.size() + 2);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), types.begin()));
  EXPECT_EQ(static_cast<size_t>(msg::GetLong(messages[6].data() + 4)), types.size() - 9);
  EXPECT_EQ(messages[3].size(), 46u);
  EXPECT_EQ(messages[types.size() - 2].size(), 5u + 3 * 2);
  EXPECT_EQ(types.back(), 48);
  EXPECT_EQ(messages.back().size(), 118u);

  ai1.World = {0, 0, 0};
  ai2.SetMoveCode(1);
  truck.World = {1, 1, 1};
  known_aircraft::Clear();
  for (int i = 0; i < 10; ++i) Math_Lib.Rnd();

  resync::Client client(false, player.UID());
  ASSERT_TRUE(Feed(client, messages));
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(ai1.World.Y, 200);
  EXPECT_EQ(ai2.MoveCode(), 12);
  EXPECT_EQ(truck.World.X, 9000);
  EXPECT_EQ(known_aircraft::At(5), &ai2);
  EXPECT_EQ(known_aircraft::At(127), &ai1);
  UByte now[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(now);
  EXPECT_TRUE(std::equal(std::begin(random), std::end(random), std::begin(now)));
}

TEST_F(Resync, AJoinerInProgressAlsoGetsTheOtherPlayersAircraft) {
  const auto messages = resync::HostMessages(true, 0x3ff);
  EXPECT_EQ(msg::GetLong(messages[2].data()), 24) << "three aircraft before 57";
  resync::Client client(true, 0x3ff);
  EXPECT_TRUE(Feed(client, messages));
}

TEST_F(Resync, AClientWithoutMobilesGoesStraightToTheirCount) {
  MobileItem::MobileList = nullptr;
  const auto messages = resync::HostMessages(false, player.UID());
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(msg::GetLong(messages[3].data()), 58) << "no 26 between 57 and 58";
  resync::Client client(false, player.UID());
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(client.Take(messages[i].data(), messages[i].size()), Offer::Taken) << i;
  }
  EXPECT_EQ(client.CurrentStep(), resync::Client::Step::Mobiles);
  EXPECT_EQ(client.Take(messages[3].data(), messages[3].size()), Offer::Taken);
  EXPECT_EQ(client.CurrentStep(), resync::Client::Step::LiveList);
  EXPECT_TRUE(Feed(client, {messages.begin() + 4, messages.end()}));
  EXPECT_EQ(refused, 0);
}

TEST_F(Resync, MessagesOutOfTheirStepWait) {
  const auto messages = resync::HostMessages(false, player.UID());
  resync::Client client(false, player.UID());
  EXPECT_EQ(client.Take(messages.back().data(), messages.back().size()), Offer::NotMine);
  EXPECT_EQ(client.CurrentStep(), resync::Client::Step::Aircraft);
}

TEST_F(Resync, ATransferWithABad24AmongGoodOnesCompletes) {
  auto messages = resync::HostMessages(false, player.UID());
  ASSERT_EQ(msg::GetLong(messages[1].data()), 24);
  // The second aircraft's 24 names an unknown item; the host's bare header of an oversized
  // aircraft (type, UID, link only) stands in for the first.
  msg::PutWord(messages[1].data() + 4, 0x3fe);
  std::vector<UByte> bare(messages[0].begin(), messages[0].begin() + 8);
  messages.insert(messages.begin(), bare);
  messages.erase(messages.begin() + 1);
  ai1.World = {1, 2, 3};
  ai2.SetMoveCode(1);
  truck.World = {1, 1, 1};
  resync::Client client(false, player.UID());
  EXPECT_TRUE(Feed(client, messages));
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(ai1.World.Y, 2) << "the bare header applies nothing";
  EXPECT_EQ(ai2.MoveCode(), 1);
  EXPECT_EQ(truck.World.X, 9000) << "the steps after the aircraft were taken";
}

TEST_F(Resync, AMobileUnknownHereIsCountedAndLeftOut) {
  auto messages = resync::HostMessages(false, player.UID());
  ASSERT_EQ(msg::GetLong(messages[3].data()), 26);
  msg::PutWord(messages[3].data() + 4, 0x2A21);  // no item here
  truck.World = {1, 1, 1};
  resync::Client client(false, player.UID());
  EXPECT_TRUE(Feed(client, messages));
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(truck.World.X, 1);
}

TEST_F(Resync, AnimationChangesOfAnItemUnknownHereAreCountedAndLeftOut) {
  auto messages = resync::HostMessages(false, player.UID());
  ASSERT_EQ(msg::GetLong(messages[2].data()), 57);
  // The host announces two aircraft with changes: one this computer does not have, then ai1.
  msg::PutLong(messages[2].data() + 4, 2);
  auto anim = [](UWord uid) {
    std::vector<UByte> m(12 + 3, 0);
    msg::PutLong(m.data(), 25);
    msg::PutWord(m.data() + 4, uid);
    msg::PutWord(m.data() + 6, 10);
    msg::PutLong(m.data() + 8, 1);
    return m;
  };
  messages.insert(messages.begin() + 3, {anim(0x3fe), anim(ai1.UID())});
  truck.World = {1, 1, 1};
  resync::Client client(false, player.UID());
  EXPECT_TRUE(Feed(client, messages)) << "the unknown item's changes held the transfer up";
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(truck.World.X, 9000) << "the steps after the aircraft were taken";
}

TEST_F(Resync, MessagesThatBreakTheirRulesAreRefused) {
  auto messages = resync::HostMessages(false, player.UID());
  resync::Client client(false, player.UID());
  // 24: one byte more than this computer's aircraft makes of it. It is counted, the aircraft
  // stays as it was.
  std::vector<UByte> longer = messages[0];
  longer.push_back(0);
  ai1.World.X = 55;
  EXPECT_EQ(client.Take(longer.data(), longer.size()), Offer::Refused);
  EXPECT_EQ(ai1.World.X, 55);
  // 24 naming an item that is no aircraft: counted too, the truck untouched.
  std::vector<UByte> stranger = messages[1];
  msg::PutWord(stranger.data() + 4, truck.UID());
  EXPECT_EQ(client.Take(stranger.data(), stranger.size()), Offer::Refused);
  EXPECT_EQ(truck.World.X, 9000);
  // Both aircraft counted: a further 24 is no longer this step's.
  EXPECT_EQ(client.Take(messages[0].data(), messages[0].size()), Offer::NotMine);
  EXPECT_EQ(ai1.World.X, 55);
  // A count message cut to its type.
  const std::vector<UByte> cutCount = {57, 0, 0, 0};
  EXPECT_EQ(client.Take(cutCount.data(), cutCount.size()), Offer::Refused);
  for (int i = 2; i < 3; ++i) {
    ASSERT_EQ(client.Take(messages[static_cast<size_t>(i)].data(),
                          messages[static_cast<size_t>(i)].size()),
              Offer::Taken);
  }
  ASSERT_EQ(client.Take(messages[3].data(), messages[3].size()), Offer::Taken);
  // 58 announcing one 27, then a 27 whose count does not match its size.
  std::vector<UByte> count(12, 0);
  msg::PutLong(count.data(), 58);
  msg::PutLong(count.data() + 4, 1);
  ASSERT_EQ(client.Take(count.data(), count.size()), Offer::Taken);
  std::vector<UByte> anim(12 + 3, 0);
  msg::PutLong(anim.data(), 27);
  msg::PutWord(anim.data() + 4, truck.UID());
  msg::PutLong(anim.data() + 8, 2);
  EXPECT_EQ(client.Take(anim.data(), anim.size()), Offer::Refused);
  msg::PutLong(anim.data() + 8, 1);
  EXPECT_EQ(client.Take(anim.data(), anim.size()), Offer::Taken);
  // 47 whose count runs past its size.
  std::vector<UByte> live(6 + 2, 0);
  msg::PutLong(live.data(), 47);
  msg::PutWord(live.data() + 4, 2);
  EXPECT_EQ(client.Take(live.data(), live.size()), Offer::Refused);
  msg::PutWord(live.data() + 4, 0);
  live.resize(6);
  ASSERT_EQ(client.Take(live.data(), live.size()), Offer::Taken);
  // 40 longer than its length says.
  std::vector<UByte> header(12, 0);
  msg::PutLong(header.data(), 39);
  msg::PutLong(header.data() + 4, 1);
  ASSERT_EQ(client.Take(header.data(), header.size()), Offer::Taken);
  std::vector<UByte> entry(8 + 4, 0);
  msg::PutLong(entry.data(), 40);
  msg::PutWord(entry.data() + 6, 3);
  EXPECT_EQ(client.Take(entry.data(), entry.size()), Offer::Refused);
  msg::PutWord(entry.data() + 6, 4000);
  entry.resize(8 + 4000);
  EXPECT_EQ(client.Take(entry.data(), entry.size()), Offer::Refused) << "more than a node";

  // 61 with an index past the table: nothing of it is taken.
  resync::Client second(false, player.UID());
  const size_t known61 = messages.size() - 2;
  for (size_t i = 0; i < known61; ++i) {
    ASSERT_EQ(second.Take(messages[i].data(), messages[i].size()), Offer::Taken) << i;
  }
  known_aircraft::Clear();
  known_aircraft::Set(3, &ai1);
  const std::vector<UByte> known = {61, 0, 0, 0, 2, 4, 0x00, 0x03, 200, 0x01, 0x03};
  EXPECT_EQ(second.Take(known.data(), known.size()), Offer::Refused);
  EXPECT_EQ(known_aircraft::At(3), &ai1);
  const std::vector<UByte> cut = {61, 0, 0, 0, 2, 4, 0x00, 0x03};
  EXPECT_EQ(second.Take(cut.data(), cut.size()), Offer::Refused);
  EXPECT_EQ(second.Take(messages[known61].data(), messages[known61].size()), Offer::Taken);
  EXPECT_EQ(known_aircraft::At(3), nullptr);
  EXPECT_EQ(known_aircraft::At(5), &ai2);
}

}  // namespace

namespace {

class Reposition : public Resync {
 protected:
  void SetUp() override {
    Resync::SetUp();
    for (size_t s = 0; s < 3; ++s) H2H_Player[s].status = H2H_IN_BATTLE;
    Player_Tables.aircraftUID[0] = ai1.UID();
    Player_Tables.aircraftUID[1] = ai2.UID();
    Player_Tables.aircraftUID[2] = player.UID();
    ai1.World = {1000, 50000, -2000};
    ai2.World = {3000, 70000, 4000};
    player.World = {0, 0, 0};
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = Persons2::PlayerGhostAC = nullptr;
    Resync::TearDown();
  }
};

TEST_F(Reposition, TheSlotsAircraftGoesAboveTheMeanOfTheOthers) {
  AirStruc ghost;
  Persons2::PlayerSeenAC = &player;
  Persons2::PlayerGhostAC = &ghost;
  ASSERT_TRUE(state_transfer::RepositionSlot(2));
  EXPECT_EQ(player.World.X, 2000);
  EXPECT_EQ(player.World.Y, 72000);
  EXPECT_EQ(player.World.Z, 1000);
  EXPECT_EQ(ghost.World.Y, 72000) << "the ghost goes with the player's aircraft";
}

TEST_F(Reposition, OnlySlotsInTheBattleCountAndAloneNothingMoves) {
  H2H_Player[1].status = H2H_IN_LOBBY;
  ASSERT_TRUE(state_transfer::RepositionSlot(2));
  EXPECT_EQ(player.World.X, 1000);
  EXPECT_EQ(player.World.Y, 52000);
  H2H_Player[0].status = H2H_IN_LOBBY;
  player.World = {7, 7, 7};
  EXPECT_FALSE(state_transfer::RepositionSlot(2)) << "no other slot in the battle";
  EXPECT_EQ(player.World.X, 7);
  EXPECT_FALSE(state_transfer::RepositionSlot(8));
  EXPECT_FALSE(state_transfer::RepositionSlot(-1));
  Player_Tables.aircraftUID[5] = truck.UID();
  EXPECT_FALSE(state_transfer::RepositionSlot(5)) << "a mobile is no aircraft";
}

}  // namespace

namespace {

int g_refreshes = 0;

// The position wait's end: the slot to reposition is placed, and when it is this machine's own
// the landscape round it is built afresh (once); another slot's leaves the landscape alone.
TEST_F(Reposition, TheOwnSlotRepositionedRefreshesTheLandscape) {
  LandscapeHooks hooks = GetLandscapeHooks();
  hooks.refreshLandscape = [] { ++g_refreshes; };
  SetLandscapeHooks(hooks);
  Persons2::PlayerSeenAC = &player;
  _DPlay.mySlot = 2;
  _DPlay.GameType = 1;
  struct Case {
    UByte slot;
    int refreshes;
  };
  for (const Case c : {Case{2, 1}, Case{1, 0}}) {
    g_refreshes = 0;
    Player_Tables.ActivePlayers = 1 << 2;  // nobody else to wait for
    ResetResyncFields();
    Battle_Start.repositionSlot = c.slot;
    // A late entrant's own state asks for its place.
    _DPlay.sessionState[SESSION_START_PENDING] = c.slot == 2 ? 1 : 0;
    ASSERT_TRUE(ResyncPositions());
    EXPECT_EQ(g_refreshes, c.refreshes) << static_cast<int>(c.slot);
    EXPECT_EQ(Battle_Start.repositionSlot, 255);
    EXPECT_EQ(_DPlay.sessionState[SESSION_START_PENDING], 0) << "asked to be placed once";
  }
  EXPECT_EQ(player.World.Y, 72000) << "the own aircraft went above the others";
}

}  // namespace
