// The session layer on real sockets (127.0.0.1, ports picked by the system): hosting, joining,
// the roster, deliveries, large and lossy traffic, overlapping receivers, vanished and closing
// hosts, refused and lying peers. Every wait has a deadline.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <set>
#include <thread>

#include "platform/net/session.h"

namespace {

using namespace platform::net;
using Clock = std::chrono::steady_clock;

constexpr char kLocal[] = "127.0.0.1";

// Reads the payload as a row of 32-bit values in the machine's own byte order. A message too short
// for the asked value gives 0 instead of reading past its end: index 2 needs 12 bytes, so an
// 8-byte message yields 0 there.
int32_t Field(const Message& m, size_t index) {
  int32_t v = 0;
  if (m.data.size() >= 4 * (index + 1)) std::memcpy(&v, m.data.data() + 4 * index, 4);
  return v;
}

// Waits for one message for `to` (any sender), at most waitMs.
bool Next(Session& s, PlayerId to, Message& out, uint32_t waitMs = 3000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  // The result of Receive alone decides. The wait is cut into slices of 50 ms, so that the
  // deadline is looked at again even when nothing wakes the caller.
  while (Clock::now() < deadline) {
    if (s.Receive(to, 0, out)) return true;
    s.WaitForMessage(to, 50);
  }
  // One last try, so a message that came during the final wait still counts, and a wait of 0 ms
  // still looks into the queue once.
  return s.Receive(to, 0, out);
}

// Skips system messages until a data message or the deadline.
bool NextData(Session& s, PlayerId to, Message& out, uint32_t waitMs = 3000) {
  // System messages carry sender 0. Those skipped here are taken from the queue for good, so a
  // test that wants to see one must call Next instead.
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  while (Clock::now() < deadline) {
    if (!Next(s, to, out, 100)) continue;
    if (out.from != 0) return true;
  }
  return false;
}

// The condition is tested before the clock, so it runs at least once, and it is not called again
// after it has returned true. That makes it fit for conditions with a side effect, such as a
// Receive that takes the message out of the queue.
bool WaitUntil(const std::function<bool()>& done, uint32_t waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A host with the aggregator player, the group and its own player, and clients with one player
// each in the group.
struct Star {
  // Builds the host's side first, so that the group exists when each client adds its player to it.
  // Port 0 lets the system choose, and the clients ask the host for the result. Failures are only
  // recorded with EXPECT, because the ASSERT macros return from the function and cannot be used in
  // a constructor.
  explicit Star(int clients, uint32_t timeoutMs = 5000, Impairment impairment = {}) {
    host = std::make_unique<Session>(timeoutMs, impairment);
    EXPECT_TRUE(host->Host(kLocal, 0, "Star", 9));
    aggregator = host->CreatePlayer("");
    group = host->CreateGroup();
    hostPlayer = host->CreatePlayer("host");
    EXPECT_TRUE(host->AddPlayerToGroup(group, hostPlayer));
    for (int i = 0; i < clients; ++i) {
      auto c = std::make_unique<Session>(timeoutMs, impairment);
      EXPECT_TRUE(c->Join(kLocal, host->Port()));
      const PlayerId id = c->CreatePlayer("client" + std::to_string(i));
      EXPECT_NE(id, 0u);
      EXPECT_TRUE(c->AddPlayerToGroup(group, id));
      ids.push_back(id);
      client.push_back(std::move(c));
    }
    // Every roster has everyone.
    for (auto& c : client) {
      // The 3 are the aggregator, the group and the host's player; with two clients the target is
      // 5. The wait is needed because the clients join one after another: the first is already in
      // the session before the player of the second exists.
      EXPECT_TRUE(WaitUntil([&] { return c->Players().size() == 3u + ids.size(); }, 3000));
    }
    // Tests such as the one on group membership take the first message they find as the effect of
    // their own action, so the announcements from the set-up must be gone by then.
    DrainSystem();
  }
  // Gives announcements still on their way 50 ms to arrive, then empties the queues of the host
  // and the clients. Receiver 0 stands for any local player and sender 0 for any sender, so data
  // messages would be thrown away too.
  void DrainSystem() {
    Message m;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (host->Receive(0, 0, m)) {
    }
    for (auto& c : client) {
      while (c->Receive(0, 0, m)) {
      }
    }
  }
  // Declared before the clients and therefore destroyed after them: members go in reverse order,
  // so the clients end while their host still exists.
  std::unique_ptr<Session> host;
  std::vector<std::unique_ptr<Session>> client;
  // Runs parallel to `client`: ids[i] is the player created by client[i].
  std::vector<PlayerId> ids;
  PlayerId aggregator = 0, group = 0, hostPlayer = 0;
};

TEST(NetSession, HostAndJoinShareOneRosterWithHostIds) {
  Star star(2);
  const auto roster = star.client[0]->Players();
  std::set<PlayerId> seen;
  int groups = 0;
  for (const PlayerInfo& p : roster) {
    EXPECT_NE(p.id, 0u);
    seen.insert(p.id);
    groups += p.group ? 1 : 0;
  }
  EXPECT_EQ(groups, 1);
  // The set swallows repeated ids, so five entries mean five different ids: aggregator, group,
  // host's player and two clients.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_TRUE(seen.count(star.aggregator) && seen.count(star.group) && seen.count(star.hostPlayer));
  EXPECT_TRUE(seen.count(star.ids[0]) && seen.count(star.ids[1]));
  EXPECT_EQ(star.client[1]->SessionName(), "Star");

  std::vector<SessionDesc> found;
  ASSERT_TRUE(EnumSessions(kLocal, star.host->Port(), 2000, found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Star");
  EXPECT_EQ(found[0].port, star.host->Port());
  // One less than the roster of five, because the group is not counted as a player.
  EXPECT_EQ(found[0].currentPlayers, 4u);  // aggregator, host, two clients
  // Nobody answers on another port.
  found.clear();
  EXPECT_FALSE(EnumSessions(kLocal, static_cast<uint16_t>(star.host->Port() + 2), 200, found));
}

// Who receives what: each addressee exactly once, never the sender.
struct DeliveryCase {
  const char* what;
  int sender;               // -1 the host's player, -2 the aggregator, else a client
  int target;               // -1 the host's player, -3 the group, -4 everyone (0), else a client
  std::set<int> receivers;  // -1 host player, -2 aggregator, else clients
};
// GoogleTest finds this overload through the namespace of DeliveryCase and prints the case by its
// description. Without it, a failure would show the raw bytes of the struct.
void PrintTo(const DeliveryCase& c, std::ostream* os) {
  *os << c.what;
}

class NetDelivery : public ::testing::TestWithParam<DeliveryCase> {};

// Sends the payload to the target and then a marker to everyone, both guaranteed and from the same
// player. Each of the other three players reads until the marker and counts the payloads before
// it, so a player that should get nothing is checked without waiting for a time-out.
TEST_P(NetDelivery, EachAddresseeOnce) {
  const DeliveryCase& c = GetParam();
  Star star(2);
  auto id = [&](int who) -> PlayerId {
    if (who == -1) return star.hostPlayer;
    if (who == -2) return star.aggregator;
    if (who == -3) return star.group;
    if (who == -4) return 0;
    return star.ids[static_cast<size_t>(who)];
  };
  // The negative numbers all belong to the host's session, since the host's player and the
  // aggregator both live there.
  auto session = [&](int who) -> Session& {
    return who < 0 ? *star.host : *star.client[static_cast<size_t>(who)];
  };
  // The last byte tells the senders apart; -1 becomes 255 and -2 becomes 254. The payload is as
  // long as the marker, three bytes, so the loop below has to compare contents and not just sizes.
  const uint8_t payload[] = {'h', 'i', static_cast<uint8_t>(c.sender)};
  ASSERT_TRUE(session(c.sender).Send(id(c.sender), id(c.target), payload, sizeof payload, true));
  // A second marker lets each receiver know that nothing more of the first is coming.
  ASSERT_TRUE(session(c.sender).Send(id(c.sender), 0, "end", 3, true));
  for (int who : {-2, -1, 0, 1}) {
    if (who == c.sender) continue;
    int got = 0;
    for (;;) {
      Message m;
      ASSERT_TRUE(NextData(session(who), id(who), m)) << c.what << " at " << who;
      EXPECT_EQ(m.from, id(c.sender));
      if (m.data.size() == 3 && std::memcmp(m.data.data(), "end", 3) == 0) break;
      EXPECT_EQ(m.data, std::vector<uint8_t>(payload, payload + sizeof payload));
      ++got;
    }
    // A second copy of the payload would raise the count to 2 and fail here, as would a copy for a
    // player outside the expected set.
    EXPECT_EQ(got, c.receivers.count(who) ? 1 : 0) << c.what << " at " << who;
  }
}

// The group holds the host's player and both clients, but not the aggregator. So client 0 sending
// to the group reaches {-1, 1}, while the aggregator, which may send to a group it is not in,
// reaches the three members.
INSTANTIATE_TEST_SUITE_P(
    Table, NetDelivery,
    ::testing::Values(DeliveryCase{"client to client", 0, 1, {1}},
                      DeliveryCase{"client to the host's player", 0, -1, {-1}},
                      DeliveryCase{"host to a client", -1, 1, {1}},
                      DeliveryCase{"client to the group", 0, -3, {-1, 1}},
                      DeliveryCase{"host to the group", -1, -3, {0, 1}},
                      DeliveryCase{"client to everyone", 1, -4, {-2, -1, 0}},
                      DeliveryCase{"aggregator to the group", -2, -3, {-1, 0, 1}},
                      DeliveryCase{"aggregator to everyone", -2, -4, {-1, 0, 1}}));

TEST(NetSession, ReceiveFiltersBySender) {
  Star star(2);
  ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, "a", 1, true));
  ASSERT_TRUE(star.client[1]->Send(star.ids[1], star.hostPlayer, "b", 1, true));
  Message m;
  // Nothing fixes which client's message arrives first, so the filtered Receive is repeated until
  // "b" is there. The condition itself takes the message, and WaitUntil stops at that success.
  ASSERT_TRUE(WaitUntil([&] { return star.host->Receive(star.hostPlayer, star.ids[1], m); }, 3000));
  EXPECT_EQ(m.data, std::vector<uint8_t>{'b'});
  // The message passed over by the filter must still be in the queue.
  ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m));
  EXPECT_EQ(m.from, star.ids[0]);
}

