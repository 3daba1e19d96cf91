// The battle's first frames on two machines over the in-memory link: the host (its own player
// and the aggregator on one machine, so their traffic is neither lost nor delayed) and a guest
// whose traffic is lost and delayed as on a loaded network. The first exchange and the
// confirmation must bring both into the frame exchange, with the same frames completing on both,
// whatever single packets are lost; a start that cannot go on must end by itself.
//
// The machines share the process's globals, so each one's state is swapped in before it runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "memory_link.h"
#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/battle_start.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"

namespace two_machine_start_test {

constexpr int kMachines = 2;
constexpr int kHost = 0;
constexpr int kGuest = 1;
constexpr DPID kAggregator = 100;
constexpr DPID kGroup = 200;
constexpr uint64_t kTickMs = 10;

DPID PlayerOf(int machine) {
  return static_cast<DPID>(1 + machine);
}

struct Machine {
  BattleStartState start;
  BattleState battle;
  std::unique_ptr<ClientRings> rings = std::make_unique<ClientRings>();
  FrameExchangeState exchange;
  DeltaState deltas;
  UByte histDepth = 0;
  bool frameExchange = false;
  bool resyncRequested = false;
  bool resyncRunning = false;
  SLong gameRunning = 0;
  std::array<SLong, 4> sessionState{};
  // The frames completed here, in order.
  std::vector<UByte> frames;
  // The tick at which the start let the world run (-1: not yet).
  int startedAt = -1;
};

Machine* g_current = nullptr;

// The codes of the entries of an aggregated packet, when every present one has the same.
bool EveryEntryIs(const UByte* data, size_t size, UByte code) {
  ExpandedAggPacket agg;
  if (!ExpandAggPacket(data, size, agg) || agg.PlayersInPacket != 0b11) return false;
  return agg.player[0].IDCode == code && agg.player[1].IDCode == code;
}

class TwoMachineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameTime(1);
    _DPlay.playersCreated = 1;
    _DPlay.hostAggregator = kAggregator;
    _DPlay.gameGroup = kGroup;
    _DPlay.RateDivider = 1;
    _DPlay.timeout = 60000;
    for (int m = 0; m < kMachines; ++m) {
      H2H_Player[static_cast<size_t>(m)].dpid = static_cast<SLong>(PlayerOf(m));
      H2H_Player[static_cast<size_t>(m)].status = H2H_IN_BATTLE;
      link.AddToGroup(kGroup, PlayerOf(m));
    }
    Player_Tables.activeCount = kMachines;
    Aggregator_Rings.Build(BUFFER_SIZE_MAX);
    _Aggregator.ResetAggregator();
    for (int m = 0; m < kMachines; ++m) {
      Load(m);
      Client_Rings = ClientRings();
      Client_Rings.Build();
      StartBattleState();
      // The players' states were exchanged: the start goes straight to its frames.
      Battle_Start.statesExchanged = true;
      Save(m);
    }
    SetCompletedFrameObserver(
        [](UByte frame, const PacketSlot&, ULong) { g_current->frames.push_back(frame); });
  }
  void TearDown() override { SetCompletedFrameObserver(nullptr); }

  // The guest's traffic both ways: its share lost, delayed 50 +- 20 ms.
  void ImpairGuest(double loss) {
    const nettest::MemoryLink::Impair impair{loss, 50, 20};
    link.SetImpair(PlayerOf(kGuest), kAggregator, impair);
    link.SetImpair(kAggregator, PlayerOf(kGuest), impair);
  }

  void Load(int m) {
    Machine& mc = machines[m];
    Battle_Start = mc.start;
    Battle_State = mc.battle;
    Client_Rings = *mc.rings;
    Frame_Exchange = mc.exchange;
    Delta_State = mc.deltas;
    HistDepth = mc.histDepth;
    _DPlay.frameExchange = mc.frameExchange;
    _DPlay.resyncRequested = mc.resyncRequested;
    _DPlay.resyncRunning = mc.resyncRunning;
    _DPlay.gameRunning = mc.gameRunning;
    std::copy(mc.sessionState.begin(), mc.sessionState.end(), _DPlay.sessionState);
    _DPlay.isHost = m == kHost ? 1 : 0;
    _DPlay.ownPlayer = PlayerOf(m);
    _DPlay.mySlot = m;
    g_current = &mc;
  }
  void Save(int m) {
    Machine& mc = machines[m];
    mc.start = Battle_Start;
    mc.battle = Battle_State;
    *mc.rings = Client_Rings;
    mc.exchange = Frame_Exchange;
    mc.deltas = Delta_State;
    mc.histDepth = HistDepth;
    mc.frameExchange = _DPlay.frameExchange;
    mc.resyncRequested = _DPlay.resyncRequested;
    mc.resyncRunning = _DPlay.resyncRunning;
    mc.gameRunning = _DPlay.gameRunning;
    std::copy(_DPlay.sessionState, _DPlay.sessionState + 4, mc.sessionState.begin());
  }

  // One 10 ms tick of a machine as the runner makes it: the timer's work (the host's aggregator,
  // then the frame when the exchange runs), then the start-up step while it does not.
  void Tick(int m) {
    Load(m);
    Machine& mc = machines[m];
    MultiplayerTimerTick();
    if (_DPlay.gameRunning != 0 && _DPlay.frameExchange) {
      ReceivePackets();
      if (_DPlay.frameExchange) MakeAndSendPacket();
    }
    if (_DPlay.gameRunning != 0 && !_DPlay.frameExchange && MultiplayerFrameStart())
      mc.startedAt = tick;
    Save(m);
  }

  // Ticks until both machines completed `frames` frames, one of them left the battle, or the
  // bound passed.
  void Run(size_t frames, int bound) {
    for (; tick < bound; ++tick) {
      bool done = true;
      for (int m = 0; m < kMachines; ++m) {
        Tick(m);
        if (machines[m].gameRunning == 0) return;
        if (machines[m].frames.size() < frames) done = false;
      }
      link.Advance(kTickMs);
      if (done) return;
    }
  }

  // Both machines flew the same frames, one after another, and at least `frames` of them.
  void ExpectSameFrames(size_t frames) {
    const Machine& host = machines[kHost];
    const Machine& guest = machines[kGuest];
    EXPECT_GE(host.startedAt, 0) << "the host's start never ended";
    EXPECT_GE(guest.startedAt, 0) << "the guest's start never ended";
    ASSERT_GE(host.frames.size(), frames) << "tick " << tick;
    ASSERT_GE(guest.frames.size(), frames) << "tick " << tick;
    for (size_t i = 0; i < frames; ++i) {
      EXPECT_EQ(host.frames[i], guest.frames[i]) << "frame " << i;
      if (i > 0) {
        EXPECT_EQ(host.frames[i], static_cast<UByte>(host.frames[i - 1] + 1)) << "frame " << i;
      }
    }
  }

  nettest::MemoryLink link{7};
  nettest::LinkScope scope{link};
  Machine machines[kMachines];
  int tick = 0;
};

