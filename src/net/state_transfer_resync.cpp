#include "net/state_transfer_resync.h"

#include <algorithm>
#include <cstring>

#include "ai/aa/aa_hooks.h"
#include "ai/aa/aa_live_list.h"
#include "ai/engagement/known_aircraft.h"
#include "campaign/block_list.h"
#include "campaign/damage_repair.h"
#include "campaign/world_damage.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "net/session_messages.h"
#include "net/state_transfer.h"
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

bool IsPlayerAircraft(const MobileItem& m) {
  return m.uniqueID.commsplayer != 0;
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

// Applies a 25 or 27 whose size is 12 + 3n; false for a bad size or an unknown item.
bool ApplyAnim(const UByte* data, size_t size) {
  if (size < kAnimHeader) return false;
  const SLong n = msg::GetLong(data + 8);
  if (n < 0 || static_cast<size_t>(n) != (size - kAnimHeader) / animation_data::DELTA_BYTES ||
      (size - kAnimHeader) % animation_data::DELTA_BYTES != 0) {
    return false;
  }
  const UWord uid = msg::GetWord(data + 4) & 0x3fff;
  item* it = uid == 0 ? nullptr : ItemFromUID(uid);
  if (it == nullptr) return false;
  animation_data::ApplyAnimChanges(it, data + kAnimHeader, size - kAnimHeader, n);
  return true;
}

SLong TypeOf(const UByte* data, size_t size) {
  return size >= 4 ? msg::GetLong(data) : SLong{-1};
}

}  // namespace

std::vector<std::vector<UByte>> HostMessages(bool joinedInProgress, UWord ownAircraftUID) {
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
  if (const LiveList* live = aa::CurrentLiveList()) {
    n = live->WriteUIDList(values.data(), kLiveListMax, 0);
    if (n < 0) n = -n;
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

Client::Client(bool joinedInProgress, UWord ownAircraftUID) {
  ForEachCoveredAircraft(joinedInProgress, ownAircraftUID, [&](AirStruc&) { ++aircraftLeft_; });
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) ++mobilesLeft_;
}

Client::Offer Client::TakeAircraft(SLong type, const UByte* data, size_t size) {
  if (aircraftLeft_ > 0) {
    if (type != MSG_AIRCRAFT) return Offer::NotMine;
    if (!state_transfer::ApplyAircraftMessage(data, size)) return Offer::Refused;
    --aircraftLeft_;
    return Offer::Taken;
  }
  if (!animCountTaken_) {
    if (type != MSG_AIRCRAFT_ANIM_COUNT) return Offer::NotMine;
    if (size != kCountBytes) return Offer::Refused;
    const SLong n = msg::GetLong(data + 4);
    if (n < 0) return Offer::Refused;
    animLeft_ = static_cast<size_t>(n);
    animCountTaken_ = true;
  } else {
    if (type != MSG_AIRCRAFT_ANIM) return Offer::NotMine;
    if (!ApplyAnim(data, size)) return Offer::Refused;
    --animLeft_;
  }
  if (animLeft_ == 0) {
    step_ = Step::Mobiles;
    animCountTaken_ = false;
  }
  return Offer::Taken;
}

Client::Offer Client::TakeMobiles(SLong type, const UByte* data, size_t size) {
  if (mobilesLeft_ > 0) {
    if (type != MSG_MOBILE) return Offer::NotMine;
    if (!state_transfer::ApplyMobileMessage(data, size)) return Offer::Refused;
    --mobilesLeft_;
    return Offer::Taken;
  }
  if (!animCountTaken_) {
    if (type != MSG_MOBILE_ANIM_COUNT) return Offer::NotMine;
    if (size != kCountBytes) return Offer::Refused;
    const SLong n = msg::GetLong(data + 4);
    if (n < 0) return Offer::Refused;
    animLeft_ = static_cast<size_t>(n);
    animCountTaken_ = true;
  } else {
    if (type != MSG_MOBILE_ANIM) return Offer::NotMine;
    if (!ApplyAnim(data, size)) return Offer::Refused;
    --animLeft_;
  }
  if (animLeft_ == 0) step_ = Step::LiveList;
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
        live->CopyBlockList();
        // ReadUIDList checks the whole array against the live list before it takes any of it.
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
      step_ = Step::Done;
      return Offer::Taken;
    }
    case Step::Done:
      break;
  }
  return Offer::NotMine;
}

}  // namespace resync
