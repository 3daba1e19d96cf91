/*
 * Runs on the host and merges the players' frame packets into one numbered packet for the whole
 * game group. Each tick it files arrivals in one ring per slot, then moves at most one packet per
 * slot into the frame under construction, which goes out when complete or when its time is up.
 * Until everybody is ready, frames are matched by number and not kept. After that, sent frames
 * stay in the sent ring until the active players have acknowledged them, and old ones are sent
 * again. RecBits says which entries are filled and must stay unchanged until the packet has been
 * built.
 */
#include "net/aggregator.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/debug_trace.h"
#include "core/error_reporter.h"
#include "net/dplay.h"
#include "net/packet_link.h"
#include "net/players.h"

Aggregator _Aggregator;

namespace {

constexpr SLong kAggTraceChannel = 83;
constexpr const char* kAggTraceFile = "aggspack.txt";
using SentElement = std::array<UByte, AGGREGATED_PACKET_SIZE>;

SLong AggBufferSize() {
  return Aggregator_Rings.sent.Capacity();
}

ULong AggActivePlayers() {
  return static_cast<ULong>(Player_Tables.ActivePlayers) & 0xff;
}

SLong AggRateDivider() {
  return _DPlay.RateDivider < 1 ? 1 : _DPlay.RateDivider;
}

// Falls back to counting the active bits while activeCount is not set: bits 101 give 2 players.
SLong PlayersInGame() {
  if (Player_Tables.activeCount > 0) return Player_Tables.activeCount;
  return std::popcount(AggActivePlayers());
}

// Byte 4 of the stored wire packet is the frame number that BuildWire put there; the acks name it.
UByte SentCount(const SentElement& e) {
  return e[SENT_PACKET_OFFSET + 4];
}

// A cleared element reads as frame 0, which no ack can name because CheckAck turns 0 away.
// StoreSent zeroes the whole element when it is used again.
void ClearElement(SentElement& e) {
  std::fill(e.begin() + SENT_PACKET_OFFSET, e.end(), UByte{0});
}

// Looks at all slots, the unused ones too. This works because MarkStoredAcks presets the acks of
// inactive slots to 1.
bool AllAcked(const SentElement& e) {
  for (SLong s = 0; s < H2H_SLOTS; ++s)
    if (aggregator::Ack(e, s) == 0) return false;
  return true;
}

// The byte after a stored packet's header at which player packet k (0, 1) begins.
UByte PlayerCountOf(const SentElement& e, SLong k) {
  // k counts the packets as packed, not the slots: if only slot 1 took part in the frame, its
  // packet is k = 0. A position past the element's end gives 0.
  const size_t at = SENT_PACKET_OFFSET + AGG_HEADER_SIZE + ACPACKET_SIZE * static_cast<size_t>(k) +
                    offsetof(ACPACKET, Count);
  return at < e.size() ? e[at] : 0;
}

}  // namespace

namespace aggregator {

// The acks lie in a byte array as 32-bit values, low byte first, so they are put together byte by
// byte and need no alignment.
ULong Ack(const SentElement& e, SLong slot) {
  const size_t at = SENT_ACKS_OFFSET + 4 * static_cast<size_t>(slot);
  return static_cast<ULong>(e[at]) | (static_cast<ULong>(e[at + 1]) << 8) |
         (static_cast<ULong>(e[at + 2]) << 16) | (static_cast<ULong>(e[at + 3]) << 24);
}

void SetAck(SentElement& e, SLong slot, ULong value) {
  const size_t at = SENT_ACKS_OFFSET + 4 * static_cast<size_t>(slot);
  for (size_t k = 0; k < 4; ++k) e[at + k] = static_cast<UByte>((value >> (8 * k)) & 0xff);
}

UByte PacketCountOf(const SentElement& e) {
  return e[0];
}

void ResetForTests() {
  _Aggregator.active = 0;
  _Aggregator.resetRequest = 0;
  _Aggregator.ResetAggregator();
  // ResetAggregator leaves active and sentThisTick alone, so both are cleared here.
  _Aggregator.sentThisTick = 0;
}

}  // namespace aggregator

