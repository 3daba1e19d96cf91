/*
 * Takes the host's aggregated packets off the link, files their entries by frame and rebuilds each
 * active slot's motion from them. StorePacket drives the work: an entry is filed once, goes into
 * its slot's history ring, and UpdateHistBuffer moves that ring's front over the entries that have
 * become consecutive. When the oldest frame holds an entry for each active slot,
 * ProcessCompleteFrames carries out its extra data and moves the frame ring and the histories'
 * trailing ends on by one. Frame counts are 8 bits and wrap, so they are compared by distance.
 * StartFrameExchange gives the rings their starting counts.
 */
#include "net/client_receive.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug_trace.h"
#include "core/error_reporter.h"
#include "net/aggregator.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

UByte HistDepth = 0;

namespace {
CompletedFrameObserver g_completedFrame = nullptr;
}  // namespace

void SetCompletedFrameObserver(CompletedFrameObserver observer) {
  g_completedFrame = observer;
}

namespace {

constexpr SLong kExpandTraceChannel = 70;
constexpr SLong kStoreTraceChannel = 57;
constexpr SLong kVelsTraceChannel = 61;
constexpr SLong kHistTraceChannel = 66;
constexpr UByte kMaxHistDepth = 5;
// The history of one slot as the AI sees it, per slot.
Coords3D g_shown[H2H_SLOTS];

// A divider below 1 counts as 1, so a history step flies at least one frame and the divisor in
// CalcVels stays above zero.
SLong RcvRateDivider() {
  return _DPlay.RateDivider < 1 ? 1 : _DPlay.RateDivider;
}

// Needed where the frame time is a divisor, in CalcVels. ExtrapolateAC multiplies by the raw
// FrameTime() instead, where zero just means no movement.
SLong SafeFrameTime() {
  const SLong ft = FrameTime();
  return ft < 1 ? 1 : ft;
}

// Bit n stands for slot n.
ULong RcvActivePlayers() {
  return static_cast<ULong>(Player_Tables.ActivePlayers) & 0xff;
}

// Codes from EXTRA_AI_POSITION_1 upward bring no motion for the history: TakeStep flies the state
// on without adding deltas, and CalcVels does not use such entries as its reference point.
bool IsAIPosition(UByte code) {
  return code >= EXTRA_AI_POSITION_1;
}

// The table's id is cut to its low 14 bits before the lookup, and 0 means the slot has no
// aircraft. The size check has to come before the cast, because the id may lead to an item that is
// not an AirStruc. Callers take null as "nothing to move".
AirStruc* RcvAircraftOfSlot(SLong slot) {
  if (slot < 0 || slot >= H2H_SLOTS) return nullptr;
  const UWord uid = static_cast<UWord>(Player_Tables.aircraftUID[slot] & 0x3fff);
  if (uid == 0) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(it);
}

// Frame distance of a against the oldest b; -1 when a is too late or too far ahead.
SLong FrameDistance(UByte a, UByte b, SLong bufferSize) {
  // With a buffer size of 32, a 10 against b 8 gives 2. After the count has wrapped, a 2 against b
  // 250 gives 2 - 250 + 256 = 8. An a of 5 against b 8 is three frames late and gives -1.
  if (a >= b) return a - b < bufferSize ? a - b : -1;
  return b - a > bufferSize ? a - b + 256 : -1;
}

// Added as unsigned because signed overflow is undefined; a coordinate past the end of the range
// wraps the same way on every machine.
SLong RcvWrapAdd(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) + static_cast<ULong>(b));
}

// The sum is cut to 16 bits, so an angle comes round at the end of its range: 32767 + 1 gives
// -32768.
SWord RcvAddAngle(SWord a, SLong b) {
  return static_cast<SWord>(static_cast<UWord>(static_cast<ULong>(a) + static_cast<ULong>(b)));
}

// The scratch aircraft that flies history states on; marked as another player's.
AirStruc& Scratch() {
  // Created on first use and shared by every slot, so FlyOn has to load the full state before each
  // flight. The nonzero commsplayer makes ExtrapolateAC restore the velocity components after each
  // step.
  static std::unique_ptr<AirStruc> scratch = [] {
    auto ac = std::make_unique<AirStruc>();
    ac->uniqueID.commsplayer = 1;
    return ac;
  }();
  return *scratch;
}

