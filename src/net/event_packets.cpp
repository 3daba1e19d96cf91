/*
 * Carries a battle's events (shots, hits, decisions, kills, repairs, messages) in the six spare
 * bytes of an aircraft packet, for multiplayer, recording and playback alike. The Queue functions
 * put events into the rings of Client_Rings under Event_Queue_Lock; MakeExtraPacket2 packs what
 * fits into one packet by priority, and ProcessExtraPacket walks the bytes on arrival and carries
 * out the records one after another. Records have no length field, so sender and receiver depend
 * on the same PacketLength table. Deaths end in AddKilled, which keeps scores and tallies, cancels
 * queued events that have lost their point and announces the kill by radio.
 */
#include "net/event_packets.h"

#include <chrono>
#include <cstring>

#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "core/debug_trace.h"
#include "net/ai_positions.h"
#include "net/dplay.h"
#include "net/players.h"
#include "sound/radio_chatter.h"
#include "sim/damage/loss_hooks.h"
#include "sim/transients/transient_item.h"
#include "sound/radio_message.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

BattleState Battle_State;
// Guards the rings of Client_Rings. It is not recursive: QueueExtraPacket and
// CancelQueuedEventsOfSlot take it themselves, so code holding it must let go before calling them
// or anything that can reach AddKilled.
std::mutex Event_Queue_Lock;