void Aggregator::Trace(const char* format, ...) {
  // Tested first so that nothing is formatted while the channel is off. Longer texts are cut to
  // 511 characters.
  if (!debug_trace::ChannelOn(kAggTraceChannel)) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  debug_trace::Trace(kAggTraceChannel, kAggTraceFile, "%s", text);
}

void Aggregator::ClearConstruction() {
  for (ACPACKET& p : entries) {
    p = ACPACKET();
    // The empty mark keeps an entry of the last frame from being counted as ready in the next one.
    p.IDCode = ID_EMPTY_PACKET;
  }
  Count = 0;
}

void Aggregator::Drain() {
  // Id 0 would address every local player: without an aggregator player there is nothing to drain.
  if (_DPlay.hostAggregator == 0) return;
  DPID from = 0;
  std::vector<UByte> data;
  PacketLink& link = CurrentPacketLink();
  // Bounded: a link that keeps producing cannot hold the tick.
  for (int n = 0; n < 4096 && link.Receive(_DPlay.hostAggregator, from, data); ++n) {
  }
}

// Brings the numbering, the rings and the start handshake back to the beginning. It does not
// change active, so a running aggregator goes on with frame 0 and waits for everybody to be ready
// again.
void Aggregator::ResetAggregator() {
  Aggframe = 0;
  auto& sent = Aggregator_Rings.sent;
  for (SLong i = 0; i < sent.Capacity(); ++i) ClearElement(sent.At(i));
  sent.Rewind();
  // Packets still queued in the link belong to the old numbering and would otherwise be filed
  // under the new one.
  Drain();
  for (auto& ring : Aggregator_Rings.received) {
    for (SLong i = 0; i < ring.Capacity(); ++i) ring.At(i).IDCode = ID_EMPTY_PACKET;
    ring.Rewind();
  }
  resetRequest = 0;
  ClearConstruction();
  readySize_ = 0;
  readyWanted_ = false;
  RecBits = 0;
  tickCounter = 0;
  resendCounter = 0;
  started = 0;
}

// One tick of the host. A requested reset uses up the tick, and an inactive aggregator only
// empties its queue. Receiving comes before sending so that a packet that arrives now can complete
// the frame in the same tick.
void Aggregator::AggregatorGetPackets() {
  sentThisTick = 0;
  if (_DPlay.isHost == 0)
    _Error.FatalError("AggregatorGetPackets() -- Player processing packets to aggregator!!!!!");
  if (resetRequest != 0) {
    ResetAggregator();
    Trace("AggregatorGetPackets() -- RESET aggregator\n");
    return;
  }
  if (active == 0) {
    Drain();
    return;
  }
  ++tickCounter;
  ++resendCounter;
  GetAllMessages();
  MakeAndSendAggPacket();
  if (readyWanted_) {
    readyWanted_ = false;
    ResendReadyPacket();
  }
  const SLong rd = AggRateDivider();
  // For a divider of 4 the count to reach is 8 - 2 = 6 ticks, for a divider of 1 it is 2. A resend
  // goes first; the extra packet for a backlog is considered only when nothing needs resending.
  if (started != 0 && resendCounter == 2 * rd - rd / 2 && !_DPlay.resyncRunning) {
    resendCounter = 0;
    const SLong index = FindResend();
    if (index >= 0) {
      ResendAggPacket(index);
    } else {
      for (SLong s = 0; s < H2H_SLOTS; ++s) {
        if ((AggActivePlayers() & (1u << s)) != 0 &&
            Aggregator_Rings.received[static_cast<size_t>(s)].NumEntries() > 2) {
          // One call serves all slots with a backlog, so the search stops at the first one found.
          BurstCatchup();
          break;
        }
      }
    }
  }
}