// One packet covers RateDivider frames, so with a divider of 3 the state is flown three times.
// Only the position is read back: in the history, angles and speed change through packet deltas
// alone.
void FlyOn(HistoryEntry& e) {
  AirStruc& ac = Scratch();
  ac.World.X = e.X;
  ac.World.Y = e.Y;
  ac.World.Z = e.Z;
  ac.hdg = static_cast<Angles>(static_cast<UWord>(e.heading));
  ac.pitch = static_cast<Angles>(static_cast<UWord>(e.pitch));
  ac.roll = static_cast<Angles>(static_cast<UWord>(e.roll));
  ac.vel_ = e.speed;
  for (SLong k = 0; k < RcvRateDivider(); ++k) ExtrapolateAC(&ac);
  e.X = ac.World.X;
  e.Y = ac.World.Y;
  e.Z = ac.World.Z;
}

// The low four bits of Shift are the one scale shared by all the packet's deltas. The speed delta
// goes through SpeedChange as well before it is added.
void AddMotion(HistoryEntry& e, const ACPACKET& p) {
  const UByte s = p.Shift & 0x0f;
  e.X = RcvWrapAdd(e.X, DecodeDeltaScaled(p.X, s));
  e.Y = RcvWrapAdd(e.Y, DecodeDeltaScaled(p.Y, s));
  e.Z = RcvWrapAdd(e.Z, DecodeDeltaScaled(p.Z, s));
  e.heading = RcvAddAngle(e.heading, DecodeDeltaScaled(p.Heading, s));
  e.pitch = RcvAddAngle(e.pitch, DecodeDeltaScaled(p.Pitch, s));
  e.roll = RcvAddAngle(e.roll, DecodeDeltaScaled(p.Roll, s));
  e.speed = RcvWrapAdd(e.speed, SpeedChange(DecodeDeltaScaled(p.Velocity_, s)));
}

// One history step: the state before flown on and the packet's motion added.
void TakeStep(HistoryEntry& e, const HistoryEntry& prev, const ACPACKET& packet) {
  // Only the motion fields are taken over. The entry's own packet, Count and filled mark have to
  // survive, since the caller still needs them.
  e.X = prev.X;
  e.Y = prev.Y;
  e.Z = prev.Z;
  e.pitch = prev.pitch;
  e.heading = prev.heading;
  e.roll = prev.roll;
  e.speed = prev.speed;
  // The flight comes first because it must use the previous angles and speed, not the ones this
  // packet brings. A ready packet adds its deltas without any flight, and an AI position flies
  // without any deltas.
  if (packet.IDCode != ID_READY_PACKET) FlyOn(e);
  if (!IsAIPosition(packet.IDCode)) AddMotion(e, packet);
}

// Leaves vel_x, vel_y and vel_z as they are; for other players' aircraft CalcVels works those out
// from the history.
void SetFromEntry(AirStruc& ac, const HistoryEntry& e) {
  ac.World.X = e.X;
  ac.World.Y = e.Y;
  ac.World.Z = e.Z;
  ac.hdg = static_cast<Angles>(static_cast<UWord>(e.heading));
  ac.pitch = static_cast<Angles>(static_cast<UWord>(e.pitch));
  ac.fly.cpitch = ac.pitch;
  ac.roll = static_cast<Angles>(static_cast<UWord>(e.roll));
  ac.vel_ = e.speed;
}

// The own history front taken on through the own packets sent after it and not yet in it, in
// order (they wait in the send buffer until they are confirmed): the state every machine will
// rebuild for the last packet sent. Stops where the kept packets leave a gap.
HistoryEntry PredictOwnFront(const HistoryEntry& front) {
  HistoryEntry state = front;
  auto& sent = Client_Rings.SendPackBuffer;
  UByte expect = static_cast<UByte>(front.Count + 1);
  for (SLong i = 0; i < sent.NumEntries() && i < sent.Capacity(); ++i) {
    const ACPACKET& p = sent.At(sent.CurrIndex() + i).packet;
    const UByte ahead = static_cast<UByte>(p.Count - front.Count);
    // The distance is taken modulo 256: count 2 against front 250 is 8 ahead, while count 254
    // against front 1 comes out as 253 and is skipped as already contained in the front.
    if (ahead == 0 || ahead > 127) continue;
    if (p.Count != expect) break;
    HistoryEntry next = state;
    TakeStep(next, state, p);
    state = next;
    expect = static_cast<UByte>(expect + 1);
  }
  return state;
}

