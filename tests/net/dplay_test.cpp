// The multiplayer session object: providers, hosting and joining by name, the players and the
// local player's record, guaranteed sends, receiving, leaving and closing, the lobby road and
// the texts shown on failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "campaign/game_settings.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/net_hooks_install.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "world/frontend_hooks.h"
#include "world/net_hooks.h"
#include "world/shell_hooks.h"

namespace {

using platform::net::ProviderKind;
using Clock = std::chrono::steady_clock;

std::vector<SLong> g_texts;

void RecordTexts() {
  g_texts.clear();
  FrontendHooks hooks;
  hooks.showMessageText = [](SLong text) { g_texts.push_back(text); };
  // A joiner's handshake moves the host's slot table: both sides of these tests share one.
  hooks.copySlotTable = [](UByte* out, size_t size) {
    std::memset(out, 7, size);
    return true;
  };
  hooks.storeSlotTable = [](const UByte*, size_t size) { return size == 1134; };
  SetFrontendHooks(hooks);
}

// Runs a join on the program's session while a handler on the host's object answers it (the
// settings and the data request of the join handshake), up to a bound.
bool JoinWhileHostAnswers(DPlay& host, const std::function<bool()>& join) {
  std::array<H2HPlayerRecord, H2H_SLOTS> table;
  for (auto& r : table) h2h::ClearSlot(r);
  PlayerTables tables;
  SessionHandler handler{host, table, tables};
  auto done = std::async(std::launch::async, join);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
         Clock::now() < deadline) {
    handler.PollMessages();
    host.uiRefresh = 0;  // as the host's panels do once they have redrawn
    if (host.play) host.play->WaitForMessage(host.ownPlayer, 10);
  }
  return done.get();
}

struct ProviderCase {
  ProviderKind kind;
  SLong rateDivider;
  SLong timeout;
  bool serial;
};

TEST(DPlayProviders, RowsSetRateTimeOutAndSerialLink) {
  const ProviderCase cases[] = {
      {ProviderKind::kIpx, 3, 20000, false},   {ProviderKind::kTcpIp, 1, 20000, false},
      {ProviderKind::kSerial, 1, 5000, true},  {ProviderKind::kModem, 2, 50000, false},
      {ProviderKind::kOther, 3, 20000, false},
  };
  for (const ProviderCase& c : cases) {
    const ProviderRow row = ProviderRowFor(c.kind);
    EXPECT_EQ(row.rateDivider, c.rateDivider) << static_cast<int>(c.kind);
    EXPECT_EQ(row.timeout, c.timeout) << static_cast<int>(c.kind);
    EXPECT_EQ(row.serialLink, c.serial) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(LobbyProviderRow().rateDivider, 3);
  EXPECT_EQ(LobbyProviderRow().timeout, 30000);

  // Our one provider takes the TCP/IP row when selected.
  _DPlay.RateDivider = 3;
  ASSERT_TRUE(_DPlay.OpenDirectPlay());
  ASSERT_EQ(_DPlay.connections.size(), 1u);
  EXPECT_EQ(_DPlay.connections[0].name, "UDP/IP");
  EXPECT_FALSE(_DPlay.SelectServiceProvider("udp/ip"));
  ASSERT_TRUE(_DPlay.SelectServiceProvider("UDP/IP"));
  EXPECT_EQ(_DPlay.RateDivider, 1);
  EXPECT_EQ(_DPlay.timeout, 20000);
  EXPECT_EQ(_DPlay.serialLink, 0);
  EXPECT_STREQ(_DPlay.providerName, "UDP/IP");
}

TEST(DPlayProviders, TwoOnlineServicesAreNotOfferedInAnyCase) {
  for (const char* name :
       {"MPlayer", "mplayer service", "WIREPLAY", "Internet WirePlay link", "wIrEpLaY"})
    EXPECT_FALSE(IsUsableConnection(name)) << name;
  for (const char* name : {"UDP/IP", "Serial", "Modem", "Wire Play", "Player"})
    EXPECT_TRUE(IsUsableConnection(name)) << name;
}

// Two session objects in one test: the global one hosts, a second one joins.
class DPlaySession : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordTexts();
    Game_Settings.Defaults();
  }
  void TearDown() override { guest.CloseSession(); }

  void Host(const char* session = "Hornchurch") {
    ASSERT_TRUE(HostSession("UDP/IP", "Leader", session));
    ASSERT_NE(_DPlay.play, nullptr);
    port = _DPlay.play->Port();
  }
  bool Join(DPlay& dp, const char* session) {
    if (!dp.OpenDirectPlay() || !dp.SelectServiceProvider("UDP/IP")) return false;
    dp.sessionPort = port;
    dp.commsMode = 2;
    return dp.OpenSession("Wingman", session);
  }
  DPlay guest;
  uint16_t port = 0;
};