TEST(NetSession, ReceivingForAnyLocalPlayerTakesTheOldestFirst) {
  Star star(1);
  // The host's two players, the one with the larger id addressed first.
  const PlayerId high = std::max(star.aggregator, star.hostPlayer);
  const PlayerId low = std::min(star.aggregator, star.hostPlayer);
  // The larger id gets the older message. A Receive that simply went through the local players by
  // ascending id would hand out "2" before "1".
  ASSERT_TRUE(star.host->Send(low, high, "1", 1, true));
  ASSERT_TRUE(star.host->Send(high, low, "2", 1, true));
  ASSERT_TRUE(star.client[0]->Send(star.ids[0], high, "3", 1, true));
  std::vector<uint8_t> order;
  Message m;
  // Receiver 0 takes from the queues of both host players; system messages in between are passed
  // over.
  while (order.size() < 3 && Next(*star.host, 0, m)) {
    if (m.from != 0) order.push_back(m.data.at(0));
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{'1', '2', '3'}));
}

TEST(NetSession, LargeAndVariedMessagesArriveWhole) {
  Star star(1);
  std::vector<std::vector<uint8_t>> sent;
  std::vector<uint8_t> big(10 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  sent.push_back(big);
  // Grows by half with integer division: 12, 18, 27, 40, 60, 90, 135, 202, 303, 454, 681, 1021.
  // The next would be 1531, which ends the loop.
  for (size_t n = 12; n <= 1024; n = n * 3 / 2) {
    std::vector<uint8_t> m(n);
    // The pattern starts at the message's own length, so neighbouring sizes differ in content as
    // well.
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(n + i);
    sent.push_back(m);
  }
  // Exactly the largest size that Send must accept; one byte more is tried at the end.
  sent.push_back(std::vector<uint8_t>(kMaxMessage, 0x5A));
  for (const auto& m : sent)
    ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, m.data(), m.size(), true));
  for (const auto& want : sent) {
    Message m;
    ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m, 5000));
    EXPECT_EQ(m.data, want);
  }
  // Too large for the layer: refused at once.
  std::vector<uint8_t> over(kMaxMessage + 1);
  EXPECT_FALSE(star.client[0]->Send(star.ids[0], star.hostPlayer, over.data(), over.size(), true));
}