void Aggregator::GetAllMessages() {
  Trace("GetAllMessages() -- BEGIN RECEIVE LOOP\n");
  if (_DPlay.hostAggregator == 0) return;
  PacketLink& link = CurrentPacketLink();
  DPID from = 0;
  // One tick never takes more than a ring's worth of packets from each player, and more.
  for (int n = 0; n < 4096; ++n) {
    if (!link.Receive(_DPlay.hostAggregator, from, buffer_)) break;
    // The size is the only mark of a player packet here; anything else in the queue is dropped.
    if (buffer_.size() != ACPACKET_SIZE) continue;
    const SLong slot = SlotOfDPID(static_cast<SLong>(from));
    if (slot < 0 || slot >= H2H_SLOTS) {
      Trace(from != 0 ? "GetAllMessages() -- acpacket from illegal player ignored\n"
                      : "GetAllMessages() -- system message ignored (of acpacket size!!)\n");
      continue;
    }
    ACPACKET p;
    ReadPacket(buffer_.data(), buffer_.size(), p);
    Trace("GetAllMessages() -- Aggframe=%d : Received %d from %d\n", Aggframe, p.Count,
          static_cast<int>(from));
    // The ack bytes of an alignment packet are not used. For the others the sent ring is tidied at
    // once, which frees room before this tick's frame is stored.
    if (p.IDCode != ID_ALIGN_PACKET) {
      CheckAck(p.Ack1, slot);
      CheckAck(p.Ack2, slot);
      UpdateAckBuffer();
    }
    // A ready packet after the start: its player may not have the packet that started it.
    if (started != 0 && p.IDCode == ID_READY_PACKET && (AggActivePlayers() & (1u << slot)) != 0)
      readyWanted_ = true;
    // An alignment packet after the start is no frame's packet (its player lines up afresh).
    if (started != 0 && p.IDCode == ID_ALIGN_PACKET) {
      readyWanted_ = true;
      continue;
    }
    auto& ring = Aggregator_Rings.received[static_cast<size_t>(slot)];
    bool duplicate = false;
    // Compares the frame number with the packets still waiting. Entries marked empty do not count,
    // because releasing an entry changes its IDCode but leaves its old number in place.
    for (SLong i = 0; i < ring.NumEntries(); ++i) {
      const ACPACKET& q = ring.At(ring.CurrIndex() + i);
      if (q.Count == p.Count && q.IDCode != ID_EMPTY_PACKET) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) {
      Trace("GetAllMessages() -- IGNORE - packet already in buffer\n");
      continue;
    }
    // When the ring is full the oldest packet gives way to the new one. The room must be made
    // before GetNext is written.
    if (ring.NumEntries() >= ring.Capacity()) {
      ring.GetCurr()->IDCode = ID_EMPTY_PACKET;
      ring.AdvanceCurr();
      Trace("GetAllMessages() -- BUFFER FULL - overwrite old entry ");
    }
    *ring.GetNext() = p;
    ring.IncEntries();
    ring.AdvanceNext();
    Trace("GetAllMessages() -- BUFFER packet (entries=%d)\n", static_cast<int>(ring.NumEntries()));
  }
  Trace("GetAllMessages() -- END RECEIVE LOOP\n");
}

// An ack covers exactly the frame it names, not the ones before it: an ack of 12 leaves 11
// waiting. A number that is no longer in the ring is ignored.
void Aggregator::CheckAck(UByte ack, SLong slot) {
  if (ack == 0 || slot < 0 || slot >= H2H_SLOTS) return;
  Trace("CheckAck -- received ack for %d\n", ack);
  auto& sent = Aggregator_Rings.sent;
  for (SLong i = 0; i < sent.NumEntries(); ++i) {
    SentElement& e = sent.At(sent.CurrIndex() + i);
    if (SentCount(e) != ack) continue;
    aggregator::SetAck(e, slot, 1);
    Trace("CheckAck -- found packet %d to ack from player %d\n", ack, static_cast<int>(slot));
    Trace("CheckAck -- Ack[0]=%d Ack[1]=%d\n", static_cast<int>(aggregator::Ack(e, 0)),
          static_cast<int>(aggregator::Ack(e, 1)));
    return;
  }
}

