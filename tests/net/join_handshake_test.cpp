// The join handshake between two computers on 127.0.0.1: a game-type-2 joiner receives the
// session settings, the slot table, the lost-aircraft list and the campaign record byte for
// byte; settings a session cannot run are refused. The joiner is the program's own session
// (_DPlay); the host has its own objects. Every wait is bounded in time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "net/chunk_transfer.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/state_transfer.h"
#include "world/frontend_hooks.h"

namespace join_handshake_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace ct = chunk_transfer;

constexpr char kPassword[] = "kenley";
// Timeout given to both the host's and the joiner's session; the test of a host with no table
// allows three of these waits.
constexpr SLong kWaitMs = 5000;

// The hook lambdas capture nothing, so what they store and serve lives at namespace scope. SetUp
// empties or refills both for each test.
std::vector<UByte> g_stored;
std::vector<UByte> g_hostTable;

std::vector<UByte> Pattern(size_t size, UByte seed) {
  std::vector<UByte> out(size);
  // The i / 97 term breaks the 256-byte period of i * 11, so a block put at the wrong multiple of
  // 256 shows up. With seed 17, byte 0 is 17 and byte 256 is 19; without the term both would be
  // 17.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<UByte>(seed + i * 11 + i / 97);
  return out;
}

struct Host {
  DPlay dp;
  std::array<H2HPlayerRecord, H2H_SLOTS> table;
  PlayerTables tables;
  // Built from the three members above it, so it has to stay declared after them.
  SessionHandler handler{dp, table, tables};
  ~Host() { dp.CloseSession(); }
};

class JoinHandshake : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stored.clear();
    FrontendHooks hooks;
    hooks.storeSlotTable = [](const UByte* data, size_t size) {
      g_stored.assign(data, data + size);
      return true;
    };
    // Refuses any size but the table's own, so a test can leave the host without a table by
    // emptying g_hostTable.
    hooks.copySlotTable = [](UByte* out, size_t size) {
      if (size != g_hostTable.size()) return false;
      std::copy(g_hostTable.begin(), g_hostTable.end(), out);
      return true;
    };
    g_hostTable = table;
    SetFrontendHooks(hooks);
    Game_Settings.Defaults();
    for (auto& r : host.table) h2h::ClearSlot(r);
    ASSERT_TRUE(host.dp.OpenDirectPlay());
    ASSERT_TRUE(host.dp.SelectServiceProvider("UDP/IP"));
    host.dp.commsMode = 1;
    host.dp.timeout = kWaitMs;
    std::strcpy(host.dp.sessionPassword, kPassword);
    ASSERT_TRUE(host.dp.OpenSession("Leader", "Tangmere"));
    ASSERT_TRUE(host.dp.CreateLocalPlayer("Leader", host.table));
    host.dp.RateDivider = 2;
    host.dp.GameType = 2;
    host.dp.sideRAF = 1;

    ASSERT_TRUE(_DPlay.OpenDirectPlay());
    ASSERT_TRUE(_DPlay.SelectServiceProvider("UDP/IP"));
    // The host's session must already be open here, because the joiner takes its port from it.
    _DPlay.sessionPort = host.dp.play->Port();
    _DPlay.commsMode = 2;
    ASSERT_TRUE(_DPlay.OpenSession("Wingman", "Tangmere"));
    _DPlay.timeout = kWaitMs;
    std::strcpy(_DPlay.sessionPassword, kPassword);
    // The join runs on a second thread because the host only handles messages while this thread
    // pumps it; called directly, it would wait for answers nobody sends.
    auto joined =
        std::async(std::launch::async, [] { return Session_Handler.JoinWithPassword("Wingman"); });
    PumpHostUntil([&] { return joined.wait_for(0ms) == std::future_status::ready; });
    ASSERT_TRUE(joined.get());
  }
  void TearDown() override {
    _DPlay.CloseSession();
    SetFrontendHooks(FrontendHooks{});
  }

  // The host's front end ticks until done() or the bound; its handler answers the data request
  // (21) with the slot table and, in game type 2, the campaign record.
  bool PumpHostUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      host.handler.PollMessages();
      host.dp.uiRefresh = 0;
      auto& handed = host.handler.Handed();
      // The iterator advances only in the else branch, since erase already returns the next entry.
      // Each data request is removed once counted; other messages stay in the list.
      for (auto it = handed.begin(); it != handed.end();) {
        SLong type = -1;
        if (msg::MessageType(it->data.data(), it->data.size(), type) &&
            type == msg::GAME_DATA_REQUEST) {
          ++answered;
          it = handed.erase(it);
        } else {
          ++it;
        }
      }
      if (done()) return true;
      if (host.dp.play) host.dp.play->WaitForMessage(host.dp.ownPlayer, 10);
    }
    // A last check, so that a condition met during the final wait still counts as success.
    return done();
  }

  bool Handshake() {
    auto done = std::async(std::launch::async, [] { return state_transfer::RunJoinHandshake(); });
    PumpHostUntil([&] { return done.wait_for(0ms) == std::future_status::ready; });
    return done.get();
  }

  Host host;
  // The seeds differ by 12, so table and campaign differ at every shared index and one cannot pass
  // for the other.
  std::vector<UByte> table = Pattern(ct::kSlotTableBytes, 17);
  std::vector<UByte> campaign = Pattern(ct::kCampaignBytes, 29);
  int answered = 0;
};

