// The session's messages: the player record and each message layout written, read and written
// again byte for byte, the size of every type, the host's types, and the handler on a computer
// without a network: what it takes, and what it drops without a change to the player table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "sim/movement/movecode.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace session_messages_test {

using Bytes = std::vector<UByte>;

H2HPlayerRecord Record(SLong dpid, const char* name, SWord status, SLong side) {
  H2HPlayerRecord r;
  h2h::ClearSlot(r);
  r.dpid = dpid;
  std::strncpy(r.name, name, H2H_NAME_SIZE - 1);
  r.status = status;
  r.side = side;
  return r;
}

TEST(PlayerRecord, WriteReadWriteAtTheTableOffsets) {
  H2HPlayerRecord r = Record(0x01020304, "Pilot Officer Prune", 4, 2);
  r.aircraft = -1;
  r.position = 7;
  std::strcpy(r.chat, "Bandits at angels one five");
  r.score[0] = 3;
  r.score[1] = -2;
  r.score[2] = 0x1234;
  UByte bytes[H2H_RECORD_SIZE];
  h2h::WriteRecord(r, bytes);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4), "Pilot Officer Prune");
  EXPECT_EQ(bytes[64], 0xff);
  EXPECT_EQ(bytes[68], 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 72), "Bandits at angels one five");
  EXPECT_EQ(bytes[172], 4);
  EXPECT_EQ(bytes[176], 0xfe);
  EXPECT_EQ(bytes[178], 0x34);
  EXPECT_EQ(bytes[179], 0x12);
  EXPECT_EQ(bytes[180], 2);
  H2HPlayerRecord back;
  ASSERT_TRUE(h2h::ReadRecord(bytes, sizeof bytes, back));
  UByte again[H2H_RECORD_SIZE];
  h2h::WriteRecord(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);

  // Unterminated name and chat are cut at their fields' last byte.
  std::memset(bytes + 4, 'A', H2H_NAME_SIZE);
  std::memset(bytes + 72, 'B', H2H_CHAT_SIZE);
  ASSERT_TRUE(h2h::ReadRecord(bytes, sizeof bytes, back));
  EXPECT_EQ(std::strlen(back.name), H2H_NAME_SIZE - 1);
  EXPECT_EQ(std::strlen(back.chat), H2H_CHAT_SIZE - 1);
}

// One message of each layout from our writers, and its reader and writer again.
struct LayoutCase {
  const char* what;
  Bytes bytes;
  Bytes (*again)(const Bytes&);
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.what;
}