TEST(NetSession, GuaranteedMessagesSurviveTenPercentLossInOrder) {
  Impairment lossy;
  lossy.dropShare = 0.10;
  lossy.delayMs = 2;
  lossy.jitterMs = 2;
  // Both ends get the lossy settings. The time-out is raised to 20 s, so that joining and repeated
  // sends have room.
  Star star(1, 20000, lossy);
  constexpr uint32_t kCount = 2000;
  for (uint32_t i = 0; i < kCount; ++i) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &i, 4);
    ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, bytes, sizeof bytes, true));
  }
  for (uint32_t i = 0; i < kCount; ++i) {
    Message m;
    ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m, 20000)) << i;
    ASSERT_EQ(m.data.size(), 16u);
    uint32_t got = 0;
    std::memcpy(&got, m.data.data(), 4);
    // Comparing with the running number catches a lost, a repeated and a swapped message alike,
    // since each of them shifts the sequence.
    ASSERT_EQ(got, i);
  }
}

TEST(NetSession, ThreeReceiversShareTheQueuesAndTakeEachMessageOnce) {
  Star star(1);
  constexpr uint32_t kCount = 10000;
  // Sized once here, because atomics can be neither copied nor moved and the vector could not grow
  // later.
  std::vector<std::atomic<int>> seen(kCount);
  std::atomic<uint32_t> taken{0};
  std::vector<std::thread> receivers;
  for (int r = 0; r < 3; ++r) {
    receivers.emplace_back([&] {
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (taken.load() < kCount && Clock::now() < deadline) {
        Message m;
        if (!star.host->Receive(star.hostPlayer, 0, m)) {
          // A short wait, because another receiver may take the last message: this thread then has
          // to wake by itself to see that `taken` has reached the total.
          star.host->WaitForMessage(star.hostPlayer, 20);
          continue;
        }
        if (m.from == 0 || m.data.size() != 4) continue;
        uint32_t i = 0;
        std::memcpy(&i, m.data.data(), 4);
        // Counts by message number, apart from the total. If one message came twice, `taken` could
        // still reach 10000, but one entry would show 2 or another 0.
        if (i < kCount) seen[i]++;
        taken++;
      }
    });
  }
  for (uint32_t i = 0; i < kCount; ++i)
    ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, &i, 4, true));
  // The counters are final only when the receivers have ended.
  for (auto& t : receivers) t.join();
  ASSERT_EQ(taken.load(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
}

TEST(NetSession, VanishedClientIsDestroyedWithinTheTimeOut) {
  constexpr uint32_t kTimeout = 1500;
  Star star(1, kTimeout);
  const auto start = Clock::now();
  star.client[0]->Vanish();
  Message m;
  bool destroyed = false;
  while (!destroyed && Next(*star.host, star.hostPlayer, m, 2 * kTimeout)) {
    // Field 0 holds the kind of system message and field 2 the id of the player concerned. Other
    // messages are read and ignored.
    destroyed = m.from == 0 && Field(m, 0) == kSysDestroyPlayerOrGroup &&
                static_cast<PlayerId>(Field(m, 2)) == star.ids[0];
  }
  ASSERT_TRUE(destroyed);
  // Next may wait up to 3000 ms for each message, so the loop alone sets no limit on the whole.
  // This check does: twice the time-out of 1500 ms, measured from before the client vanished.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2 * kTimeout));
  for (const PlayerInfo& p : star.host->Players()) EXPECT_NE(p.id, star.ids[0]);
}

TEST(NetSession, HostCloseGivesClientsItsPlayersThenSessionLost) {
  Star star(1);
  star.host->Close();
  std::vector<int32_t> types;
  std::set<PlayerId> destroyed;
  Message m;
  // Ends at the session-lost message, or after 3 s of silence if it never comes.
  while (Next(*star.client[0], star.ids[0], m, 3000)) {
    ASSERT_EQ(m.from, 0u);
    types.push_back(Field(m, 0));
    if (Field(m, 0) == kSysDestroyPlayerOrGroup)
      destroyed.insert(static_cast<PlayerId>(Field(m, 2)));
    if (Field(m, 0) == kSysSessionLost) break;
  }
  // Must stop the test when nothing came, because back() on an empty vector is undefined.
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back(), kSysSessionLost);
  EXPECT_TRUE(destroyed.count(star.hostPlayer));
  EXPECT_TRUE(destroyed.count(star.aggregator));
  EXPECT_FALSE(star.client[0]->IsOpen());
  // Closing twice, and closing a closed client, are harmless.
  star.host->Close();
  star.client[0]->Close();
  star.client[0]->Close();
  EXPECT_FALSE(star.client[0]->Send(star.ids[0], 0, "x", 1, true));
}

