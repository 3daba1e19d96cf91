#include "net/state_transfer_resync.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <span>

#include "ai/aa/aa_hooks.h"
#include "ai/aa/aa_live_list.h"
#include "ai/engagement/known_aircraft.h"
#include "campaign/block_list.h"
#include "campaign/damage_repair.h"
#include "campaign/world_damage.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "net/battle_start.h"
#include "net/dplay.h"
#include "net/frame_exchange.h"
#include "net/packet_link.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/state_transfer.h"
#include "platform/net/wire.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace resync {

namespace {

constexpr size_t kCountBytes = 12;
constexpr size_t kAnimHeader = 12;
constexpr size_t kDamageEntryHeader = 8;
constexpr size_t kLiveListHeader = 6;
constexpr size_t kKnownHeader = 5;
constexpr size_t kKnownEntry = 3;
// The live list's array form is at most this many values (its count is 16 bits).
constexpr SLong kLiveListMax = 0x7fff;

// The own aircraft too: it carries no player mark on its own machine, and its state goes to the
// others by message 19, never as 24 (its record there has no full model).
bool IsPlayerAircraft(const MobileItem& m) {
  return m.uniqueID.commsplayer != 0 || &m == Persons2::PlayerSeenAC;
}

// The aircraft a resynchronisation covers, in the aircraft list's order.
template <typename Fn>
void ForEachCoveredAircraft(bool joinedInProgress, UWord ownUID, Fn fn) {
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    if (m->Status.size != AIRSTRUCSIZE) continue;
    const bool player = IsPlayerAircraft(*m);
    if (player && (!joinedInProgress || m->UID() == ownUID)) continue;
    fn(static_cast<AirStruc&>(*m));
  }
}

std::vector<UByte> Count(SLong type, SLong n) {
  std::vector<UByte> out(kCountBytes, 0);
  msg::PutLong(out.data(), type);
  msg::PutLong(out.data() + 4, n);
  return out;
}

// 25 or 27 for an item with animation changes; empty when it has none.
std::vector<UByte> AnimMessage(SLong type, item& it) {
  std::vector<UByte> deltas;
  const SLong n = animation_data::EncodeAnimChanges(&it, deltas);
  if (n <= 0) return {};
  std::vector<UByte> out(kAnimHeader, 0);
  msg::PutLong(out.data(), type);
  msg::PutWord(out.data() + 4, it.UID());
  msg::PutWord(out.data() + 6, it.shape);
  msg::PutLong(out.data() + 8, n);
  out.insert(out.end(), deltas.begin(),
             deltas.begin() +
                 static_cast<std::ptrdiff_t>(static_cast<size_t>(n) * animation_data::DELTA_BYTES));
  return out;
}

// Whether a 25 or 27 keeps its size rule, 12 + 3n.
bool AnimSizeFits(const UByte* data, size_t size) {
  if (size < kAnimHeader) return false;
  const SLong n = msg::GetLong(data + 8);
  return n >= 0 && static_cast<size_t>(n) == (size - kAnimHeader) / animation_data::DELTA_BYTES &&
         (size - kAnimHeader) % animation_data::DELTA_BYTES == 0;
}

// Applies a 25 or 27 that keeps its size rule: the item takes the host's shape and block; false
// for an unknown item.
bool ApplyAnim(const UByte* data, size_t size) {
  const UWord uid = msg::GetWord(data + 4) & 0x3fff;
  item* it = uid == 0 ? nullptr : ItemFromUID(uid);
  if (it == nullptr) return false;
  animation_data::ApplyAnimChangesFresh(it, static_cast<ShapeNum>(msg::GetWord(data + 6)),
                                        data + kAnimHeader, size - kAnimHeader,
                                        msg::GetLong(data + 8));
  return true;
}

// An item standing on the ground at height 0 takes the ground's height the first time something
// tests it (a collision search, the guns' ring), so the host's flight has settled the ones it
// came near while a late entrant's fresh load has settled none. Host and client settle them all
// at the transfer: the worlds then agree whatever each had tested before.
void SettleGroundItems() {
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size >= MOVINGSIZE || it->World.Y != 0) continue;
    it->World.Y = GetLandscapeHooks().groundLevelAt(it->World);
  }
}

SLong TypeOf(const UByte* data, size_t size) {
  return size >= 4 ? msg::GetLong(data) : SLong{-1};
}

}  // namespace