// Marks the returned packet as done, then releases confirmed packets from the old end of the
// buffer only. With 7, 8 and 9 waiting, the return of 8 releases nothing; when 7 comes back, 7 and
// 8 go together. PredictOwnFront depends on this order, as it replays what is still in the buffer.
void ConfirmOwnPacket(const ACPACKET& entry) {
  auto& ring = Client_Rings.SendPackBuffer;
  if (ring.NumEntries() <= 0) return;
  const SLong d = FrameDistance(entry.Count, ring.GetCurr()->packet.Count, Client_Rings.BufferSize);
  if (d >= 0 && d < ring.NumEntries()) {
    SendPackEntry& sent = ring.At(ring.CurrIndex() + d);
    // The distance is only a position in the ring, so the count is compared as well before the
    // packet is marked.
    if (sent.packet.Count == entry.Count && sent.Done == 0) sent.Done = 1;
  }
  while (ring.NumEntries() > 0 && ring.GetCurr()->Done != 0) {
    ring.GetCurr()->Done = 0;
    ring.GetCurr()->resends = 0;
    ring.AdvanceCurr();
  }
}

void QueueAck(UByte count) {
  auto& acks = Client_Rings.acks;
  // A full queue gives up its oldest acknowledgement to make room for the new one.
  if (acks.NumEntries() >= acks.Capacity()) acks.AdvanceCurr();
  *acks.GetNext() = count;
  acks.IncEntries();
  acks.AdvanceNext();
}

}  // namespace

bool ExpandAggPacket(const UByte* data, size_t size, ExpandedAggPacket& out) {
  if (data == nullptr || size < AGG_HEADER_SIZE) return false;
  // The mask is read low byte first and byte 4 is the frame count. The packets follow in rising
  // slot order without gaps: mask 0x05 means the packet of slot 0, then that of slot 2, and a size
  // of the header plus two packets.
  const ULong mask = static_cast<ULong>(data[0]) | (static_cast<ULong>(data[1]) << 8) |
                     (static_cast<ULong>(data[2]) << 16) | (static_cast<ULong>(data[3]) << 24);
  // Only the eight slots exist; the size must be exactly the packets the mask announces.
  if (mask > 0xff) return false;
  if (size != AGG_HEADER_SIZE + ACPACKET_SIZE * static_cast<size_t>(std::popcount(mask)))
    return false;
  out.PlayersInPacket = mask;
  out.Count = data[4];
  size_t at = AGG_HEADER_SIZE;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    ACPACKET& p = out.player[s];
    if ((mask & (1u << s)) != 0) {
      ReadPacket(data + at, size - at, p);
      at += ACPACKET_SIZE;
    } else {
      // Slots the mask leaves out are marked empty explicitly, because StorePacket tells them
      // apart by IDCode alone.
      p = ACPACKET();
      p.IDCode = ID_EMPTY_PACKET;
      for (UByte& b : p.Event) b = ID_EMPTY_PACKET;
    }
  }
  debug_trace::Trace(kExpandTraceChannel, "test70.txt", "expand %u count %u\n",
                     static_cast<unsigned>(mask), static_cast<unsigned>(out.Count));
  return true;
}

void ReceivePackets() {
  // Id 0 would take every local player's messages, the aggregator's among them.
  if (_DPlay.ownPlayer == 0) return;
  PacketLink& link = CurrentPacketLink();
  DPID from = 0;
  std::vector<UByte> data;
  // The bound ends the call even if messages keep arriving; what is left waits for the next call.
  for (int n = 0; n < 4096; ++n) {
    if (!link.Receive(_DPlay.ownPlayer, from, data)) return;
    if (from == 0) {
      Session_Handler.HandleSystemMessage(data.data(), data.size());
    } else if (from == _DPlay.hostAggregator) {
      // Outside the frame exchange the aggregator's packets are taken off the queue and dropped,
      // so they cannot be filed against counts that StartFrameExchange has yet to set.
      if (!_DPlay.frameExchange) continue;
      StorePacket(data.data(), data.size());
      // Once a resync is asked for, the messages still queued are left unread.
      if (_DPlay.resyncRequested) return;
    } else if (!Session_Handler.HandleGameMessage(data.data(), data.size(), from)) {
      return;
    }
  }
}

