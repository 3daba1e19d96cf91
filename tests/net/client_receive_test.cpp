// Reception of the aggregated packets: malformed packets, filing by frame distance, duplicates,
// confirmation of the own packets, complete frames carried out in order, the history's gaps, the
// velocity estimate and the positions shown to the AI.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "memory_link.h"
#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/net_hooks_install.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace client_receive_test {

std::vector<UByte> Agg(UByte count, const std::map<SLong, ACPACKET>& packets) {
  ULong mask = 0;
  for (const auto& [slot, p] : packets) mask |= 1u << slot;
  std::vector<UByte> out = {static_cast<UByte>(mask), 0, 0, 0, count};
  for (const auto& [slot, p] : packets) {
    UByte bytes[ACPACKET_SIZE];
    WritePacket(p, bytes);
    out.insert(out.end(), bytes, bytes + ACPACKET_SIZE);
  }
  return out;
}

ACPACKET Pk(UByte count, UByte x = 0, UByte code = EXTRA_END) {
  ACPACKET p;
  p.Count = count;
  p.X = x;
  p.IDCode = code;
  return p;
}

TEST(ExpandAggPacket, RefusesBadMasksAndSizes) {
  ExpandedAggPacket out;
  const std::vector<UByte> two = Agg(4, {{1, Pk(4)}, {6, Pk(4)}});
  EXPECT_TRUE(ExpandAggPacket(two.data(), two.size(), out));
  EXPECT_EQ(out.PlayersInPacket, 0x42u);
  EXPECT_EQ(out.player[6].Count, 4);
  EXPECT_EQ(out.player[0].IDCode, ID_EMPTY_PACKET);
  EXPECT_EQ(out.player[0].Event[4], ID_EMPTY_PACKET);
  std::vector<UByte> bad = two;
  bad[1] = 1;  // bit 8: no such slot
  EXPECT_FALSE(ExpandAggPacket(bad.data(), bad.size(), out));
  bad = two;
  bad.pop_back();
  EXPECT_FALSE(ExpandAggPacket(bad.data(), bad.size(), out));
  bad = two;
  bad[0] = 0xff;  // eight packets announced, two present
  EXPECT_FALSE(ExpandAggPacket(bad.data(), bad.size(), out));
  EXPECT_FALSE(ExpandAggPacket(two.data(), 4, out));
  const std::vector<UByte> none = {0, 0, 0, 0, 9};
  EXPECT_TRUE(ExpandAggPacket(none.data(), none.size(), out));
}

// Two players with aircraft; this machine is slot 0; frame 10 is the oldest open one.
class Reception : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(4);
    _DPlay.playersCreated = 1;
    _DPlay.frameExchange = true;
    _DPlay.RateDivider = 1;
    _DPlay.mySlot = 0;
    Client_Rings.Build();
    ActivateUIDTable();
    for (int i = 0; i < 2; ++i) {
      AirStruc& ac = aircraft[i];
      ac.uniqueID.count = static_cast<UWord>(0x100 + i);
      ac.uniqueID.commsplayer = 1;
      ac.sectorlink = item::NeverInSector();
      ASSERT_TRUE(SetUIDEntry(&ac));
      Player_Tables.aircraftUID[static_cast<size_t>(i)] = ac.uniqueID.count;
    }
    Player_Tables.ActivePlayers = 0b11;
    ResetPacketBuffers();
    StartFrameExchange(9);
    self = this;
    SetEventRecordObserver([](SLong slot, UByte frame, const UByte*, SLong) {
      self->carried.emplace_back(frame, slot);
    });
  }
  void TearDown() override {
    SetEventRecordObserver(nullptr);
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
  }
  bool Store(const std::vector<UByte>& bytes) { return StorePacket(bytes.data(), bytes.size()); }
  void Frame(UByte count) { Store(Agg(count, {{0, Pk(count)}, {1, Pk(count)}})); }

  static Reception* self;
  AirStruc aircraft[2];
  std::vector<std::pair<int, int>> carried;
};
Reception* Reception::self = nullptr;

