/*
 * Builds this machine's own packet, sends it to the host's aggregator and keeps a copy in
 * Client_Rings.SendPackBuffer for resending. MakeAndSendPacket drives this: it fills the packet,
 * adds waiting acknowledgements, sends and stores it, then lets ResendMyPackets repeat at most one
 * older packet. When more copies pile up than BufferSize allows, RequestResync halts the exchange
 * and raises flags that ResetFrameState later clears. StartPacketExchange empties the buffers and
 * sums for a battle; the remaining functions refill bomb launchers and run the host's work on the
 * timer tick.
 */
#include "net/frame_exchange.h"

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "net/aggregator.h"
#include "net/ai_positions.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "sim/weapons/weapon_release.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"
#include "world/unique_id.h"

FrameExchangeState Frame_Exchange;

namespace {

constexpr SWord kStatusInBattle = 4;
constexpr UByte kExchangeGoneAnimBits = 0x70;
// The multiplayer rearm: the class kinds, their intervals (centiseconds) and the bomb launchers.
constexpr SLong kRearmSlowKind = 7;
constexpr SLong kRearmFastKind = 8;
constexpr double kRearmSlowCs = 1000;
constexpr double kRearmFastCs = 150;
constexpr UByte kRearmFirstType = 0x20;
constexpr UByte kRearmLastType = 0x2F;

bool InBattle() {
  return _DPlay.playersCreated != 0 && _DPlay.gameRunning != 0;
}

// Null when the slot has no UID, the UID finds no item, or the item is not aircraft-sized. The
// size test must come before the downcast, because a UID can name other kinds of item.
AirStruc* SlotAircraft(SLong slot) {
  const UWord uid =
      static_cast<UWord>(Player_Tables.aircraftUID[static_cast<size_t>(slot)] & 0x3fff);
  if (uid == 0) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(it);
}

// Moves up to two waiting acknowledgements into the packet. With 7, 7, 8 waiting, this packet
// takes 7 alone and the next one takes 7 and 8.
void TakeAcks(ACPACKET& packet) {
  auto& acks = Client_Rings.acks;
  packet.Ack1 = 0;
  packet.Ack2 = 0;
  if (acks.NumEntries() <= 0) return;
  packet.Ack1 = *acks.GetCurr();
  acks.AdvanceCurr();
  // The same frame twice goes with the next packet: the host counts each once per packet.
  if (acks.NumEntries() > 0 && *acks.GetCurr() != packet.Ack1) {
    packet.Ack2 = *acks.GetCurr();
    acks.AdvanceCurr();
  }
}

void KeepSent(const ACPACKET& packet) {
  auto& ring = Client_Rings.SendPackBuffer;
  // Counted with the new packet and before the oldest may be dropped, so a full ring still shows
  // the overflow. With a BufferSize of 40, the 41st entry triggers the resynchronisation.
  const SLong unconfirmed = ring.NumEntries() + 1;
  // A full buffer: the new packet takes the place of the oldest.
  if (ring.NumEntries() >= ring.Capacity()) ring.AdvanceCurr();
  SendPackEntry& e = *ring.GetNext();
  e.Done = 0;
  ring.IncEntries();
  if (unconfirmed > Client_Rings.BufferSize && !_DPlay.resyncRunning) {
    // Must be set before the call: RequestResync reads it to decide whether the other players are
    // told.
    Frame_Exchange.resyncByHost = true;
    RequestResync();
  }
  e.packet = packet;
  ring.AdvanceNext();
}

}  // namespace

namespace frame_exchange {

SLong ResendInterval(SLong rateDivider) {
  // Clamping keeps the result at 2 or more. The halving is an integer division, so a divider of 3
  // gives 6 - 1 = 5.
  const SLong r = rateDivider < 1 ? 1 : rateDivider;
  return 2 * r - r / 2;
}

void ResetForTests() {
  Frame_Exchange = FrameExchangeState();
}

}  // namespace frame_exchange