std::vector<LayoutCase> Layouts() {
  std::vector<LayoutCase> cases;
  msg::PlayerMessage player{msg::PLAYER_INFO, 0x11, 2, Record(0x11, "Ginger", 3, 1)};
  cases.push_back({"player info", msg::Write(player),
                   [](const Bytes& b) { return msg::Write(msg::ReadPlayerMessage(b.data())); }});
  player.type = msg::CHAT;
  player.a = 1;
  std::strcpy(player.record.chat, "Tally ho");
  cases.push_back({"chat", msg::Write(player),
                   [](const Bytes& b) { return msg::Write(msg::ReadPlayerMessage(b.data())); }});
  msg::JoinRequest join;
  join.dpid = 0x22;
  std::strcpy(join.name, "Sailor");
  std::strcpy(join.password, "biggin");
  cases.push_back({"join request", msg::Write(join),
                   [](const Bytes& b) { return msg::Write(msg::ReadJoinRequest(b.data())); }});
  msg::VisitorMessage visitor;
  visitor.a = 0x23;
  std::strcpy(visitor.name, "Stranger");
  visitor.value = 5;
  cases.push_back({"visitor", msg::Write(visitor),
                   [](const Bytes& b) { return msg::Write(msg::ReadVisitor(b.data())); }});
  cases.push_back({"slot request", msg::Write(msg::SlotMessage{msg::SLOT_REQUEST, 0x24, 3, 65, 2}),
                   [](const Bytes& b) { return msg::Write(msg::ReadSlotMessage(b.data())); }});
  cases.push_back({"slot answer", msg::Write(msg::SlotMessage{msg::SLOT_ANSWER, 0x24, 1, 65, 2}),
                   [](const Bytes& b) { return msg::Write(msg::ReadSlotMessage(b.data())); }});
  cases.push_back({"session settings",
                   msg::Write(msg::SessionSettings{msg::SESSION_SETTINGS, 1, 0, 3, 2, 1}),
                   [](const Bytes& b) { return msg::Write(msg::ReadSessionSettings(b.data())); }});
  cases.push_back({"join reply", msg::Write(msg::JoinReply{7, 0, 1, 3, 0x55, 0x66}),
                   [](const Bytes& b) { return msg::Write(msg::ReadJoinReply(b.data())); }});
  msg::QuickMessages quick;
  quick.a = 0x25;
  for (int i = 0; i < QUICK_MESSAGES; ++i) quick.texts[i][0] = static_cast<char>('a' + i);
  cases.push_back({"quick messages", msg::Write(quick),
                   [](const Bytes& b) { return msg::Write(msg::ReadQuickMessages(b.data())); }});
  cases.push_back({"lost aircraft", msg::Write(msg::LostAircraft{0x0102, 4}),
                   [](const Bytes& b) { return msg::Write(msg::ReadLostAircraft(b.data())); }});
  cases.push_back({"lost list", msg::WriteLostList({{1, 2}, {3, 4}, {-5, 6}}), [](const Bytes& b) {
                     return msg::WriteLostList(msg::ReadLostList(b.data(), b.size()));
                   }});
  for (SLong type : {msg::PLAYER_LEAVING, msg::HELLO, msg::STATUS, msg::GAME_STARTING,
                     msg::IN_BATTLE, msg::INFO_REQUEST, msg::GAME_DATA_REQUEST, msg::QUICK_REQUEST,
                     msg::LEFT_BATTLE, msg::GAME_OVER, msg::AIRCRAFT_UID, msg::UID_REQUEST}) {
    cases.push_back({"standard", msg::Write(msg::Standard{type, 0x0abbccdd, 5}),
                     [](const Bytes& b) { return msg::Write(msg::ReadStandard(b.data())); }});
  }
  return cases;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, WriteReadWriteIsByteIdenticalAndEveryTruncationFails) {
  const LayoutCase& c = GetParam();
  ASSERT_TRUE(msg::CheckSize(c.bytes.data(), c.bytes.size()));
  EXPECT_EQ(c.again(c.bytes), c.bytes);
  SLong type = -2;
  ASSERT_TRUE(msg::MessageType(c.bytes.data(), c.bytes.size(), type));
  const bool byEntries = type == msg::LOST_LIST;
  for (size_t n = 0; n < c.bytes.size(); ++n) {
    // A shorter lost list is a list of fewer aircraft; anything between entries is not.
    if (byEntries && n >= 4 && (n - 4) % 5 == 0) continue;
    if (n == msg::BARE_RANDOM_SIZE) {
      // The bare random state is known by its size alone: never taken as the cut message.
      SLong cut = 0;
      ASSERT_TRUE(msg::MessageType(c.bytes.data(), n, cut));
      EXPECT_EQ(cut, msg::BARE_RANDOM);
      continue;
    }
    EXPECT_FALSE(msg::CheckSize(c.bytes.data(), n)) << n;
  }
  Bytes longer = c.bytes;
  longer.push_back(0);
  if (longer.size() != msg::BARE_RANDOM_SIZE) {
    EXPECT_FALSE(msg::CheckSize(longer.data(), longer.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Layout, ::testing::ValuesIn(Layouts()));

TEST(LayoutOffsets, FieldsAtTheirOffsets) {
  msg::JoinRequest join;
  join.dpid = 0x44;
  std::strcpy(join.name, "Sailor");
  std::strcpy(join.password, "123456789");
  const Bytes j = msg::Write(join);
  ASSERT_EQ(j.size(), 44u);
  EXPECT_EQ(j[0], 9);
  EXPECT_EQ(j[4], 0x44);
  EXPECT_STREQ(reinterpret_cast<const char*>(&j[12]), "Sailor");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&j[33]), 9), "123456789");
  // Fields without their NUL are cut inside them.
  Bytes raw = j;
  std::memset(&raw[12], 'N', 21);
  std::memset(&raw[33], 'P', 10);
  const msg::JoinRequest cut = msg::ReadJoinRequest(raw.data());
  EXPECT_EQ(std::strlen(cut.name), 20u);
  EXPECT_EQ(std::strlen(cut.password), 9u);

  const Bytes r = msg::Write(msg::JoinReply{0, 0, 1, 0x03, 0x0a0b0c0d, 0x77});
  ASSERT_EQ(r.size(), 25u);
  EXPECT_EQ(r[12], 1);
  EXPECT_EQ(r[13], 3);
  EXPECT_EQ(r[17], 0x0d);
  EXPECT_EQ(r[20], 0x0a);
  EXPECT_EQ(r[21], 0x77);
  const Bytes q = msg::Write(msg::QuickMessages{});
  EXPECT_EQ(q.size(), 588u);
  const Bytes v = msg::Write(msg::VisitorMessage{});
  EXPECT_EQ(v.size(), 37u);
}