namespace {

constexpr const char* kBadIdFile = "ID_Packet2.txt";
constexpr SLong kSpecTraceChannel = 84;
constexpr SLong kSpecCopyTraceChannel = 85;
// Set in the packet's Shift byte by MarkPendingWeaponEvent; the receiver tests the whole upper
// half of that byte.
constexpr UByte kRepeatedFireBit = 0x10;
// An aircraft with this shape, or with the movecode below, takes no damage from hit records.
constexpr UByte kOutOfPlayShape = 143;
constexpr UByte kOutOfPlayMovecode = 9;
constexpr ULong kRespawnDelayMs = 5000;
constexpr ULong kReleaseDelayMs = 5000;
// How far a played-back control falls towards zero per processed packet: from full deflection,
// 32767, it is back at zero after 16 packets.
constexpr SLong kControlStep = 2048;
// The flight model's loss kind of a crew that bailed out.
constexpr SLong kLossBailedOut = 1;

EventRecordObserver g_eventObserver = nullptr;

// A steady clock, so that setting the system time cannot stretch or cut a delay. The cast keeps
// only the bits that fit, so elapsed time has to be taken by unsigned subtraction, as in
// ReleaseOwnAircraft.
ULong SteadyMs() {
  using namespace std::chrono;
  return static_cast<ULong>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
EventClock g_eventClock = SteadyMs;

bool InMultiplayerBattle() {
  return _DPlay.playersCreated != 0;
}
bool Playback() {
  return GetNetHooks().isPlayback();
}
bool Recording() {
  return GetNetHooks().isRecording();
}

// The size field serves as the type tag: it has to match before the downcast, which is itself
// unchecked. Null and other kinds of item give null.
AirStruc* EvAsAircraft(item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(it);
}

// Only the low 14 bits name the item, so 0x4005 finds item 5; 0 means no item.
item* ItemOfUID(UWord uid) {
  uid &= 0x3fff;
  if (uid == 0) return nullptr;
  return ItemFromUID(static_cast<UniqueID>(uid));
}

// The player slot whose aircraft the item is; -1 none.
SLong PlayerSlotOf(const item* it) {
  if (it == nullptr) return -1;
  const UWord uid = it->uniqueID.count & 0x3fff;
  // Without this test an item with no ID would match a slot whose table entry is 0.
  if (uid == 0) return -1;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if ((Player_Tables.aircraftUID[static_cast<size_t>(s)] & 0x3fff) == uid) return s;
  }
  return -1;
}

AirStruc* EvAircraftOfSlot(SLong slot) {
  if (slot < 0 || slot >= H2H_SLOTS) return nullptr;
  return EvAsAircraft(ItemOfUID(static_cast<UWord>(Player_Tables.aircraftUID[slot])));
}

// A player's side comes from the player record and takes precedence over the aircraft's
// nationality. Anything that is neither a player's aircraft nor another aircraft gives -1, so two
// such items compare as being on one side.
SLong SideOf(const item* it) {
  const SLong slot = PlayerSlotOf(it);
  if (slot >= 0) return H2H_Player[static_cast<size_t>(slot)].side;
  if (const AirStruc* ac = EvAsAircraft(const_cast<item*>(it))) return ac->Nationality();
  return -1;
}

bool IsOwnAircraft(const AirStruc* ac) {
  return ac != nullptr && ac == Persons2::PlayerSeenAC;
}

// Cancelling marks an entry instead of removing it, so a cancelled one stays until it reaches the
// head. Running this after each advance or cancellation keeps the rule that the head of a ring, if
// there is one, is a live entry. The caller holds the queue lock.
template <typename Ring>
void DropCancelledHeads(Ring& ring) {
  while (ring.NumEntries() > 0 && ring.GetCurr()->code == EXTRA_CANCELLED) ring.AdvanceCurr();
}

// A full queue loses its head (and the cancelled entries behind it) before the new entry.
template <typename Ring>
void MakeRoom(Ring& ring) {
  if (ring.NumEntries() < ring.Capacity()) return;
  ring.AdvanceCurr();
  DropCancelledHeads(ring);
}

// Writes into the free place first and counts it afterwards. The caller must have made room and
// must hold the lock.
template <typename Ring, typename Entry>
void AppendEntry(Ring& ring, const Entry& entry) {
  *ring.GetNext() = entry;
  ring.IncEntries();
  ring.AdvanceNext();
}

// Marks matching entries where they stand, which keeps the order of the others. Positions are
// counted on from the head.
template <typename Ring, typename Pred>
void CancelWhere(Ring& ring, Pred pred) {
  const SLong first = ring.CurrIndex();
  for (SLong i = 0; i < ring.NumEntries(); ++i) {
    auto& e = ring.At(first + i);
    if (e.code != EXTRA_CANCELLED && pred(e)) e.code = EXTRA_CANCELLED;
  }
  DropCancelledHeads(ring);
}

// The kill record holds the high byte first, as QueueExtra204 writes it; the waypoint, shape and
// ghost records hold the low byte first.
UWord Uid204(const SpecEntry& e) {
  return static_cast<UWord>(((e.data[0] << 8) | e.data[1]) & 0x3fff);
}

// Chooses what dies with the own aircraft. Codes 192 to 196 stay, so a repair or a leaving of play
// still goes out; of the sendable codes above them, 203, 209 and 213 stay too.
bool CancelledWhenOwnKilled(UByte code) {
  if (code < 197 || code > 216) return false;
  return code != 200 && code != 203 && code != 206 && code != 209 && !(code >= 211 && code <= 214);
}

SLong Abs(SLong v) {
  return v < 0 ? -v : v;
}

// The range is symmetric so that the magnitude fits 15 bits with either sign: -32768 becomes
// -32767.
SLong ClampControl(SLong v) {
  return v < -32767 ? -32767 : (v > 32767 ? 32767 : v);
}

// Frames in one second of play: at least one, so that a zero frame time cannot divide by zero.
SLong FramesPerSecond(bool multiplayer) {
  SLong ft = FrameTime();
  if (ft < 1) ft = 1;
  // The frame time counts in hundredths of a second: 2 gives 50 frames. In multiplayer this is
  // divided by RateDivider, so with 3 it gives 16.
  SLong frames = 100 / ft;
  if (multiplayer) frames /= (_DPlay.RateDivider < 1 ? 1 : _DPlay.RateDivider);
  return frames < 1 ? 1 : frames;
}

// The oldest weapon event still fresh goes out as the repeated-fire bit; stale ones are lost.
void MarkPendingWeaponEvent(ACPACKET& packet) {
  auto& ring = Client_Rings.specials;
  const bool mp = InMultiplayerBattle();
  const SLong second = FramesPerSecond(mp);
  while (ring.NumEntries() > 0) {
    const SpecialEvent e = *ring.GetCurr();
    ring.AdvanceCurr();
    // The multiplayer frame counter is compared modulo 256, so an event of frame 250 seen at frame
    // 4 is 10 frames old and not negative. The replay counter is compared as it is.
    const SLong age =
        mp ? ((Battle_State.FrameCount - e.frame) & 0xff) : Battle_State.replayFrame - e.frame;
    if (age > second) continue;
    // Just one fresh event is used up per packet, and its launcher and kind do not travel: the
    // receiver fires by launcher groups instead.
    packet.Shift = static_cast<UByte>(packet.Shift | kRepeatedFireBit);
    return;
  }
}

// Reports a record after it has been handled; one that was refused, with length 0, is not
// reported.
void Notify(SLong slot, const UByte* record, SLong length) {
  if (g_eventObserver != nullptr && length > 0)
    g_eventObserver(slot, Battle_State.carryFrame, record, length);
}

void FireWeapon(AirStruc* ac, SLong launcher, SLong kind, bool bullet) {
  const Engine3dHooks& e3d = GetEngine3dHooks();
  if (bullet)
    e3d.fireBullet(ac, launcher, kind);
  else
    e3d.fireLauncher(ac, launcher);
}

// The low four bits are the launcher and the next two the kind; the upper of those two also marks
// a bullet. So 0x23 is a bullet of kind 2 from launcher 3, and 0x15 is launcher 5 without a
// bullet. The own aircraft is passed over while packets are active, because MakeExtraPacket2 can
// feed the own packet back through here.
void WeaponEvent(UByte code, AirStruc* ac) {
  if (ac == nullptr) return;
  if (PacketsActive() && IsOwnAircraft(ac)) return;
  const SLong launcher = code & 0x0f;
  const SLong kind = (code >> 4) & 3;
  FireWeapon(ac, launcher, kind, (code & 0x20) != 0);
}

void RepeatedFire(AirStruc* ac) {
  if (ac == nullptr) return;
  if (PacketsActive() && IsOwnAircraft(ac)) return;
  GetEngine3dHooks().fireLauncherGroups(ac);
}

// Decisions are run for the ghost aircraft wherever the own aircraft is meant. Outside multiplayer
// the ghost, when there is one, stands in for the caller whoever that is; in multiplayer only for
// the own aircraft. A missing caller is first looked up by slot.
void DecisionRecord(const UByte* rec, AirStruc* ac, SLong slot) {
  const DecisionEvent d = events::DecodeDecision(rec);
  AirStruc* caller = ac;
  if (caller == nullptr) caller = EvAircraftOfSlot(slot);
  if (caller == Persons2::PlayerSeenAC || !InMultiplayerBattle()) {
    if (Persons2::PlayerGhostAC != nullptr) caller = Persons2::PlayerGhostAC;
  }
  UWord target = d.target;
  // The target gets the same treatment: if it is the own aircraft, the ghost's UID is passed on.
  if (item* t = ItemOfUID(target);
      t != nullptr && t == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr)
    target = Persons2::PlayerGhostAC->UID();
  ai::RunDecisionPacket(d.decision, target, caller);
}

void HitRecord(const UByte* rec) {
  const HitEvent h = events::DecodeHit(rec);
  item* victim = ItemOfUID(h.victim);
  item* attacker = ItemOfUID(h.attacker);
  const SLong vs = PlayerSlotOf(victim);
  const SLong as = PlayerSlotOf(attacker);
  // Remembered only between two different players. The landed record later reads it to credit the
  // last attacker.
  if (vs >= 0 && as >= 0 && vs != as) Battle_State.lastAttacker[vs] = static_cast<UByte>(as);
  if (victim != nullptr) {
    const AirStruc* vac = EvAsAircraft(victim);
    const bool outOfPlay =
        vac != nullptr && (vac->shape == kOutOfPlayShape || vac->MoveCode() == kOutOfPlayMovecode);
    if (!outOfPlay) GetEngine3dHooks().applyHit(h.victim, h.place, h.strength, h.kind);
  }
  // Any hit record handled while the own aircraft is dead can start the respawn delay, whoever the
  // victim is. Zero means not started, so later hits do not push the time back.
  if (InMultiplayerBattle() && Persons2::PlayerSeenAC != nullptr &&
      Persons2::PlayerSeenAC->Status.deaded != 0 && Battle_State.respawnTime == 0)
    Battle_State.respawnTime = g_eventClock() + kRespawnDelayMs;
}

// Put back into play (192).
void PutBack(AirStruc* ac, SLong slot) {
  if (!InMultiplayerBattle() || ac == nullptr) return;
  // The own aircraft does not go through RepairAircraft here, so its movecode and the ownRepaired
  // flag stay as they are; just its dead marks are cleared below.
  if (!IsOwnAircraft(ac)) {
    ac->SetMoveCode(0);
    RepairAircraft(ac);
  }
  ac->Status.deaded = 0;
  ac->SetDeadTime(0);
  // Clearing the slot's bit lets AddKilled count the next death. For slot 2 the mask takes out bit
  // value 4.
  if (slot >= 0 && slot < H2H_SLOTS)
    Battle_State.killedSlots = static_cast<UByte>(Battle_State.killedSlots & ~(1u << slot));
}

// The record names no killer, so nobody gains a kill from it. A player's death that was already
// counted is caught in AddKilled by the killedSlots bit.
void KillItem(item* it) {
  if (it == nullptr) return;
  it->Status.deaded = 1;
  it->SetDeadTime(1);
  AddKilled(it, nullptr);
  const SLong s = PlayerSlotOf(it);
  if (s >= 0) Battle_State.lastAttacker[s] = NO_SLOT;
}

}  // namespace

