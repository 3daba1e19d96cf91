// Entering a running battle: the entrant's own waits (preferences, the players' records, the
// weather), its random snapshot and blocks, and the players in the battle meeting it: message 8
// makes its aircraft a player's, message 11 stops their frames for the resynchronisation.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory_link.h"
#include "net_test_world.h"
#include "campaign/game_settings.h"
#include "core/math_lib.h"
#include "net/battle_start.h"
#include "net/event_packets.h"
#include "net/dplay.h"
#include "net/frame_exchange.h"
#include "net/packet_link.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "platform/net/session.h"
#include "sound/radio_hooks.h"
#include "sound/radio_message.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace late_entry_test {

using nettest::kGuest;
using nettest::kHost;
constexpr DPID kEntrant = 0x3000;

// A battle of the host (slot 0) and a guest (slot 1), a third player (slot 2) in the lobby; this
// machine is the one the test names.
class LateEntry : public nettest::BattleTest<3> {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    H2H_Player[2].dpid = static_cast<SLong>(kEntrant);
    H2H_Player[2].status = H2H_IN_LOBBY;
  }
  // This machine as the entrant, slot 2, before its entry.
  void BeEntrant() {
    _DPlay.isHost = 0;
    _DPlay.ownPlayer = kEntrant;
    _DPlay.mySlot = 2;
  }
  // This machine as a player in the battle (the guest, slot 1).
  void BeGuestInBattle() {
    _DPlay.isHost = 0;
    _DPlay.ownPlayer = kGuest;
    _DPlay.mySlot = 1;
    _DPlay.gameRunning = 1;
    _DPlay.frameExchange = true;
  }
  // The host's answers to the entrant's requests, as the host writes them.
  void HandHostAnswers() {
    Hand(kHost, battle_start::WritePrefs());
    msg::PlayerMessage host{msg::PLAYER_INFO, static_cast<SLong>(kHost), 0, H2H_Player[0]};
    Hand(kHost, msg::Write(host));
    msg::PlayerMessage guest{msg::PLAYER_INFO, static_cast<SLong>(kGuest), 1, H2H_Player[1]};
    Hand(kGuest, msg::Write(guest));
    Hand(kHost, battle_start::WriteWeather());
  }
};

TEST_F(LateEntry, TheEntrantTakesTheHostsAnswersAndStartsJoinedInProgress) {
  BeEntrant();
  H2H_Player[0].aircraft = 4;
  H2H_Player[1].aircraft = 4;
  H2H_Player[2].aircraft = 4;
  Game_Settings.SetOptionBit(kPrefsBitB, false);
  HandHostAnswers();
  ASSERT_TRUE(WaitForGameStart()) << StartFailure();
  EXPECT_EQ(Battle_Start.joinedInProgress, 1);
  EXPECT_EQ(_DPlay.gameRunning, 1);
  EXPECT_EQ(Battle_Start.firstFrame, 1);
  EXPECT_EQ(H2H_Player[2].status, H2H_IN_BATTLE);
  // Third on the type.
  EXPECT_EQ(H2H_Player[2].position, 2);
  EXPECT_EQ(Battle_Start.ownPosition, 2);
  EXPECT_TRUE(Game_Settings.OptionBit(kPrefsBitB));
  EXPECT_EQ(Player_Tables.activeCount, 3);
}

TEST_F(LateEntry, EachMissingAnswerEndsTheEntryWithTheText) {
  BeEntrant();
  // No preferences at all.
  EXPECT_FALSE(WaitForGameStart());
  EXPECT_EQ(StartFailure(), "Timed out (UMC)");
  EXPECT_EQ(_DPlay.gameRunning, 0);
  // The guest's record never comes.
  Hand(kHost, battle_start::WritePrefs());
  msg::PlayerMessage host{msg::PLAYER_INFO, static_cast<SLong>(kHost), 0, H2H_Player[0]};
  Hand(kHost, msg::Write(host));
  Hand(kHost, battle_start::WriteWeather());
  EXPECT_FALSE(WaitForGameStart());
  EXPECT_EQ(StartFailure(), "Timed out (UMC)");
  EXPECT_EQ(_DPlay.gameRunning, 0);
  EXPECT_EQ(H2H_Player[2].status, H2H_IN_LOBBY);
}

TEST_F(LateEntry, AGameType2EntrantWithoutAPlaceIsRefused) {
  BeEntrant();
  _DPlay.GameType = 2;
  H2H_Player[2].aircraft = 3;
  H2H_Player[2].position = -1;
  HandHostAnswers();
  EXPECT_FALSE(WaitForGameStart());
  EXPECT_EQ(StartFailure(), "One or more players have not chosen a slot");
  EXPECT_EQ(_DPlay.gameRunning, 0);
}