TEST(NetSession, GroupMembershipReachesClientsAsSystemMessages) {
  Star star(1);
  ASSERT_TRUE(star.host->DeletePlayerFromGroup(star.group, star.hostPlayer));
  Message m;
  // Next and not NextData, which would throw away the very message looked for.
  ASSERT_TRUE(Next(*star.client[0], star.ids[0], m));
  EXPECT_EQ(Field(m, 0), kSysDeletePlayerFromGroup);
  EXPECT_EQ(static_cast<PlayerId>(Field(m, 1)), star.group);
  EXPECT_EQ(static_cast<PlayerId>(Field(m, 2)), star.hostPlayer);
  // Now a group message from the client reaches nobody on the host.
  ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.group, "g", 1, true));
  // Sent after the group message by the same player and also guaranteed. If "d" is the first data
  // to arrive, "g" was not delivered to the host's player.
  ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, "d", 1, true));
  ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m));
  EXPECT_EQ(m.data, std::vector<uint8_t>{'d'});
}

TEST(NetSession, AFullSessionRefusesAnotherPlayerAtOnce) {
  constexpr uint32_t kTimeout = 5000;
  Session host(kTimeout);
  // Room for two players: the unnamed one on the host and "second" on the client fill it.
  ASSERT_TRUE(host.Host(kLocal, 0, "Full", 2));
  ASSERT_NE(host.CreatePlayer(""), 0u);
  Session client(kTimeout);
  ASSERT_TRUE(client.Join(kLocal, host.Port()));
  ASSERT_NE(client.CreatePlayer("second"), 0u);
  const auto start = Clock::now();
  EXPECT_EQ(client.CreatePlayer("third"), 0u);
  // Half the time-out, 2500 ms, separates a refusal that was answered from a request that merely
  // ran out of time after 5000 ms; both would give id 0.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeout / 2));
  EXPECT_EQ(host.Players().size(), 2u);
}