bool SendACPacket(const ACPACKET& packet) {
  UByte wire[ACPACKET_SIZE];
  WritePacket(packet, wire);
  if (CurrentPacketLink().Send(_DPlay.ownPlayer, _DPlay.hostAggregator, wire, sizeof wire))
    return true;
  debug_trace::Append("sendpack.txt", "FAILED TO SEND %d error=%d\n",
                      static_cast<int>(packet.Count), -1);
  return false;
}

void MakeAndSendPacket() {
  ACPACKET packet;
  // The packet takes the number before it is advanced. The counter is one byte, so 255 is followed
  // by 0.
  packet.Count = Battle_State.FrameCount;
  Battle_State.FrameCount = static_cast<UByte>(Battle_State.FrameCount + 1);
  debug_trace::Trace(74, "test74.txt", "frame %u guaranteed %u list %zu type %ld\n",
                     static_cast<unsigned>(packet.Count),
                     static_cast<unsigned>(AI_Positions.GuaranteedDeltaSend),
                     AI_Positions.MyAIACPositionsToSend.size(), static_cast<long>(_DPlay.GameType));
  // When an AI position packet is chosen, the delta and event steps are skipped; the sums and
  // queued events stay where they are for a later frame.
  if (!ChooseAIPositionPacket(packet)) {
    MakeDeltaPacket(packet);
    MakeExtraPacket2(packet, false);
    // Only what MakeDeltaPacket put into the packet leaves the sums, so this has to follow it.
    RemoveSentDeltas(packet);
    // What leaves the sums goes to the ghost at once: it is the state every machine will rebuild
    // from this packet, whenever and however often the packet comes back.
    UpdatePredictedAC(packet);
  }
  TakeAcks(packet);
  SendACPacket(packet);
  // Kept even if the link refused the packet; the resend step can then still deliver it.
  KeepSent(packet);
  if (!_DPlay.resyncRunning) ResendMyPackets();
}

void ResendMyPackets() {
  Frame_Exchange.resendCounter = static_cast<UByte>(Frame_Exchange.resendCounter + 1);
  if (Frame_Exchange.resendCounter != frame_exchange::ResendInterval(_DPlay.RateDivider)) return;
  Frame_Exchange.resendCounter = 0;
  auto& ring = Client_Rings.SendPackBuffer;
  const SLong entries = ring.NumEntries();
  const SLong size = Client_Rings.BufferSize;
  for (SLong i = 0; i < ring.Capacity(); ++i) {
    // The current entry is the oldest and has age `entries`; the newest has age 1.
    const SLong age = entries - i;
    if (age < 1) break;
    SendPackEntry& e = ring.At(ring.CurrIndex() + i);
    if (e.Done != 0) continue;
    // A first repeat is due past a quarter of the buffer size, a second past half, and no third
    // follows. With a size of 40, that means from age 11 and from age 21. Returning after one send
    // limits the extra traffic to a single packet per step.
    if ((age > size / 4 && e.resends == 0) || (age > size / 2 && e.resends < 2)) {
      SendACPacket(e.packet);
      ++e.resends;
      return;
    }
  }
}

void RequestResync() {
  // The one place a resynchronisation begins; the state transfer takes it from here.
  _DPlay.resyncRequested = true;
  _DPlay.resyncRunning = false;
  Battle_State.FrameCount = 0;
  // Changes summed up but not yet sent are discarded along with the frame numbering.
  Delta_State.Deltas = DeltaSums();
  _DPlay.frameExchange = false;
  Battle_State.killedSlots = 0;
  if (Frame_Exchange.resyncByHost) {
    const msg::Standard m{msg::RESYNC_REQUEST, static_cast<SLong>(_DPlay.ownPlayer), _DPlay.mySlot};
    const std::vector<UByte> bytes = msg::Write(m);
    // Guaranteed: a machine that never hears it flies on while the others wait for its state.
    CurrentPacketLink().SendGuaranteed(_DPlay.ownPlayer, _DPlay.gameGroup, bytes.data(),
                                       bytes.size());
  }
  if (_DPlay.isHost != 0) {
    // With the aggregator inactive, MultiplayerTimerTick stops collecting packets on the host.
    _Aggregator.active = 0;
    _Aggregator.resetRequest = 1;
  }
  Frame_Exchange.resyncStarted = true;
}

