// The player table and the session's messages between two computers on 127.0.0.1: the join with
// the session password, the visitor book, a full session, chat to one side, slot requests, and
// the host's leaving. The host is the program's own session (_DPlay, H2H_Player); the guest has
// its own objects. Every wait is bounded in time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "../ai/support/temp_dir.h"
#include "campaign/game_settings.h"
#include "core/tlx_values.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "world/frontend_hooks.h"

namespace session_loopback_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kPassword[] = "biggin";
constexpr SLong kWaitMs = 5000;

std::vector<SLong> g_texts;
std::vector<std::string> g_chat;
std::atomic<int> g_slotPanel{0};

struct Guest {
  DPlay dp;
  std::array<H2HPlayerRecord, H2H_SLOTS> table;
  PlayerTables tables;
  SessionHandler handler{dp, table, tables};
  ~Guest() { dp.CloseSession(); }
};

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    g_texts.clear();
    g_chat.clear();
    FrontendHooks hooks;
    hooks.showMessageText = [](SLong text) { g_texts.push_back(text); };
    hooks.chatLine = [](const char* name, const char* text) {
      g_chat.push_back(std::string(name) + ": " + text);
    };
    hooks.slotTableChanged = [] { ++g_slotPanel; };
    g_slotPanel = 0;
    SetFrontendHooks(hooks);
    Game_Settings.Defaults();
    std::strcpy(_DPlay.sessionPassword, kPassword);
    ASSERT_TRUE(HostSession("UDP/IP", "Leader", "Hornchurch"));
    _DPlay.timeout = kWaitMs;
    port = _DPlay.play->Port();
  }

  // The host's front end ticks until done() or the bound.
  bool PumpHostUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 15s) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      Session_Handler.PollMessages();
      _DPlay.uiRefresh = 0;
      if (done()) return true;
      if (_DPlay.play) _DPlay.play->WaitForMessage(_DPlay.ownPlayer, 10);
    }
    return done();
  }
  // The guest's front end ticks until done() or the bound, the host ticking too.
  bool PumpBothUntil(Guest& g, const std::function<bool()>& done) {
    return PumpHostUntil([&] {
      g.handler.PollMessages();
      g.dp.uiRefresh = 0;
      return done();
    });
  }

  bool Open(Guest& g, const char* password) {
    if (!g.dp.OpenDirectPlay() || !g.dp.SelectServiceProvider("UDP/IP")) return false;
    g.dp.sessionPort = port;
    g.dp.commsMode = 2;
    if (!g.dp.OpenSession("Wingman", "Hornchurch")) return false;
    g.dp.timeout = kWaitMs;
    std::strncpy(g.dp.sessionPassword, password, sizeof g.dp.sessionPassword - 1);
    return true;
  }
  // The guest's join runs on its own thread while the host's front end ticks here.
  bool Join(Guest& g, const char* name) {
    auto joined = std::async(std::launch::async, [&] { return g.handler.JoinWithPassword(name); });
    PumpHostUntil([&] { return joined.wait_for(0ms) == std::future_status::ready; });
    return joined.get();
  }

  uint16_t port = 0;
};

TEST_F(Loopback, WrongPasswordIsRefusedWith909) {
  Guest g;
  ASSERT_TRUE(Open(g, "guessed"));
  EXPECT_FALSE(Join(g, "Wingman"));
  EXPECT_EQ(g_texts, std::vector<SLong>{TEXT_WRONG_PASSWORD});
  for (int s = 1; s < H2H_SLOTS; ++s) EXPECT_EQ(H2H_Player[s].dpid, 0) << s;
}

TEST_F(Loopback, RightPasswordGivesSlotGroupAndAggregatorAndTheTablesMeet) {
  Guest g;
  ASSERT_TRUE(Open(g, kPassword));
  g.dp.gameGroup = 0;
  ASSERT_TRUE(Join(g, "Wingman"));
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(g.dp.mySlot, 1);
  EXPECT_EQ(g.dp.gameGroup, _DPlay.gameGroup);
  EXPECT_EQ(g.dp.hostAggregator, _DPlay.hostAggregator);
  // The guest's announcement and the host's answer to its hello.
  ASSERT_TRUE(PumpBothUntil(g, [&] {
    return std::string(H2H_Player[1].name) == "Wingman" && std::string(g.table[0].name) == "Leader";
  }));
  EXPECT_EQ(H2H_Player[1].dpid, static_cast<SLong>(g.dp.ownPlayer));
  EXPECT_EQ(g.table[0].dpid, static_cast<SLong>(_DPlay.ownPlayer));
  EXPECT_EQ(g.table[1].dpid, static_cast<SLong>(g.dp.ownPlayer));

  // Chat to the own side reaches a host of the same side; to another side it does not.
  g.dp.chatTarget = 1;
  g.handler.SendChat("same side");
  ASSERT_TRUE(PumpHostUntil([] { return !g_chat.empty(); }));
  g.table[1].side = 2;
  g.handler.SendChat("other side");
  g.dp.chatTarget = static_cast<SLong>(_DPlay.ownPlayer);
  g.handler.SendChat("to the host");
  ASSERT_TRUE(PumpHostUntil([] { return g_chat.size() >= 2; }));
  const std::vector<std::string> want = {"Wingman: same side", "Wingman: to the host"};
  EXPECT_EQ(g_chat, want);

  // The host leaves: the session ends on the guest.
  _DPlay.CloseSession();
  const auto deadline = Clock::now() + 15s;
  while (Clock::now() < deadline && g.dp.sessionState[SESSION_LOST_A] == 0) {
    g.handler.PollMessages();
    g.dp.uiRefresh = 0;
    if (g.dp.play) g.dp.play->WaitForMessage(g.dp.ownPlayer, 10);
  }
  EXPECT_EQ(g.dp.sessionState[SESSION_LOST_A], 1);
  EXPECT_EQ(g.dp.sessionState[SESSION_LOST_B], 1);
  EXPECT_EQ(g.dp.sessionState[SESSION_GAME_OVER], 1);
}