TEST_F(Reception, ReceiveStoresAggregatedPacketsOnlyDuringTheExchange) {
  nettest::MemoryLink link;
  nettest::LinkScope scope(link);
  _DPlay.ownPlayer = 1;
  _DPlay.hostAggregator = 100;
  _DPlay.frameExchange = false;
  link.Inject(100, 1, Agg(10, {{0, Pk(10)}}));
  ReceivePackets();
  EXPECT_EQ(Client_Rings.acks.NumEntries(), 0);
  EXPECT_EQ(link.Pending(1), 0u);
  // A resynchronisation asked for stops the loop right after a stored packet.
  _DPlay.frameExchange = true;
  _DPlay.resyncRequested = true;
  link.Inject(100, 1, Agg(10, {{0, Pk(10)}}));
  link.Inject(100, 1, Agg(11, {{0, Pk(11)}}));
  ReceivePackets();
  EXPECT_EQ(Client_Rings.acks.NumEntries(), 1);
  EXPECT_EQ(link.Pending(1), 1u);
}

TEST_F(Reception, MalformedPacketsAreDroppedUnacknowledged) {
  std::vector<UByte> bad = Agg(10, {{0, Pk(10)}});
  bad[3] = 0x80;
  EXPECT_FALSE(Store(bad));
  EXPECT_EQ(Client_Rings.acks.NumEntries(), 0);
  EXPECT_TRUE(Store(Agg(10, {{0, Pk(10)}})));
  EXPECT_EQ(Client_Rings.acks.NumEntries(), 1);
}

TEST_F(Reception, OldestFrame250FilesFrame3AtDistance9) {
  Client_Rings.PacketBuffer.GetCurr()->Count = 250;
  Store(Agg(3, {{1, Pk(3)}}));
  const SLong base = Client_Rings.PacketBuffer.CurrIndex();
  EXPECT_EQ(Client_Rings.PacketBuffer.At(base + 9).stored[1], 1u);
  // Behind the oldest, or a whole buffer ahead: dropped.
  Store(Agg(249, {{1, Pk(249)}}));
  Store(Agg(122, {{1, Pk(122)}}));
  SLong stored = 0;
  for (SLong i = 0; i < Client_Rings.PacketBuffer.Capacity(); ++i)
    stored += Client_Rings.PacketBuffer.At(i).stored[1];
  EXPECT_EQ(stored, 1);
}

TEST_F(Reception, AFrameAheadWaitsForTheFramesBeforeIt) {
  Frame(13);
  EXPECT_TRUE(carried.empty());
  EXPECT_EQ(Client_Rings.PacketBuffer.GetCurr()->Count, 10);
  Frame(11);
  Frame(10);
  EXPECT_EQ(carried, (std::vector<std::pair<int, int>>{{10, 0}, {10, 1}, {11, 0}, {11, 1}}));
  Frame(12);
  EXPECT_EQ(carried.size(), 8u);
  EXPECT_EQ(carried.back(), (std::pair<int, int>{13, 1}));
  EXPECT_EQ(Client_Rings.PacketBuffer.GetCurr()->Count, 14);
  EXPECT_EQ(HistDepth, 4);
}

TEST_F(Reception, AnInactivePlayerDoesNotHoldAFrame) {
  Player_Tables.ActivePlayers = 0b01;
  Store(Agg(10, {{0, Pk(10)}}));
  EXPECT_EQ(carried, (std::vector<std::pair<int, int>>{{10, 0}}));
}

