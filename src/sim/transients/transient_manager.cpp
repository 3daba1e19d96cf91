#include "sim/transients/transient_manager.h"

#include <algorithm>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/transients/generated_objects.h"
#include "sim/common/item_kinds.h"
#include "sim/transients/move_trans_item.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_shared.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/ground_marks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

TransientManager Transient_Manager;

namespace {

using anim_block::kManBlockSize;
using anim_block::kStateBits;
using anim_block::PutLong;
using item_kinds::IsTransient;
using sim_shared::IsPlayerAircraft;
using sim_shared::kRunSpeed;

constexpr SWord kSessionFrameRate = 25;
constexpr SWord kReserved6 = 6;
constexpr SWord kReserved200 = 200;
// The identifier every transient carries in its unique-ID word: transients are not entered
// in the unique-ID table.
constexpr UWord kTransientIdentifier = 0;

// A shape whose items are damage sources keeping a chain of hit items.
constexpr SWord kDamageSourceAnimType = 18;
// Their block: the two flag bytes and the state byte.
constexpr size_t kDamageFlag1 = 2;
constexpr size_t kDamageFlag2 = 3;
constexpr size_t kDamageState = 1;
constexpr SLong kDamageBlockSize = 12;

// The alert: the bands it turns, the vehicles' halt and the men's run.
constexpr UniqueID kVehicleBands[] = {10496, 10624, 15680};
constexpr UniqueID kMenBand = 15424;
constexpr UWord kHaltTime = 100;
constexpr SLong kHaltSpread = 150;
constexpr UWord kRunTime = 50;
constexpr SLong kRunSpeedSpread = 30000;
constexpr UWord kRandomRunChance = 5536;
constexpr SLong kSequenceToShelter = 3;
constexpr SLong kSequenceRunning = 12;
constexpr SLong kAlarmSample = 29592;
constexpr SLong kAlarmVolume = 128;
constexpr int kMostAlarms = 4;
// The head byte: invisible, and the item state (kStateBits; 3 absent).
constexpr UByte kInvisible = 0x40;
// A man's block: his goal point (three 32-bit words from byte 2) and his run flags (bit 0: he
// has a goal).
constexpr size_t kManGoal = 2;
constexpr size_t kManRunFlags = 16;
constexpr UByte kManHasGoal = 0x01;

bool IsDeadTransient(const item* it) {
  return IsTransient(it) && static_cast<const TransientItem*>(it)->IsDead();
}

// Sends a man running: to the nearest shelter, or (with none, or by chance) anywhere.
void SendRunningToShelter(MobileItem& man) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  man.vel_ = kRunSpeed + Math_Lib.rnd(kRunSpeedSpread);
  man.vel_y = 0;
  Coords3D shelter;
  const bool found = engine.findShelter(&man, shelter);
  const bool anywhere = !found || Rnd() < kRandomRunChance;
  const bool hasBlock = man.Anim.Holds(0, static_cast<size_t>(kManBlockSize)) &&
                        engine.shapeAnimSize(man.shape) >= kManBlockSize;
  if (anywhere) {
    man.hdg = static_cast<Angles>(Rnd());
    if (hasBlock) *man.Anim.At(kManRunFlags) &= static_cast<UByte>(~kManHasGoal);
    engine.setBlokeAnimation(&man, kSequenceRunning);
  } else {
    if (hasBlock) {
      PutLong(man.Anim.At(kManGoal), shelter.X);
      PutLong(man.Anim.At(kManGoal + 4), shelter.Y);
      PutLong(man.Anim.At(kManGoal + 8), shelter.Z);
      *man.Anim.At(kManRunFlags) |= kManHasGoal;
    }
    engine.setBlokeAnimation(&man, kSequenceToShelter);
  }
}

// An alerted group's item of size class 7 or more, by the band of its own identifier.
void AlertItem(MobileItem& it) {
  if (it.Anim.Holds(0)) {
    const UByte head = *it.Anim.At(0);
    if ((head & kInvisible) != 0 || (head & kStateBits) == kStateBits) return;
  }
  const UniqueID band = GetBandFromUID(it.UID());
  const bool formation = it.Status.size >= FORMATIONSIZE;
  if (std::find(std::begin(kVehicleBands), std::end(kVehicleBands), band) !=
      std::end(kVehicleBands)) {
    it.SetMoveCode(GROUND_HALTTRUCK);
    if (formation) {
      static_cast<FormationItem&>(it).manoeuvretime =
          static_cast<UWord>(kHaltTime + Math_Lib.rnd(kHaltSpread));
    }
  } else if (band == kMenBand) {
    it.SetMoveCode(GROUND_BLOKEFREAK);
    // Every man runs; only a formation item has a timer to set.
    if (formation) static_cast<FormationItem&>(it).manoeuvretime = kRunTime;
    SendRunningToShelter(it);
  }
}

}  // namespace