// The types whose readers belong to the battle's start-up and the state transfer: sizes only.
struct SizeCase {
  SLong type;
  size_t header;
  size_t countAt;
  int countWidth;
  size_t element;
};

TEST(Sizes, CountedTypesNeedTheirExactSize) {
  const SizeCase cases[] = {{19, 45, 41, 4, 3}, {25, 12, 8, 4, 3}, {27, 12, 8, 4, 3},
                            {40, 8, 6, 2, 1},   {47, 6, 4, 2, 2},  {61, 5, 4, 1, 3}};
  for (const SizeCase& c : cases) {
    for (ULong n : {0u, 1u, 5u}) {
      Bytes b(c.header + c.element * n);
      msg::PutLong(b.data(), c.type);
      if (c.countWidth == 1) b[c.countAt] = static_cast<UByte>(n);
      if (c.countWidth == 2) msg::PutWord(b.data() + c.countAt, static_cast<UWord>(n));
      if (c.countWidth == 4) msg::PutLong(b.data() + c.countAt, static_cast<SLong>(n));
      EXPECT_TRUE(msg::CheckSize(b.data(), b.size())) << c.type << " n " << n;
      b.push_back(0);
      EXPECT_FALSE(msg::CheckSize(b.data(), b.size())) << c.type << " n " << n << " long";
      // Two bytes off (erase, not resize: GCC 12 takes size() - 2 for a possible wrap).
      b.erase(b.end() - 2, b.end());
      EXPECT_FALSE(msg::CheckSize(b.data(), b.size())) << c.type << " n " << n << " short";
    }
    // An impossible count (a negative or huge one) fails whatever the size.
    Bytes b(c.header);
    msg::PutLong(b.data(), c.type);
    if (c.countWidth == 4) {
      msg::PutLong(b.data() + c.countAt, -1);
      EXPECT_FALSE(msg::CheckSize(b.data(), b.size())) << c.type;
    }
  }
  const std::pair<SLong, size_t> fixed[] = {{6, 31},   {17, 47},  {26, 46},  {33, 143},
                                            {35, 520}, {45, 520}, {48, 118}, {54, 524}};
  for (auto [type, size] : fixed) {
    Bytes b(size);
    msg::PutLong(b.data(), type);
    EXPECT_TRUE(msg::CheckSize(b.data(), size)) << type;
    EXPECT_FALSE(msg::CheckSize(b.data(), size - 1)) << type;
  }
  // Types outside the catalogue and messages shorter than a type.
  Bytes unknown(12);
  msg::PutLong(unknown.data(), 49);
  EXPECT_FALSE(msg::CheckSize(unknown.data(), unknown.size()));
  EXPECT_FALSE(msg::CheckSize(unknown.data(), 3));
  // The bare random state.
  Bytes bare(msg::BARE_RANDOM_SIZE, 0x5a);
  SLong type = 0;
  ASSERT_TRUE(msg::MessageType(bare.data(), bare.size(), type));
  EXPECT_EQ(type, msg::BARE_RANDOM);
  EXPECT_TRUE(msg::HostOnly(type));
}