TEST_F(Reception, OwnPacketsAreConfirmedOutOfOrderAndLeaveInOrder) {
  auto& ring = Client_Rings.SendPackBuffer;
  for (UByte c = 10; c < 13; ++c) {
    ring.GetNext()->packet = Pk(c);
    ring.GetNext()->Done = 0;
    ring.IncEntries();
    ring.AdvanceNext();
  }
  Store(Agg(11, {{0, Pk(11)}}));
  EXPECT_EQ(ring.NumEntries(), 3);
  EXPECT_EQ(ring.At(ring.CurrIndex() + 1).Done, 1u);
  Store(Agg(10, {{0, Pk(10)}}));
  EXPECT_EQ(ring.NumEntries(), 1);
  EXPECT_EQ(ring.GetCurr()->packet.Count, 12);
  EXPECT_EQ(ring.GetCurr()->Done, 0u);
}

TEST_F(Reception, APacketTwiceIsAcknowledgedTwiceAndFiledOnce) {
  Store(Agg(11, {{1, Pk(11, 5)}}));
  Store(Agg(11, {{1, Pk(11, 7)}}));
  EXPECT_EQ(Client_Rings.acks.NumEntries(), 2);
  const auto& frame = Client_Rings.PacketBuffer.At(Client_Rings.PacketBuffer.CurrIndex() + 1);
  EXPECT_EQ(frame.PlayerData[1].X, 5);
}

TEST_F(Reception, AGapStopsTheHistoryUntilItIsFilled) {
  auto& ring = Client_Rings.history[1];
  const SLong start = ring.NextIndex();
  const SLong x0 = ring.At(start - 1).X;
  Store(Agg(10, {{1, Pk(10, 5)}}));
  Store(Agg(12, {{1, Pk(12, 5)}}));
  EXPECT_EQ(ring.NextIndex(), (start + 1) % ring.Capacity());
  EXPECT_EQ(ring.At(ring.NextIndex() - 1).Count, 10);
  EXPECT_EQ(ring.At(ring.NextIndex() + 1).filled, 1);
  Store(Agg(11, {{1, Pk(11, 5)}}));
  EXPECT_EQ(ring.NextIndex(), (start + 3) % ring.Capacity());
  EXPECT_EQ(ring.At(ring.NextIndex() - 1).Count, 12);
  EXPECT_EQ(ring.At(ring.NextIndex() - 1).X, x0 + 15);
  EXPECT_EQ(ring.At(ring.NextIndex() - 1).filled, 0);
  // The aircraft stands at the rebuilt front.
  EXPECT_EQ(aircraft[1].World.X, x0 + 15);
}

TEST_F(Reception, CalcVelsLooksBackAsFarAsHistDepthAllows) {
  const struct {
    UByte depth;
    bool aiBreak;
    SLong velX;
  } table[] = {{1, false, 4250000},
               {2, false, 4000000},
               {5, false, 3500000},
               {0, false, 3500000},
               {5, true, 4000000}};
  for (const auto& row : table) {
    auto& ring = Client_Rings.history[0];
    ring.SetPositions(10);
    for (SLong i = 0; i < 10; ++i) {
      HistoryEntry& e = ring.At(i);
      e = HistoryEntry();
      e.Count = static_cast<UByte>(i + 1);
      e.X = static_cast<SLong>(i * i * 100);
    }
    if (row.aiBreak) ring.At(6).packet.IDCode = EXTRA_AI_POSITION_1;
    HistDepth = row.depth;
    CalcVels(0, 10);
    EXPECT_EQ(aircraft[0].vel_x, row.velX) << "depth " << int(row.depth);
  }
}

TEST_F(Reception, ExtrapolateKeepsAPlayersVelocityComponents) {
  AirStruc& ac = aircraft[1];
  ac.World = {0, 0, 0};
  ac.vel_ = 10000;
  ac.vel_x = 123;
  ac.vel_y = 456;
  ac.vel_z = 789;
  ExtrapolateAC(&ac);
  EXPECT_EQ(ac.vel_x, 123);
  EXPECT_EQ(ac.vel_z, 789);
  EXPECT_NE(ac.World.X == 0 && ac.World.Z == 0, true);
  // An AI aircraft keeps what it computed.
  AirStruc ai;
  ai.vel_ = 10000;
  ai.vel_x = 123;
  ExtrapolateAC(&ai);
  EXPECT_NE(ai.vel_x == 123 && ai.vel_z == 0, true);
}