void TransientManager::Init() {
  ClearTrailHolders();
  trailholdercursor_ = 0;
  deadhead_ = nullptr;
  deadtail_ = nullptr;
  livecount_ = 0;
  trailholders_ = 0;
  reserved6_ = kReserved6;
  reserved200_ = kReserved200;
  alerts_ = {};
  alertcount_ = 0;
  framerate_ = 0;
}

void TransientManager::Reset() {
  // A transient whose trail was still fading outlives the kill of the world clear; the world's
  // items are deleted next, so it goes now rather than staying on a list of freed items.
  for (TransientItem* t = head_; t != nullptr;) {
    TransientItem* next = t->nexttrans;
    if (t->sectorworld != nullptr) t->sectorworld->RemoveFromSector(t, t->sectornumber);
    if (trailholdercount_ > 0) UnregisterTrailHolder(t);
    delete t;
    t = next;
  }
  head_ = nullptr;
  transient_item::ClearGlobalCount();
  deadhead_ = nullptr;
  deadtail_ = nullptr;
  livecount_ = 0;
  trailholders_ = 0;
  reserved6_ = kReserved6;
  walkworld_ = nullptr;
}

void TransientManager::StartSession() {
  framerate_ = kSessionFrameRate;
}

void TransientManager::AddToTransientList(TransientItem* it) {
  if (it == nullptr) return;
  it->nexttrans = head_;
  head_ = it;
  it->uniqueID.count = kTransientIdentifier;
  ++livecount_;

  const item* launcher = it->launcher;
  constexpr UByte kLocalOwn = TRANS_LOCAL | TRANS_OWN;
  UByte bits = 0;
  if (IsTransient(launcher)) {
    bits = static_cast<const TransientItem*>(launcher)->transflags & kLocalOwn;
  } else {
    const NetHooks& net = GetNetHooks();
    const bool playback = net.isPlayback();
    const bool player = IsPlayerAircraft(launcher);
    // A playback in which the program flies the player's aircraft again launches its rounds as
    // the recording did.
    const bool ownFlight = !playback || net.playbackFlownByProgram();
    if ((player && ownFlight) || (!net.isMultiplayer() && !net.isRecording() && !playback)) {
      bits = kLocalOwn;
    } else if ((launcher != nullptr && launcher->uniqueID.commsplayer != 0) || player) {
      bits = 0;
    } else {
      bits = TRANS_LOCAL;
    }
  }
  it->transflags = static_cast<UByte>((it->transflags & ~kLocalOwn) | bits);
}

void TransientManager::AddTransientToWorld(TransientItem* it, World* world) {
  if (it == nullptr) return;
  World* w = world != nullptr ? world : walkworld_;
  // Linking twice would close the sector list into a ring.
  if (w == nullptr || it->sectorworld != nullptr) return;
  w->AddToSector(it);
  it->sectorworld = w;
  it->sectornumber = SectorOfItem(it);
}

