#pragma once
// The host's aggregator: a second player of the host's machine that takes every player's packet
// of a frame, bundles them into one aggregated packet for everybody and, once the battle has
// started, keeps each sent packet until all players have acknowledged it. Runs only on the timer
// thread, once per tick; the session sets `active` and `resetRequest` from other threads.
//
// Aggregated packet: 32-bit little-endian mask of the slots present, the 8-bit frame number,
// then the 17-byte packets of the present slots in slot order.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"
#include "net/ac_packet.h"
#include "net/h2h_player.h"
#include "net/packet_rings.h"

constexpr size_t AGG_HEADER_SIZE = 5;
constexpr size_t AGG_PACKET_MAX = AGG_HEADER_SIZE + ACPACKET_SIZE * H2H_SLOTS;  // 141
constexpr UByte ID_ALIGN_PACKET = 0xC4;

// Layout of a sent-ring element: packet count, the packet as sent, 8 acks, resend count.
constexpr size_t SENT_PACKET_OFFSET = 1;
constexpr size_t SENT_ACKS_OFFSET = SENT_PACKET_OFFSET + AGG_PACKET_MAX;
constexpr size_t SENT_RESENDS_OFFSET = SENT_ACKS_OFFSET + 4 * H2H_SLOTS;
static_assert(SENT_RESENDS_OFFSET + 1 == AGGREGATED_PACKET_SIZE);

class Aggregator {
 public:
  std::atomic<ULong> active{0};
  std::atomic<UByte> resetRequest{0};
  UByte Aggframe = 0;
  ULong RecBits = 0;
  ULong started = 0;
  UByte tickCounter = 0;
  UByte resendCounter = 0;
  // The packet under construction: entry i is slot i's.
  UByte Count = 0;
  ACPACKET entries[H2H_SLOTS];

  void AggregatorGetPackets();
  void ResetAggregator();
  void GetAllMessages();
  void MakeAndSendAggPacket();
  void CheckAck(UByte ack, SLong slot);
  void UpdateAckBuffer();
  // Index from the oldest; -1 when none is due.
  SLong FindResend();
  void ResendAggPacket(SLong index);
  void BurstCatchup();
  bool SendAggPacket(bool store);
  // The packet that showed everybody ready, sent again for a player still confirming.
  void ResendReadyPacket();

  // Diagnostics of the last tick for tests and the trace.
  SLong sentThisTick = 0;

 private:
  void ClearConstruction();
  void Drain();
  void StoreSent(const UByte* wire, size_t size, UByte count);
  void MarkStoredAcks();
  size_t BuildWire(UByte* out) const;
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::vector<UByte> buffer_;
  // The packet that showed everybody ready, as sent (it is sent only once and not kept, so a
  // player that lost it would confirm for good), and whether a ready packet came since the start.
  UByte readyWire_[AGG_PACKET_MAX] = {};
  size_t readySize_ = 0;
  bool readyWanted_ = false;
};

extern Aggregator _Aggregator;

namespace aggregator {
// Sent-ring element fields.
ULong Ack(const std::array<UByte, AGGREGATED_PACKET_SIZE>& e, SLong slot);
void SetAck(std::array<UByte, AGGREGATED_PACKET_SIZE>& e, SLong slot, ULong value);
UByte PacketCountOf(const std::array<UByte, AGGREGATED_PACKET_SIZE>& e);
void ResetForTests();
}  // namespace aggregator