// A client's view of a session without a network: the host's player 0x100, the client 0x300
// in slot 2, another client 0x200 in slot 1.
class Fixture : public ::testing::Test {
 protected:
  static constexpr DPID kHost = 0x100;
  static constexpr DPID kOther = 0x200;
  static constexpr DPID kOwn = 0x300;
  static constexpr DPID kStranger = 0x999;

  void SetUp() override {
    for (auto& r : table) h2h::ClearSlot(r);
    table[0] = Record(kHost, "Leader", 3, 1);
    table[1] = Record(kOther, "Wingman", 3, 2);
    table[2] = Record(kOwn, "Self", 3, 1);
    dp.ownPlayer = kOwn;
    dp.mySlot = 2;
    handler.SetHostPlayerForTests(kHost);
    lines.clear();
    slotPanel = 0;
    FrontendHooks hooks;
    hooks.chatLine = [](const char* name, const char* text) {
      lines.push_back(std::string(name) + ": " + text);
    };
    hooks.slotTableChanged = [] { ++slotPanel; };
    SetFrontendHooks(hooks);
  }
  bool Handle(const Bytes& b, DPID from) {
    return handler.HandleGameMessage(b.data(), b.size(), from);
  }
  bool TableIs(const std::array<H2HPlayerRecord, H2H_SLOTS>& before) const {
    for (size_t i = 0; i < H2H_SLOTS; ++i) {
      UByte a[H2H_RECORD_SIZE];
      UByte b[H2H_RECORD_SIZE];
      h2h::WriteRecord(before[i], a);
      h2h::WriteRecord(table[i], b);
      if (std::memcmp(a, b, sizeof a) != 0) return false;
    }
    return true;
  }

  DPlay dp;
  std::array<H2HPlayerRecord, H2H_SLOTS> table;
  PlayerTables tables;
  SessionHandler handler{dp, table, tables};
  static inline std::vector<std::string> lines;
  static inline int slotPanel = 0;
};

TEST_F(Fixture, StatusFromAPlayerIsTakenFromAStrangerNot) {
  const auto before = table;
  EXPECT_TRUE(Handle(msg::Write(msg::Standard{msg::STATUS, 9, 1}), kStranger));
  EXPECT_TRUE(TableIs(before));
  EXPECT_TRUE(Handle(msg::Write(msg::Standard{msg::STATUS, 9, 7}), kOther));
  EXPECT_EQ(table[1].status, 9);
}