// Length of a record in bytes, the code byte included; 0 means unknown. The codes 0, 64, 80 and
// 128 stand for the start of a range whose low bits carry data. A new special code needs an entry
// here, or QueueExtraPacket refuses it and receivers stop reading the area at it.
SLong PacketLength(UByte code) {
  switch (code) {
    case 0:
    case 192:
    case 193:
    case 194:
    case 195:
    case 196:
    case 203:
    case 207:
    case 209:
    case 216:
      return 1;
    case 201:
    case 215:
      return 2;
    case 197:
    case 199:
    case 204:
    case 205:
    case 210:
      return 3;
    case 64:
    case 80:
    case 198:
    case 202:
    case 208:
      return 4;
    case 128:
    case 213:
    case 253:
    case 254:
      return 6;
    default:
      return 0;
  }
}

namespace events {

// Packs a hit into six bytes: two tag bits, kind 6, victim 14, strength 3, place 9, attacker 14.
// Strength and place are split over byte borders. With strength 5 and place 0x123, the top two
// bits of out[2] hold 2, out[3] is 0x47 and the top two bits of out[4] hold 2.
void EncodeHit(const HitEvent& h, UByte* out) {
  out[0] = static_cast<UByte>(0x80 | (h.kind & 0x3f));
  out[1] = static_cast<UByte>(h.victim & 0xff);
  out[2] = static_cast<UByte>(((h.victim >> 8) & 0x3f) | (((h.strength >> 1) & 3) << 6));
  out[3] = static_cast<UByte>((h.strength & 1) | ((h.place & 0x7f) << 1));
  out[4] = static_cast<UByte>(((h.attacker >> 8) & 0x3f) | (((h.place >> 7) & 3) << 6));
  out[5] = static_cast<UByte>(h.attacker & 0xff);
}

// Joins the split fields again: with the bytes of the example above, strength is (2 << 1) | 1 = 5
// and place is 0x23 | (2 << 7) = 0x123.
HitEvent DecodeHit(const UByte* in) {
  HitEvent h;
  h.code = HIT_CODE;
  h.kind = static_cast<UByte>(in[0] & 0x3f);
  h.victim = static_cast<UWord>(in[1] | ((in[2] & 0x3f) << 8));
  h.strength = static_cast<UByte>(((in[2] >> 6) << 1) | (in[3] & 1));
  h.place = static_cast<UWord>((in[3] >> 1) | ((in[4] >> 6) << 7));
  h.attacker = static_cast<UWord>(in[5] | ((in[4] & 0x3f) << 8));
  return h;
}

// Packs a 14-bit target and a 14-bit decision behind the tag 5 in the upper half of the first
// byte. Target 0x1234 with decision 130 gives 0x54, 0x23, 0x09, 0x02. Higher bits of either value
// are lost.
void EncodeDecision(const DecisionEvent& d, UByte* out) {
  out[0] = static_cast<UByte>(0x50 + (d.target & 0x0f));
  out[1] = static_cast<UByte>((d.target >> 4) & 0xff);
  out[2] = static_cast<UByte>(((d.target >> 12) & 3) | ((d.decision & 0x3f) << 2));
  out[3] = static_cast<UByte>((d.decision >> 6) & 0xff);
}

DecisionEvent DecodeDecision(const UByte* in) {
  DecisionEvent d;
  d.code = DECISION_CODE;
  d.target = static_cast<UWord>((in[0] & 0x0f) | (in[1] << 4) | ((in[2] & 3) << 12));
  d.decision = static_cast<UWord>((in[2] >> 2) | (in[3] << 6));
  return d;
}

// Each control travels as a sign and the upper 12 of its 15 magnitude bits, so the low three are
// lost: -1003 arrives as -1000. Bytes 1 to 3 hold the signs and high bits, bytes 4 and 5 the three
// five-bit remainders, the middle one split three bits to two. The record fills the whole area and
// has to start at its first byte.
void EncodeControls(SLong p1, SLong p2, SLong p3, UByte* out) {
  const SLong m1 = Abs(ClampControl(p1));
  const SLong m2 = Abs(ClampControl(p2));
  const SLong m3 = Abs(ClampControl(p3));
  out[0] = EXTRA_CONTROLS;
  out[1] = static_cast<UByte>(((m1 >> 8) & 0x7f) | (p1 < 0 ? 0x80 : 0));
  out[2] = static_cast<UByte>(((m2 >> 8) & 0x7f) | (p2 < 0 ? 0x80 : 0));
  out[3] = static_cast<UByte>(((m3 >> 8) & 0x7f) | (p3 < 0 ? 0x80 : 0));
  out[4] = static_cast<UByte>((((m1 >> 3) & 0x1f) << 3) + (((m2 >> 3) & 0x1f) >> 2));
  out[5] = static_cast<UByte>((((m2 >> 3) & 0x1f) << 6) + ((m3 >> 3) & 0x1f));
}

// The mask 0x7fff takes the sign bit out of the shifted high byte before the remainder is added;
// the sign is applied last. Magnitudes below 8 come back as 0.
void DecodeControls(const UByte* in, SLong& p1, SLong& p2, SLong& p3) {
  const SLong m1 = ((in[1] << 8) & 0x7fff) | (in[4] & 0xf8);
  const SLong m2 = ((in[2] << 8) & 0x7fff) | ((in[4] << 5) & 0xff) | ((in[5] >> 3) & 0x18);
  const SLong m3 = ((in[3] << 8) & 0x7fff) | ((in[5] << 3) & 0xff);
  p1 = (in[1] & 0x80) != 0 ? -m1 : m1;
  p2 = (in[2] & 0x80) != 0 ? -m2 : m2;
  p3 = (in[3] & 0x80) != 0 ? -m3 : m3;
}

}  // namespace events