bool StorePacket(const UByte* data, size_t size) {
  ExpandedAggPacket agg;
  if (!ExpandAggPacket(data, size, agg)) return false;
  debug_trace::Trace(kStoreTraceChannel, "test57.txt", "store %u mask %u\n",
                     static_cast<unsigned>(agg.Count), static_cast<unsigned>(agg.PlayersInPacket));
  // Queued before the entries are looked at, so a repeated or late packet is acknowledged too.
  QueueAck(agg.Count);
  ClientRings& r = Client_Rings;
  for (SLong n = 0; n < H2H_SLOTS; ++n) {
    const ACPACKET& entry = agg.player[n];
    if (entry.IDCode == ID_EMPTY_PACKET) continue;
    // Each entry is placed by its own count, not the aggregate's, so one packet may carry entries
    // of different frames.
    const SLong d = FrameDistance(entry.Count, r.PacketBuffer.GetCurr()->Count, r.BufferSize);
    if (d < 0) {
      debug_trace::Trace(58, "test58.txt", "late %u oldest %u\n", entry.Count,
                         r.PacketBuffer.GetCurr()->Count);
      continue;
    }
    PacketSlot& frame = r.PacketBuffer.At(r.PacketBuffer.CurrIndex() + d);
    // The first copy counts. A repeat must stop here, or CopyPacket would apply the same motion a
    // second time.
    if (frame.stored[n] != 0) continue;
    // A ready packet of a frame is one of the own first frames' packets, kept as they are.
    if (n == _DPlay.mySlot) ConfirmOwnPacket(entry);
    frame.stored[n] = 1;
    frame.PlayerData[n] = entry;
    // An inactive slot's entry is still filed in the frame but moves nothing.
    if ((RcvActivePlayers() & (1u << n)) == 0) continue;
    if (IsAIPosition(entry.IDCode)) {
      AddPacketToHistBuffer(entry, n, entry.Count);
    } else {
      // The order matters: UpdateHistBuffer overwrites the position, angles and speed that
      // CopyPacket left with those of the history, and CalcVels then measures from the front it
      // has just moved.
      ProcessDeltaPacket(entry, n, entry.Count);
      UpdateHistBuffer(entry, n, entry.Count);
      CalcVels(n, entry.Count);
    }
  }
  // Run once after all entries, since a single packet can close a gap and so complete several
  // waiting frames.
  ProcessCompleteFrames();
  return true;
}

void ProcessDeltaPacket(const ACPACKET& packet, SLong slot, UByte) {
  AirStruc* ac = RcvAircraftOfSlot(slot);
  if (ac == nullptr) return;
  if (packet.IDCode == ID_EMPTY_PACKET || packet.IDCode == ID_READY_PACKET) return;
  // The ghost took the own packet's motion when it was sent (MakeAndSendPacket): its return
  // brings nothing new to it.
  if (ac == Persons2::PlayerSeenAC) return;
  CopyPacket(ac, packet);
}

// Files a packet ahead of the history's front without flying it. StorePacket does no more than
// this for AI positions, so they wait until the slot's next motion packet makes UpdateHistBuffer
// walk the ring.
void AddPacketToHistBuffer(const ACPACKET& packet, SLong slot, UByte) {
  if (slot < 0 || slot >= H2H_SLOTS) return;
  auto& ring = Client_Rings.history[static_cast<size_t>(slot)];
  const SLong front = ring.NextIndex() - 1;
  const SLong target = ring.At(front).Count;
  const SLong count = packet.Count;
  const SLong sub = count - target;
  // Drops packets from behind the front, wrapped or not: 245 against 250 is 5 behind, and 250
  // against 3 has a difference of 247. Count 2 against 250 passes with -248 and becomes 8 below,
  // so what remains is 0 to 127 ahead.
  if ((count < target && (sub < 0 ? -sub : sub) < 129) || (count >= target && sub > 127)) return;
  const SLong diff = count < target ? sub + 256 : sub;
  // The front itself is already taken into account: marking it filled would replay it when the
  // ring comes round again.
  if (diff == 0) return;
  HistoryEntry& e = ring.At(front + diff);
  e.packet = packet;
  e.filled = 1;
  e.Count = packet.Count;
}

