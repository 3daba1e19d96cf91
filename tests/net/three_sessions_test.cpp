// Three machines in one process over the in-memory link with loss and jittered delay: the host's
// aggregator, each machine's own packets with their events and resends, and the reception. Every
// machine must carry out the same records in the same frames and order, and show every player at
// the same position in each frame.
//
// The machines share the process's globals, so each one's state is swapped in before it runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "memory_link.h"
#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace three_sessions_test {

constexpr int kMachines = 3;
constexpr DPID kAggregator = 100;
constexpr DPID kGroup = 200;

struct Carried {
  UByte frame;
  SLong slot;
  std::vector<UByte> record;
  bool operator==(const Carried&) const = default;
};

struct Shown {
  UByte frame;
  std::array<SLong, 3 * kMachines> xyz;
  bool operator==(const Shown&) const = default;
};

struct Machine {
  std::unique_ptr<ClientRings> rings = std::make_unique<ClientRings>();
  BattleState battle;
  DeltaState deltas;
  UByte histDepth = 0;
  UByte resendCounter = 0;
  std::mt19937 rng;
  std::vector<Carried> carried;
  std::vector<Shown> shown;
};

Machine* g_current = nullptr;

class ThreeSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(4);
    ActivateUIDTable();
    _DPlay.playersCreated = 1;
    _DPlay.frameExchange = true;
    _DPlay.RateDivider = 1;
    _DPlay.hostAggregator = kAggregator;
    _DPlay.gameGroup = kGroup;
    for (int m = 0; m < kMachines; ++m) {
      AirStruc& ac = aircraft[m];
      ac.uniqueID.count = static_cast<UWord>(0x100 + m);
      ac.uniqueID.commsplayer = 1;
      ac.sectorlink = item::NeverInSector();
      ac.World = {1000 * m, 50000, -2000 * m};
      ac.vel_ = 600000 + 10000 * m;
      ac.hdg = static_cast<Angles>(0x1000 * m);
      ASSERT_TRUE(SetUIDEntry(&ac));
      Player_Tables.aircraftUID[static_cast<size_t>(m)] = ac.uniqueID.count;
      H2H_Player[static_cast<size_t>(m)].dpid = 1 + m;
      link.AddToGroup(kGroup, 1 + m);
    }
    Player_Tables.ActivePlayers = 0b111;
    Player_Tables.activeCount = kMachines;
    Aggregator_Rings.Build(BUFFER_SIZE_MAX);
    _Aggregator.ResetAggregator();
    _Aggregator.active = 1;
    _Aggregator.started = 1;
    _Aggregator.Aggframe = 1;
    for (int m = 0; m < kMachines; ++m) {
      Machine& mc = machines[m];
      mc.rng.seed(1234u + static_cast<unsigned>(m));
      Client_Rings = ClientRings();
      Client_Rings.Build();
      ResetPacketBuffers();
      StartFrameExchange(0);
      mc.battle.FrameCount = 1;
      *mc.rings = Client_Rings;
    }
    SetEventRecordObserver([](SLong slot, UByte frame, const UByte* rec, SLong length) {
      Machine& mc = *g_current;
      mc.carried.push_back({frame, slot, std::vector<UByte>(rec, rec + length)});
      // The first record of a frame: the positions the AI sees during it.
      if (mc.shown.empty() || mc.shown.back().frame != frame) {
        Shown shown{frame, {}};
        for (int k = 0; k < kMachines; ++k) {
          const Coords3D* c = ShownSlotPosition(k);
          shown.xyz[3 * static_cast<size_t>(k)] = c->X;
          shown.xyz[3 * static_cast<size_t>(k) + 1] = c->Y;
          shown.xyz[3 * static_cast<size_t>(k) + 2] = c->Z;
        }
        mc.shown.push_back(shown);
      }
    });
  }
  void TearDown() override {
    SetEventRecordObserver(nullptr);
    for (AirStruc& ac : aircraft) ClearUIDEntry(ac.uniqueID.count);
  }

  void Load(int m) {
    Machine& mc = machines[m];
    Client_Rings = *mc.rings;
    Battle_State = mc.battle;
    Delta_State = mc.deltas;
    HistDepth = mc.histDepth;
    _DPlay.mySlot = m;
    _DPlay.ownPlayer = 1 + m;
    _DPlay.isHost = m == 0 ? 1 : 0;
    g_current = &mc;
  }
  void Save(int m) {
    Machine& mc = machines[m];
    *mc.rings = Client_Rings;
    mc.battle = Battle_State;
    mc.deltas = Delta_State;
    mc.histDepth = HistDepth;
  }

  // Seeded events of this machine's frame.
  void QueueEvents(Machine& mc) {
    std::uniform_int_distribution<int> pick(0, 19);
    const int what = pick(mc.rng);
    const UWord other = static_cast<UWord>(0x100 + (what % kMachines));
    if (what < 3) QueueHitEvent(other, static_cast<UWord>(what * 77), 3, 5, 0x100);
    if (what == 4) QueueSpecialEvent(what & 3, what);
    if (what == 5) QueueExtra204(0x300);  // an item no machine has
    if (what == 6) QueueExtra205(what);
    if (what == 7) QueueExtra208(0x301, 700);
    if (what == 8) QueueExtraPacket(EXTRA_RAISE_GEAR);
  }

  void SendOwnPacket(Machine& mc) {
    ACPACKET p;
    std::uniform_int_distribution<int> motion(0, 255);
    p.Shift = static_cast<UByte>(motion(mc.rng) & 3);
    p.X = static_cast<UByte>(motion(mc.rng) & 0x8f);
    p.Y = static_cast<UByte>(motion(mc.rng) & 0x83);
    p.Z = static_cast<UByte>(motion(mc.rng) & 0x8f);
    p.Heading = static_cast<UByte>(motion(mc.rng) & 0x87);
    p.Count = Battle_State.FrameCount;
    auto& acks = Client_Rings.acks;
    if (acks.NumEntries() > 0) {
      p.Ack1 = *acks.GetCurr();
      acks.AdvanceCurr();
    }
    if (acks.NumEntries() > 0 && *acks.GetCurr() != p.Ack1) {
      p.Ack2 = *acks.GetCurr();
      acks.AdvanceCurr();
    }
    QueueEvents(mc);
    MakeExtraPacket2(p, false);
    auto& sent = Client_Rings.SendPackBuffer;
    if (sent.NumEntries() >= sent.Capacity()) sent.AdvanceCurr();
    SendPackEntry& e = *sent.GetNext();
    e.packet = p;
    e.Done = 0;
    e.resends = 0;
    sent.IncEntries();
    sent.AdvanceNext();
    Send(p);
    ++Battle_State.FrameCount;
  }

  void Send(const ACPACKET& p) {
    UByte bytes[ACPACKET_SIZE];
    WritePacket(p, bytes);
    CurrentPacketLink().Send(_DPlay.ownPlayer, kAggregator, bytes, ACPACKET_SIZE);
  }

  // The client's own resends: once unconfirmed past a quarter of the buffer, twice past half.
  void ResendMine(Machine& mc) {
    if (++mc.resendCounter != 2) return;
    mc.resendCounter = 0;
    auto& sent = Client_Rings.SendPackBuffer;
    const SLong n = sent.NumEntries();
    for (SLong i = 0; i < n; ++i) {
      SendPackEntry& e = sent.At(sent.CurrIndex() + i);
      const SLong age = n - i;
      if (e.Done != 0) continue;
      if ((age > Client_Rings.BufferSize / 4 && e.resends == 0) ||
          (age > Client_Rings.BufferSize / 2 && e.resends < 2)) {
        Send(e.packet);
        ++e.resends;
        return;
      }
    }
  }

  bool resyncDue = false;
  nettest::MemoryLink link{20260101u};
  nettest::LinkScope scope{link};
  AirStruc aircraft[kMachines];
  Machine machines[kMachines];

  // Plays up to `frames` frames (and on, until every machine has carried them out, as the tail's
  // losses are repaired only while newer packets age the lost ones, within a bound of ticks).
  // Returns the frames that all machines carried out, their records and shown positions cut to
  // that many.
  size_t Play(double loss, size_t frames) {
    link.SetImpair(0, 0, {loss, 40, 20});
    resyncDue = false;
    for (size_t tick = 0; tick < frames + 1000 && !resyncDue; ++tick) {
      link.Advance(40);
      Load(0);
      _Aggregator.AggregatorGetPackets();
      Save(0);
      for (int m = 0; m < kMachines; ++m) {
        Load(m);
        Machine& mc = machines[m];
        // A machine with a buffer full of unconfirmed packets asks for a resynchronisation,
        // which ends the stretch of frames that can be compared.
        if (Client_Rings.SendPackBuffer.NumEntries() >= Client_Rings.BufferSize) {
          resyncDue = true;
          Save(m);
          break;
        }
        SendOwnPacket(mc);
        ResendMine(mc);
        ReceivePackets();
        Save(m);
      }
      bool done = true;
      for (const Machine& mc : machines) done = done && mc.shown.size() >= frames;
      if (done) break;
    }
    size_t common = frames;
    for (const Machine& mc : machines) common = std::min(common, mc.shown.size());
    for (Machine& mc : machines) {
      mc.shown.resize(common);
      size_t seen = 0;
      size_t keep = 0;
      for (; keep < mc.carried.size(); ++keep) {
        if (keep == 0 || mc.carried[keep].frame != mc.carried[keep - 1].frame) ++seen;
        if (seen > common) break;
      }
      mc.carried.resize(keep);
    }
    return common;
  }

  // The first difference from machine 0, if any, names the frame where the machines part.
  void ExpectInStep() {
    for (int m = 1; m < kMachines; ++m) {
      const auto& a = machines[0].carried;
      const auto& b = machines[m].carried;
      EXPECT_EQ(a.size(), b.size()) << "machine " << m;
      for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        if (a[k] == b[k]) continue;
        ADD_FAILURE() << "machine " << m << " record " << k << " frame " << int(a[k].frame) << "/"
                      << int(b[k].frame) << " slot " << a[k].slot << "/" << b[k].slot;
        break;
      }
      const auto& p = machines[0].shown;
      const auto& q = machines[m].shown;
      EXPECT_EQ(p.size(), q.size()) << "machine " << m;
      for (size_t k = 0; k < std::min(p.size(), q.size()); ++k) {
        if (p[k] == q[k]) continue;
        ADD_FAILURE() << "machine " << m << " shows frame " << k + 1 << " differently";
        break;
      }
    }
  }
};