void SetEventRecordObserver(EventRecordObserver observer) {
  g_eventObserver = observer;
}

// Null puts the steady clock back.
void SetEventClock(EventClock clock) {
  g_eventClock = clock != nullptr ? clock : SteadyMs;
}

// The common way in for the special records. It does nothing while packets are inactive, and it
// takes the queue lock, so the caller must not hold it.
void QueueExtraPacket(UByte code, UByte b1, UByte b2, UByte b3, UByte b4, UByte b5) {
  if (!PacketsActive()) return;
  // Only codes that the receivers know go on the queue: anything else would end their area.
  if (code < 192 || code == EXTRA_CANCELLED || PacketLength(code) == 0) return;
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  auto& ring = Client_Rings.SpecBuffer;
  MakeRoom(ring);
  SpecEntry e;
  e.code = code;
  e.data[0] = b1;
  e.data[1] = b2;
  e.data[2] = b3;
  e.data[3] = b4;
  e.data[4] = b5;
  AppendEntry(ring, e);
}

// Sends 16 bits of the level, high byte first. Nothing is queued during playback, when device
// records come from the packets themselves.
void QueueExtra199(SLong device, SLong level) {
  if (Playback()) return;
  if (device < 0 || device >= EVENT_DEVICES_MAX) return;
  QueueExtraPacket(EXTRA_DEVICE, static_cast<UByte>(device),
                   static_cast<UByte>((level >> 8) & 0xff), static_cast<UByte>(level & 0xff));
}

// Tells the others which player an AI aircraft is after. Players' own aircraft are not reported,
// and neither is a target that is no player's aircraft; a target of 0 goes out as NO_SLOT, meaning
// no target.
void QueueExtra202(UWord targetUID, AirStruc* aircraft) {
  if (aircraft == nullptr || PlayerSlotOf(aircraft) >= 0) return;
  SLong slot = NO_SLOT;
  if (targetUID != 0) {
    slot = PlayerSlotOf(ItemOfUID(targetUID));
    if (slot < 0) return;
  }
  const UWord uid = aircraft->UID() & 0x3fff;
  QueueExtraPacket(EXTRA_TARGET, static_cast<UByte>(uid >> 8), static_cast<UByte>(uid & 0xff),
                   static_cast<UByte>(slot));
}

void QueueExtra204(UWord uid) {
  if (uid == 0) return;
  QueueExtraPacket(EXTRA_KILL, static_cast<UByte>((uid >> 8) & 0x3f),
                   static_cast<UByte>(uid & 0xff));
}

// The second byte tells the receivers whether the message is for everyone; with 0 it is shown on
// the sender's side only.
void QueueExtra205(SLong message) {
  if (message < 0 || message >= EVENT_MESSAGES_MAX) return;
  QueueExtraPacket(EXTRA_MESSAGE, static_cast<UByte>(message), Battle_State.messageToAll);
}

// The ten-bit shape shares a byte with the UID's upper six bits: UID 0x1234 with shape 300 gives
// 0x34, 0x52, 0x2C.
void QueueExtra208(UWord uid, UWord shape) {
  if (shape >= EVENT_SHAPES_MAX) return;
  QueueExtraPacket(EXTRA_SHAPE, static_cast<UByte>(uid & 0xff),
                   static_cast<UByte>(((uid >> 8) & 0x3f) | (((shape >> 8) & 3) << 6)),
                   static_cast<UByte>(shape & 0xff));
}

void QueueExtra209() {
  QueueExtraPacket(EXTRA_RAISE_GEAR);
}

void QueueExtra210(UWord uid) {
  QueueExtraPacket(EXTRA_WAYPOINT, static_cast<UByte>(uid & 0xff),
                   static_cast<UByte>((uid >> 8) & 0x3f));
}

// The throttle is queued for recordings alone, and only playback applies it.
void QueueExtra215(SLong throttle) {
  if (!Recording()) return;
  QueueExtraPacket(EXTRA_THROTTLE, static_cast<UByte>(throttle & 0xff));
}

void QueueExtra216() {
  QueueExtraPacket(EXTRA_IMPACT);
}

void QueueExtra197(const AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  const UWord uid = aircraft->UID() & 0x3fff;
  QueueExtraPacket(EXTRA_ENGAGE_GHOST, static_cast<UByte>(uid & 0xff),
                   static_cast<UByte>(uid >> 8));
}

void QueueSpecialEvent(SLong value, SLong value2) {
  if (!PacketsActive()) return;
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  auto& ring = Client_Rings.specials;
  // These entries have no code and cannot be cancelled singly, so a full ring simply loses its
  // oldest shot.
  if (ring.NumEntries() >= ring.Capacity()) ring.AdvanceCurr();
  SpecialEvent e;
  e.value = value;
  e.value2 = value2;
  // The stamp must come from the same counter that MarkPendingWeaponEvent compares it with, or the
  // age is meaningless.
  e.frame = InMultiplayerBattle() ? Battle_State.FrameCount : Battle_State.replayFrame;
  AppendEntry(ring, e);
}