void UpdateHistBuffer(const ACPACKET& packet, SLong slot, UByte frame) {
  if (slot < 0 || slot >= H2H_SLOTS) return;
  AddPacketToHistBuffer(packet, slot, frame);
  auto& ring = Client_Rings.history[static_cast<size_t>(slot)];
  SLong taken = 0;
  // Takes the unbroken run of filed packets after the front. With the front at 10 and 12 already
  // filed, 13 moves nothing, but 11 then takes all three. Each state builds on the one before it,
  // so a gap has to stop the walk.
  for (SLong guard = 0; guard < ring.Capacity() && ring.GetNext()->filled != 0; ++guard) {
    HistoryEntry& e = *ring.GetNext();
    TakeStep(e, ring.At(ring.NextIndex() - 1), e.packet);
    // Cleared once taken, or the entry would be replayed when the ring comes round to it again.
    e.filled = 0;
    ++taken;
    debug_trace::Trace(kHistTraceChannel, "test66.txt", "slot %ld count %u -> %ld %ld %ld\n",
                       static_cast<long>(slot), e.Count, static_cast<long>(e.X),
                       static_cast<long>(e.Y), static_cast<long>(e.Z));
    ring.AdvanceNext();
  }
  AirStruc* ac = RcvAircraftOfSlot(slot);
  if (ac == nullptr) return;
  const HistoryEntry& front = ring.At(ring.NextIndex() - 1);
  if (ac == Persons2::PlayerSeenAC) {
    // The ghost is the own aircraft as the history will have it once it has taken every packet
    // sent so far. It gets there by itself (the packet step each frame, each packet's motion as
    // it is sent); whenever the front moves it is set there again from the agreed state, inside
    // the sums' bracket, so that nothing it missed is lost. Behind a gap the front stands still
    // and the ghost flies on as it is.
    AirStruc* ghost = Persons2::PlayerGhostAC;
    if (ghost == nullptr || taken == 0) return;
    AccumulateACState(ghost, 1, 4);
    SetFromEntry(*ghost, PredictOwnFront(front));
    AccumulateACState(ghost, 0, 4);
    return;
  }
  // Read before the move, because RemoveFromSector needs the sector the aircraft is still listed
  // in.
  const UWord sectorBefore = SectorOfItem(ac);
  // Another player's aircraft stands one packet step ahead of the history front. It is set from
  // the front each time before being flown on, so repeated calls without a new packet do not push
  // it further.
  SetFromEntry(*ac, front);
  for (SLong k = 0; k < RcvRateDivider(); ++k) ExtrapolateAC(ac);
  const bool inSector = ac->sectorlink != item::NeverInSector() && CurrentWorld() != nullptr;
  if (inSector && SectorOfItem(ac) != sectorBefore) {
    RemoveFromSector(ac, sectorBefore);
    AddToSector(ac);
  }
}