// A raw ENet peer for the refused and lying cases.
struct RawPeer {
  // Sets up one peer with two channels on a port chosen by the system. `data` travels with the
  // connection request, where the host can judge it. enet_host_connect only starts the handshake,
  // which proceeds while Until services the host.
  RawPeer(uint16_t port, enet_uint32 data) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, kLocal);
    local.port = 0;
    host = enet_host_create(&local, 1, 2, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, kLocal);
    to.port = port;
    peer = enet_host_connect(host, &to, 2, data);
  }
  // Destroying the ENet host resets its peers without a goodbye, so the session at the other end
  // is not told.
  ~RawPeer() { enet_host_destroy(host); }
  // Services until an event of the type, at most waitMs; received frames go to `frames`.
  bool Until(ENetEventType type, uint32_t waitMs, std::vector<Frame>* frames = nullptr) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < deadline) {
      ENetEvent e;
      // Neither silence for 10 ms nor an error ends the wait; only the wanted event or the
      // deadline does.
      if (enet_host_service(host, &e, 10) <= 0) continue;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        Frame f;
        if (frames && Decode(e.packet->data, e.packet->dataLength, f)) frames->push_back(f);
        // A received packet belongs to the caller and must be freed whether or not it could be
        // decoded.
        enet_packet_destroy(e.packet);
      }
      // Tested after the frame has been stored, so a wait for ENET_EVENT_TYPE_RECEIVE returns with
      // one frame at a time. Events of other types are consumed on the way.
      if (e.type == type) return true;
    }
    return false;
  }
  // ENet copies the bytes into the packet, so the local buffer may go at the end of the call. The
  // packet is only queued here and leaves when the host is next serviced.
  void SendFrame(const Frame& f) {
    const auto bytes = Encode(f);
    enet_peer_send(peer, 0,
                   enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
};

TEST(NetSession, AnotherApplicationOrVersionIsRefused) {
  Star star(0);
  // Two near misses: one value too high, and one with a single bit changed.
  const enet_uint32 wrong[] = {ConnectData() + 1, (ConnectData() ^ 0x100u)};
  for (enet_uint32 data : wrong) {
    RawPeer raw(star.host->Port(), data);
    EXPECT_TRUE(raw.Until(ENET_EVENT_TYPE_DISCONNECT, 3000)) << data;
  }
  // With no clients the roster is the aggregator, the group and the host's player; the refused
  // peers must not have added to it.
  EXPECT_EQ(star.host->Players().size(), 3u);
}

TEST(NetSession, AJoinerIsWelcomedOnlyAfterTheWholeRoster) {
  // A joiner looks for the group as soon as it is welcomed: the roster must be there by then.
  Star star(1);
  RawPeer raw(star.host->Port(), ConnectData());
  std::vector<Frame> frames;
  auto welcomed = [&] {
    for (const Frame& f : frames) {
      if (f.kind == FrameKind::kWelcome) return true;
    }
    return false;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!welcomed() && Clock::now() < deadline) raw.Until(ENET_EVENT_TYPE_RECEIVE, 100, &frames);
  ASSERT_TRUE(welcomed());
  std::set<PlayerId> added;
  int memberships = 0;
  for (const Frame& f : frames) {
    // Frames after the welcome do not count, even if they complete the roster.
    if (f.kind == FrameKind::kWelcome) break;
    if (f.kind == FrameKind::kPlayerAdded) added.insert(f.a);
    if (f.kind == FrameKind::kGroupAdd && f.a == star.group) ++memberships;
  }
  // The raw peer has created no player, so it is not in the list itself.
  EXPECT_EQ(added, (std::set<PlayerId>{star.aggregator, star.group, star.hostPlayer, star.ids[0]}));
  // The host's player and the client's player; the aggregator is in the roster but not in the
  // group.
  EXPECT_EQ(memberships, 2);
}

TEST(NetSession, APeerSpeaksOnlyForItsOwnPlayers) {
  Star star(1);
  RawPeer raw(star.host->Port(), ConnectData());
  // ENet refuses to queue a packet for a peer that is not yet connected, so the request has to
  // wait for this event.
  ASSERT_TRUE(raw.Until(ENET_EVENT_TYPE_CONNECT, 3000));
  Frame request;
  request.kind = FrameKind::kCreateRequest;
  // The host's answer repeats this number in its own `b`, which is how the loop below picks out
  // its player among the other roster frames.
  request.b = 1;
  request.name = "liar";
  raw.SendFrame(request);
  std::vector<Frame> frames;
  PlayerId mine = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (mine == 0 && Clock::now() < deadline) {
    raw.Until(ENET_EVENT_TYPE_RECEIVE, 100, &frames);
    for (const Frame& f : frames) {
      if (f.kind == FrameKind::kPlayerAdded && f.b == 1) mine = f.a;
    }
  }
  ASSERT_NE(mine, 0u);
  // As the other client, as an unknown id, to an unknown id, then honestly.
  const std::vector<std::pair<PlayerId, PlayerId>> sends = {{star.ids[0], star.hostPlayer},
                                                            {0x12345u, star.hostPlayer},
                                                            {mine, 0x54321u},
                                                            {mine, star.hostPlayer}};
  for (const auto& [from, to] : sends) {
    Frame data;
    data.kind = FrameKind::kData;
    data.a = from;
    data.b = to;
    data.flags = kFlagGuaranteed;
    // The low byte of the claimed sender, so the content also shows which of the four frames got
    // through.
    data.payload = {static_cast<uint8_t>(from)};
    raw.SendFrame(data);
  }
  // Our raw peer sends only while serviced.
  raw.Until(ENET_EVENT_TYPE_DISCONNECT, 300);
  Message m;
  do {
    ASSERT_TRUE(Next(*star.host, star.hostPlayer, m));
  } while (m.from == 0);
  // The frames are reliable and share one channel, so they reach the host in order. Had either of
  // the first two been accepted, it would have come out ahead of the honest one.
  EXPECT_EQ(m.from, mine);
  EXPECT_EQ(m.data, std::vector<uint8_t>{static_cast<uint8_t>(mine)});
  // Leaves time for a late delivery; after that only system messages may remain in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (star.host->Receive(star.hostPlayer, 0, m)) EXPECT_EQ(m.from, 0u);
}

TEST(NetSession, ImpairmentSettingsOutOfRangeAreBroughtWithinBounds) {
  // Not a number and negative delays: no impairment at all.
  Impairment odd;
  // Comparisons with NaN are false, so a plain test for "below 0 or above 1" would let it pass.
  odd.dropShare = std::nan("");
  odd.delayMs = -50;
  odd.jitterMs = -7;
  {
    Star star(1, 3000, odd);
    for (uint8_t i = 0; i < 50; ++i)
      ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, &i, 1, true));
    for (uint8_t i = 0; i < 50; ++i) {
      Message m;
      // The conversion to int makes the number readable; a uint8_t would be printed as a
      // character.
      ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m)) << int{i};
      EXPECT_EQ(m.data, std::vector<uint8_t>{i});
    }
  }
  // Delays at the top of int: cut to a minute, so a request waits its time-out and no longer.
  Session host(2000);
  ASSERT_TRUE(host.Host(kLocal, 0, "Slow", 9));
  Impairment slow;
  // The two largest ints do not fit in an int when added, so both have to be bounded before they
  // are combined.
  slow.delayMs = std::numeric_limits<int>::max();
  slow.jitterMs = std::numeric_limits<int>::max();
  // Only the client is slowed, with a time-out of 500 ms. Joining is still expected to work; it is
  // the request after it that has to run out of time.
  Session client(500, slow);
  ASSERT_TRUE(client.Join(kLocal, host.Port()));
  const auto start = Clock::now();
  client.CreatePlayer("late");
  // Far below the one-minute delay and well above 500 ms, so this passes only if the request gives
  // up by its own time-out.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  // A share above one drops everything: nothing can join.
  Impairment deaf;
  deaf.dropShare = 7.0;
  Session none(500, deaf);
  EXPECT_FALSE(none.Join(kLocal, host.Port()));
}