TEST_F(Reception, ShownPositionsFollowTheAgreedHistory) {
  AirStruc& other = aircraft[1];
  const Coords3D* shown = ShownPosition(&other);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->X, Client_Rings.history[1].GetCurr()->X);
  other.World.X += 5000;
  EXPECT_NE(ShownPosition(&other)->X, other.World.X);
  AirStruc stranger;
  stranger.uniqueID.count = 0x222;
  stranger.uniqueID.commsplayer = 1;
  EXPECT_EQ(ShownPosition(&stranger), nullptr);
  AirStruc ghost;
  ghost.World.X = 42;
  Persons2::PlayerSeenAC = &aircraft[0];
  Persons2::PlayerGhostAC = &ghost;
  aircraft[0].uniqueID.commsplayer = 0;
  EXPECT_EQ(ShownPosition(&aircraft[0]), &ghost.World);
  Persons2::PlayerSeenAC = nullptr;
  Persons2::PlayerGhostAC = nullptr;
  _DPlay.playersCreated = 0;
  EXPECT_EQ(ShownPosition(&other), &other.World);
  EXPECT_EQ(ShownPosition(nullptr), nullptr);
}

// The own aircraft as every machine rebuilds it: the player manoeuvres, the ghost takes its packet
// step each frame, the frame's own packet is made, sent and kept as in a battle, and the host's
// packet brings it back some frames later, out of order under jitter, or, when the host never got
// it, only after the resend a good many frames on. The agreed history stays with the aircraft the
// player flies, frame by frame, however long the flight.
struct RoundTrip {
  const char* name;
  int lag;                // frames from sending a packet to its return
  int jitter;             // further frames, 0 .. jitter - 1, varying from packet to packet
  int lostEvery;          // every this many packets one is lost on the way to the host (0: none)
  SLong rateDivider = 1;  // frames a history step flies the state on
};