SLong TransientManager::KillTransient(TransientItem* it, bool immediate) {
  if (it == nullptr || it->IsHeld() || it->IsDead()) return 0;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const SLong release = engine.stopItemTrails(it, KILL_TRAIL_FADE, immediate);
  if (release > 0) {
    // It lives on while the trail fades, and is killed again when its mover finds the time up.
    it->timer = release;
    return release;
  }

  if (IsTransient(it->partner)) {
    auto* other = static_cast<TransientItem*>(it->partner);
    if (other->partner == it) {
      other->partner = nullptr;
      it->partner = nullptr;
    }
  }

  if (it->MoveCode() == MOBILE_DODAMAGE &&
      it->Anim.Holds(0, static_cast<size_t>(kDamageBlockSize)) &&
      engine.getShapeData(it->shape)->AnimType == kDamageSourceAnimType &&
      engine.shapeAnimSize(it->shape) >= kDamageBlockSize) {
    UByte* block = it->Anim.Data();
    if ((block[kDamageFlag1] != 0 || block[kDamageFlag2] != 0) && !it->hitchain.empty()) {
      it->hitchain.clear();
      block[kDamageState] = 1;
    }
  }

  it->SetMoveCode(MOBILE_KILLED);
  --livecount_;
  transient_item::CountKilled();
  it->launchtime = TRANSIENT_DEAD_LAUNCHTIME;
  it->SetFlag(TRANS_DEAD, true);
  it->timer = TRANSIENT_DEAD_TIMER;
  // A dead round is freed at the next flush, whatever killed it: its launcher record lets go of
  // it now, as does it of the round before it (which the flush's pass over the living clears
  // in the round after it).
  ClearWeaponSlotMark(it->launcher, it, it->linkslot);
  if (it->prevround != nullptr) {
    it->prevround->SetFlag(TRANS_HELD, false);
    it->prevround = nullptr;
  }

  if (release < 0) --trailholders_;
  // A dead holder must not stay in the table: eviction would kill it again after the flush
  // has freed it.
  if (trailholdercount_ > 0) UnregisterTrailHolder(it);

  // The view lets go of it too (the event camera's item, a padlocked or followed transient).
  GetViewsHooks().forgetEventItem(viewpoint_, it);
  GetViewsHooks().forgetItem(it);
  GetSoundHooks().detachItemSounds(it);

  it->nextdead = nullptr;
  if (deadtail_ != nullptr) {
    deadtail_->nextdead = it;
  } else {
    deadhead_ = it;
  }
  deadtail_ = it;
  return 0;
}

void TransientManager::KillAllTransients(bool flush) {
  for (TransientItem* t = head_; t != nullptr; t = t->nexttrans) {
    t->SetFlag(TRANS_HELD, false);
    t->SetFlag(TRANS_KEPT, false);
    KillTransient(t, true);
  }
  if (flush) {
    const Engine3dHooks& engine = GetEngine3dHooks();
    engine.processTrailReleases();
    engine.clearAllTrails();
    FlushDeadTransients();
  }
}

void TransientManager::TrimTransients() {
  const SLong excess = livecount_ - MAX_LIVE;
  if (excess > 0 && head_ != nullptr) {
    // Each round kills the killable transient with the smallest launch time (unsigned; the
    // first in list order among equals) that is smaller than the list head's, and the rounds
    // stop at the first that finds none. The candidates are ranked once.
    const auto headTime = static_cast<ULong>(head_->launchtime);
    trimscratch_.clear();
    size_t order = 0;
    for (TransientItem* t = head_->nexttrans; t != nullptr; t = t->nexttrans, ++order) {
      if ((t->transflags & (TRANS_HELD | TRANS_DEAD | TRANS_KEPT)) != 0) continue;
      const auto time = static_cast<ULong>(t->launchtime);
      if (time < headTime) trimscratch_.push_back({time, order, t});
    }
    auto& candidates = trimscratch_;
    const size_t wanted = std::min(static_cast<size_t>(excess), candidates.size());
    const auto earlier = [](const TrimCandidate& a, const TrimCandidate& b) {
      return a.launchtime != b.launchtime ? a.launchtime < b.launchtime : a.order < b.order;
    };
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(wanted),
                      candidates.end(), earlier);
    size_t next = 0;
    for (SLong round = 0; round < excess && next < wanted; ++round) {
      TransientItem* victim = candidates[next].it;
      KillTransient(victim, true);
      // One whose trail still fades stays the smallest and is asked again next round.
      if (victim->IsDead()) ++next;
    }
  }
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.processTrailReleases();
  engine.clearAllTrails();
}

void TransientManager::FlushDeadTransients() {
  if (livecount_ > MAX_LIVE) TrimTransients();
  FreeDeadList();
}