std::vector<std::vector<UByte>> HostMessages(bool joinedInProgress, UWord ownAircraftUID) {
  SettleGroundItems();
  std::vector<std::vector<UByte>> out;
  std::vector<std::vector<UByte>> anims;
  ForEachCoveredAircraft(joinedInProgress, ownAircraftUID, [&](AirStruc& a) {
    out.push_back(state_transfer::AircraftMessage(a));
    std::vector<UByte> anim = AnimMessage(MSG_AIRCRAFT_ANIM, a);
    if (!anim.empty()) anims.push_back(std::move(anim));
  });
  out.push_back(Count(MSG_AIRCRAFT_ANIM_COUNT, static_cast<SLong>(anims.size())));
  for (auto& m : anims) out.push_back(std::move(m));
  anims.clear();
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) {
    out.push_back(state_transfer::MobileMessage(*m));
    std::vector<UByte> anim = AnimMessage(MSG_MOBILE_ANIM, *m);
    if (!anim.empty()) anims.push_back(std::move(anim));
  }
  out.push_back(Count(MSG_MOBILE_ANIM_COUNT, static_cast<SLong>(anims.size())));
  for (auto& m : anims) out.push_back(std::move(m));

  // The live list, reversed.
  std::vector<UWord> values(static_cast<size_t>(kLiveListMax));
  SLong n = 0;
  if (LiveList* live = aa::CurrentLiveList()) {
    n = live->WriteUIDList(values.data(), kLiveListMax, 0);
    if (n < 0) n = -n;
    // The host's ring is rebuilt from the array it sends, as the client rebuilds its own: both
    // then visit the guns in the same order from the same slot.
    live->CopyBlockList();
    live->ReadUIDList(std::span<const UWord>(values.data(), static_cast<size_t>(n)), n);
  }
  std::vector<UByte> list(kLiveListHeader + 2 * static_cast<size_t>(n), 0);
  msg::PutLong(list.data(), MSG_LIVE_LIST);
  msg::PutWord(list.data() + 4, static_cast<UWord>(n));
  for (SLong i = 0; i < n; ++i) {
    msg::PutWord(list.data() + kLiveListHeader + 2 * static_cast<size_t>(i),
                 values[static_cast<size_t>(n - 1 - i)]);
  }
  out.push_back(std::move(list));

  BlockList damage;
  StoreWorldDamage(damage);
  std::vector<std::vector<UByte>> entries;
  for (const BlockListNode* node = damage.head; node != nullptr; node = node->next) {
    std::vector<UByte> e(kDamageEntryHeader + node->used, 0);
    msg::PutLong(e.data(), MSG_DAMAGE_ENTRY);
    msg::PutWord(e.data() + 4, node->key);
    msg::PutWord(e.data() + 6, node->used);
    std::memcpy(e.data() + kDamageEntryHeader, node->data, node->used);
    entries.push_back(std::move(e));
  }
  std::vector<UByte> header = Count(MSG_DAMAGE_HEADER, static_cast<SLong>(entries.size()));
  msg::PutLong(header.data() + 8, World_Damage.repairCount);
  out.push_back(std::move(header));
  for (auto& e : entries) out.push_back(std::move(e));

  std::vector<UByte> known(kKnownHeader, 0);
  msg::PutLong(known.data(), MSG_KNOWN_AIRCRAFT);
  UByte count = 0;
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    const AirStruc* a = known_aircraft::At(i);
    if (a == nullptr) continue;
    known.push_back(static_cast<UByte>(i));
    known.push_back(static_cast<UByte>(a->UID()));
    known.push_back(static_cast<UByte>(a->UID() >> 8));
    ++count;
  }
  known[4] = count;
  out.push_back(std::move(known));

  std::vector<UByte> random(4 + MathLib::RND_STATE_BYTES, 0);
  msg::PutLong(random.data(), MSG_RANDOM);
  UByte state[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(state);
  std::memcpy(random.data() + 4, state, sizeof state);
  out.push_back(std::move(random));
  return out;
}

Client::Client(bool joinedInProgress, UWord ownAircraftUID)
    : joinedInProgress_(joinedInProgress), ownAircraftUID_(ownAircraftUID) {
  ForEachCoveredAircraft(joinedInProgress, ownAircraftUID, [&](AirStruc&) { ++aircraftLeft_; });
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) ++mobilesLeft_;
}