void SyncRandomDraws() {
  Math_Lib.SyncRandomDraws();
}

void StartPacketExchange() {
  Delta_State.Deltas = DeltaSums();
  ResetPacketBuffers();
  FreeAIPositionsToSend();
  AI_Positions.GuaranteedDeltaSend = 0;
  // Every machine's AI starts without a target: the targets of players' aircraft come with the
  // packets (code 202), in the same frame everywhere.
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    if (m->Status.size == AIRSTRUCSIZE) static_cast<AirStruc*>(m)->ai.unfriendly = nullptr;
  }
  if (_DPlay.playersCreated != 0) {
    Frame_Exchange.in3d = true;
    if (_DPlay.isHost != 0) _DPlay.DrainHostMessages();
  }
  FreeAIPositionLists();
  // Slots that are not in the battle: their aircraft are out of it.
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    if (H2H_Player[static_cast<size_t>(s)].status == kStatusInBattle) continue;
    AirStruc* ac = SlotAircraft(s);
    if (ac == nullptr) continue;
    ac->Status.deaded = 1;
    ac->SetDeadTime(1);
    // Sets bits 4-6 of the first animation byte and leaves the others as they were; aircraft
    // without animation data are passed over.
    if (UByte* first = ac->Anim.Data(); first != nullptr && ac->Anim.Size() > 0)
      *first = static_cast<UByte>(*first | kExchangeGoneAnimBits);
  }
}

// Clears the resynchronisation flags and restarts frame numbers and the random draw count at 0.
// The in3d mark and the session's frameExchange flag are not touched here.
void ResetFrameState() {
  HistDepth = 0;
  _DPlay.resyncRequested = false;
  _DPlay.resyncRunning = false;
  Frame_Exchange.resyncByHost = false;
  Frame_Exchange.resyncStarted = false;
  Frame_Exchange.messageProcessing = false;
  Math_Lib.drawCount = 0;
  Battle_State.FrameCount = 0;
  FreeAIPositionLists();
  AI_Positions.GuaranteedDeltaSend = 0;
  Frame_Exchange.resendCounter = 0;
}

void ReloadLaunchers(AirStruc& aircraft) {
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    if (record == nullptr) break;
    const UByte type = record[launcher_record::TYPE];
    // Other launcher types keep their current rounds.
    if (type < kRearmFirstType || type > kRearmLastType) continue;
    launcher_record::SetWord(record, launcher_record::ROUNDS, launcher_record::Initial(record));
  }
}

void RearmInMultiplayer(AirStruc& aircraft) {
  if (!InBattle() || _DPlay.GameType == 2) return;
  aircraft.rearmtimer += FrameTime();
  const SLong kind = aircraft.classtype != nullptr ? aircraft.classtype->ClassKind() : 0;
  if (kind == kRearmSlowKind) {
    if (aircraft.rearmtimer < kRearmSlowCs) return;
  } else if (kind == kRearmFastKind) {
    if (aircraft.rearmtimer < kRearmFastCs) return;
  } else {
    // Time does not build up for other kinds, so an aircraft without a class type never rearms
    // either.
    aircraft.rearmtimer = 0;
    return;
  }
  ReloadLaunchers(aircraft);
  // The player's shown rounds count the bombs again.
  if (&aircraft == Persons2::PlayerSeenAC) CountPlayerAmmo(aircraft);
  // Restarts from 0 instead of subtracting the interval, so any overshoot is lost: a kind 8
  // aircraft reaching 160 rearms and then waits a full 150 again.
  aircraft.rearmtimer = 0;
}

void MultiplayerTimerTick() {
  if (!InBattle()) return;
  // A requested resynchronisation stops the collecting at once, while message processing below
  // goes on, as it depends only on its own flag.
  if (_DPlay.isHost != 0 && _Aggregator.active != 0 && !_DPlay.resyncRequested)
    _Aggregator.AggregatorGetPackets();
  if (_DPlay.isHost != 0 && Frame_Exchange.messageProcessing) Session_Handler.ProcessAllMessages();
}
