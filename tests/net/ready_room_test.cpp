// The ready room's start between two computers on 127.0.0.1: the host's "game starting", each
// client's ready and the host's go, the weather, every slot in the battle with its place; and a
// client that never answers, which ends the start with its text instead of the program. The host
// is the program's own session; the client has its own objects and answers on its own thread.
// Every wait is bounded in time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "net/aggregator.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"

namespace ready_room_test {

using namespace std::chrono_literals;
using RoomClock = std::chrono::steady_clock;

constexpr SLong kRoomWaitMs = 3000;

struct Client {
  DPlay dp;
  std::array<H2HPlayerRecord, H2H_SLOTS> table;
  PlayerTables tables;
  SessionHandler handler{dp, table, tables};
  ~Client() { dp.CloseSession(); }
};

class ReadyRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    Game_Settings.Defaults();
    std::strcpy(_DPlay.sessionPassword, "kenley");
    ASSERT_TRUE(HostSession("UDP/IP", "Leader", "Kenley"));
    _DPlay.timeout = kRoomWaitMs;
    ASSERT_TRUE(c.dp.OpenDirectPlay());
    ASSERT_TRUE(c.dp.SelectServiceProvider("UDP/IP"));
    c.dp.sessionPort = _DPlay.play->Port();
    c.dp.commsMode = 2;
    ASSERT_TRUE(c.dp.OpenSession("Wingman", "Kenley"));
    c.dp.timeout = kRoomWaitMs;
    std::strcpy(c.dp.sessionPassword, "kenley");
    auto joined =
        std::async(std::launch::async, [&] { return c.handler.JoinWithPassword("Wingman"); });
    ASSERT_TRUE(PumpHostUntil([&] { return joined.wait_for(0ms) == std::future_status::ready; }));
    ASSERT_TRUE(joined.get());
    ASSERT_TRUE(PumpHostUntil([&] {
      c.handler.PollMessages();
      c.dp.uiRefresh = 0;
      return std::string(H2H_Player[1].name) == "Wingman" &&
             std::string(c.table[0].name) == "Leader";
    }));
    _DPlay.uiRefresh = 0;
  }
  void TearDown() override {
    c.dp.CloseSession();
    _DPlay.CloseSession();
  }
  bool PumpHostUntil(const std::function<bool()>& done) {
    const auto deadline = RoomClock::now() + 10s;
    while (RoomClock::now() < deadline) {
      Session_Handler.PollMessages();
      _DPlay.uiRefresh = 0;
      if (done()) return true;
      if (_DPlay.play) _DPlay.play->WaitForMessage(_DPlay.ownPlayer, 10);
    }
    return done();
  }

  Client c;
};

TEST_F(ReadyRoom, TheHostsGoPutsEverySlotInTheBattleWithItsPlace) {
  H2H_Player[0].aircraft = 3;
  H2H_Player[1].aircraft = 3;
  for (int i = 0; i < 87; ++i)
    Campaign::Record[static_cast<size_t>(campaign_field::MAP_WEATHER + i)] =
        static_cast<UByte>(i + 1);
  // The client: "game starting", its ready, the host's go, then the weather.
  auto client = std::async(std::launch::async, [&]() -> std::vector<UByte> {
    ReceivedMessage m;
    if (!c.handler.WaitForMessage(msg::GAME_STARTING, m, kRoomWaitMs)) return {};
    const std::vector<UByte> ready = msg::Write(
        msg::Standard{msg::CLIENT_READY, static_cast<SLong>(c.dp.ownPlayer), c.dp.mySlot});
    c.dp.SendSystemMessage(ready.data(), static_cast<ULong>(ready.size()));
    if (!c.handler.WaitForMessage(msg::HOST_GO, m, kRoomWaitMs)) return {};
    if (!c.handler.WaitForMessage(msg::WEATHER, m, kRoomWaitMs)) return {};
    return m.data;
  });
  ASSERT_TRUE(SetUpGameStart()) << StartFailure();
  const std::vector<UByte> weather = client.get();
  ASSERT_EQ(weather.size(), WEATHER_MESSAGE_SIZE);
  for (int i = 0; i < 87; ++i) EXPECT_EQ(weather[static_cast<size_t>(12 + i)], i + 1) << i;
  EXPECT_EQ(H2H_Player[0].status, H2H_IN_BATTLE);
  EXPECT_EQ(H2H_Player[1].status, H2H_IN_BATTLE);
  EXPECT_EQ(H2H_Player[0].position, 0);
  EXPECT_EQ(H2H_Player[1].position, 1);
  EXPECT_EQ(_DPlay.gameRunning, 1);
  EXPECT_EQ(_Aggregator.active.load(), 1u);
  EXPECT_EQ(Battle_Start.ownPosition, 0);
  EXPECT_TRUE(StartFailure().empty());
}

TEST_F(ReadyRoom, AClientThatNeverAnswersEndsTheStartBackInTheLobby) {
  _DPlay.timeout = 300;
  const auto began = RoomClock::now();
  EXPECT_FALSE(SetUpGameStart());
  EXPECT_LT(RoomClock::now() - began, 5s);
  EXPECT_EQ(StartFailure(), "Timed out (UMC)");
  EXPECT_EQ(H2H_Player[0].status, H2H_IN_LOBBY);
  EXPECT_EQ(H2H_Player[1].status, H2H_IN_LOBBY);
  EXPECT_EQ(_DPlay.gameRunning, 0);
  // The session is still there for the next try.
  EXPECT_TRUE(_DPlay.play != nullptr && _DPlay.play->IsOpen());
}

TEST_F(ReadyRoom, AGameOfTypeTwoNeedsEveryPlayersChoice) {
  _DPlay.GameType = 2;
  H2H_Player[0].status = H2H_IN_CAMPAIGN_LOBBY;
  H2H_Player[1].status = H2H_IN_CAMPAIGN_LOBBY;
  H2H_Player[0].aircraft = 70;
  H2H_Player[0].position = 1;
  H2H_Player[1].aircraft = 71;
  H2H_Player[1].position = -1;
  EXPECT_FALSE(SetUpGameStart());
  EXPECT_EQ(StartFailure(), "One or more players have not chosen a slot");
  // Nothing was sent: the client hears no "game starting".
  ReceivedMessage m;
  EXPECT_FALSE(c.handler.WaitForMessage(msg::GAME_STARTING, m, 200));
}

}  // namespace ready_room_test