Client::Offer Client::TakeAircraft(SLong type, const UByte* data, size_t size) {
  if (aircraftLeft_ > 0) {
    if (type != MSG_AIRCRAFT) return Offer::NotMine;
    // Every 24 counts, applied or not: one this computer cannot apply (unknown, no aircraft,
    // another shape of model) is left alone, and the transfer goes on to the next.
    --aircraftLeft_;
    return state_transfer::ApplyAircraftMessage(data, size) ? Offer::Taken : Offer::Refused;
  }
  const Offer offer = TakeAnims(type, MSG_AIRCRAFT_ANIM_COUNT, MSG_AIRCRAFT_ANIM, data, size);
  if (animCountTaken_ && animLeft_ == 0) {
    step_ = Step::Mobiles;
    animCountTaken_ = false;
  }
  return offer;
}

Client::Offer Client::TakeMobiles(SLong type, const UByte* data, size_t size) {
  if (mobilesLeft_ > 0) {
    if (type != MSG_MOBILE) return Offer::NotMine;
    // Counted as the 24s are: a mobile unknown here is left out, not waited for.
    --mobilesLeft_;
    return state_transfer::ApplyMobileMessage(data, size) ? Offer::Taken : Offer::Refused;
  }
  const Offer offer = TakeAnims(type, MSG_MOBILE_ANIM_COUNT, MSG_MOBILE_ANIM, data, size);
  if (animCountTaken_ && animLeft_ == 0) step_ = Step::LiveList;
  return offer;
}

// The animation changes that follow the records: their count first, then each change.
Client::Offer Client::TakeAnims(SLong type, SLong countType, SLong animType, const UByte* data,
                                size_t size) {
  if (!animCountTaken_) {
    if (type != countType) return Offer::NotMine;
    if (size != kCountBytes) return Offer::Refused;
    const SLong n = msg::GetLong(data + 4);
    if (n < 0) return Offer::Refused;
    animLeft_ = static_cast<size_t>(n);
    animCountTaken_ = true;
    // The host sends only the items whose blocks it changed: every other covered item's block
    // is its shape's fresh one there, and becomes that here too.
    if (countType == MSG_AIRCRAFT_ANIM_COUNT) {
      ForEachCoveredAircraft(joinedInProgress_, ownAircraftUID_,
                             [](AirStruc& a) { animation_data::ResetAnimBlock(&a); });
    } else {
      for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile)
        animation_data::ResetAnimBlock(m);
    }
  } else {
    if (type != animType) return Offer::NotMine;
    if (!AnimSizeFits(data, size)) return Offer::Refused;
    // Counted as the 24s are: the changes of an item unknown here are left out, not waited for.
    --animLeft_;
    if (!ApplyAnim(data, size)) return Offer::Refused;
  }
  return Offer::Taken;
}

Client::Offer Client::TakeDamage(SLong type, const UByte* data, size_t size) {
  if (!damageHeaderTaken_) {
    if (type != MSG_DAMAGE_HEADER) return Offer::NotMine;
    if (size != kCountBytes) return Offer::Refused;
    const SLong n = msg::GetLong(data + 4);
    if (n < 0 || n > 0xffff) return Offer::Refused;
    damageLeft_ = static_cast<size_t>(n);
    repairCount_ = msg::GetLong(data + 8);
    damage_.clear();
    damageHeaderTaken_ = true;
  } else {
    if (type != MSG_DAMAGE_ENTRY) return Offer::NotMine;
    if (size < kDamageEntryHeader) return Offer::Refused;
    const size_t length = msg::GetWord(data + 6);
    if (size != kDamageEntryHeader + length ||
        length > static_cast<size_t>(BlockListNode::DATA_SIZE)) {
      return Offer::Refused;
    }
    damage_.emplace_back(data + 4, data + size);
    --damageLeft_;
  }
  if (damageLeft_ > 0) return Offer::Taken;
  // Whole: the world's damage becomes the host's.
  BlockList list;
  for (const auto& e : damage_) {
    list.AppendNode(msg::GetWord(e.data()), e.data() + 4, e.size() - 4);
  }
  World_Damage.list.Clear();
  World_Damage.repairCount = repairCount_;
  ApplyWorldDamage(list);
  World_Damage.list = std::move(list);
  step_ = Step::KnownAircraft;
  return Offer::Taken;
}

