// The host's share of a battle's frame exchange: the host's own player and up to seven clients on
// an in-memory link, the host's aggregator and reception run every frame. Reported per frame: the
// aggregator's and the reception's time; per client, at 25 frames a second, the bytes sent and
// received with ENet's headers (12 bytes a datagram for an unreliable send), with and without
// 10 % of the datagrams between the clients and the host lost each way.
//
//   net_bench --benchmark_filter=HostFrame

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "core/types.h"
#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/net_reset.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/world_reset.h"

namespace {

constexpr DPID kAggregatorId = 100;
constexpr DPID kGroupId = 200;
constexpr double kFramesPerSecond = 25.0;
constexpr size_t kEnetHeaderBytes = 12;

// Every player's queue in memory; a share of the datagrams lost, the same every run.
class BenchLink final : public PacketLink {
 public:
  explicit BenchLink(double loss) : loss_(loss) {}
  bool Send(DPID from, DPID to, const UByte* data, size_t size) override {
    if (to == kGroupId) {
      for (DPID member : members) Deliver(from, member, data, size);
    } else {
      Deliver(from, to, data, size);
    }
    return true;
  }
  bool Receive(DPID to, DPID& from, std::vector<UByte>& data) override {
    auto& q = queues_[to];
    if (q.empty()) return false;
    from = q.front().first;
    data = std::move(q.front().second);
    q.pop_front();
    return true;
  }
  std::vector<DPID> members;
  std::array<uint64_t, 256> sentBy{};
  std::array<uint64_t, 256> receivedBy{};