TEST_F(DPlaySession, HostHasAggregatorGroupAndOwnPlayerInSlotZero) {
  Host();
  EXPECT_EQ(_DPlay.playersCreated, 1);
  EXPECT_EQ(_DPlay.isHost, 1);
  EXPECT_NE(_DPlay.hostAggregator, 0u);
  EXPECT_NE(_DPlay.gameGroup, 0u);
  EXPECT_NE(_DPlay.ownPlayer, 0u);
  EXPECT_EQ(_DPlay.mySlot, 0);
  EXPECT_EQ(H2H_Player[0].dpid, static_cast<SLong>(_DPlay.ownPlayer));
  EXPECT_STREQ(H2H_Player[0].name, "Leader");
  EXPECT_EQ(H2H_Player[0].status, H2H_IN_LOBBY);
  EXPECT_EQ(_DPlay.announcePending, 1);
  for (int s = 1; s < H2H_SLOTS; ++s) {
    EXPECT_EQ(H2H_Player[s].dpid, 0);
    EXPECT_EQ(H2H_Player[s].side, 4);
  }
  EXPECT_TRUE(g_texts.empty());
}

TEST_F(DPlaySession, JoinByNameThenMessagesBothWays) {
  Host();
  // The session name is cut to 20 characters when hosting.
  ASSERT_TRUE(Join(guest, "Hornchurch"));
  EXPECT_EQ(guest.isHost, 0);
  EXPECT_EQ(guest.gameGroup, _DPlay.gameGroup);
  ASSERT_TRUE(guest.CreateLocalPlayer("Wingman"));

  // The client's announcement (message 1) reaches the host's player through the group.
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  bool announced = false;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!announced && Clock::now() < deadline) {
    if (!_DPlay.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
      _DPlay.play->WaitForMessage(_DPlay.ownPlayer, 20);
      continue;
    }
    if (from != guest.ownPlayer) continue;
    ASSERT_EQ(size, 12 + H2H_RECORD_SIZE);
    EXPECT_EQ(data[0], 1);
    H2HPlayerRecord record;
    ASSERT_TRUE(h2h::ReadRecord(data + 12, size - 12, record));
    EXPECT_STREQ(record.name, "Wingman");
    announced = true;
  }
  ASSERT_TRUE(announced);

  const char text[] = "tally ho";
  ASSERT_TRUE(_DPlay.SendToPlayer(text, sizeof text, guest.ownPlayer));
  bool got = false;
  const auto until = Clock::now() + std::chrono::seconds(3);
  while (!got && Clock::now() < until) {
    from = _DPlay.ownPlayer;
    got = guest.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER | RECEIVE_FROM_PLAYER);
    if (!got) guest.play->WaitForMessage(guest.ownPlayer, 20);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), text);
}

TEST_F(DPlaySession, FailuresAskNothingOfTheNetwork) {
  // An empty player name: no socket is opened.
  ASSERT_TRUE(_DPlay.OpenDirectPlay());
  _DPlay.commsMode = 1;
  EXPECT_FALSE(_DPlay.OpenSession("", "Nowhere"));
  EXPECT_FALSE(_DPlay.play->IsOpen());
  EXPECT_EQ(_DPlay.play->Port(), 0);
  _DPlay.commsMode = 2;
  EXPECT_FALSE(_DPlay.OpenSession("Pilot", ""));
  // Nothing to send or receive before the players exist.
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  EXPECT_FALSE(_DPlay.SendToAll("x", 1));
  EXPECT_FALSE(_DPlay.ReceiveMessage(data, size, from, 0));
}