TEST_F(JoinHandshake, AGameType2JoinerGetsEverythingByteForByte) {
  // The later push is expected first in the joiner's list: 165 at index 0, then 70.
  players::PushLost(host.tables, 70, 2);
  players::PushLost(host.tables, 165, 4);
  // Host and joiner share the one record in this process: the joiner's copy must come out as the
  // host sent it.
  std::copy(campaign.begin(), campaign.end(), Campaign::Record.begin());
  // Start values unlike the host's 2, 2 and 1, so a match afterwards can only come from the
  // handshake.
  _DPlay.RateDivider = 3;
  _DPlay.GameType = 0;
  _DPlay.sideRAF = 0;
  ASSERT_TRUE(Handshake());
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(_DPlay.RateDivider, 2);
  EXPECT_EQ(_DPlay.GameType, 2);
  EXPECT_EQ(_DPlay.sideRAF, 1) << "the side choice of the slot table's chunks";
  EXPECT_EQ(g_stored, table);
  ASSERT_EQ(Player_Tables.lost.size(), 2u);
  EXPECT_EQ(Player_Tables.lost[0].key, 165);
  EXPECT_EQ(Player_Tables.lost[0].position, 4);
  EXPECT_EQ(Player_Tables.lost[1].key, 70);
  EXPECT_TRUE(std::equal(campaign.begin(), campaign.end(), Campaign::Record.begin()));
}

TEST_F(JoinHandshake, SettingsASessionCannotRunAreRefused) {
  host.dp.RateDivider = 4;
  EXPECT_FALSE(Handshake());
  // The refusal must come before any slot table reaches the store hook.
  EXPECT_TRUE(g_stored.empty());
}

TEST_F(JoinHandshake, AHostWithoutASlotTableFailsTheJoinerInTime) {
  // With an empty table the copy hook returns false for every nonzero size. The request is still
  // counted, but nothing may be stored.
  g_hostTable.clear();
  host.dp.GameType = 1;
  const auto start = Clock::now();
  EXPECT_FALSE(Handshake());
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(g_stored.empty());
  // Three waits make 15 seconds, less than the pump's own 20-second bound, so the joiner has to
  // give up by itself.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3 * kWaitMs));
}

TEST_F(JoinHandshake, TheProgramsJoinRunsTheHandshake) {
  host.dp.GameType = 1;
  host.dp.RateDivider = 1;
  // Differs from the host's 1, so the check below proves that the setting was received.
  _DPlay.RateDivider = 3;
  auto done = std::async(std::launch::async, [] { return _DPlay.JoinHandshake(); });
  PumpHostUntil([&] { return done.wait_for(0ms) == std::future_status::ready; });
  ASSERT_TRUE(done.get());
  EXPECT_EQ(_DPlay.RateDivider, 1);
  EXPECT_EQ(_DPlay.GameType, 1);
  EXPECT_EQ(g_stored, table);
}

}  // namespace join_handshake_test