TEST_F(ThreeSessions, SlightLossAllFramesCarriedOutAlikeEverywhere) {
  const size_t frames = Play(0.02, 2000);
  EXPECT_GT(link.dropped, 0u);
  EXPECT_FALSE(resyncDue);
  EXPECT_EQ(frames, 2000u);
  EXPECT_GT(machines[0].carried.size(), 2000u * kMachines);
  ExpectInStep();
}

// At a tenth lost the resends cannot keep up, and a machine falls a buffer behind and would ask for
// a resynchronisation. In numbers: about 29 % of the aggregated packets still lack an ack at age 64
// (1 - (0.9 x 0.99)^3), and each of them takes both its resends, since an ack comes back about 4
// ticks after a resend while the resend walk runs every 2: 0.58 resends a tick asked of a walk that
// gives 0.5. With a resend always waiting the catch-up seldom runs, so the players' own resends
// pile up in the aggregator's queues and delay everything further. And even unhurried, a packet
// lost three times to one player (0.1^3) is a hole nobody sends again: about 6 in 2,000 frames of
// three players. Every frame carried out until then must agree.
TEST_F(ThreeSessions, HeavyLossTheFramesCarriedOutAgree) {
  const size_t frames = Play(0.10, 2000);
  EXPECT_GT(link.dropped, 0u);
  EXPECT_GT(frames, 100u);
  ExpectInStep();
}

}  // namespace three_sessions_test