// Cuts the values to the widths EncodeHit has room for. A hit without a victim is not queued.
void QueueHitEvent(ULong victim, UWord place, UByte strength, UByte kind, UWord attacker) {
  if (!PacketsActive() || (victim & 0xffff) == 0) return;
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  auto& ring = Client_Rings.hits;
  MakeRoom(ring);
  HitEvent h;
  h.victim = static_cast<UWord>(victim & 0x3fff);
  h.place = static_cast<UWord>(place & 0x1ff);
  h.strength = static_cast<UByte>(strength & 7);
  h.kind = static_cast<UByte>(kind & 0x3f);
  h.attacker = static_cast<UWord>(attacker & 0x3fff);
  AppendEntry(ring, h);
}

void QueueDecisionEvent(UWord target, SLong index, SLong option) {
  if (!PacketsActive()) return;
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  auto& ring = Client_Rings.decisions;
  MakeRoom(ring);
  DecisionEvent d;
  d.code = DECISION_CODE;
  d.target = static_cast<UWord>(target & 0x3fff);
  // Index and option share one number: index 5 with option 2 is 261. They can be told apart only
  // while the index stays below 128, and 14 bits leave room for options below 128.
  d.decision = static_cast<UWord>((index + option * 128) & 0x3fff);
  AppendEntry(ring, d);
}

// For the own slot the waiting shots, all decisions and most special records go; for another slot
// just the queued kill record of its aircraft. Hits on the dead aircraft are cancelled in both
// cases. Takes the lock itself.
void CancelQueuedEventsOfSlot(SLong slot) {
  if (slot < 0 || slot >= H2H_SLOTS) return;
  const UWord uid = static_cast<UWord>(Player_Tables.aircraftUID[slot] & 0x3fff);
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  ClientRings& r = Client_Rings;
  if (slot == _DPlay.mySlot) {
    r.specials.Rewind();
    CancelWhere(r.SpecBuffer, [](const SpecEntry& e) { return CancelledWhenOwnKilled(e.code); });
    CancelWhere(r.decisions, [](const DecisionEvent&) { return true; });
  } else {
    CancelWhere(r.SpecBuffer,
                [uid](const SpecEntry& e) { return e.code == EXTRA_KILL && Uid204(e) == uid; });
  }
  CancelWhere(r.hits, [uid](const HitEvent& h) { return uid != 0 && h.victim == uid; });
}

// Fills the packet's six bytes by priority: kills, a hit, decisions, other special records in
// order, then single-byte shots. What does not fit stays queued. A decision, for example, takes
// four bytes and leaves two, enough for a throttle record or two shots. With processOwn the
// finished packet is also applied locally.
void MakeExtraPacket2(ACPACKET& packet, bool processOwn) {
  UByte area[EVENT_AREA_SIZE] = {};
  {
    std::lock_guard<std::mutex> guard(Event_Queue_Lock);
    ClientRings& r = Client_Rings;
    SLong left = static_cast<SLong>(EVENT_AREA_SIZE);
    SLong offset = 0;
    bool weaponSent = false;
    for (;;) {
      SLong length = 0;
      SLong kill = -1;
      if (left >= 3) {
        // A kill is looked for in the whole queue, not just at its head, so it overtakes the
        // records waiting before it.
        for (SLong i = 0; i < r.SpecBuffer.NumEntries(); ++i) {
          if (r.SpecBuffer.At(r.SpecBuffer.CurrIndex() + i).code == EXTRA_KILL) {
            kill = i;
            break;
          }
        }
      }
      if (kill >= 0) {
        SpecEntry& e = r.SpecBuffer.At(r.SpecBuffer.CurrIndex() + kill);
        area[offset] = e.code;
        area[offset + 1] = e.data[0];
        area[offset + 2] = e.data[1];
        // The entry may lie in the middle of the ring, so it is marked and not removed. The bytes
        // are copied out first.
        e.code = EXTRA_CANCELLED;
        DropCancelledHeads(r.SpecBuffer);
        length = 3;
      } else if (left == static_cast<SLong>(EVENT_AREA_SIZE) && r.hits.NumEntries() > 0) {
        // A hit needs the full area, so it is taken only while nothing else has been packed.
        events::EncodeHit(*r.hits.GetCurr(), area + offset);
        r.hits.AdvanceCurr();
        DropCancelledHeads(r.hits);
        length = 6;
      } else if (left >= 4 && r.decisions.NumEntries() > 0) {
        events::EncodeDecision(*r.decisions.GetCurr(), area + offset);
        r.decisions.AdvanceCurr();
        DropCancelledHeads(r.decisions);
        length = 4;
      } else if (r.SpecBuffer.NumEntries() > 0 &&
                 PacketLength(r.SpecBuffer.GetCurr()->code) <= left) {
        // Only the head is considered: if it is too long for the bytes left, it waits for a later
        // packet and the records behind it wait too, which keeps their order.
        const SpecEntry e = *r.SpecBuffer.GetCurr();
        length = PacketLength(e.code);
        r.SpecBuffer.AdvanceCurr();
        DropCancelledHeads(r.SpecBuffer);
        // The queue holds only sendable codes; a length of 0 is dropped rather than looped on.
        if (length == 0) continue;
        area[offset] = e.code;
        for (SLong k = 1; k < length; ++k) area[offset + k] = e.data[k - 1];
        debug_trace::Trace(kSpecTraceChannel, "test84.txt", "spec %u len %ld\n",
                           static_cast<unsigned>(e.code), static_cast<long>(length));
        debug_trace::Trace(kSpecCopyTraceChannel, "test85.txt", "copy %u at %ld\n",
                           static_cast<unsigned>(e.code), static_cast<long>(offset));
      } else {
        if (left == 0) break;
        if (r.specials.NumEntries() > 0) {
          const SpecialEvent e = *r.specials.GetCurr();
          r.specials.AdvanceCurr();
          // The layout WeaponEvent reads: value 2 with value2 3 becomes 0x23.
          area[offset] = static_cast<UByte>(((e.value & 3) << 4) | (e.value2 & 15));
          weaponSent = true;
          length = 1;
        } else {
          // The end code stops the receiver before the unused bytes, which are zero and would
          // otherwise be read as shots. It is not taken off the bytes left, so an otherwise empty
          // area still counts as empty below.
          area[offset] = EXTRA_END;
          break;
        }
      }
      left -= length;
      offset += length;
    }
    // With no event to send, the area carries the control positions and overwrites the end code.
    if (left == static_cast<SLong>(EVENT_AREA_SIZE)) {
      if (const AirStruc* seen = Persons2::PlayerSeenAC) {
        events::EncodeControls(seen->fly.aileron, seen->fly.elevator, seen->fly.rudder, area);
      } else {
        const SLong* c = Battle_State.controls;
        events::EncodeControls(c[0], c[1], c[2], area);
      }
    }
    // Shots left over with none sent mean that other records took every byte; the packet then
    // carries at least the repeated-fire bit.
    if (r.specials.NumEntries() > 0 && !weaponSent) MarkPendingWeaponEvent(packet);
  }
  packet.IDCode = area[0];
  for (size_t k = 0; k < 5; ++k) packet.Event[k] = area[k + 1];
  // Must run after the lock is released: a kill record handled here reaches
  // CancelQueuedEventsOfSlot, which locks again.
  if (processOwn) ProcessExtraPacket(packet, Persons2::PlayerSeenAC, 0);
}