void TransientManager::FreeDeadList() {
  if (deadhead_ == nullptr) return;
  // A burning object's launch queued by the draw thread for a transient that is now dead would
  // otherwise run on the freed item in the next move cycle.
  generated_objects::DropQueuedLaunchesIf(&IsDeadTransient);
  GetEngine3dHooks().dropQueuedItemLaunches(&IsDeadTransient);
  // One pass over the list: the dead are unlinked, and the living lose their links to them.
  TransientItem** link = &head_;
  while (*link != nullptr) {
    TransientItem* t = *link;
    if (t->IsDead()) {
      *link = t->nexttrans;
      continue;
    }
    if (IsDeadTransient(t->launcher)) t->launcher = nullptr;
    if (IsDeadTransient(t->partner)) t->partner = nullptr;
    if (t->prevround != nullptr && t->prevround->IsDead()) t->prevround = nullptr;
    link = &t->nexttrans;
  }
  // One pass over each sector list that holds any of them.
  sectorscratch_.clear();
  for (TransientItem* t = deadhead_; t != nullptr; t = t->nextdead) {
    if (t->sectorworld != nullptr) sectorscratch_.push_back({t->sectorworld, t->sectornumber});
  }
  std::sort(sectorscratch_.begin(), sectorscratch_.end());
  sectorscratch_.erase(std::unique(sectorscratch_.begin(), sectorscratch_.end()),
                       sectorscratch_.end());
  for (const auto& [world, sector] : sectorscratch_) {
    world->RemoveFromSectorIf(sector, &IsDeadTransient);
  }
  for (TransientItem* t = deadhead_; t != nullptr;) {
    TransientItem* next = t->nextdead;
    delete t;
    t = next;
  }
  deadhead_ = nullptr;
  deadtail_ = nullptr;
}

namespace {

// A live transient's trail launchers drop a point where it has moved to (the kind from each
// launcher entry). The first record is the one a launch makes a trail launcher, whatever the
// head counts. Records beyond the block, and those without a slot, are left alone.
void EmitTransientTrails(TransientItem& t) {
  if (t.Anim.IsNull()) return;
  const UByte* head = anim_block::ByteAt(t, 0);
  if (head == nullptr) return;
  const Engine3dHooks& engine = GetEngine3dHooks();
  const size_t records = std::max<size_t>(*head & 0x07, 1);
  for (size_t i = 0; i < records; ++i) {
    const size_t at = anim_block::kFirstRecord + i * anim_block::kRecordSize;
    if (!t.Anim.Holds(at, anim_block::kRecordSize)) break;
    UByte* record = t.Anim.At(at);
    if ((record[anim_block::kRecordType] & 0xF0) != 0x80) continue;
    const SWord handle = static_cast<SWord>(record[anim_block::kRecordHandle] |
                                            (record[anim_block::kRecordHandle + 1] << 8));
    if (handle <= 0) continue;
    engine.emitTrailPoint(&t, record, -1);
  }
}

}  // namespace

void TransientManager::MoveAllTransients(World& world) {
  walkworld_ = &world;
  const ViewsHooks& views = GetViewsHooks();
  framerate_ = views.frameRate();
  viewerpos_ = views.viewerPosition();
  for (TransientItem* t = head_; t != nullptr;) {
    TransientItem* next = t->nexttrans;
    if (t->MoveCode() != MOBILE_KILLED) {
      MoveTransItem(*t, world);
      if (t->MoveCode() != MOBILE_KILLED) EmitTransientTrails(*t);
      if (t->sectorworld != nullptr) {
        const UWord now = SectorOfItem(t);
        if (now != t->sectornumber) {
          t->sectorworld->RemoveFromSector(t, t->sectornumber);
          t->sectorworld->AddToSector(t);
          t->sectornumber = now;
        }
      }
    }
    t = next;
  }
  Ground_Marks.Age(FrameTime());
}

void TransientManager::ClearTrailHolders() {
  trailholdertable_.fill(TrailHolderRecord{});
  trailholdercount_ = 0;
}

bool TransientManager::RegisterTrailHolder(item* it) {
  if (it == nullptr) return false;
  // The first free record from the cursor up, else the nearest free one below it.
  const int start = std::clamp<int>(trailholdercursor_, 0, TRAIL_HOLDER_SLOTS - 1);
  int found = -1;
  for (int i = start; i < TRAIL_HOLDER_SLOTS && found < 0; ++i) {
    if (trailholdertable_[static_cast<size_t>(i)].holder == nullptr) found = i;
  }
  for (int i = start - 1; i >= 0 && found < 0; --i) {
    if (trailholdertable_[static_cast<size_t>(i)].holder == nullptr) found = i;
  }
  if (found < 0) return false;
  trailholdertable_[static_cast<size_t>(found)] = {it, InstanceClock()};
  ++trailholdercount_;
  trailholdercursor_ = static_cast<SWord>(found);
  return true;
}