Client::Offer Client::Take(const UByte* data, size_t size) {
  if (data == nullptr) return Offer::NotMine;
  const SLong type = TypeOf(data, size);
  switch (step_) {
    case Step::Aircraft:
      return TakeAircraft(type, data, size);
    case Step::Mobiles:
      return TakeMobiles(type, data, size);
    case Step::LiveList: {
      if (type != MSG_LIVE_LIST) return Offer::NotMine;
      if (size < kLiveListHeader) return Offer::Refused;
      const size_t n = msg::GetWord(data + 4);
      if (size != kLiveListHeader + 2 * n) return Offer::Refused;
      std::vector<UWord> values(n);
      for (size_t i = 0; i < n; ++i)
        values[n - 1 - i] = msg::GetWord(data + kLiveListHeader + 2 * i);
      if (LiveList* live = aa::CurrentLiveList()) {
        // The whole array is checked before the reset: a refused list leaves the ring as it was.
        if (!live->CheckUIDList(values, static_cast<SLong>(n), true)) return Offer::Refused;
        live->CopyBlockList();
        if (!live->ReadUIDList(values, static_cast<SLong>(n))) return Offer::Refused;
      }
      step_ = Step::Damage;
      return Offer::Taken;
    }
    case Step::Damage:
      return TakeDamage(type, data, size);
    case Step::KnownAircraft: {
      if (type != MSG_KNOWN_AIRCRAFT) return Offer::NotMine;
      if (size < kKnownHeader) return Offer::Refused;
      const size_t n = data[4];
      if (size != kKnownHeader + kKnownEntry * n) return Offer::Refused;
      for (size_t i = 0; i < n; ++i) {
        if (data[kKnownHeader + kKnownEntry * i] >= known_aircraft::kEntries) return Offer::Refused;
      }
      known_aircraft::Clear();
      for (size_t i = 0; i < n; ++i) {
        const UByte* e = data + kKnownHeader + kKnownEntry * i;
        const UWord uid = msg::GetWord(e + 1) & 0x3fff;
        item* it = uid == 0 ? nullptr : ItemFromUID(uid);
        if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
        known_aircraft::Set(e[0], static_cast<AirStruc*>(it));
      }
      step_ = Step::Random;
      return Offer::Taken;
    }
    case Step::Random: {
      if (type != MSG_RANDOM) return Offer::NotMine;
      if (size != 4 + MathLib::RND_STATE_BYTES) return Offer::Refused;
      UByte state[MathLib::RND_STATE_BYTES];
      std::memcpy(state, data + 4, sizeof state);
      if (!Math_Lib.LoadRndState(state)) return Offer::Refused;
      SettleGroundItems();
      step_ = Step::Done;
      return Offer::Taken;
    }
    case Step::Done:
      break;
  }
  return Offer::NotMine;
}

}  // namespace resync