TEST_F(LateEntry, TheEntrantsRandomStateIsTheHostsSnapshotOf48) {
  BeEntrant();
  _DPlay.gameRunning = 1;
  Battle_Start.joinedInProgress = 1;
  Math_Lib.ResetForTests();
  UByte before[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  // Nothing comes: the text, the generator untouched.
  EXPECT_FALSE(SyncRandomState());
  EXPECT_EQ(StartFailure(), "Timed out (SIP)");
  UByte now[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(now);
  EXPECT_EQ(0, std::memcmp(before, now, sizeof now));

  for (size_t i = 0; i < 110; ++i) Battle_Start.randomSnapshot[i] = static_cast<UByte>(3 * i + 5);
  Battle_Start.randomSnapshot[110] = 7;
  Battle_Start.randomSnapshot[112] = 31;
  Battle_Start.failure.clear();
  // The bare state is the start's; a late entrant waits for the host's 48.
  Hand(kHost, std::vector<UByte>(before, before + sizeof before));
  std::vector<UByte> guests = battle_start::WriteRandomState();
  guests[10] ^= 0xff;
  Hand(kGuest, guests);  // not the host's: passed over
  Hand(kHost, battle_start::WriteRandomState());
  EXPECT_TRUE(SyncRandomState());
  Math_Lib.StoreRndState(now);
  EXPECT_EQ(0, std::memcmp(Battle_Start.randomSnapshot, now, sizeof now));
  // A 48 of another size sets nothing.
  std::vector<UByte> shortMessage = battle_start::WriteRandomState();
  shortMessage.pop_back();
  EXPECT_FALSE(battle_start::ApplyRandomState(shortMessage.data(), shortMessage.size()));
}

TEST_F(LateEntry, TheEntrantsFirstFrameAnnouncesItAndAsksForTheResync) {
  BeEntrant();
  _DPlay.gameRunning = 1;
  Battle_Start.firstFrame = 1;
  Battle_Start.joinedInProgress = 1;
  H2H_Player[2].status = H2H_IN_BATTLE;
  EXPECT_FALSE(MultiplayerFrameStart());
  EXPECT_EQ(Battle_Start.joinedInProgress, 0);
  EXPECT_TRUE(_DPlay.resync.joinedInProgress);
  EXPECT_TRUE(_DPlay.resyncRequested);
  EXPECT_EQ(_DPlay.sessionState[SESSION_START_PENDING], 1);
  EXPECT_EQ(Player_Tables.ActivePlayers, 0b111);
}

TEST_F(LateEntry, AGameType2EntrantWhosePlaceWasLostEndsItsGame) {
  BeEntrant();
  _DPlay.GameType = 2;
  _DPlay.gameRunning = 1;
  Battle_Start.firstFrame = 1;
  Battle_Start.joinedInProgress = 1;
  H2H_Player[2].status = H2H_IN_BATTLE;
  AirStruc& own = aircraft[2];
  own.ai.squadronbyte = 70;
  own.formation = 0x21;  // flight 1, place 2: the squadron's seventh
  Persons2::PlayerSeenAC = &own;
  players::PushLost(Player_Tables, 70, 7);
  EXPECT_FALSE(MultiplayerFrameStart());
  EXPECT_EQ(_DPlay.sessionState[SESSION_GAME_OVER], 1);
  EXPECT_FALSE(_DPlay.resyncRequested);
  Persons2::PlayerSeenAC = nullptr;
}

std::vector<RadioMessage> g_queued;

TEST_F(LateEntry, InTheBattleMessage8MakesTheEntrantsAircraftAPlayers) {
  BeGuestInBattle();
  g_queued.clear();
  RadioHooks radio = GetRadioHooks();
  const RadioHooks saved = radio;
  radio.messageQueued = [](const RadioMessage& m) { g_queued.push_back(m); };
  SetRadioHooks(radio);
  struct Restore {
    RadioHooks hooks;
    ~Restore() { SetRadioHooks(hooks); }
  } restore{saved};
  _DPlay.GameType = 2;
  Player_Tables.ActivePlayers = 0b11;
  Player_Tables.activeCount = 2;
  // Its own announcement (50) may come first; it is counted once all the same.
  Session_Handler.HandleGameMessage(
      msg::Write(msg::Standard{msg::AIRCRAFT_UID, aircraft[2].uniqueID.count, 2}).data(),
      msg::STANDARD_SIZE, kEntrant);
  for (int i = 0; i < 2; ++i) {
    Session_Handler.HandleGameMessage(
        msg::Write(msg::Standard{msg::IN_BATTLE, 4, aircraft[2].uniqueID.count}).data(),
        msg::STANDARD_SIZE, kEntrant);
  }
  EXPECT_EQ(Player_Tables.activeCount, 3);
  // Its entry is announced once, a score line of its aircraft.
  ASSERT_EQ(g_queued.size(), 1u);
  EXPECT_EQ(g_queued[0].script, SCORE_MESSAGE_SCRIPT + kScoreKindEntered);
  EXPECT_EQ(g_queued[0].caller, &aircraft[2]);
  EXPECT_EQ(H2H_Player[2].status, H2H_IN_BATTLE);
  EXPECT_EQ(Player_Tables.aircraftUID[2], aircraft[2].uniqueID.count);
  EXPECT_NE(Player_Tables.ActivePlayers & (1 << 2), 0);
  EXPECT_EQ(aircraft[2].uniqueID.commsplayer, 1);
  // The next transfer covers the players' aircraft.
  EXPECT_TRUE(_DPlay.resync.joinedInProgress);
}

// The host answers a late entrant's requests while the battle's frames run, when its other sends
// go unguaranteed: on a link that loses every unguaranteed message the entrant still gets every
// block in order, the preferences, the weather and the random state.
TEST_F(LateEntry, TheHostsAnswersReachTheEntrantOnALinkThatLosesUnguaranteedSends) {
  nettest::MemoryLink link;
  link.SetImpair(0, 0, {1.0, 20, 10});
  SetPacketLink(&link);
  _DPlay.isHost = 1;
  _DPlay.ownPlayer = kHost;
  _DPlay.mySlot = 0;
  _DPlay.gameRunning = 1;
  _DPlay.frameExchange = true;
  Battle_Start.blocksEnabled = true;
  Battle_Start.randomReady = true;
  for (UWord n = 0; n < 3; ++n) {
    BattlefieldBlock b;
    b.sequence = n;
    b.band = 0x1300;
    b.id = 0x1300 + n;
    Battle_Start.blocks.push_back(b);
  }
  struct Case {
    SLong request;
    std::vector<SLong> answers;
  };
  const Case cases[] = {
      {msg::BATTLEFIELD_REQUEST,
       {msg::BATTLEFIELD_BLOCK, msg::BATTLEFIELD_BLOCK, msg::BATTLEFIELD_BLOCK}},
      {msg::PREFS_REQUEST, {msg::GAME_PREFS}},
      {msg::WEATHER_REQUEST, {msg::WEATHER}},
      {msg::RANDOM_REQUEST, {msg::RANDOM_STATE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Session_Handler.HandleGameMessage(
        msg::Write(msg::Standard{c.request, static_cast<SLong>(kEntrant), 2}).data(),
        msg::STANDARD_SIZE, kEntrant);
    link.Advance(40);
    std::vector<SLong> got;
    std::vector<UWord> sequences;
    DPID from = 0;
    std::vector<UByte> data;
    while (link.Receive(kEntrant, from, data)) {
      EXPECT_EQ(from, kHost);
      got.push_back(msg::GetLong(data.data()));
      BattlefieldBlock b;
      if (battle_start::ReadBlock(data.data(), data.size(), b)) sequences.push_back(b.sequence);
    }
    EXPECT_EQ(got, c.answers);
    if (c.request == msg::BATTLEFIELD_REQUEST) {
      EXPECT_EQ(sequences, (std::vector<UWord>{0, 1, 2}));
    }
  }
  SetPacketLink(nullptr);
}

struct ResyncRequestCase {
  const char* what;
  SWord ownStatus;
  SLong joinedInProgress;
  bool alreadyRequested;
  bool starts;
};

void PrintTo(const ResyncRequestCase& c, std::ostream* os) {
  *os << c.what;
}

class ResyncRequest : public LateEntry, public ::testing::WithParamInterface<ResyncRequestCase> {};

TEST_P(ResyncRequest, Message11StopsTheFramesOfAPlayerInTheBattleOnly) {
  const ResyncRequestCase& c = GetParam();
  BeGuestInBattle();
  H2H_Player[1].status = c.ownStatus;
  Battle_Start.joinedInProgress = c.joinedInProgress;
  _DPlay.resyncRequested = c.alreadyRequested;
  Frame_Exchange.resyncStarted = false;
  const bool goOn = Session_Handler.HandleGameMessage(
      msg::Write(msg::Standard{msg::RESYNC_REQUEST, static_cast<SLong>(kEntrant), 2}).data(),
      msg::STANDARD_SIZE, kEntrant);
  EXPECT_EQ(goOn, !c.starts);
  EXPECT_EQ(Frame_Exchange.resyncStarted, c.starts);
  EXPECT_EQ(_DPlay.resyncRequested, c.starts || c.alreadyRequested);
  EXPECT_EQ(_DPlay.frameExchange, !c.starts);
  // Asked by another: this machine does not ask again.
  EXPECT_FALSE(Frame_Exchange.resyncByHost);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResyncRequest,
    ::testing::Values(ResyncRequestCase{"in the battle", H2H_IN_BATTLE, 0, false, true},
                      ResyncRequestCase{"in the lobby", H2H_IN_LOBBY, 0, false, false},
                      ResyncRequestCase{"itself entering", H2H_IN_BATTLE, 1, false, false},
                      ResyncRequestCase{"already resynchronising", H2H_IN_BATTLE, 0, true, false}));

struct VanishCase {
  const char* what;
  bool host;
  bool requested;
  bool running;
  SWord goneStatus;
  bool restarts;
};

void PrintTo(const VanishCase& c, std::ostream* os) {
  *os << c.what;
}

class VanishedInResync : public LateEntry, public ::testing::WithParamInterface<VanishCase> {};

// A player whose machine vanished (the session's "destroyed" message) while a resynchronisation
// ran: the host starts it again and tells the others, so that no machine waits for him or counts
// his aircraft as a player's.
TEST_P(VanishedInResync, TheHostRestartsTheResynchronisation) {
  const VanishCase& c = GetParam();
  BeGuestInBattle();
  _DPlay.isHost = c.host ? 1 : 0;
  _DPlay.frameExchange = false;
  _DPlay.resyncRequested = c.requested;
  _DPlay.resyncRunning = c.running;
  H2H_Player[2].status = c.goneStatus;
  Frame_Exchange.resyncStarted = false;
  Frame_Exchange.resyncByHost = false;
  std::vector<UByte> destroyed(12, 0);
  msg::PutLong(destroyed.data(), platform::net::kSysDestroyPlayerOrGroup);
  msg::PutLong(destroyed.data() + 4, platform::net::kSysKindPlayer);
  msg::PutLong(destroyed.data() + 8, static_cast<SLong>(kEntrant));
  Session_Handler.HandleSystemMessage(destroyed.data(), destroyed.size());
  EXPECT_EQ(H2H_Player[2].dpid, 0) << "the slot is freed";
  EXPECT_EQ(Frame_Exchange.resyncStarted, c.restarts);
  EXPECT_EQ(Frame_Exchange.resyncByHost, c.restarts);
  if (c.restarts) {
    EXPECT_TRUE(_DPlay.resyncRequested);
    EXPECT_FALSE(_DPlay.resyncRunning);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VanishedInResync,
    ::testing::Values(
        VanishCase{"host, transfer running", true, false, true, H2H_IN_BATTLE, true},
        VanishCase{"host, position wait", true, true, false, H2H_IN_BATTLE, true},
        VanishCase{"host, no resync", true, false, false, H2H_IN_BATTLE, false},
        VanishCase{"host, the player was in the lobby", true, false, true, H2H_IN_LOBBY, false},
        VanishCase{"client, transfer running", false, false, true, H2H_IN_BATTLE, false}));

TEST(Prefs, TheSessionBitsTravelAndBadMessagesAreRefused) {
  Game_Settings.SetOptionBit(kPrefsClearedBit, true);
  const std::vector<UByte> m = battle_start::WritePrefs();
  ASSERT_EQ(m.size(), PREFS_MESSAGE_SIZE);
  // The host sets the three bits and clears bit 2 before it sends.
  EXPECT_FALSE(Game_Settings.OptionBit(kPrefsClearedBit));
  EXPECT_EQ(m[26], 1);
  EXPECT_EQ(m[27], 1);
  EXPECT_EQ(m[28], 1);
  for (int bit : {kPrefsBitA, kPrefsBitB, kPrefsBitC}) Game_Settings.SetOptionBit(bit, false);
  ASSERT_TRUE(battle_start::ApplyPrefs(m.data(), m.size()));
  EXPECT_TRUE(Game_Settings.OptionBit(kPrefsBitA));
  EXPECT_TRUE(Game_Settings.OptionBit(kPrefsBitB));
  EXPECT_TRUE(Game_Settings.OptionBit(kPrefsBitC));
  std::vector<UByte> longer = m;
  longer.push_back(0);
  EXPECT_FALSE(battle_start::ApplyPrefs(longer.data(), longer.size()));
  std::vector<UByte> other = m;
  other[0] = 7;
  EXPECT_FALSE(battle_start::ApplyPrefs(other.data(), other.size()));
}

}  // namespace late_entry_test