TEST_F(DPlaySession, UnknownSessionCreatesNoPlayer) {
  Host("Kenley");
  EXPECT_FALSE(Join(guest, "Tangmere"));
  EXPECT_EQ(guest.playersCreated, 0);
  EXPECT_EQ(guest.ownPlayer, 0u);
  EXPECT_EQ(_DPlay.play->Players().size(), 3u);
}

TEST_F(DPlaySession, EmptyNameIsShownAsUnnamedPlayer) {
  Host();
  ASSERT_TRUE(_DPlay.CreateLocalPlayer(""));
  EXPECT_STREQ(H2H_Player[0].name, "Unnamed Player");
}

TEST_F(DPlaySession, FirstSessionFoundIsJoinedUnderTheTemporaryName) {
  Host("Manston");
  DPlay saved = std::move(_DPlay);
  _DPlay = DPlay();
  _DPlay.sessionPort = port;
  const bool joined = JoinWhileHostAnswers(saved, [] { return JoinFirstSession("UDP/IP"); });
  EXPECT_TRUE(joined);
  EXPECT_STREQ(_DPlay.sessionName, "Manston");
  EXPECT_EQ(_DPlay.playerName[0], '\0');
  EXPECT_EQ(_DPlay.playersCreated, 1);
  EXPECT_EQ(saved.play->Players().size(), 4u);
  _DPlay.CloseSession();
  saved.CloseSession();
  EXPECT_TRUE(g_texts.empty());
}

TEST_F(DPlaySession, NoSessionToJoinShowsCouldNotConnect) {
  // A port nobody hosts on, with a short T for the test.
  _DPlay.sessionPort = 9;
  ASSERT_TRUE(_DPlay.OpenDirectPlay());
  ASSERT_TRUE(_DPlay.SelectServiceProvider("UDP/IP"));
  _DPlay.timeout = 600;
  const auto start = Clock::now();
  EXPECT_FALSE(JoinFirstSession(nullptr));
  EXPECT_EQ(g_texts, std::vector<SLong>{TEXT_COULD_NOT_CONNECT});
  // FindFirstSession asks again until T has passed, and no longer.
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(600));
  EXPECT_LT(took, std::chrono::milliseconds(5000));
}

TEST_F(DPlaySession, HostingOnATakenPortShowsCouldNotCreateSession) {
  Host("Debden");
  DPlay saved = std::move(_DPlay);
  _DPlay = DPlay();
  _DPlay.sessionPort = port;
  EXPECT_FALSE(HostSession("UDP/IP", "Other", "Debden"));
  EXPECT_EQ(g_texts, std::vector<SLong>{TEXT_SESSION_FAILED});
  saved.CloseSession();
}

TEST_F(DPlaySession, CloseTwiceIsHarmlessAndLeavesNothing) {
  Host();
  _DPlay.CloseSession();
  EXPECT_EQ(_DPlay.play, nullptr);
  EXPECT_EQ(_DPlay.playersCreated, 0);
  EXPECT_EQ(_DPlay.isHost, 0);
  EXPECT_TRUE(_DPlay.connections.empty());
  _DPlay.CloseSession();
  EXPECT_EQ(_DPlay.play, nullptr);
}

TEST_F(DPlaySession, LeavingRestoresTheOptionBits) {
  Game_Settings.SetOptionBit(2, true);
  Game_Settings.SetOptionBit(5, false);
  Game_Settings.SetOptionBit(6, true);
  Host();
  EXPECT_FALSE(Game_Settings.OptionBit(2));
  Game_Settings.SetOptionBit(5, true);
  Game_Settings.SetOptionBit(6, true);
  _DPlay.flags[1] = 1;
  _DPlay.LeaveSession();
  EXPECT_EQ(_DPlay.flags[1], 0);
  EXPECT_FALSE(Game_Settings.OptionBit(2));  // cleared by the session, stays clear
  EXPECT_FALSE(Game_Settings.OptionBit(5));  // off before: off again
  EXPECT_TRUE(Game_Settings.OptionBit(6));
}