namespace resync {
namespace {

std::function<uint64_t()> g_resyncClock;
std::unique_ptr<Client> g_resyncClient;

uint64_t NowMs() {
  if (g_resyncClock) return g_resyncClock();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

ULong OwnBit() {
  return ULong{1} << (_DPlay.mySlot & 7);
}

ULong ExpectedSlots() {
  return static_cast<ULong>(Player_Tables.ActivePlayers) & ~OwnBit();
}

// The transfer's messages go guaranteed and in order: the client takes them step by step, and
// one lost or overtaken message would stall the whole transfer until its 20-second deadline,
// over and over on a link that loses or reorders a little.
void SendToGroup(const std::vector<UByte>& bytes) {
  CurrentPacketLink().SendGuaranteed(_DPlay.ownPlayer, _DPlay.gameGroup, bytes.data(),
                                     bytes.size());
}

void SendStandard(SLong type) {
  SendToGroup(msg::Write(msg::Standard{type, static_cast<SLong>(_DPlay.ownPlayer), _DPlay.mySlot}));
}

// The slot of a sender that is in the battle, -1 otherwise.
SLong SenderSlot(DPID from) {
  const SLong s = SlotOfDPID(static_cast<SLong>(from));
  return s >= 0 && s < H2H_SLOTS ? s : -1;
}

// One message of the link: system messages and others' messages go to the session's handler;
// true with the message when it is one the caller takes (`mine` says which).
template <typename Mine>
bool NextMessage(DPID& from, std::vector<UByte>& data, Mine mine) {
  PacketLink& link = CurrentPacketLink();
  for (int n = 0; n < 4096 && link.Receive(_DPlay.ownPlayer, from, data); ++n) {
    if (from == 0) {
      Session_Handler.HandleSystemMessage(data.data(), data.size());
      continue;
    }
    if (from == _DPlay.hostAggregator) continue;
    if (mine(data.data(), data.size())) return true;
    Session_Handler.HandleGameMessage(data.data(), data.size(), from);
  }
  return false;
}

SLong TypeOfMessage(const UByte* data, size_t size) {
  SLong type = -1;
  msg::MessageType(data, size, type);
  return type;
}

bool IsTransferMessage(const UByte* data, size_t size) {
  switch (TypeOfMessage(data, size)) {
    case MSG_AIRCRAFT:
    case MSG_AIRCRAFT_ANIM:
    case MSG_MOBILE:
    case MSG_MOBILE_ANIM:
    case MSG_DAMAGE_HEADER:
    case MSG_DAMAGE_ENTRY:
    case MSG_LIVE_LIST:
    case MSG_RANDOM:
    case MSG_AIRCRAFT_ANIM_COUNT:
    case MSG_MOBILE_ANIM_COUNT:
    case MSG_KNOWN_AIRCRAFT:
    case MSG_READY:
    case MSG_DONE:
    case MSG_ABORT:
      return true;
    default:
      return false;
  }
}

UWord OwnAircraftUID() {
  return Persons2::PlayerSeenAC != nullptr ? Persons2::PlayerSeenAC->UID() : UWord{0};
}

// Ready, done and abort that the handler kept while the position wait ran come first.
void TakeHandedControl(std::vector<std::vector<UByte>>& out, std::vector<DPID>& from) {
  auto& handed = Session_Handler.Handed();
  for (auto it = handed.begin(); it != handed.end();) {
    const SLong t = TypeOfMessage(it->data.data(), it->data.size());
    if (t == MSG_READY || t == MSG_DONE || t == MSG_ABORT) {
      from.push_back(it->from);
      out.push_back(std::move(it->data));
      it = handed.erase(it);
    } else {
      ++it;
    }
  }
}

void RestartTransfer() {
  DPlay::ResyncFields& r = _DPlay.resync;
  r.dataSent = false;
  r.clientStep = 1;
  r.deadlineSet = false;
  r.readyMask = 0;
  r.doneMask = 0;
  r.abort = false;
  g_resyncClient.reset();
}

// A control message (36, 30, 37) for the host's or the client's side.
void TakeControl(DPID from, const UByte* data, size_t size) {
  if (size < msg::STANDARD_SIZE) return;
  const SLong slot = SenderSlot(from);
  const SLong t = TypeOfMessage(data, size);
  if (t == MSG_ABORT) {
    _DPlay.resync.abort = true;
    return;
  }
  if (slot < 0 || _DPlay.isHost == 0) return;
  if (t == MSG_READY) _DPlay.resync.readyMask |= ULong{1} << slot;
  if (t == MSG_DONE) _DPlay.resync.doneMask |= ULong{1} << slot;
}

}  // namespace

void SetClock(std::function<uint64_t()> now) {
  g_resyncClock = std::move(now);
}

void ResetForTests() {
  g_resyncClock = nullptr;
  g_resyncClient.reset();
  _DPlay.resync = DPlay::ResyncFields{};
}

}  // namespace resync

void ResetResyncFields() {
  const bool joined = _DPlay.resync.joinedInProgress;
  _DPlay.resync = DPlay::ResyncFields{};
  _DPlay.resync.joinedInProgress = joined;
  _DPlay.resync.startFlag = true;
  resync::RestartTransfer();
}

bool ResyncPositions() {
  using namespace resync;
  DPlay::ResyncFields& r = _DPlay.resync;
  if (r.startFlag) {
    r.startFlag = false;
    r.expectedSlots = ExpectedSlots();
    Battle_Start.stateMask = 0;
    SendPlayerState();
    r.startMs = NowMs();
  }
  DPID from = 0;
  std::vector<UByte> data;
  const auto isState = [](const UByte* d, size_t size) {
    return TypeOfMessage(d, size) == msg::PLAYER_STATE;
  };
  while (NextMessage(from, data, isState)) {
    const SLong slot = SenderSlot(from);
    if (slot >= 0 && slot != (_DPlay.mySlot & 7)) ApplyPlayerState(data.data(), data.size(), slot);
  }
  // A state that the handler's waits kept.
  auto& handed = Session_Handler.Handed();
  for (auto it = handed.begin(); it != handed.end();) {
    if (!isState(it->data.data(), it->data.size())) {
      ++it;
      continue;
    }
    const SLong slot = SenderSlot(it->from);
    if (slot >= 0 && slot != (_DPlay.mySlot & 7))
      ApplyPlayerState(it->data.data(), it->data.size(), slot);
    it = handed.erase(it);
  }
  // A player that left during the wait is waited for no longer.
  r.expectedSlots &= ExpectedSlots();
  if ((Battle_Start.stateMask & r.expectedSlots) != r.expectedSlots) {
    if (_DPlay.isHost != 0 && NowMs() - r.startMs >= kPositionWaitMs) {
      // Someone's state never came: the host starts the whole resync again, telling the others.
      Battle_Start.stateMask = 0;
      Frame_Exchange.resyncByHost = true;
      RequestResync();
      ResetResyncFields();
    }
    return false;
  }
  if (Battle_Start.repositionSlot < H2H_SLOTS) {
    if (_DPlay.GameType < 2 && state_transfer::RepositionSlot(Battle_Start.repositionSlot) &&
        Battle_Start.repositionSlot == (_DPlay.mySlot & 7)) {
      // The own aircraft moved far: the landscape round it is built afresh.
      GetLandscapeHooks().refreshLandscape();
    }
    Battle_Start.repositionSlot = 255;
  }
  // A late entrant asks to be placed once, in this wait's state.
  _DPlay.sessionState[SESSION_START_PENDING] = 0;
  Battle_Start.stateMask = 0;
  return true;
}

bool ResyncTransfer() {
  using namespace resync;
  DPlay::ResyncFields& r = _DPlay.resync;
  if (!r.deadlineSet) {
    r.deadlineSet = true;
    r.deadlineMs = NowMs() + kTransferDeadlineMs;
  }
  std::vector<std::vector<UByte>> control;
  std::vector<DPID> controlFrom;
  TakeHandedControl(control, controlFrom);
  for (size_t i = 0; i < control.size(); ++i)
    TakeControl(controlFrom[i], control[i].data(), control[i].size());

  if (r.abort) {
    RestartTransfer();
    return false;
  }
  if (NowMs() >= r.deadlineMs) {
    SendStandard(MSG_ABORT);
    RestartTransfer();
    return false;
  }

  DPID from = 0;
  std::vector<UByte> data;
  if (_DPlay.isHost != 0) {
    while (NextMessage(from, data, IsTransferMessage)) TakeControl(from, data.data(), data.size());
    if (r.abort) {
      RestartTransfer();
      return false;
    }
    const ULong expected = ExpectedSlots();
    if (!r.dataSent) {
      if ((r.readyMask & expected) != expected) return false;
      for (std::vector<UByte>& m : HostMessages(r.joinedInProgress, OwnAircraftUID())) {
        // One aircraft's records above the layer's limit go as the bare header: the client
        // counts it and, finding no state it can apply, leaves that aircraft as it is.
        if (m.size() > platform::net::kMaxMessage) {
          if (msg::GetLong(m.data()) != MSG_AIRCRAFT) continue;
          m.resize(state_transfer::kAircraftMessageHeader);
        }
        SendToGroup(m);
      }
      r.dataSent = true;
    }
    if ((r.doneMask & expected) != expected) return false;
    RestartTransfer();
    r.joinedInProgress = false;
    return true;
  }

  if (r.clientStep == 1) {
    SendStandard(MSG_READY);
    g_resyncClient = std::make_unique<Client>(r.joinedInProgress, OwnAircraftUID());
    r.clientStep = 2;
  }
  while (g_resyncClient && !g_resyncClient->Finished() &&
         NextMessage(from, data, IsTransferMessage)) {
    const SLong t = TypeOfMessage(data.data(), data.size());
    if (t == MSG_READY || t == MSG_DONE || t == MSG_ABORT) {
      TakeControl(from, data.data(), data.size());
      if (r.abort) {
        RestartTransfer();
        return false;
      }
      continue;
    }
    // Only the host sends the state.
    if (!Session_Handler.IsFromHost(from)) continue;
    g_resyncClient->Take(data.data(), data.size());
    r.clientStep = static_cast<UByte>(g_resyncClient->CurrentStep());
  }
  if (!g_resyncClient || !g_resyncClient->Finished()) return false;
  SendStandard(MSG_DONE);
  RestartTransfer();
  r.joinedInProgress = false;
  return true;
}