void CalcVels(SLong slot, UByte pframe) {
  if (_DPlay.playersCreated == 0) return;
  AirStruc* ac = RcvAircraftOfSlot(slot);
  if (ac == nullptr) return;
  auto& ring = Client_Rings.history[static_cast<size_t>(slot)];
  // Starts at the entry before the front and goes back past AI positions to the first usable one.
  SLong temp = ring.NextIndex() - 2;
  for (SLong g = 0; g < ring.Capacity() && IsAIPosition(ring.At(temp).packet.IDCode); ++g) --temp;
  const SLong hframe = ring.At(temp).Count;
  SLong num = pframe > hframe ? pframe - hframe : pframe - hframe + 256;
  UByte velcounter = HistDepth;
  // Widens the span towards four packets so that single-step jitter averages out. With HistDepth
  // 5, a front of 20 and a start at 19, num goes from 1 to 4 while temp goes back to 16, and the
  // speed is the way from 16 to 20 over 4 * RateDivider frames.
  while (num < 4) {
    --velcounter;
    if (velcounter == 0) break;
    --temp;
    // An AI position ends the search; the entry after it stays the reference.
    if (IsAIPosition(ring.At(temp).packet.IDCode)) {
      ++temp;
      break;
    }
    ++num;
  }
  if (num == 0) num = 1;
  num *= RcvRateDivider();
  const HistoryEntry& old = ring.At(temp);
  const HistoryEntry& now = ring.At(ring.NextIndex() - 1);
  const int64_t div = static_cast<int64_t>(num) * SafeFrameTime();
  // The inverse of ExtrapolateAC, which multiplies by the frame time and divides by 10000. The
  // product is 64 bits wide, as a difference above 214748 times 10000 no longer fits in 32.
  ac->vel_x = static_cast<SLong>((static_cast<int64_t>(now.X) - old.X) * 10000 / div);
  ac->vel_y = static_cast<SLong>((static_cast<int64_t>(now.Y) - old.Y) * 10000 / div);
  ac->vel_z = static_cast<SLong>((static_cast<int64_t>(now.Z) - old.Z) * 10000 / div);
  debug_trace::Trace(kVelsTraceChannel, "test61.txt", "slot %ld num %ld v %ld %ld %ld\n",
                     static_cast<long>(slot), static_cast<long>(num), static_cast<long>(ac->vel_x),
                     static_cast<long>(ac->vel_y), static_cast<long>(ac->vel_z));
}

void ProcessCompleteFrames() {
  ClientRings& r = Client_Rings;
  const ULong active = RcvActivePlayers();
  // A frame of no active player never completes on its own: there is nobody to wait for.
  if (active == 0) return;
  // Frames are carried out strictly in order: a later frame that is full still waits for the
  // oldest one, and one call may finish several.
  for (SLong guard = 0; guard < r.PacketBuffer.Capacity(); ++guard) {
    PacketSlot& frame = *r.PacketBuffer.GetCurr();
    bool complete = true;
    for (SLong s = 0; s < H2H_SLOTS; ++s)
      if ((active & (1u << s)) != 0 && frame.stored[s] == 0) complete = false;
    if (!complete) return;
    // Moves the trailing end of every slot's history, active or not. ShownSlotPosition reads that
    // end, so shown positions change only when a frame completes.
    for (auto& ring : r.history) ring.AdvanceCurr();
    if (HistDepth < kMaxHistDepth) ++HistDepth;
    Battle_State.carryFrame = frame.Count;
    for (SLong s = 0; s < H2H_SLOTS; ++s) {
      if ((active & (1u << s)) == 0) continue;
      AirStruc* ac = RcvAircraftOfSlot(s);
      if (ac != nullptr) ProcessExtraPacket(frame.PlayerData[s], ac, s);
    }
    if (g_completedFrame != nullptr) g_completedFrame(frame.Count, frame, active);
    // Clears inactive slots too, since StorePacket files their entries as well; a leftover mark
    // would make the slot look received when the ring reuses this frame.
    for (SLong s = 0; s < H2H_SLOTS; ++s) {
      frame.PlayerData[s].IDCode = ID_EMPTY_PACKET;
      frame.stored[s] = 0;
    }
    // Taken from the old frame before the ring moves. StorePacket measures incoming entries
    // against the oldest frame's Count, so the next one must carry the right number.
    const UByte next = static_cast<UByte>(frame.Count + 1);
    r.PacketBuffer.AdvanceCurr();
    r.PacketBuffer.GetCurr()->Count = next;
  }
}

void FlyGhostOn(AirStruc* ghost) {
  for (SLong k = 0; k < RcvRateDivider(); ++k) ExtrapolateAC(ghost);
}