void TransientManager::UnregisterTrailHolder(item* it) {
  if (it == nullptr) return;
  for (int i = 0; i < TRAIL_HOLDER_SLOTS; ++i) {
    TrailHolderRecord& r = trailholdertable_[static_cast<size_t>(i)];
    if (r.holder == it) {
      r = TrailHolderRecord{};
      --trailholdercount_;
      trailholdercursor_ = static_cast<SWord>(i);
      return;
    }
  }
}

bool TransientManager::EvictOldestTrailHolder(item* aircraft) {
  if (aircraft == nullptr || aircraft->Status.size != AIRSTRUCSIZE) return false;
  int oldest = -1;
  ULong oldestTime = 0;
  for (int i = 0; i < TRAIL_HOLDER_SLOTS; ++i) {
    const TrailHolderRecord& r = trailholdertable_[static_cast<size_t>(i)];
    if (r.holder == nullptr) continue;
    const auto time = static_cast<ULong>(r.registered);
    if (oldest < 0 || time < oldestTime) {
      oldest = i;
      oldestTime = time;
    }
  }
  if (oldest < 0) return false;
  item* holder = trailholdertable_[static_cast<size_t>(oldest)].holder;
  if (IsTransient(holder)) KillTransient(static_cast<TransientItem*>(holder), false);
  // The kill frees the record of a holder it kills; a holder it spares loses it all the same.
  TrailHolderRecord& r = trailholdertable_[static_cast<size_t>(oldest)];
  if (r.holder == holder) {
    r = TrailHolderRecord{};
    --trailholdercount_;
    trailholdercursor_ = static_cast<SWord>(oldest);
  }
  return true;
}

void TransientManager::AlertGroup(UWord group, SLong value) {
  for (SLong i = 0; i < alertcount_; ++i) {
    if (alerts_[static_cast<size_t>(i)].group == group) return;
  }
  if (alertcount_ >= ALERT_SLOTS) return;
  alerts_[static_cast<size_t>(alertcount_++)] = {group, value};

  World* world = walkworld_ != nullptr ? walkworld_ : CurrentWorld();
  if (world == nullptr) return;
  int alarms = 0;
  SLong sector = -1;
  item* it = nullptr;
  while (world->NextWorldItem(sector, it)) {
    if (it->SGT != group) continue;
    if (it->Status.size >= MOBILESIZE && it->Status.size != TRANSIENTSIZE &&
        it->Status.size != VIEWPOINTSIZE) {
      AlertItem(*static_cast<MobileItem*>(it));
    } else if (it->Status.size < MOBILESIZE && alarms < kMostAlarms) {
      GetSoundHooks().playItemSample(kAlarmSample, it, kAlarmVolume);
      ++alarms;
    }
  }
}

void TransientManager::RefreshAlert(const item* it) {
  if (it == nullptr) return;
  for (SLong i = 0; i < alertcount_; ++i) {
    TransientAlert& a = alerts_[static_cast<size_t>(i)];
    if (a.group == it->SGT) a.countdown = ALERT_TIME;
  }
}

SLong TransientManager::AlertListTick(SLong dt, std::array<UWord, ALERT_SLOTS>* expired) {
  SLong kept = 0;
  SLong gone = 0;
  for (SLong i = 0; i < alertcount_; ++i) {
    TransientAlert a = alerts_[static_cast<size_t>(i)];
    a.countdown -= dt;
    if (a.countdown > 0) {
      alerts_[static_cast<size_t>(kept++)] = a;
    } else {
      if (expired != nullptr) (*expired)[static_cast<size_t>(gone)] = a.group;
      ++gone;
    }
  }
  for (SLong i = kept; i < alertcount_; ++i) alerts_[static_cast<size_t>(i)] = {};
  alertcount_ = kept;
  return gone;
}

SLong TransientManager::InstanceClock() const {
  return GetViewsHooks().instanceClock(viewpoint_);
}

void TransientManager::ResetForTests() {
  for (TransientItem* t = head_; t != nullptr;) {
    TransientItem* next = t->nexttrans;
    delete t;
    t = next;
  }
  head_ = nullptr;
  walkworld_ = nullptr;
  viewerpos_ = nullptr;
  viewpoint_ = nullptr;
  trimscratch_ = {};
  sectorscratch_ = {};
  Init();
  transient_item::ClearGlobalCount();
}

namespace transient_manager {
void ResetForTests() {
  Transient_Manager.ResetForTests();
}
}  // namespace transient_manager