// Releases from the oldest end only. If frame 10 still lacks an ack and 11 has them all, both
// stay; once 10 is acknowledged, both go in one call.
void Aggregator::UpdateAckBuffer() {
  auto& sent = Aggregator_Rings.sent;
  while (sent.NumEntries() > 0 && AllAcked(*sent.GetCurr())) {
    SentElement& e = *sent.GetCurr();
    Trace("UpdateAckBuffer() -- update CurrAggPackPos %d slot0=%d slot1=%d\n", SentCount(e),
          PlayerCountOf(e, 0), PlayerCountOf(e, 1));
    ClearElement(e);
    sent.AdvanceCurr();
  }
}

// The bits in front tell the receiver whose packets follow, as absent slots take no space: RecBits
// 5 means the header, then slot 0, then slot 2. The caller provides AGG_PACKET_MAX bytes.
size_t Aggregator::BuildWire(UByte* out) const {
  out[0] = static_cast<UByte>(RecBits & 0xff);
  out[1] = static_cast<UByte>((RecBits >> 8) & 0xff);
  out[2] = static_cast<UByte>((RecBits >> 16) & 0xff);
  out[3] = static_cast<UByte>((RecBits >> 24) & 0xff);
  out[4] = Aggframe;
  size_t size = AGG_HEADER_SIZE;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    if ((RecBits & (1u << s)) == 0) continue;
    WritePacket(entries[s], out + size);
    size += ACPACKET_SIZE;
  }
  return size;
}

// Fills the next free element but does not count it in; MarkStoredAcks must follow before anything
// else is stored. With a full ring the oldest frame is given up even if it lacks acks, and
// acknowledged frames behind it are then released too.
void Aggregator::StoreSent(const UByte* wire, size_t size, UByte count) {
  auto& sent = Aggregator_Rings.sent;
  if (sent.NumEntries() >= sent.Capacity()) {
    ClearElement(*sent.GetCurr());
    sent.AdvanceCurr();
    UpdateAckBuffer();
  }
  SentElement& e = *sent.GetNext();
  // Clears the resend count and the acks of the element's last use as well.
  std::fill(e.begin(), e.end(), UByte{0});
  e[0] = count;
  std::memcpy(e.data() + SENT_PACKET_OFFSET, wire, size);
}

// The element just stored waits for the acks of the active players only.
void Aggregator::MarkStoredAcks() {
  auto& sent = Aggregator_Rings.sent;
  SentElement& e = *sent.GetNext();
  // With active bits 011, slots 0 and 1 start at 0 and the rest at 1, so a slot without a player
  // cannot hold the frame back.
  for (SLong s = 0; s < H2H_SLOTS; ++s)
    aggregator::SetAck(e, s, (AggActivePlayers() & (1u << s)) != 0 ? 0 : 1);
  sent.IncEntries();
  sent.AdvanceNext();
}

bool Aggregator::SendAggPacket(bool store) {
  UByte wire[AGG_PACKET_MAX] = {};
  const size_t size = BuildWire(wire);
  const bool ok = CurrentPacketLink().Send(_DPlay.hostAggregator, _DPlay.gameGroup, wire, size);
  if (ok) ++sentThisTick;
  // Stored even if sending failed, so that a later resend can still deliver the frame. The number
  // of player packets is kept because ResendAggPacket works out the size from it.
  if (store) StoreSent(wire, size, static_cast<UByte>(std::popcount(RecBits & 0xff)));
  return ok;
}