TEST_F(Loopback, AnAllowedVisitorJoinsWithoutThePassword) {
  Guest g;
  ASSERT_TRUE(Open(g, ""));
  g.handler.SignVisitorBook("Sailor", 0);
  ASSERT_TRUE(PumpHostUntil([] { return Player_Tables.visitors.size() == 1; }));
  EXPECT_EQ(g_chat, std::vector<std::string>{"VISITOR: Sailor has added name to visitor book"});
  ASSERT_TRUE(players::ToggleVisitorAllowed(Player_Tables, "Sailor"));
  EXPECT_TRUE(Join(g, "Sailor"));
  EXPECT_EQ(g.dp.mySlot, 1);
}

TEST_F(Loopback, AHostThatNeverAnswersFailsTheJoinWith908) {
  Guest g;
  ASSERT_TRUE(Open(g, kPassword));
  g.dp.timeout = 300;
  g.dp.mySlot = 0;
  // The host's front end does not tick: nobody reads the request.
  EXPECT_FALSE(g.handler.JoinWithPassword("Wingman"));
  EXPECT_EQ(g_texts, std::vector<SLong>{TEXT_NO_HOST});
  EXPECT_EQ(g.dp.mySlot, 0);
  EXPECT_EQ(g.table[0].dpid, 0);
}

TEST_F(Loopback, ANinthJoinerIsRefused) {
  for (int s = 1; s < H2H_SLOTS; ++s) {
    H2H_Player[s].dpid = 0x7000 + s;
    H2H_Player[s].status = H2H_IN_LOBBY;
  }
  Guest g;
  ASSERT_TRUE(Open(g, kPassword));
  EXPECT_FALSE(Join(g, "Ninth"));
  EXPECT_EQ(g_texts, std::vector<SLong>{TEXT_WRONG_PASSWORD});
}

TEST_F(Loopback, SlotRequestsAgainstTheHeldSlots) {
  Guest g;
  ASSERT_TRUE(Open(g, kPassword));
  ASSERT_TRUE(Join(g, "Wingman"));
  ASSERT_TRUE(PumpBothUntil(g, [&] { return std::string(H2H_Player[1].name) == "Wingman"; }));
  // Slot 5 left by a player (status 0) still names squadron 65 position 2; slot 6 holds 66/1.
  H2H_Player[5].status = H2H_FREE;
  H2H_Player[5].aircraft = 65;
  H2H_Player[5].position = 2;
  H2H_Player[6].dpid = 0x7777;
  H2H_Player[6].status = H2H_IN_LOBBY;
  H2H_Player[6].aircraft = 66;
  H2H_Player[6].position = 1;
  auto ask = [&](UByte squadron, UByte position) {
    auto answer =
        std::async(std::launch::async, [&] { return g.handler.RequestSlot(squadron, position); });
    PumpHostUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; });
    return answer.get();
  };
  EXPECT_TRUE(ask(65, 2));
  // The host's panel and the guest's both hear of it.
  EXPECT_EQ(g_slotPanel, 2);
  EXPECT_EQ(H2H_Player[1].aircraft, 65);
  EXPECT_EQ(g.table[1].aircraft, 65);
  EXPECT_EQ(g.table[1].position, 2);
  EXPECT_FALSE(ask(66, 1));
  EXPECT_EQ(H2H_Player[1].aircraft, 65);
  EXPECT_EQ(g.table[1].aircraft, 65);
  // The host asks for itself.
  EXPECT_FALSE(Session_Handler.RequestSlot(65, 2));
  EXPECT_TRUE(Session_Handler.RequestSlot(70, 1));
}

TEST_F(Loopback, ThePasswordIsInNoFileWithTheDebugChannelsOn) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  const SLong channels[][3] = {{56, 71, 73}, {76, 83, 84}};
  for (const auto& set : channels) {
    TLX_Values.Maneuvre_Testing = set[0];
    TLX_Values.Maneuvre_Testing1 = set[1];
    TLX_Values.Maneuvre_Testing2 = set[2];
    Guest g;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Open(g, kPassword));
    const bool joined = Join(g, "Wingman");
    g.handler.SendChat("check");
    PumpBothUntil(g, [] { return !g_chat.empty(); });
    const std::string out =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(joined);
    EXPECT_EQ(out.find(kPassword), std::string::npos);
    g.dp.LeaveSession();
    g.dp.CloseSession();
    PumpHostUntil([] { return H2H_Player[1].dpid == 0; }, 3s);
    g_chat.clear();
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find(kPassword), std::string::npos) << entry.path();
  }
}

}  // namespace session_loopback_test
