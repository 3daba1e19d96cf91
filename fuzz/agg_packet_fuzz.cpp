// Aggregated packets and player packets from other machines. The first byte picks the reader:
// even, the host's aggregator takes the rest as a run of messages (a sender byte, a length byte,
// that many bytes) over a few ticks; odd, this machine's reception takes the rest as a run of
// aggregated packets (a length byte, that many bytes). The rings keep their bounds and a packet
// that does not match its mask is never acknowledged.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "net/aggregator.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/net_reset.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "world/aircraft_helpers.h"

namespace {

constexpr DPID kAggregator = 100;
constexpr DPID kGroup = 200;

class QueueLink final : public PacketLink {
 public:
  bool Send(DPID, DPID to, const UByte*, size_t size) override {
    if (to != kGroup || size > AGG_PACKET_MAX) __builtin_trap();
    return true;
  }
  bool Receive(DPID to, DPID& from, std::vector<UByte>& data) override {
    auto& q = queues[to];
    if (q.empty()) return false;
    from = q.front().first;
    data = q.front().second;
    q.pop_front();
    return true;
  }
  std::map<DPID, std::deque<std::pair<DPID, std::vector<UByte>>>> queues;
};

void Setup() {
  net::ResetForTests();
  SetFrameTime(4);
  _DPlay.isHost = 1;
  _DPlay.playersCreated = 1;
  _DPlay.frameExchange = true;
  _DPlay.hostAggregator = kAggregator;
  _DPlay.gameGroup = kGroup;
  _DPlay.ownPlayer = 1;
  _DPlay.RateDivider = 2;
  for (int s = 0; s < 3; ++s) H2H_Player[static_cast<size_t>(s)].dpid = 1 + s;
  Player_Tables.ActivePlayers = 0b111;
  Player_Tables.activeCount = 3;
  _Aggregator.active = 1;
}

template <typename Ring>
void CheckBounds(const Ring& ring) {
  if (ring.NumEntries() < 0 || ring.NumEntries() > ring.Capacity()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setup();
  QueueLink link;
  SetPacketLink(&link);
  const bool reception = (data[0] & 1) != 0;
  _Aggregator.started = (data[0] & 2) != 0 ? 1 : 0;
  size_t at = 1;
  int messages = 0;
  while (at < size && messages < 256) {
    if (reception) {
      const size_t length = data[at++];
      if (at + length > size) break;
      const SLong acksBefore = Client_Rings.acks.NumEntries();
      const bool taken = StorePacket(data + at, length);
      if (!taken && Client_Rings.acks.NumEntries() != acksBefore) __builtin_trap();
      at += length;
    } else {
      if (at + 2 > size) break;
      const DPID from = data[at] % 5;
      const size_t length = data[at + 1];
      at += 2;
      if (at + length > size) break;
      link.queues[kAggregator].emplace_back(from,
                                            std::vector<UByte>(data + at, data + at + length));
      at += length;
      if ((messages & 3) == 3) _Aggregator.AggregatorGetPackets();
    }
    ++messages;
  }
  if (!reception)
    for (int t = 0; t < 8; ++t) _Aggregator.AggregatorGetPackets();
  CheckBounds(Aggregator_Rings.sent);
  for (const auto& ring : Aggregator_Rings.received) CheckBounds(ring);
  CheckBounds(Client_Rings.SendPackBuffer);
  if (HistDepth > 5) __builtin_trap();
  SetPacketLink(nullptr);
  return 0;
}