void Aggregator::MakeAndSendAggPacket() {
  Trace("MakeAndSendAggPacket() -- SEND LOOP\n");
  for (SLong i = 0; i < H2H_SLOTS; ++i) {
    auto& ring = Aggregator_Rings.received[static_cast<size_t>(i)];
    // RecBits lasts over several ticks, so a slot that already has its packet for this frame keeps
    // the later ones waiting in its ring.
    if ((RecBits & (1u << i)) != 0 || ring.NumEntries() == 0) continue;
    // After the start the oldest waiting packet is taken whatever its number; the matching by
    // Count below is for lining up before the start.
    if (started != 0) {
      entries[i] = *ring.GetCurr();
      RecBits |= 1u << i;
      ring.GetCurr()->IDCode = ID_EMPTY_PACKET;
      ring.AdvanceCurr();
      continue;
    }
    while (ring.NumEntries() > 0) {
      ACPACKET& p = *ring.GetCurr();
      if (p.Count == Aggframe) {
        entries[i] = p;
        RecBits |= 1u << i;
        p.IDCode = ID_EMPTY_PACKET;
        ring.AdvanceCurr();
        break;
      }
      // A ready packet for the next frame is early, not stale, so it stays in the ring. With
      // Aggframe 7, a ready packet numbered 8 waits for the next round.
      if (static_cast<SLong>(p.Count) == static_cast<SLong>(Aggframe) + 1 &&
          p.IDCode == ID_READY_PACKET)
        break;
      // Must be found out before AdvanceCurr moves the current index. A packet that does not fit
      // is dropped, normally one per tick; if an alignment or ready packet comes next, that one is
      // looked at straight away.
      const bool nextIsSync =
          ring.NumEntries() > 1 && (ring.At(ring.CurrIndex() + 1).IDCode == ID_ALIGN_PACKET ||
                                    ring.At(ring.CurrIndex() + 1).IDCode == ID_READY_PACKET);
      p.IDCode = ID_EMPTY_PACKET;
      ring.AdvanceCurr();
      if (!nextIsSync) break;
    }
  }
  const bool complete = RecBits == AggActivePlayers();
  // A complete frame goes at once but leaves tickCounter running, so the time limit falls on a
  // fixed beat. With divider 4, a frame completed at count 2 goes then, and at count 4 the
  // following one goes with whatever it has.
  if (tickCounter == AggRateDivider()) {
    tickCounter = 0;
  } else if (!complete) {
    return;
  }
  Trace(complete ? "MakeAndSendAggPacket() -- %d: got allpacks time= %i RecBits= %ld "
                   "_DPlay.ActivePlayers=%ld buffer= %x\n"
                 : "MakeAndSendAggPacket() -- %d: time out time= %i RecBits= %ld "
                   "_DPlay.ActivePlayers=%ld buffer= %x\n",
        Aggframe, tickCounter, static_cast<long>(RecBits), static_cast<long>(AggActivePlayers()),
        static_cast<unsigned>(Aggregator_Rings.sent.NumEntries()));
  Count = Aggframe;
  if (started != 0) {
    // Nothing is sent or stored for an empty frame, yet its number is used up below.
    if (RecBits == 0) {
      Trace("MakeAndSendAggPacket() -- EMPTY AGG PACKET\n");
    } else {
      const bool ok = SendAggPacket(true);
      MarkStoredAcks();
      if (ok)
        Trace("MakeAndSendAggPacket() -- sent and buffered %d OK p0=%d p1=%d\n", Aggframe,
              entries[0].Count, entries[1].Count);
      else
        Trace("MakeAndSendAggPacket() -- error sending %d\n", Aggframe);
    }
  } else {
    if (SendAggPacket(false))
      Trace("MakeAndSendAggPacket() -- sent %d OK\n", Aggframe);
    else
      Trace("MakeAndSendAggPacket() -- error sending %d\n", Aggframe);
    SLong ready = 0;
    for (const ACPACKET& p : entries)
      if (p.IDCode == ID_READY_PACKET) ++ready;
    if (ready == PlayersInGame()) {
      Trace("MakeAndSendAggPacket() -- EVERYBODY IS READY- START BUFFERS!!!\n");
      started = 1;
      resendCounter = 0;
      // Rebuilt before RecBits and Aggframe change, so it equals the packet just sent. That packet
      // was not stored in the sent ring, and ResendReadyPacket needs this copy for a player who
      // missed it.
      readySize_ = BuildWire(readyWire_);
    }
  }
  RecBits = 0;
  ++Aggframe;
  // 0 in an ack means nothing is acknowledged, so no stored packet may carry it.
  if (started != 0 && Aggframe == 0) Aggframe = 1;
  ClearConstruction();
}