 private:
  void Deliver(DPID from, DPID to, const UByte* data, size_t size) {
    sentBy[from & 0xff] += size + kEnetHeaderBytes;
    // The host's own player and its aggregator share the host: nothing is lost between them.
    const bool local = (from == 1 || from == kAggregatorId) && (to == 1 || to == kAggregatorId);
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    if (!local && static_cast<double>(seed_ >> 11) / 9007199254740992.0 < loss_) return;
    receivedBy[to & 0xff] += size + kEnetHeaderBytes;
    queues_[to].emplace_back(from, std::vector<UByte>(data, data + size));
  }
  double loss_;
  uint64_t seed_ = 0x9E3779B97F4A7C15ull;
  std::array<std::deque<std::pair<DPID, std::vector<UByte>>>, 256> queues_;
};

void HostFrame(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const double loss = static_cast<double>(state.range(1)) / 100.0;
  world::ResetForTests();
  net::ResetForTests();
  SetFrameTime(4);
  BenchLink link(loss);
  SetPacketLink(&link);
  _DPlay.isHost = 1;
  _DPlay.playersCreated = 1;
  _DPlay.gameRunning = 1;
  _DPlay.frameExchange = true;
  _DPlay.ownPlayer = 1;
  _DPlay.hostAggregator = kAggregatorId;
  _DPlay.gameGroup = kGroupId;
  _DPlay.RateDivider = 1;
  _DPlay.mySlot = 0;
  ActivateUIDTable();
  std::vector<std::unique_ptr<AirStruc>> aircraft;
  for (int s = 0; s < players; ++s) {
    H2H_Player[static_cast<size_t>(s)].dpid = 1 + s;
    H2H_Player[static_cast<size_t>(s)].status = H2H_IN_BATTLE;
    link.members.push_back(static_cast<DPID>(1 + s));
    auto ac = std::make_unique<AirStruc>();
    ac->uniqueID.count = static_cast<UWord>(0x1300 + s);
    ac->uniqueID.commsplayer = s != 0 ? 1 : 0;
    ac->sectorlink = item::NeverInSector();
    ac->vel_ = 1000000;
    SetUIDEntry(ac.get());
    Player_Tables.aircraftUID[static_cast<size_t>(s)] = ac->uniqueID.count;
    aircraft.push_back(std::move(ac));
  }
  Player_Tables.ActivePlayers = (1 << players) - 1;
  Player_Tables.activeCount = players;
  Client_Rings.Build();
  Aggregator_Rings.Build(BUFFER_SIZE_MAX);
  _Aggregator.ResetAggregator();
  _Aggregator.active = 1;
  _Aggregator.started = 1;
  ResetPacketBuffers();
  StartFrameExchange(255);
  std::array<UByte, H2H_SLOTS> lastAgg{};
  // Each client's packets until the host echoes them, resent as a player's machine does: once
  // past 32 frames, again past 64.
  struct Sent {
    ACPACKET packet;
    int64_t frame = 0;
    int resends = 0;
  };
  std::array<std::deque<Sent>, H2H_SLOTS> unechoed;
  UByte frame = 0;
  double aggSeconds = 0.0;
  double receiveSeconds = 0.0;
  int64_t frames = 0;
  std::vector<UByte> data;
  for (auto _ : state) {
    // The clients' packets of the frame, each acknowledging the last aggregated one it got.
    for (int s = 1; s < players; ++s) {
      ACPACKET p;
      p.X = static_cast<UByte>(s);
      p.IDCode = EXTRA_END;
      p.Count = frame;
      p.Ack1 = lastAgg[static_cast<size_t>(s)];
      UByte wire[ACPACKET_SIZE];
      WritePacket(p, wire);
      link.Send(static_cast<DPID>(1 + s), kAggregatorId, wire, sizeof wire);
      auto& mine = unechoed[static_cast<size_t>(s)];
      mine.push_back({p, frames, 0});
      if (mine.size() > static_cast<size_t>(BUFFER_SIZE_MAX)) mine.pop_front();
      for (Sent& old : mine) {
        const int64_t age = frames - old.frame;
        if ((age > 32 && old.resends == 0) || (age > 64 && old.resends < 2)) {
          WritePacket(old.packet, wire);
          link.Send(static_cast<DPID>(1 + s), kAggregatorId, wire, sizeof wire);
          ++old.resends;
          break;
        }
      }
    }
    MakeAndSendPacket();
    const auto t0 = std::chrono::steady_clock::now();
    _Aggregator.AggregatorGetPackets();
    const auto t1 = std::chrono::steady_clock::now();
    ReceivePackets();
    const auto t2 = std::chrono::steady_clock::now();
    aggSeconds += std::chrono::duration<double>(t1 - t0).count();
    receiveSeconds += std::chrono::duration<double>(t2 - t1).count();
    for (int s = 1; s < players; ++s) {
      DPID from = 0;
      while (link.Receive(static_cast<DPID>(1 + s), from, data)) {
        ExpandedAggPacket agg;
        if (from != kAggregatorId || !ExpandAggPacket(data.data(), data.size(), agg)) continue;
        lastAgg[static_cast<size_t>(s)] = agg.Count;
        if ((agg.PlayersInPacket & (1u << s)) == 0) continue;
        auto& mine = unechoed[static_cast<size_t>(s)];
        const UByte echoed = agg.player[s].Count;
        for (auto it = mine.begin(); it != mine.end(); ++it) {
          if (it->packet.Count == echoed) {
            mine.erase(it);
            break;
          }
        }
      }
    }
    frame = static_cast<UByte>(frame + 1);
    ++frames;
  }
  SetPacketLink(nullptr);
  if (frames > 0 && players > 1) {
    uint64_t out = 0;
    uint64_t in = 0;
    for (int s = 1; s < players; ++s) {
      out += link.sentBy[static_cast<size_t>(1 + s)];
      in += link.receivedBy[static_cast<size_t>(1 + s)];
    }
    const double perClientFrames = static_cast<double>(frames) * (players - 1);
    state.counters["client_out_Bps"] =
        static_cast<double>(out) / perClientFrames * kFramesPerSecond;
    state.counters["client_in_Bps"] = static_cast<double>(in) / perClientFrames * kFramesPerSecond;
  }
  // A run whose own send buffer overflowed measured a stopped exchange.
  state.counters["resync"] = _DPlay.resyncRequested ? 1 : 0;
  if (frames > 0) {
    state.counters["aggregator_us"] = aggSeconds / static_cast<double>(frames) * 1e6;
    state.counters["reception_us"] = receiveSeconds / static_cast<double>(frames) * 1e6;
  }
  for (auto& ac : aircraft) ClearUIDEntry(ac->uniqueID.count);
  net::ResetForTests();
  world::ResetForTests();
}

}  // namespace

BENCHMARK(HostFrame)
    ->ArgsProduct({{2, 4, 8}, {0, 10}})
    ->ArgNames({"players", "loss_pct"})
    ->Iterations(1500);
