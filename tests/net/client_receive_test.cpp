// Reception of the aggregated packets: malformed packets, filing by frame distance, duplicates,
// confirmation of the own packets, complete frames carried out in order, the history's gaps, the
// velocity estimate and the positions shown to the AI.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <vector>

#include "memory_link.h"
#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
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

// The own aircraft as every machine rebuilds it: the player flies on steadily, the ghost takes its
// packet step each frame, and each packet comes back from the host some frames later. The agreed
// history stays with the aircraft the player flies, however long the flight.
TEST_F(Reception, TheOwnHistoryKeepsUpWithThePlayerAcrossTheRoundTrip) {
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
  Delta_State = DeltaState();
  constexpr int kLag = 6;
  std::vector<ACPACKET> inFlight;
  SLong worst = 0;
  std::array<Coords3D, 256> flown{};
  for (int f = 0; f < 600; ++f) {
    const UByte count = static_cast<UByte>(10 + f);
    // The player turns gently: the packets must carry more than the dead reckoning.
    AccumulateACState(&seen, 0, 1);
    seen.hdg = static_cast<Angles>(static_cast<UWord>(seen.hdg) + 40);
    ExtrapolateAC(&seen);
    AccumulateACState(&seen, 1, 1);
    AccumulateACState(&ghost, 1, 4);
    hooks.ghostPacketStep(&ghost);
    AccumulateACState(&ghost, 0, 4);
    flown[count] = seen.World;
    ACPACKET p = Pk(count);
    MakeDeltaPacket(p);
    RemoveSentDeltas(p);
    inFlight.push_back(p);
    if (inFlight.size() > kLag) {
      const ACPACKET back = inFlight.front();
      inFlight.erase(inFlight.begin());
      ASSERT_TRUE(Store(Agg(back.Count, {{0, back}, {1, Pk(back.Count)}})));
      const HistoryEntry& front =
          Client_Rings.history[0].At(Client_Rings.history[0].NextIndex() - 1);
      ASSERT_EQ(front.Count, back.Count);
      // The agreed state of a frame is where the player was when he sent it.
      const Coords3D& then = flown[back.Count];
      const SLong off = std::max(
          {std::abs(front.X - then.X), std::abs(front.Y - then.Y), std::abs(front.Z - then.Z)});
      worst = std::max(worst, off);
    }
  }
  // The round trip leaves the agreed state some frames of flight (under 50 m at 120 m/s) behind
  // the player; a history that runs away is kilometres off.
  EXPECT_LT(worst, 5000);
  Persons2::PlayerSeenAC = nullptr;
  Persons2::PlayerGhostAC = nullptr;
}

}  // namespace client_receive_test