TEST_F(Fixture, EveryTruncationOfEveryMessageLeavesTheTable) {
  std::vector<Bytes> all;
  for (const LayoutCase& c : Layouts()) all.push_back(c.bytes);
  msg::PlayerMessage joined{msg::PLAYER_JOINED, 0, 3, Record(0, "New", 3, 1)};
  all.push_back(msg::Write(joined));
  for (const Bytes& b : all) {
    for (size_t n = 0; n < b.size(); ++n) {
      const auto before = table;
      for (DPID from : {kHost, kOther, kStranger}) {
        // The lost list's shorter lists are whole lists; the table has no part in them.
        handler.HandleGameMessage(b.data(), n, from);
        ASSERT_TRUE(TableIs(before)) << "type " << msg::GetLong(b.data()) << " size " << n;
      }
    }
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(Fixture, HostTypesFromAClientChangeNothing) {
  // A forged join reply and random state from a client.
  Bytes random(118);
  msg::PutLong(random.data(), msg::RANDOM_STATE);
  EXPECT_TRUE(Handle(random, kOther));
  Bytes bare(msg::BARE_RANDOM_SIZE, 0x5a);
  EXPECT_TRUE(Handle(bare, kOther));
  EXPECT_TRUE(Handle(msg::Write(msg::JoinReply{0, 0, 1, 5, 1, 1}), kOther));
  EXPECT_TRUE(handler.Handed().empty());
  EXPECT_EQ(dp.mySlot, 2);
  // A slot answer forged by a client.
  EXPECT_TRUE(Handle(msg::Write(msg::SlotMessage{msg::SLOT_ANSWER, kOwn, 1, 9, 9}), kOther));
  EXPECT_EQ(table[2].aircraft, -1);
  // The host's go to the waits.
  EXPECT_TRUE(Handle(random, kHost));
  EXPECT_TRUE(Handle(bare, kHost));
  ASSERT_EQ(handler.Handed().size(), 2u);
  ReceivedMessage got;
  EXPECT_TRUE(handler.WaitForMessage(msg::BARE_RANDOM, got, 1));
  EXPECT_EQ(got.data.size(), msg::BARE_RANDOM_SIZE);
  EXPECT_TRUE(handler.WaitForMessage(msg::RANDOM_STATE, got, 1));
  EXPECT_EQ(got.from, kHost);
}

TEST_F(Fixture, PlayerRecordsOnlyForTheSendersOwnOrAFreeSlot) {
  const auto before = table;
  // A client claims the host's slot, another's slot, the own slot.
  for (SLong slot : {0, 2}) {
    msg::PlayerMessage m{msg::PLAYER_INFO, SLong{kOther}, slot, Record(kOther, "Thief", 4, 2)};
    Handle(msg::Write(m), kOther);
    m.type = msg::PLAYER_JOINED;
    Handle(msg::Write(m), kOther);
  }
  // A player who has a slot takes no free one beside it.
  for (msg::Type type : {msg::PLAYER_INFO, msg::PLAYER_JOINED}) {
    msg::PlayerMessage m{type, SLong{kOther}, 5, Record(kOther, "Twice", 3, 2)};
    Handle(msg::Write(m), kOther);
  }
  // Out-of-range slots.
  for (SLong slot : {-1, 8, 1 << 20}) {
    msg::PlayerMessage m{msg::PLAYER_INFO, SLong{kOther}, slot, Record(kOther, "Far", 4, 2)};
    Handle(msg::Write(m), kOther);
  }
  EXPECT_TRUE(TableIs(before));
  // Its own slot, and a free one taken by a newcomer with the newcomer's own DPID.
  msg::PlayerMessage own{msg::PLAYER_INFO, SLong{kOther}, 1, Record(0x4444, "Wingman", 6, 2)};
  Handle(msg::Write(own), kOther);
  EXPECT_EQ(table[1].dpid, static_cast<SLong>(kOther));
  EXPECT_EQ(table[1].status, 6);
  msg::PlayerMessage joined{msg::PLAYER_JOINED, 0x555, 4, Record(0x1, "Newcomer", 0, 1)};
  Handle(msg::Write(joined), 0x555);
  EXPECT_EQ(table[4].dpid, 0x555);
  EXPECT_EQ(table[4].status, H2H_IN_LOBBY);
  EXPECT_STREQ(table[4].name, "Newcomer");
}

TEST_F(Fixture, ChatTargetsAllOwnSideAndOnePlayer) {
  auto chat = [&](SLong target, DPID from, SLong side, const char* text) {
    H2HPlayerRecord r =
        table[static_cast<size_t>(players::SlotOfDPID(table, static_cast<SLong>(from)))];
    r.side = side;
    std::strcpy(r.chat, text);
    return Handle(msg::Write(msg::PlayerMessage{msg::CHAT, target, 0, r}), from);
  };
  chat(0, kOther, 2, "to all");
  chat(1, kOther, 2, "to the other side");
  chat(1, kHost, 1, "to our side");
  chat(static_cast<SLong>(kOwn), kOther, 2, "to me");
  chat(static_cast<SLong>(kHost), kOther, 2, "to the host");
  chat(0, kStranger, 1, "from nobody");
  const std::vector<std::string> want = {"Wingman: to all", "Leader: to our side",
                                         "Wingman: to me"};
  EXPECT_EQ(lines, want);
  ASSERT_EQ(tables.chat.size(), 3u);
  EXPECT_EQ(tables.chat.back().text, "to me");
}

TEST_F(Fixture, TheHostLeavingEndsTheSession) {
  EXPECT_TRUE(Handle(msg::Write(msg::Standard{msg::PLAYER_LEAVING, SLong{kOther}, 1}), kOther));
  EXPECT_EQ(table[1].status, H2H_FREE);
  EXPECT_EQ(table[1].dpid, 0);
  EXPECT_EQ(slotPanel, 1);
  EXPECT_EQ(dp.sessionState[SESSION_LOST_A], 0);
  dp.flags[2] = 1;
  EXPECT_FALSE(Handle(msg::Write(msg::Standard{msg::PLAYER_LEAVING, SLong{kHost}, 0}), kHost));
  EXPECT_EQ(dp.flags[2], 0);
  EXPECT_EQ(dp.sessionState[SESSION_LOST_A], 1);
  EXPECT_EQ(dp.sessionState[SESSION_GAME_OVER], 1);
}

TEST_F(Fixture, SystemMessageAboutTheHostEndsTheSession) {
  Bytes destroyed(12);
  msg::PutLong(destroyed.data(), platform::net::kSysDestroyPlayerOrGroup);
  msg::PutLong(destroyed.data() + 4, platform::net::kSysKindPlayer);
  msg::PutLong(destroyed.data() + 8, static_cast<SLong>(kStranger));
  handler.HandleSystemMessage(destroyed.data(), destroyed.size());
  EXPECT_EQ(dp.sessionState[SESSION_LOST_B], 0);
  msg::PutLong(destroyed.data() + 8, static_cast<SLong>(kOther));
  handler.HandleSystemMessage(destroyed.data(), destroyed.size());
  EXPECT_EQ(table[1].dpid, 0);
  EXPECT_EQ(dp.sessionState[SESSION_LOST_B], 0);
  msg::PutLong(destroyed.data() + 8, static_cast<SLong>(kHost));
  handler.HandleSystemMessage(destroyed.data(), 11);  // short: nothing
  EXPECT_EQ(dp.sessionState[SESSION_LOST_B], 0);
  handler.HandleSystemMessage(destroyed.data(), destroyed.size());
  EXPECT_EQ(dp.sessionState[SESSION_LOST_A], 1);
  EXPECT_EQ(dp.sessionState[SESSION_LOST_B], 1);
  EXPECT_EQ(dp.sessionState[SESSION_GAME_OVER], 1);
}

TEST_F(Fixture, QuickMessagesLostAircraftAndUIDs) {
  msg::QuickMessages q;
  for (int i = 0; i < QUICK_MESSAGE_ROOM; ++i) std::memset(q.texts[i], 'a' + i, QUICK_MESSAGE_SIZE);
  Handle(msg::Write(q), kOther);
  EXPECT_EQ(std::strlen(tables.quick[1][0]), QUICK_MESSAGE_SIZE - 1);
  EXPECT_EQ(tables.quick[1][7][0], 'h');
  EXPECT_EQ(tables.quick[1][8][0], '\0');  // room for nine, eight used
  Handle(msg::Write(q), kStranger);
  EXPECT_EQ(tables.quick[0][0][0], '\0');

  Handle(msg::Write(msg::LostAircraft{33, 2}), kOther);
  Handle(msg::Write(msg::LostAircraft{34, 2}), kStranger);
  EXPECT_TRUE(players::IsLost(tables, 33, 2));
  EXPECT_FALSE(players::IsLost(tables, 34, 2));
  // The whole list, from the host only.
  Handle(msg::WriteLostList({{40, 1}}), kOther);
  EXPECT_TRUE(players::IsLost(tables, 33, 2));
  Handle(msg::WriteLostList({{40, 1}, {41, 3}}), kHost);
  EXPECT_FALSE(players::IsLost(tables, 33, 2));
  EXPECT_TRUE(players::IsLost(tables, 41, 3));

  // The UID must name an aircraft of this world.
  Handle(msg::Write(msg::Standard{msg::AIRCRAFT_UID, 0xc123, 1}), kOther);
  EXPECT_EQ(tables.aircraftUID[1], 0);
  ActivateUIDTable();
  AirStruc aircraft;
  aircraft.uniqueID.count = 0x0123;
  aircraft.sectorlink = item::NeverInSector();
  ASSERT_TRUE(SetUIDEntry(&aircraft));
  Handle(msg::Write(msg::Standard{msg::AIRCRAFT_UID, 0xc123, 1}), kOther);
  EXPECT_EQ(tables.aircraftUID[1], 0x0123);
  ClearUIDEntry(aircraft.uniqueID.count);
}

// A player leaves the battle: his slot goes back to the lobby and his aircraft leaves the sky
// (game types 0 and 1) or goes on under the AI (game type 2).
TEST_F(Fixture, LeavingTheBattleHandsTheAircraftOn) {
  ActivateUIDTable();
  AirStruc ac;
  ac.uniqueID.count = 0x0155;
  ac.uniqueID.commsplayer = 1;
  ac.World.Y = 1000;
  ac.formationword = 0x3fff;
  ac.formation = 0x21;
  ac.formpos = 0x0105;
  ac.SetNationality(2);
  ASSERT_TRUE(SetUIDEntry(&ac));
  for (SLong type : {0, 2}) {
    dp.GameType = type;
    ac.SetMoveCode(AUTO_FOLLOWWP + 5);
    table[1].status = H2H_IN_BATTLE;
    table[2].status = H2H_IN_BATTLE;
    tables.aircraftUID[1] = 0x0155;
    tables.ActivePlayers = 0x6;
    tables.activeCount = 2;
    // A stranger's leaving and one while this computer is not in the battle change nothing.
    Handle(msg::Write(msg::Standard{msg::LEFT_BATTLE, 0, 0}), kStranger);
    EXPECT_EQ(tables.ActivePlayers, 0x6);
    Handle(msg::Write(msg::Standard{msg::LEFT_BATTLE, 0, 0}), kOther);
    EXPECT_EQ(table[1].status, H2H_IN_LOBBY);
    EXPECT_EQ(tables.ActivePlayers, 0x4);
    EXPECT_EQ(tables.activeCount, 1);
  }
  // Game type 0 took it out of the sky, game type 2 gave it to the AI.
  EXPECT_EQ(ac.World.Y, 609600);
  EXPECT_EQ(ac.Status.deaded, 1);
  EXPECT_EQ(ac.uniqueID.commsplayer, 0);
  EXPECT_EQ(ac.formationword & 0xfc, 0);
  EXPECT_EQ(ac.formationword & 0x3f03, 0x3f03);
  EXPECT_EQ(ac.formpos, 0);
  EXPECT_EQ(ac.formation, 0x21);
  EXPECT_EQ(ac.MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(ac.Nationality(), 2);
  ClearUIDEntry(ac.uniqueID.count);
}

// The host's side of slot requests and joins, without a network: the answers go nowhere, the
// table shows the decision.
class HostFixture : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    dp.isHost = 1;
    dp.ownPlayer = kHost;
    dp.mySlot = 0;
    handler.SetHostPlayerForTests(kHost);
    std::strcpy(dp.sessionPassword, "biggin");
  }
};

TEST_F(HostFixture, SlotHeldByAStatusZeroPlayerIsGranted) {
  table[3] = Record(0x333, "Ghost", H2H_FREE, 1);
  table[3].aircraft = 65;
  table[3].position = 2;
  Handle(msg::Write(msg::SlotMessage{msg::SLOT_REQUEST, 0, 1, 65, 2}), kOther);
  EXPECT_EQ(table[1].aircraft, 65);
  EXPECT_EQ(table[1].position, 2);
  // Now held by a player in the lobby: refused, the requester keeps his choice.
  Handle(msg::Write(msg::SlotMessage{msg::SLOT_REQUEST, 0, 2, 65, 2}), kOwn);
  EXPECT_EQ(table[2].aircraft, -1);
  // A stranger's request changes nothing.
  const auto before = table;
  Handle(msg::Write(msg::SlotMessage{msg::SLOT_REQUEST, 0, 1, 70, 1}), kStranger);
  EXPECT_TRUE(TableIs(before));
}

TEST_F(HostFixture, JoinsHoldASlotOnlyWithThePasswordOrAnAllowedName) {
  msg::JoinRequest join;
  std::strcpy(join.name, "Sailor");
  std::strcpy(join.password, "wrong");
  Handle(msg::Write(join), 0x701);
  EXPECT_EQ(players::SlotOfDPID(table, 0x701), H2H_SLOTS);
  // What follows the terminator does not count.
  Bytes padded = msg::Write(join);
  std::memcpy(&padded[33], "biggin\0xyz", 10);
  Handle(padded, 0x702);
  EXPECT_EQ(players::SlotOfDPID(table, 0x702), 3);
  std::strcpy(join.password, "biggin");
  Handle(msg::Write(join), 0x702);
  EXPECT_EQ(players::SlotOfDPID(table, 0x702), 3);
  EXPECT_EQ(table[3].status, H2H_IN_LOBBY);
  // A repeated request keeps its slot.
  Handle(msg::Write(join), 0x702);
  EXPECT_EQ(players::SlotOfDPID(table, 0x702), 3);
  EXPECT_EQ(players::SlotOfDPID(table, 0), H2H_SLOTS);

  // A visitor signs the book; allowed by the host, he joins without the password.
  msg::VisitorMessage v;
  std::strcpy(v.name, "Visitor");
  Handle(msg::Write(v), 0x703);
  ASSERT_EQ(tables.visitors.size(), 1u);
  ASSERT_EQ(tables.chat.size(), 1u);
  EXPECT_EQ(tables.chat.back().name, "VISITOR");
  EXPECT_EQ(tables.chat.back().text, "Visitor has added name to visitor book");
  std::strcpy(join.name, "Visitor");
  std::strcpy(join.password, "");
  Handle(msg::Write(join), 0x703);
  EXPECT_EQ(players::SlotOfDPID(table, 0x703), H2H_SLOTS);
  ASSERT_TRUE(players::ToggleVisitorAllowed(tables, "Visitor"));
  Handle(msg::Write(join), 0x703);
  EXPECT_EQ(players::SlotOfDPID(table, 0x703), 4);
}

TEST_F(HostFixture, OnlyAnAdmittedJoinerAnnouncesHimself) {
  // A player of the session who was never let in cannot take a slot by announcing himself.
  const auto before = table;
  msg::PlayerMessage m{msg::PLAYER_JOINED, 0x777, 4, Record(0x777, "Gatecrasher", 3, 1)};
  Handle(msg::Write(m), 0x777);
  m.type = msg::PLAYER_INFO;
  Handle(msg::Write(m), 0x777);
  EXPECT_TRUE(TableIs(before));
  msg::JoinRequest join;
  std::strcpy(join.name, "Sailor");
  std::strcpy(join.password, "biggin");
  Handle(msg::Write(join), 0x777);
  ASSERT_EQ(players::SlotOfDPID(table, 0x777), 3);
  m.slot = 3;
  m.type = msg::PLAYER_JOINED;
  Handle(msg::Write(m), 0x777);
  EXPECT_STREQ(table[3].name, "Gatecrasher");
}

TEST_F(HostFixture, VisitorBookHoldsSixtyFourNamesOnceEach) {
  msg::VisitorMessage v;
  for (int i = 0; i < 100; ++i) {
    std::snprintf(v.name, sizeof v.name, "Visitor %d", i % 80);
    Handle(msg::Write(v), 0x800);
  }
  EXPECT_EQ(tables.visitors.size(), VISITOR_BOOK_MAX);
  // Nothing without a session password.
  dp.sessionPassword[0] = '\0';
  tables.visitors.clear();
  Handle(msg::Write(v), 0x800);
  EXPECT_TRUE(tables.visitors.empty());
}

}  // namespace session_messages_test