// Searches from the oldest frame and returns an offset from the ring's current entry, or -1. Only
// frames in the older part qualify, so recent ones have time to be acknowledged. With a capacity
// of 20 and 12 entries, the ages run from 12 down to 1 and only offsets 0 and 1 are older than 10.
// A frame is tried again at most twice.
SLong Aggregator::FindResend() {
  auto& sent = Aggregator_Rings.sent;
  const SLong n = sent.NumEntries();
  const SLong half = AggBufferSize() / 2;
  for (SLong i = 0; i < n; ++i) {
    const SLong age = n - i;
    if (age < 1) break;
    const SentElement& e = sent.At(sent.CurrIndex() + i);
    if (age > half && e[SENT_RESENDS_OFFSET] < 2 && !AllAcked(e)) return i;
  }
  return -1;
}

void Aggregator::ResendAggPacket(SLong index) {
  auto& sent = Aggregator_Rings.sent;
  if (index < 0 || index >= sent.NumEntries()) return;
  SentElement& e = sent.At(sent.CurrIndex() + index);
  // The stored bytes go out unchanged, with their old frame number; the size comes from the count
  // of player packets saved in byte 0.
  const size_t size = AGG_HEADER_SIZE + ACPACKET_SIZE * std::min<size_t>(e[0], H2H_SLOTS);
  if (CurrentPacketLink().Send(_DPlay.hostAggregator, _DPlay.gameGroup,
                               e.data() + SENT_PACKET_OFFSET, size))
    ++sentThisTick;
  // Counts attempts, so a failed send uses up one of the two as well.
  ++e[SENT_RESENDS_OFFSET];
  Trace("ResendAggPacket -- RESEND packet %d num=%d slot0=%d slot1=%d\n", SentCount(e), e[0],
        PlayerCountOf(e, 0), PlayerCountOf(e, 1));
  Trace(aggregator::Ack(e, 0) != 0 ? "ResendAggPacket -- GOTACK from slot0\n"
                                   : "ResendAggPacket -- NEEDACK from slot0\n");
  Trace(aggregator::Ack(e, 1) != 0 ? "ResendAggPacket -- GOTACK from slot1\n"
                                   : "ResendAggPacket -- NEEDACK from slot1\n");
}

void Aggregator::ResendReadyPacket() {
  if (started == 0 || readySize_ == 0) return;
  if (CurrentPacketLink().Send(_DPlay.hostAggregator, _DPlay.gameGroup, readyWire_, readySize_))
    ++sentThisTick;
  Trace("ResendReadyPacket -- RESEND everybody ready %d\n", readyWire_[4]);
}

// Sends an extra frame outside the normal beat to shorten a backlog. If slot 0 has 4 packets
// waiting, slot 1 has 1 and nothing is collected yet, the frame carries slot 0's oldest packet
// alone and leaves 3. Packets already collected for the current frame go out with it.
void Aggregator::BurstCatchup() {
  Trace("BurstCatchup() -- bufsize=%d curr=%d\n", static_cast<int>(AggBufferSize()),
        static_cast<int>(Aggregator_Rings.sent.CurrIndex()));
  bool any = false;
  for (SLong i = 0; i < H2H_SLOTS; ++i) {
    auto& ring = Aggregator_Rings.received[static_cast<size_t>(i)];
    if (ring.NumEntries() < 3 || (RecBits & (1u << i)) != 0) continue;
    entries[i] = *ring.GetCurr();
    Trace("BurstCatchup() -- GOT %d from buffer\n", entries[i].Count);
    RecBits |= 1u << i;
    ring.GetCurr()->IDCode = ID_EMPTY_PACKET;
    ring.AdvanceCurr();
    any = true;
  }
  if (!any) return;
  Trace("BurstCatchup() -- found packet to send as extra\n");
  const bool ok = SendAggPacket(true);
  RecBits = 0;
  if (ok)
    Trace("BurstCatchup() -- sent and buffered %d OK p0=%d p1=%d\n", Aggframe, entries[0].Count,
          entries[1].Count);
  else
    Trace("BurstCatchup() -- error sending %d\n", Aggframe);
  ++Aggframe;
  // Skips 0 when the number wraps, for the same reason as in MakeAndSendAggPacket.
  if (Aggframe == 0) Aggframe = 1;
  // Still reaches the element that SendAggPacket filled, because the ring's next position moves
  // only in this call.
  MarkStoredAcks();
  ClearConstruction();
}