TEST_F(TwoMachineStart, AnUnimpairedStartFliesTheSameFramesOnBoth) {
  ImpairGuest(0.0);
  Run(300, 3000);
  ExpectSameFrames(300);
}

// The guest never sees a packet in which both players are lined up, while the host does and goes
// on to confirm: the host's ready packets tell the guest that it is lined up too.
TEST_F(TwoMachineStart, AGuestThatMissesEveryLinedUpPacketStillStarts) {
  ImpairGuest(0.0);
  link.dropIf = [](DPID from, DPID to, const UByte* data, size_t size) {
    return from == kAggregator && to == PlayerOf(kGuest) &&
           EveryEntryIs(data, size, ID_ALIGN_PACKET);
  };
  Run(300, 3000);
  EXPECT_GT(link.dropped, 0u);
  ExpectSameFrames(300);
}

// The one packet that shows everybody ready is lost for the guest: the host flies its frames,
// and the guest must still start in the same frame.
TEST_F(TwoMachineStart, AGuestThatMissesTheReadyPacketStillStarts) {
  ImpairGuest(0.0);
  int readyDrops = 0;
  link.dropIf = [&readyDrops](DPID from, DPID to, const UByte* data, size_t size) {
    if (readyDrops > 0 || from != kAggregator || to != PlayerOf(kGuest) ||
        !EveryEntryIs(data, size, ID_READY_PACKET))
      return false;
    ++readyDrops;
    return true;
  };
  Run(300, 3000);
  EXPECT_EQ(readyDrops, 1);
  ExpectSameFrames(300);
}

// Nothing the guest sends arrives once it is lined up, so neither machine can confirm: each start
// ends by itself within its bound, with the text, out of the battle.
TEST_F(TwoMachineStart, AStartThatCannotGoOnEndsByItself) {
  _DPlay.timeout = 150;
  ImpairGuest(0.0);
  link.dropIf = [this](DPID from, DPID to, const UByte*, size_t) {
    return from == PlayerOf(kGuest) && to == kAggregator &&
           machines[kGuest].start.firstPacketSeen != 0;
  };
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (; tick < 20000 && std::chrono::steady_clock::now() < bound &&
         (machines[kHost].gameRunning != 0 || machines[kGuest].gameRunning != 0);
       ++tick) {
    Tick(kHost);
    Tick(kGuest);
    link.Advance(kTickMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(link.dropped, 0u);
  for (const Machine& mc : machines) {
    EXPECT_EQ(mc.gameRunning, 0);
    EXPECT_LT(mc.startedAt, 0);
    EXPECT_EQ(mc.start.failure, TEXT_TIMED_OUT_FRAMES);
  }
}

// Lost and jittered packets while the machines start, on many seeds: whatever is lost then, both
// start and fly the same frames once the network is sound again.
class LossyStart : public TwoMachineStart, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LossyStart, BothMachinesStartAndFlyTheSameFrames) {
  link.Seed(GetParam());
  ImpairGuest(0.1);
  for (; tick < 3000 && (machines[kHost].startedAt < 0 || machines[kGuest].startedAt < 0); ++tick) {
    Tick(kHost);
    Tick(kGuest);
    link.Advance(kTickMs);
  }
  // What was sent during the start may still be lost; from now on nothing is.
  ImpairGuest(0.0);
  Run(machines[kHost].frames.size() + 200, tick + 3000);
  ExpectSameFrames(200);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LossyStart, ::testing::Range(1u, 101u));

}  // namespace two_machine_start_test