// A pulled cable for 400 ms: the client's unguaranteed sends in it are lost, its guaranteed ones
// arrive after it, in order, behind the one sent before; the session stays up and sends flow
// again after it.
TEST(NetSession, ACutLosesTheUnguaranteedSendsAndHoldsTheGuaranteedOnes) {
  Star star(1);
  Session& c = *star.client[0];
  const PlayerId me = star.ids[0];
  // The number itself is the payload, which the receiving side reads back with Field(m, 0).
  auto send = [&](int32_t n, bool guaranteed) {
    EXPECT_TRUE(c.Send(me, star.hostPlayer, &n, sizeof n, guaranteed));
  };
  send(1, true);
  // Taken before the cut begins, so the times measured from it cover the whole 400 ms.
  const auto cutAt = Clock::now();
  c.CutSends(400);
  send(2, false);
  send(3, true);
  send(4, false);
  send(5, true);
  std::vector<int32_t> got;
  std::vector<Clock::duration> when;
  Message m;
  while (got.size() < 3 && NextData(*star.host, star.hostPlayer, m, 3000)) {
    got.push_back(Field(m, 0));
    when.push_back(Clock::now() - cutAt);
  }
  ASSERT_EQ(got, (std::vector<int32_t>{1, 3, 5}));
  // when[1] belongs to message 3, the first one held back. The limit is 390 ms instead of 400 to
  // allow for the coarseness of the timers.
  EXPECT_GE(when[1], std::chrono::milliseconds(390));
  // Nothing else came: the unguaranteed two are gone.
  EXPECT_FALSE(NextData(*star.host, star.hostPlayer, m, 200));
  EXPECT_TRUE(c.IsOpen());
  // Unguaranteed on purpose: it would be lost if the cut were still in force.
  send(6, false);
  ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m, 3000));
  EXPECT_EQ(Field(m, 0), 6);
}