// Applies the records of one packet for the aircraft and slot it came from. Each handler reports
// its length, which leads to the next record.
void ProcessExtraPacket(const ACPACKET& packet, AirStruc* aircraft, SLong slot) {
  if (Playback()) {
    // In playback the controls drift back to centre before the records are read, so a controls
    // record in this packet still sets them exactly. From 5000 a control goes to 2952, 904 and
    // then 0.
    for (SLong& c : Battle_State.controls) {
      if (c > kControlStep)
        c -= kControlStep;
      else if (c < -kControlStep)
        c += kControlStep;
      else
        c = 0;
    }
  }
  const UByte area[EVENT_AREA_SIZE] = {packet.IDCode,   packet.Event[0], packet.Event[1],
                                       packet.Event[2], packet.Event[3], packet.Event[4]};
  SLong sum = 0;
  for (;;) {
    const UByte* rec = area + sum;
    const SLong left = static_cast<SLong>(EVENT_AREA_SIZE) - sum;
    const UByte code = rec[0];
    SLong length = 0;
    // The first byte's range picks the kind of record: below 0x40 a shot, 0x50 to 0x5F a decision,
    // 0x80 to 0xBF a hit, 0xC0 to 0xFC a special record. The rest of 0x40 to 0x7F is unknown and
    // ends the area.
    if (code < 0x40) {
      WeaponEvent(code, aircraft);
      length = 1;
    } else if (code < 0x80) {
      // A record longer than the bytes left ends the area.
      if ((code >> 4) == 5 && left >= 4) {
        DecisionRecord(rec, aircraft, slot);
        length = 4;
      }
    } else if (code < 0xC0) {
      if (left >= 6) {
        HitRecord(rec);
        length = 6;
      }
    } else if (code <= 0xFC) {
      length = ProcessSpecialPacket(rec, left, aircraft, slot);
    } else if (code == EXTRA_AI_POSITION_1 || code == EXTRA_AI_POSITION_2) {
      // An AI position half fills the whole packet: only at the start of the area.
      if (sum == 0) {
        if (code == EXTRA_AI_POSITION_1)
          Process1stAIACPositionPacket(packet, slot);
        else
          Process2ndAIACPositionPacket(packet, slot);
        length = static_cast<SLong>(EVENT_AREA_SIZE);
      }
    }
    Notify(slot, rec, length);
    sum += length;
    // A length of 0 means an unknown or cut-off record. Where the next one would start cannot be
    // known then, so the remaining bytes are dropped.
    if (sum >= static_cast<SLong>(EVENT_AREA_SIZE) || code == EXTRA_END || length == 0) break;
  }
  // Packets that begin with an AI position half are left out of repeated fire.
  if (packet.IDCode < EXTRA_AI_POSITION_1 && (packet.Shift & 0xf0) != 0) RepeatedFire(aircraft);
}