TEST_F(DPlaySession, LeavingTellsTheGroup) {
  Host();
  ASSERT_TRUE(Join(guest, "Hornchurch"));
  ASSERT_TRUE(guest.CreateLocalPlayer("Wingman"));
  guest.LeaveSession();
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  bool left = false;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!left && Clock::now() < deadline) {
    if (!_DPlay.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
      _DPlay.play->WaitForMessage(_DPlay.ownPlayer, 20);
      continue;
    }
    left = from == guest.ownPlayer && size == 12 && data[0] == 2;
  }
  EXPECT_TRUE(left);
}

TEST_F(DPlaySession, DrainDropsOnlyTheAggregatorsMessages) {
  Host();
  ASSERT_TRUE(_DPlay.play->Send(_DPlay.hostAggregator, _DPlay.gameGroup, "agg", 3, true));
  ASSERT_TRUE(_DPlay.play->Send(_DPlay.hostAggregator, _DPlay.ownPlayer, "own", 3, true));
  // The own player's note to itself is not the aggregator's: it stays.
  ASSERT_TRUE(_DPlay.SendToPlayer("me", 2, _DPlay.ownPlayer));
  _DPlay.DrainHostMessages();
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  int kept = 0;
  while (_DPlay.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
    EXPECT_NE(from, _DPlay.hostAggregator);
    if (from == _DPlay.ownPlayer && size == 2 && std::memcmp(data, "me", 2) == 0) ++kept;
  }
  EXPECT_EQ(kept, 1);
}

TEST_F(DPlaySession, LobbyRoadHostsAndJoinsFromTheRecord) {
  // The host is the second object here: the joiner's handshake runs on the program's session.
  guest.lobby.present = true;
  guest.lobby.create = true;
  guest.lobby.sessionName = "";
  ASSERT_TRUE(guest.LobbyConnect());
  EXPECT_EQ(guest.timeout, 30000);
  EXPECT_EQ(guest.RateDivider, 3);
  ASSERT_TRUE(guest.LobbyJoin());
  ASSERT_TRUE(guest.StartLobbiedGame());
  EXPECT_EQ(guest.isHost, 1);
  EXPECT_EQ(guest.lobbied, 1);
  EXPECT_STREQ(guest.playerName, "Unnamed Player");
  EXPECT_STREQ(guest.sessionName, "Lobbied Game");

  _DPlay.lobby.present = true;
  _DPlay.lobby.port = guest.play->Port();
  _DPlay.lobby.playerName = "A very long player name indeed";
  ASSERT_TRUE(_DPlay.LobbyConnect());
  ASSERT_TRUE(_DPlay.LobbyJoin());
  ASSERT_TRUE(JoinWhileHostAnswers(guest, [] { return _DPlay.StartLobbiedGame(); }));
  EXPECT_EQ(_DPlay.isHost, 0);
  EXPECT_EQ(_DPlay.playersCreated, 1);
  EXPECT_EQ(std::strlen(_DPlay.playerName), 20u);
  EXPECT_EQ(_DPlay.RateDivider, guest.RateDivider) << "the host's settings, from the handshake";
  _DPlay.CloseSession();

  // No record: the road fails and closes.
  DPlay none;
  EXPECT_FALSE(none.LobbyConnect());
  EXPECT_EQ(none.play, nullptr);
}