void ExtrapolateAC(AirStruc* ac) {
  if (ac == nullptr) return;
  // The ghost and other players' aircraft get their velocity components back after the step;
  // otherwise the values CalcVels measured would be overwritten here.
  const bool keep = ac == Persons2::PlayerGhostAC || ac->uniqueID.commsplayer != 0;
  const SLong vx = ac->vel_x;
  const SLong vy = ac->vel_y;
  const SLong vz = ac->vel_z;
  ac->CalcVelXYZ();
  const int64_t ft = FrameTime();
  // A vel_x of 5000 with a frame time of 4 moves 5000 * 4 / 10000 = 2 units; the fraction is cut
  // off. The product is formed in 64 bits.
  ac->World.X = RcvWrapAdd(ac->World.X, static_cast<SLong>(ac->vel_x * ft / 10000));
  ac->World.Y = RcvWrapAdd(ac->World.Y, static_cast<SLong>(ac->vel_y * ft / 10000));
  ac->World.Z = RcvWrapAdd(ac->World.Z, static_cast<SLong>(ac->vel_z * ft / 10000));
  if (keep) {
    ac->vel_x = vx;
    ac->vel_y = vy;
    ac->vel_z = vz;
  }
}

// The pointer leads to one shared element per slot, so the next call for the same slot overwrites
// what it shows.
const Coords3D* ShownSlotPosition(SLong slot) {
  if (slot < 0 || slot >= H2H_SLOTS) return nullptr;
  const HistoryEntry& e = *Client_Rings.history[static_cast<size_t>(slot)].GetCurr();
  Coords3D& c = g_shown[slot];
  c.X = e.X;
  c.Y = e.Y;
  c.Z = e.Z;
  return &c;
}

const Coords3D* ShownPosition(const item* it) {
  if (it == nullptr) return nullptr;
  if (_DPlay.playersCreated == 0) return &it->World;
  // Another player's item is matched to its slot by id and shown from that slot's history, not
  // from its own World, which runs ahead. An id that no slot holds gives null.
  if (it->uniqueID.commsplayer != 0) {
    const UWord uid = it->uniqueID.count;
    for (SLong s = 0; s < H2H_SLOTS; ++s) {
      if (uid != 0 && (Player_Tables.aircraftUID[static_cast<size_t>(s)] & 0x3fff) == uid)
        return ShownSlotPosition(s);
    }
    return nullptr;
  }
  // The own aircraft is shown where its ghost is, the state the other machines are going to
  // rebuild.
  if (it == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr)
    return &Persons2::PlayerGhostAC->World;
  return &it->World;
}

namespace {

// Copies motion, formation links and AI state but not uniqueID or the sector link, so the target
// keeps its own identity in the world.
void CopyState(const AirStruc& from, AirStruc& to) {
  to.World = from.World;
  to.hdg = from.hdg;
  to.pitch = from.pitch;
  to.roll = from.roll;
  to.vel_x = from.vel_x;
  to.vel_y = from.vel_y;
  to.vel_z = from.vel_z;
  to.vel_ = from.vel_;
  to.SetMoveCode(from.MoveCode());
  to.fly.leadflight = from.fly.leadflight;
  to.fly.nextflight = from.fly.nextflight;
  to.leader = from.leader;
  to.follower = from.follower;
  to.formation = from.formation;
  to.ai = from.ai;
}

}  // namespace

void CopySeenToGhost() {
  if (Persons2::PlayerSeenAC == nullptr || Persons2::PlayerGhostAC == nullptr) return;
  CopyState(*Persons2::PlayerSeenAC, *Persons2::PlayerGhostAC);
}

void CopyGhostToSeen() {
  if (Persons2::PlayerSeenAC == nullptr || Persons2::PlayerGhostAC == nullptr) return;
  CopyState(*Persons2::PlayerGhostAC, *Persons2::PlayerSeenAC);
}

void StartFrameExchange(UByte c) {
  ClientRings& r = Client_Rings;
  PacketSlot& oldest = *r.PacketBuffer.GetCurr();
  // The count wraps, so a start at c 255 makes 0 the first frame.
  oldest.Count = static_cast<UByte>(c + 1);
  for (ACPACKET& p : oldest.PlayerData) p.Count = c;
  // Sets each history front to c, so that packet c + 1 is one ahead and lands in the next free
  // entry.
  for (auto& ring : r.history) ring.At(ring.NextIndex() - 1).Count = c;
  HistDepth = 0;
}

namespace client_receive {

void ResetForTests() {
  HistDepth = 0;
  g_completedFrame = nullptr;
  for (Coords3D& c : g_shown) c = Coords3D();
}

}  // namespace client_receive