// Carries out one special record and returns its length. The length comes back even when the
// effect is refused, for a missing item or a bad index, so that the records behind it are still
// read; 0 is kept for unknown codes and records longer than the bytes left.
SLong ProcessSpecialPacket(const UByte* rec, SLong left, AirStruc* ac, SLong slot) {
  if (rec == nullptr || left < 1) return 0;
  const UByte code = rec[0];
  const SLong length = PacketLength(code);
  if (length == 0 || code < 0xC0) {
    debug_trace::Append(kBadIdFile,
                        "ProcessSpecialPacket The following ID is not valid ID= %i AC= %x "
                        "slot= %i\n",
                        static_cast<int>(code),
                        static_cast<unsigned>(ac != nullptr ? ac->UID() : 0),
                        static_cast<int>(slot));
    return 0;
  }
  if (length > left) return 0;
  const bool mp = InMultiplayerBattle();
  switch (code) {
    case EXTRA_REPAIR:
      PutBack(ac, slot);
      break;
    case EXTRA_LEAVE_PLAY:
      // ReleaseOwnAircraft sets this movecode on the own aircraft before it queues the record, so
      // only the others are changed here.
      if (mp && ac != nullptr && !IsOwnAircraft(ac)) {
        ac->SetMoveCode(kOutOfPlayMovecode);
        RepairAircraft(ac);
      }
      break;
    case EXTRA_ENGAGE_GHOST: {
      AirStruc* attacker = EvAsAircraft(ItemOfUID(static_cast<UWord>(rec[1] | (rec[2] << 8))));
      if (attacker != nullptr && Persons2::PlayerGhostAC != nullptr)
        ai::StartEngagement(attacker, Persons2::PlayerGhostAC);
      break;
    }
    case EXTRA_LANDED: {
      if (Recording() || ac == nullptr) break;
      if (!IsOwnAircraft(ac)) {
        ac->Status.deaded = 1;
      } else if (mp) {
        ac->SetMoveCode(1);
        if (Persons2::PlayerGhostAC != nullptr) Persons2::PlayerGhostAC->SetMoveCode(1);
      }
      // In multiplayer a landing counts as a loss without a killer, while the last player to have
      // hit this one gets score[2]. The mark is cleared afterwards so that it pays once.
      if (mp) {
        AddKilled(ac, nullptr);
        if (slot >= 0 && slot < H2H_SLOTS && Battle_State.lastAttacker[slot] < H2H_SLOTS) {
          ++H2H_Player[Battle_State.lastAttacker[slot]].score[2];
          Battle_State.lastAttacker[slot] = NO_SLOT;
        }
      }
      break;
    }
    case EXTRA_DEVICE:
      // Device numbers index the flight model's device table.
      if (rec[1] >= EVENT_DEVICES_MAX) break;
      // Only the level's high byte is used. Times 257 it spans the full 16 bits: 255 gives 65535,
      // and a level sent as 0x8034 is set as 0x8080.
      if (ac != nullptr && (Playback() || !IsOwnAircraft(ac)))
        GetEngine3dHooks().setDeviceLevel(ac, rec[1], static_cast<SLong>(rec[2]) * 257);
      break;
    case EXTRA_DEATH_KIND:
      if (Playback()) Battle_State.deathKind = rec[1];
      break;
    case EXTRA_TARGET: {
      const UByte target = rec[3];
      // Any slot number outside the table is refused, apart from NO_SLOT, which clears the target.
      if (target >= H2H_SLOTS && target != NO_SLOT) break;
      AirStruc* aiac = EvAsAircraft(ItemOfUID(static_cast<UWord>(((rec[1] & 0x3f) << 8) | rec[2])));
      if (aiac == nullptr) break;
      aiac->ai.unfriendly = target == NO_SLOT ? nullptr : EvAircraftOfSlot(target);
      break;
    }
    case EXTRA_KILL:
      KillItem(ItemOfUID(static_cast<UWord>((rec[1] << 8) | rec[2])));
      break;
    case EXTRA_MESSAGE: {
      const SLong receiverSide =
          Persons2::PlayerSeenAC != nullptr ? SideOf(Persons2::PlayerSeenAC) : -1;
      // A message not meant for everyone is dropped unless sender and own aircraft are on the same
      // side.
      if (rec[2] == 0 && SideOf(ac) != receiverSide) break;
      ScoreMessage(ac, nullptr, 9, rec[1]);
      break;
    }
    case EXTRA_BAIL_OUT:
      if (ac == nullptr) break;
      if (ac->fly.pModel != nullptr) ac->fly.pModel->typeofloss = kLossBailedOut;
      // Without a current world only the loss kind above is set.
      if (World* world = CurrentWorld()) GetLossHooks().bailOut(*ac, *world);
      break;
    case EXTRA_SHAPE: {
      item* it = ItemOfUID(static_cast<UWord>(rec[1] | ((rec[2] & 0x3f) << 8)));
      const UWord shape = static_cast<UWord>(((rec[2] >> 6) << 8) | rec[3]);
      // The two top bits make shapes up to 1023 possible on the wire, so the limit is tested again
      // on arrival.
      if (it != nullptr && shape < EVENT_SHAPES_MAX) GetEngine3dHooks().changeItemShape(it, shape);
      break;
    }
    case EXTRA_RAISE_GEAR:
      GetEngine3dHooks().raiseGearOfFlyingAircraft();
      break;
    case EXTRA_WAYPOINT: {
      item* wp = ItemOfUID(static_cast<UWord>(rec[1] | (rec[2] << 8)));
      if (ac == nullptr || wp == nullptr) break;
      ac->waypoint = wp;
      // The ghost is given the same waypoint, so that it and the own aircraft do not part.
      if (IsOwnAircraft(ac) && Persons2::PlayerGhostAC != nullptr)
        Persons2::PlayerGhostAC->waypoint = wp;
      break;
    }
    case EXTRA_CONTROLS:
      if (Playback()) {
        SLong* c = Battle_State.controls;
        events::DecodeControls(rec, c[0], c[1], c[2]);
      }
      break;
    case EXTRA_THROTTLE:
      if (Playback() && ac != nullptr) GetEngine3dHooks().setThrottle(ac, rec[1]);
      break;
    case EXTRA_IMPACT:
      if (ac != nullptr) GetEngine3dHooks().playItemImpactSound(ac);
      break;
    default:
      break;
  }
  return length;
}

// Clears the dead marks and the last attacker and returns the player slot, or -1 for null and for
// aircraft no player flies. The killedSlots bit stays set; PutBack clears it.
SLong RepairAircraft(AirStruc* ac) {
  if (ac == nullptr) return -1;
  const SLong slot = PlayerSlotOf(ac);
  ac->Status.deaded = 0;
  ac->SetDeadTime(0);
  // The others learn it with the next player state.
  if (ac == Persons2::PlayerSeenAC) Battle_State.ownRepaired = true;
  // Sets the shape the aircraft already has once more through the engine hook, for players'
  // aircraft only.
  if (slot >= 0) GetEngine3dHooks().changeItemShape(ac, ac->shape);
  if (slot >= 0) Battle_State.lastAttacker[slot] = NO_SLOT;
  return slot;
}

// Counts a death: score[1] for a player victim, score[0] for a player attacker, and the sides'
// tallies when the game type has sides. The attacker may be null, and then only the loss counts.
void AddKilled(item* victim, item* attacker) {
  if (victim == nullptr) return;
  NoteLostAC(EvAsAircraft(victim));
  const SLong vs = PlayerSlotOf(victim);
  if (vs >= 0) {
    CancelQueuedEventsOfSlot(vs);
    // A player's death counts once until PutBack clears the bit, however many records report it.
    // Queued events are cancelled before this test, so a repeated report still clears them.
    // Victims that are not players have no such guard: each call counts.
    if ((Battle_State.killedSlots & (1u << vs)) != 0) return;
    Battle_State.killedSlots = static_cast<UByte>(Battle_State.killedSlots | (1u << vs));
    ++H2H_Player[static_cast<size_t>(vs)].score[1];
  }
  const SLong ownSide =
      Persons2::PlayerSeenAC != nullptr ? SideOf(Persons2::PlayerSeenAC) : SLong{-1};
  const SLong gameType = _DPlay.GameType;
  if (gameType != 0) {
    if (SideOf(victim) == ownSide)
      ++Battle_State.ownSideLosses;
    else
      ++Battle_State.otherSideLosses;
  }
  // In game type 0 any kill scores. In the others a kill within one side gives neither a score nor
  // a tally, though the loss above is still counted. An AI attacker has no score, but its kill
  // goes into the tally.
  if (attacker != nullptr && (SideOf(attacker) != SideOf(victim) || gameType == 0)) {
    const SLong as = PlayerSlotOf(attacker);
    if (as >= 0) ++H2H_Player[static_cast<size_t>(as)].score[0];
    // The sides' tallies count every kill, as the losses above count every loss.
    if (gameType != 0) {
      if (SideOf(attacker) == ownSide)
        ++Battle_State.ownSideKills;
      else
        ++Battle_State.otherSideKills;
    }
  }
  // A kill within one side is announced too, though nobody scores it.
  const SLong kind = events::KillMessageKind(victim, attacker);
  if (kind >= 0) ScoreMessage(victim, attacker, kind);
}