class OwnHistory : public Reception, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(OwnHistory, KeepsUpWithThePlayerAcrossTheRoundTrip) {
  const RoundTrip& trip = GetParam();
  nettest::MemoryLink link;
  nettest::LinkScope scope(link);
  constexpr DPID kHost = 100;
  _DPlay.ownPlayer = 1;
  _DPlay.hostAggregator = kHost;
  _DPlay.RateDivider = trip.rateDivider;
  frame_exchange::ResetForTests();
  NetHooks hooks;
  net::FillNetHooks(hooks);
  _DPlay.gameRunning = 1;
  AirStruc& seen = aircraft[0];
  seen.uniqueID.commsplayer = 0;
  seen.World = {30000000, 200000, 39000000};
  seen.hdg = ANGLES(0x2000);
  seen.vel_ = 1200000;
  AirStruc ghost;
  ghost.World = seen.World;
  ghost.hdg = seen.hdg;
  ghost.vel_ = seen.vel_;
  Persons2::PlayerSeenAC = &seen;
  Persons2::PlayerGhostAC = &ghost;
  ResetPacketBuffers();
  StartFrameExchange(9);
  Battle_State.FrameCount = 10;
  Delta_State = DeltaState();
  // The host's packets by the frame at whose start they arrive: the other player's packet of a
  // frame always comes, the own one unless it was lost; a resent one comes on its own.
  std::multimap<int, std::vector<UByte>> due;
  std::array<Coords3D, 256> flown{};
  std::array<bool, 256> arrived{};
  auto& ring = Client_Rings.history[0];
  UByte checked = 9;
  Coords3D last = seen.World;
  SLong worstOff = 0;
  SLong worstStep = 0;
  int resent = 0;
  int taken = 0;
  // The frames looked at, and as many again as it takes the last lost one to come round.
  constexpr int kFrames = 1200;
  for (int f = 0; f < kFrames + 100; ++f) {
    for (auto it = due.begin(); it != due.end() && it->first <= f; it = due.erase(it))
      ASSERT_TRUE(Store(it->second));
    // Every frame the history has taken in since: where the player was, and no jump from the
    // frame before.
    while (ring.At(ring.NextIndex() - 1).Count != checked) {
      checked = static_cast<UByte>(checked + 1);
      const UByte behind = static_cast<UByte>(ring.At(ring.NextIndex() - 1).Count - checked);
      const HistoryEntry& e = ring.At(ring.NextIndex() - 1 - behind);
      ASSERT_EQ(e.Count, checked);
      const Coords3D& then = flown[checked];
      worstOff = std::max(
          {worstOff, std::abs(e.X - then.X), std::abs(e.Y - then.Y), std::abs(e.Z - then.Z)});
      worstStep = std::max(
          {worstStep, std::abs(e.X - last.X), std::abs(e.Y - last.Y), std::abs(e.Z - last.Z)});
      last = {e.X, e.Y, e.Z};
      ++taken;
    }
    // The player turns, climbs and dives, and his speed comes and goes: the packets must carry
    // more than the dead reckoning.
    AccumulateACState(&seen, 0, 1);
    seen.hdg = static_cast<Angles>(static_cast<UWord>(seen.hdg) + (f % 300 < 200 ? 90 : -60));
    seen.pitch = static_cast<Angles>(static_cast<UWord>(seen.pitch) + (f % 120 < 60 ? 25 : -25));
    seen.vel_ += f % 160 < 80 ? 1500 : -1500;
    ExtrapolateAC(&seen);
    AccumulateACState(&seen, 1, 1);
    AccumulateACState(&ghost, 1, 4);
    hooks.ghostPacketStep(&ghost);
    AccumulateACState(&ghost, 0, 4);
    flown[Battle_State.FrameCount] = seen.World;
    // The counts wrap: half a round back is long done with.
    arrived[static_cast<UByte>(Battle_State.FrameCount + 128)] = false;
    MakeAndSendPacket();
    DPID from = 0;
    std::vector<UByte> bytes;
    while (link.Receive(kHost, from, bytes)) {
      ACPACKET p;
      ASSERT_TRUE(ReadPacket(bytes.data(), bytes.size(), p));
      const int back = f + trip.lag + (trip.jitter > 0 ? (f * 7) % trip.jitter : 0);
      if (arrived[p.Count]) {
        // A resend: the host takes it as any packet.
        ++resent;
        due.emplace(back, Agg(p.Count, {{0, p}}));
        continue;
      }
      arrived[p.Count] = true;
      if (trip.lostEvery > 0 && f % trip.lostEvery == trip.lostEvery - 1) {
        due.emplace(back, Agg(p.Count, {{1, Pk(p.Count)}}));
      } else {
        due.emplace(back, Agg(p.Count, {{0, p}, {1, Pk(p.Count)}}));
      }
    }
  }
  EXPECT_GE(taken, kFrames);
  if (trip.lostEvery > 0) {
    EXPECT_GE(resent, kFrames / trip.lostEvery - 1);
  }
  // The agreed state of a frame is where the player was then, to the packets' rounding; its
  // steps are the 5 m a frame he flies. A history that runs away is kilometres off and jumps
  // hundreds of metres.
  EXPECT_LT(worstOff, 300);
  EXPECT_LT(worstStep, 700);
  Persons2::PlayerSeenAC = nullptr;
  Persons2::PlayerGhostAC = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Reception, OwnHistory,
                         ::testing::Values(RoundTrip{"Steady", 6, 0, 0},
                                           RoundTrip{"Jitter", 5, 5, 0},
                                           RoundTrip{"LostAndResent", 6, 0, 40},
                                           RoundTrip{"LostOftenUnderJitter", 6, 4, 9},
                                           RoundTrip{"ThreeFramesAStep", 6, 4, 9, 3}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace client_receive_test