TEST(NetSession, AClientTakesNoEndlessRosterFromItsHost) {
  // A raw host that welcomes the client and then names far more players than any session has.
  ENetAddress at{};
  enet_address_set_host_ip(&at, kLocal);
  at.port = 0;
  ENetHost* raw = enet_host_create(&at, 4, 2, 0, 0);
  ASSERT_NE(raw, nullptr);
  ENetAddress bound{};
  // The port was left to the system, so the real one has to be read from the socket.
  enet_socket_get_address(raw->socket, &bound);
  Session client(3000);
  std::atomic<bool> joined{false};
  // Join blocks until it is answered, so it runs on a thread of its own while this one services
  // the raw host. An ENet host must not be used from two threads at once, and the joiner touches
  // only the client.
  std::thread joiner([&] {
    EXPECT_TRUE(client.Join(kLocal, bound.port));
    joined = true;
  });
  constexpr uint32_t kNamed = 2000;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  bool sent = false;
  while (Clock::now() < deadline && !joined) {
    ENetEvent e;
    if (enet_host_service(raw, &e, 10) <= 0) continue;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    if (e.type != ENET_EVENT_TYPE_CONNECT || sent) continue;
    auto send = [&](const Frame& f) {
      const auto bytes = Encode(f);
      enet_peer_send(e.peer, 0,
                     enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    };
    // 2000 different ids, sent ahead of the welcome on the same reliable channel, so the client
    // meets the whole flood before it is told that it has joined.
    for (uint32_t i = 1; i <= kNamed; ++i) {
      Frame added;
      added.kind = FrameKind::kPlayerAdded;
      added.a = i;
      // Appended: the release compiler misreads "p" + std::to_string(i).
      added.name = "p";
      added.name += std::to_string(i);
      send(added);
    }
    Frame welcome;
    welcome.kind = FrameKind::kWelcome;
    welcome.name = "Crowded";
    send(welcome);
    sent = true;
  }
  joiner.join();
  // The roster stops at 256 entries although 2000 were named, and the join still succeeds.
  EXPECT_EQ(client.Players().size(), 256u);
  client.Vanish();
  enet_host_destroy(raw);
}

// The count includes "." and ".." and the descriptor opened for the listing itself. This surplus
// is the same in each call, so only the comparison of two results means anything.
size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

size_t ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 tests only the start of the line. The number follows the eight
    // characters of "Threads:", and stoul skips the white space before it.
    if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
  }
  return 0;
}

TEST(NetSession, FiftyHostJoinCloseCyclesLeaveNothingBehind) {
  // One cycle first, so that the library's one-time state exists before counting.
  { Star warm(1, 2000); }
  const size_t fds = OpenDescriptors();
  const size_t threads = ThreadCount();
  for (int i = 0; i < 50; ++i) {
    Star star(1, 2000);
    ASSERT_TRUE(star.client[0]->Send(star.ids[0], star.hostPlayer, "x", 1, true));
    Message m;
    ASSERT_TRUE(NextData(*star.host, star.hostPlayer, m));
    // Closed explicitly, client first; the destructors at the end of the round then meet sessions
    // that are already closed.
    star.client[0]->Close();
    star.host->Close();
  }
  // Compared for equality, so even one descriptor or thread left over from the 50 rounds shows up.
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
