#pragma once
// The fixed rings all packet traffic of a battle runs through. They are made once with their
// owner and rewound, never freed, between games; a writer that finds its ring full drops the
// oldest element first, and every reader asks NumEntries before it reads.

#include <array>
#include <cstddef>

#include "core/types.h"
#include "net/ac_packet.h"
#include "net/h2h_player.h"

class AirStruc;

template <typename T, int MaxCapacity>
class PacketRing {
 public:
  // Capacity from 1 to MaxCapacity; the ring is rewound to index 0.
  void SetCapacity(SLong capacity) {
    capacity_ = capacity < 1 ? 1 : (capacity > MaxCapacity ? MaxCapacity : capacity);
    curr_ = next_ = temp_ = 0;
    entries_ = 0;
  }
  SLong Capacity() const { return capacity_; }

  T* GetCurr() { return &base_[static_cast<size_t>(curr_)]; }
  T* GetNext() { return &base_[static_cast<size_t>(next_)]; }
  T* GetTemp() { return &base_[static_cast<size_t>(temp_)]; }
  SLong NumEntries() const { return entries_; }
  SLong CurrIndex() const { return curr_; }
  SLong NextIndex() const { return next_; }
  SLong TempIndex() const { return temp_; }
  T& At(SLong index) { return base_[static_cast<size_t>(Wrap(index))]; }

  void AdvanceCurr() {
    --entries_;
    curr_ = Step(curr_, 1);
  }
  void AdvanceNext() { next_ = Step(next_, 1); }
  // The writer counts its own entries: fill GetNext, IncEntries, AdvanceNext.
  void IncEntries() { ++entries_; }
  void ResetTemp() { temp_ = curr_; }
  void AdvanceTemp() { temp_ = Step(temp_, 1); }
  void StepTempBack() { temp_ = Step(temp_, -1); }
  void Rewind() {
    entries_ = 0;
    next_ = curr_;
  }
  // For tests and the start-up: all three positions at index.
  void SetPositions(SLong index) { curr_ = next_ = temp_ = Wrap(index); }

 private:
  SLong Wrap(SLong index) const {
    const SLong r = index % capacity_;
    return r < 0 ? r + capacity_ : r;
  }
  SLong Step(SLong index, SLong by) const { return Wrap(index + by); }

  std::array<T, MaxCapacity> base_{};
  SLong curr_ = 0;
  SLong next_ = 0;
  SLong temp_ = 0;
  SLong entries_ = 0;
  SLong capacity_ = MaxCapacity;
};

// The largest BufferSize: the frame-distance test needs half the range of 8-bit frame numbers.
constexpr SLong BUFFER_SIZE_MAX = 128;
constexpr int HISTORY_SIZE = 256;
constexpr int ACK_QUEUE_SIZE = 256;

struct SendPackEntry {
  ACPACKET packet;
  ULong Done = 0;
  UByte resends = 0;
};

struct PacketSlot {
  UByte Count = 0;
  ACPACKET PlayerData[H2H_SLOTS];
  ULong stored[H2H_SLOTS] = {};
};

struct HistoryEntry {
  UByte filled = 0;
  SLong X = 0;
  SLong Y = 0;
  SLong Z = 0;
  SWord pitch = 0;
  SWord heading = 0;
  SWord roll = 0;
  SLong speed = 0;
  UByte Count = 0;
  ACPACKET packet;
};

struct HitEvent {
  UByte code = 128;
  UWord victim = 0;
  UWord place = 0;
  UByte strength = 0;
  UByte kind = 0;
  UWord attacker = 0;
};

struct SpecEntry {
  UByte code = 0;
  UByte data[5] = {};
};

struct SpecialEvent {
  SLong value = 0;
  SLong value2 = 0;
  SLong frame = 0;
};

struct DecisionEvent {
  UByte code = 0;
  UWord target = 0;
  UWord decision = 0;
};

constexpr size_t AGGREGATED_PACKET_SIZE = 175;

struct ClientRings {
  SLong BufferSize = BUFFER_SIZE_MAX;
  PacketRing<UByte, ACK_QUEUE_SIZE> acks;
  PacketRing<SendPackEntry, BUFFER_SIZE_MAX> SendPackBuffer;
  PacketRing<PacketSlot, BUFFER_SIZE_MAX> PacketBuffer;
  std::array<PacketRing<HistoryEntry, HISTORY_SIZE>, H2H_SLOTS> history;
  PacketRing<HitEvent, BUFFER_SIZE_MAX> hits;
  PacketRing<SpecEntry, BUFFER_SIZE_MAX> SpecBuffer;
  PacketRing<SpecialEvent, BUFFER_SIZE_MAX> specials;
  PacketRing<DecisionEvent, BUFFER_SIZE_MAX> decisions;

  // Capacities from BufferSize (bounded to 1..BUFFER_SIZE_MAX), everything at index 0.
  void Build();
};

struct AggregatorRings {
  PacketRing<std::array<UByte, AGGREGATED_PACKET_SIZE>, BUFFER_SIZE_MAX> sent;
  std::array<PacketRing<ACPACKET, BUFFER_SIZE_MAX>, H2H_SLOTS> received;

  void Build(SLong bufferSize);
};

extern ClientRings Client_Rings;
extern AggregatorRings Aggregator_Rings;

// Rewinds the client rings for a battle's packet exchange and seeds each player's history with
// the start state of his aircraft.
void ResetPacketBuffers();
void SeedHistory(const AirStruc* aircraft, SLong slot);
// A session message gives a slot its aircraft during the battle.
void BindPlayerAircraft(AirStruc* aircraft, SLong slot);
// A multiplayer battle runs or a replay is being recorded.
bool PacketsActive();

namespace packet_rings {
void ResetForTests();
}