namespace events {

// Picks the announcement: 0 a player lost without a player as killer, 1 a player killed by a
// player, 2 and 3 another victim killed by a player, on the same or on another side. With no
// player involved it gives -1 and nothing is announced.
SLong KillMessageKind(const item* victim, const item* attacker) {
  const bool playerVictim = PlayerSlotOf(victim) >= 0;
  if (attacker == nullptr || PlayerSlotOf(attacker) < 0) return playerVictim ? 0 : -1;
  if (playerVictim) return 1;
  return SideOf(attacker) == SideOf(victim) ? 2 : 3;
}

// Builds a line only while the local player is in the battle. A null victim is accepted, but one
// that is not an aircraft is refused, as are kinds other than 0 to 6 and 9. On false, out is left
// untouched.
bool BuildScoreMessage(item* victim, item* attacker, SLong kind, SLong message, RadioMessage& out) {
  const SLong own = _DPlay.mySlot;
  if (own < 0 || own >= H2H_SLOTS || H2H_Player[static_cast<size_t>(own)].status != H2H_IN_BATTLE)
    return false;
  if (victim != nullptr && EvAsAircraft(victim) == nullptr) return false;
  ULong script = 0;
  if (kind >= 0 && kind <= 6)
    script = SCORE_MESSAGE_SCRIPT + static_cast<ULong>(kind);
  else if (kind == 9)
    script = PLAYER_MESSAGE_SCRIPT;
  else
    return false;
  out = RadioMessage(script, 0, victim, attacker, Persons2::PlayerSeenAC);
  // Score lines are shown, not spoken: 31 is the voice table's text-only voice.
  out.SetVoice(SCORE_MESSAGE_VOICE);
  if (kind == 9) out.extra[0] = static_cast<UByte>(message & 0xff);
  return true;
}

}  // namespace events

void ScoreMessage(item* victim, item* attacker, SLong kind, SLong message) {
  RadioMessage msg;
  if (events::BuildScoreMessage(victim, attacker, kind, message, msg))
    _Radio.QueueRadioMessage(msg);
}

// Takes the own aircraft out of play after a delay. The first call starts the delay and, unless
// forced, returns; a later call acts once 5000 ms have passed. Armed at 12000, a call at 16999
// does nothing and one at 17000 releases. The caller has to keep calling.
void ReleaseOwnAircraft(AirStruc* ac, bool force) {
  if (!InMultiplayerBattle() || ac == nullptr) return;
  const ULong now = g_eventClock();
  if (Battle_State.releaseArmed == 0) {
    // Zero means not armed, so a clock reading of 0 is stored as 1.
    Battle_State.releaseArmed = now == 0 ? 1 : now;
    if (!force) return;
  }
  const bool expired = now - Battle_State.releaseArmed >= kReleaseDelayMs;
  if ((expired || force) && _DPlay.GameType < 2) {
    {
      // The lock is held for this block only, because QueueExtraPacket below takes it again.
      std::lock_guard<std::mutex> guard(Event_Queue_Lock);
      Client_Rings.specials.Rewind();
    }
    // The movecode doubles as a done mark: further calls do not queue the record a second time.
    if (ac->MoveCode() != kOutOfPlayMovecode) {
      ac->SetMoveCode(kOutOfPlayMovecode);
      QueueExtraPacket(EXTRA_LEAVE_PLAY);
    }
  }
}

// Tells whether a hit concerns the own aircraft and, if so, which kind it is. Outside multiplayer,
// recording and playback it is false, and kind is written only when the result is true.
bool IsLocalHit(item* hitter, item* hitObject, SLong& kind) {
  const bool mp = InMultiplayerBattle();
  const bool rec = Recording();
  const bool play = Playback();
  if (!mp && !rec && !play) return false;
  const item* seen = Persons2::PlayerSeenAC;
  // No round is involved here, so the own aircraft has to be one of the two parties itself: kind
  // 2, or 0 in playback.
  if (hitObject == nullptr || hitObject->Status.size != TRANSIENTSIZE) {
    if (hitter == seen || hitObject == seen) {
      kind = play ? 0 : 2;
      return true;
    }
    return false;
  }
  // A round: the aircraft that fired it decides.
  AirStruc* o = EvAsAircraft(static_cast<TransientItem*>(hitObject)->launcher);
  if (o == nullptr) return false;
  const bool ours = hitter == seen || o == seen;
  if (play) {
    if (ours) kind = 0;
    return ours;
  }
  if (rec && !mp) {
    if (ours) kind = 1;
    return ours;
  }
  if (ours) {
    // In multiplayer kind 1 marks a round fired by another player, or by an aircraft whose current
    // enemy is the own one; other rounds that concern the own aircraft, such as its own, get 0.
    const bool otherPlayer = PlayerSlotOf(o) >= 0 && o != seen;
    kind = otherPlayer || o->ai.unfriendly == seen ? 1 : 0;
  }
  return ours;
}

namespace event_packets {

// Restores the battle state, the observer and the clock. The queues in Client_Rings are not
// touched.
void ResetForTests() {
  Battle_State = BattleState();
  g_eventObserver = nullptr;
  g_eventClock = SteadyMs;
}

}  // namespace event_packets