TEST_F(DPlaySession, GuaranteedSendToNobodyGivesUpAfterTheTimeOut) {
  Host();
  _DPlay.timeout = 300;
  const auto start = Clock::now();
  EXPECT_FALSE(_DPlay.SendToPlayer("x", 1, 0x0BADBEEF));
  const auto took = Clock::now() - start;
  // The session counts whole milliseconds: the wait may end up to one short of the test's clock.
  EXPECT_GE(took, std::chrono::milliseconds(299));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  // Too large for any session: refused without waiting.
  std::vector<UByte> huge(platform::net::kMaxMessage + 1);
  const auto at = Clock::now();
  EXPECT_FALSE(_DPlay.SendToAll(huge.data(), static_cast<ULong>(huge.size())));
  EXPECT_LT(Clock::now() - at, std::chrono::milliseconds(300));
  // While frames are exchanged a send goes once, unguaranteed, and is not checked.
  _DPlay.frameExchange = true;
  EXPECT_TRUE(_DPlay.SendToPlayer("x", 1, 0x0BADBEEF));
}

TEST_F(DPlaySession, ReceiversOnThreeThreadsKeepTheirOwnData) {
  Host();
  ASSERT_TRUE(Join(guest, "Hornchurch"));
  constexpr int kCount = 3000;
  for (int i = 0; i < kCount; ++i) {
    // Each message is its number over and over, 12 to 1024 bytes long.
    std::vector<UByte> bytes(12 + (i * 37) % 1013, static_cast<UByte>(i));
    ASSERT_TRUE(
        _DPlay.SendToPlayer(bytes.data(), static_cast<ULong>(bytes.size()), guest.ownPlayer));
  }
  std::atomic<int> taken{0};
  std::atomic<int> spoilt{0};
  std::vector<std::thread> receivers;
  for (int r = 0; r < 3; ++r) {
    receivers.emplace_back([&] {
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (taken.load() < kCount && Clock::now() < deadline) {
        const UByte* data = nullptr;
        ULong size = 0;
        DPID from = _DPlay.ownPlayer;
        if (!guest.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER | RECEIVE_FROM_PLAYER)) {
          guest.play->WaitForMessage(guest.ownPlayer, 10);
          continue;
        }
        std::this_thread::yield();
        // Another thread's receive must not have touched what this one was given.
        for (ULong b = 1; b < size; ++b) {
          if (data[b] != data[0]) {
            spoilt++;
            break;
          }
        }
        taken++;
      }
    });
  }
  for (auto& t : receivers) t.join();
  EXPECT_EQ(taken.load(), kCount);
  EXPECT_EQ(spoilt.load(), 0);
}

TEST_F(DPlaySession, TheWorldAsksTheSession) {
  NetHooks hooks;
  net::FillNetHooks(hooks);
  EXPECT_FALSE(hooks.isMultiplayer());
  EXPECT_FALSE(hooks.isConnected());
  Host();
  _DPlay.GameType = 2;
  EXPECT_TRUE(hooks.isMultiplayer());
  EXPECT_TRUE(hooks.isConnected());
  EXPECT_EQ(hooks.gameType(), 2);
  EXPECT_EQ(hooks.localPlayerSlot(), 0);
  hooks.setRunning(true);
  // The move cycles of a battle wait for its frame exchange.
  EXPECT_FALSE(hooks.isRunning());
  _DPlay.frameExchange = true;
  EXPECT_TRUE(hooks.isRunning());
  // A stop (a resynchronisation) stops the frames, not the battle.
  hooks.setRunning(false);
  EXPECT_FALSE(hooks.isRunning());
  EXPECT_EQ(_DPlay.gameRunning, 1);
  _DPlay.CloseSession();
  EXPECT_FALSE(hooks.isMultiplayer());
  EXPECT_FALSE(hooks.isConnected());
}

TEST(DPlayWebPage, OpensTheSettingWithTheVerbOpen) {
  static std::string opened, verb;
  ShellHooks hooks;
  hooks.openWebPage = [](const char* address, const char* v) {
    opened = address;
    verb = v;
  };
  SetShellHooks(hooks);
  OpenWebPage();
  EXPECT_TRUE(opened.empty());
  _DPlay.webPageAddress = "http://127.0.0.1/zarvenhold";
  OpenWebPage();
  EXPECT_EQ(opened, "http://127.0.0.1/zarvenhold");
  EXPECT_EQ(verb, "open");
}

}  // namespace
