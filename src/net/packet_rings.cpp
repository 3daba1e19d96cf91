/*
 * Holds the client's and the aggregator's packet rings and readies them for a battle. Build sets
 * the capacities; ResetPacketBuffers later empties the client rings without changing them and
 * seeds the histories from the aircraft. It finds those through the UIDs in Player_Tables, so the
 * table must be filled in first. An aircraft that gets its slot during the battle comes in through
 * BindPlayerAircraft, which enters the UID and seeds the history itself.
 */
#include "net/packet_rings.h"

#include "net/dplay.h"
#include "net/players.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/unique_id.h"

ClientRings Client_Rings;
AggregatorRings Aggregator_Rings;

namespace {

HistoryEntry StartState(const AirStruc& ac) {
  HistoryEntry e;
  e.X = ac.World.X;
  e.Y = ac.World.Y;
  e.Z = ac.World.Z;
  e.pitch = static_cast<SWord>(ac.pitch);
  e.heading = static_cast<SWord>(ac.hdg);
  e.roll = static_cast<SWord>(ac.roll);
  e.speed = ac.vel_;
  return e;
}

const AirStruc* AircraftOfUID(SLong uid) {
  item* it = ItemFromUID(static_cast<UniqueID>(uid & 0x3fff));
  // The size tells an aircraft from other items, so this check must come before the downcast.
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<const AirStruc*>(it);
}

bool RingSlotValid(SLong slot) {
  return slot >= 0 && slot < H2H_SLOTS;
}

}  // namespace

void ClientRings::Build() {
  // A size out of range becomes the maximum, not the nearer bound: 0 gives 128, as 500 does.
  if (BufferSize < 1 || BufferSize > BUFFER_SIZE_MAX) BufferSize = BUFFER_SIZE_MAX;
  acks.SetCapacity(ACK_QUEUE_SIZE);
  SendPackBuffer.SetCapacity(BufferSize);
  PacketBuffer.SetCapacity(BufferSize);
  for (auto& ring : history) ring.SetCapacity(HISTORY_SIZE);
  hits.SetCapacity(BufferSize);
  SpecBuffer.SetCapacity(BufferSize);
  specials.SetCapacity(BufferSize);
  decisions.SetCapacity(BufferSize);
}

void AggregatorRings::Build(SLong bufferSize) {
  sent.SetCapacity(bufferSize);
  for (auto& ring : received) ring.SetCapacity(bufferSize);
}

void ResetPacketBuffers() {
  ClientRings& r = Client_Rings;
  for (SLong i = 0; i < r.PacketBuffer.Capacity(); ++i) {
    PacketSlot& slot = r.PacketBuffer.At(i);
    for (int n = 0; n < H2H_SLOTS; ++n) {
      slot.PlayerData[n].IDCode = ID_EMPTY_PACKET;
      slot.stored[n] = 0;
    }
  }
  // Rewind resets the count and Next but leaves the elements as they are, hence the clearing by
  // hand above.
  r.PacketBuffer.Rewind();
  for (SLong i = 0; i < r.SendPackBuffer.Capacity(); ++i) {
    r.SendPackBuffer.At(i).resends = 0;
    r.SendPackBuffer.At(i).Done = 0;
  }
  r.SendPackBuffer.Rewind();
  r.acks.Rewind();
  r.SpecBuffer.Rewind();
  r.specials.Rewind();
  r.hits.Rewind();
  r.decisions.Rewind();
  for (int s = 0; s < H2H_SLOTS; ++s) {
    const SLong uid = Player_Tables.aircraftUID[static_cast<size_t>(s)];
    if (uid == 0) continue;
    auto& ring = r.history[static_cast<size_t>(s)];
    if (const AirStruc* ac = AircraftOfUID(uid)) {
      ring.Rewind();
      SeedHistory(ac, s);
    }
    // The element before Next is the last one taken into account: it holds the start state.
    for (SLong step = 0; step < r.BufferSize - 1; ++step) ring.AdvanceNext();
  }
}

// Temp walks once round the whole ring and ends where it began, at Curr; Next and the entry count
// do not move.
void SeedHistory(const AirStruc* ac, SLong slot) {
  if (ac == nullptr || !RingSlotValid(slot)) return;
  auto& ring = Client_Rings.history[static_cast<size_t>(slot)];
  const HistoryEntry start = StartState(*ac);
  ring.ResetTemp();
  for (SLong i = 0; i < ring.Capacity(); ++i) {
    HistoryEntry& e = *ring.GetTemp();
    const UByte count = e.Count;
    const ACPACKET packet = e.packet;
    // This overwrites the whole entry, so Count and packet are saved before it and put back after.
    e = start;
    e.Count = count;
    e.packet = packet;
    ring.AdvanceTemp();
  }
}

void BindPlayerAircraft(AirStruc* ac, SLong slot) {
  if (ac == nullptr || !RingSlotValid(slot)) return;
  ac->uniqueID.commsplayer = 1;
  Player_Tables.aircraftUID[static_cast<size_t>(slot)] = ac->uniqueID.count;
  SeedHistory(ac, slot);
}

bool PacketsActive() {
  return _DPlay.frameExchange || GetNetHooks().isRecording();
}

namespace packet_rings {

void ResetForTests() {
  Client_Rings = ClientRings();
  Client_Rings.Build();
  Aggregator_Rings = AggregatorRings();
  Aggregator_Rings.Build(BUFFER_SIZE_MAX);
}

}  // namespace packet_rings
