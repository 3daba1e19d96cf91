// The live and sleep lists: building them from the world, the sleep list's wake-up test, the
// live ring's visit and the copies that the replay and multiplayer code resets them with.

#include "ai/aa/aa_live_list.h"

#include "ai/aa/aa_gun_visit.h"
#include "ai/aa/aa_params.h"
#include "ai/aa/aa_shared.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception_support.h"
#include "ai/combat/selection_support.h"
#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sim_thread.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

using ai::perception_detail::TraceWord;
using ai::selection::AerobaticClass;

constexpr int kSectors = 1024;
constexpr SLong kSleepEventsPerBlock = 3;
// The side of the guns without launchers: a global of the battlefield.
constexpr ULong kNoLauncherSideVar = 103;
constexpr SLong kNoLauncherRange = 4000000;
constexpr SLong kWakeChannel = 47;

// An item with height 0 stands on the ground under it.
void SettleOnGround(item* g) {
  if (g->World.Y == 0) g->World.Y = GetLandscapeHooks().groundLevelAt(g->World);
}

}  // namespace

void GunTargetIterator::Start(SLong mode, SLong side) {
  mode_ = mode;
  side_ = side;
  next_ = MobileItem::ACList;
  // An empty aircraft list ends the walk at once, grouped records or not.
  inSagList_ = next_ == nullptr;
}

item* GunTargetIterator::Next() {
  while (true) {
    if (next_ == nullptr) {
      // The grouped records follow a non-empty aircraft list in mode 1.
      if (mode_ != 1 || inSagList_) return nullptr;
      inSagList_ = true;
      next_ = MobileItem::SAGList;
      if (next_ == nullptr) return nullptr;
    }
    MobileItem* it = next_;
    // The walk moves on before the item is judged or returned, so the caller may stop or swap the
    // item freely. The following item must stay in its list until the next call.
    next_ = it->nextmobile;
    if (it->Status.deadtime != 0 || it->Nationality() == side_) continue;
    if (it->Status.size != AIRSTRUCSIZE) continue;
    const auto* ac = static_cast<const AirStruc*>(it);
    // An aircraft outside a group passes in every mode. A group's record passes only in mode 1 and
    // only while it has no expanded group: with numinsag 4 it is skipped in mode 0, and in mode 1
    // once expandedsag is set.
    if (ac->fly.numinsag == 0 || (mode_ == 1 && ac->fly.expandedsag == nullptr)) return it;
  }
}

// All guns start asleep, gathered from the sector chains. The owner pointers are set before the
// early return, since the sleep list reaches the live ring through them. The saved copy stays
// empty until SaveSleepList is called.
LiveList::LiveList(World* w) : world(w) {
  live.Init();
  sleep.list.Init();
  saved.list.Init();
  sleep.owner = this;
  saved.owner = this;
  if (world == nullptr) return;
  for (int s = 0; s < kSectors; ++s) {
    for (item* it = world->SectorHead(s); it != nullptr; it = it->sectorlink) {
      if (IsGunItem(it)) sleep.list.Add(it);
    }
  }
}

LiveList::~LiveList() {
  saved.list.FreeBlockList();
  sleep.list.FreeBlockList();
  live.FreeBlockList();
}

void LiveList::SaveSleepList() {
  saved.list.CopyFrom(sleep.list);
}

// Puts every gun back to sleep as it was at the last SaveSleepList, whatever has woken or left the
// lists since. That call must have come first, or there is nothing to restore from.
void LiveList::CopyBlockList() {
  sleep.list.FreeBlockList();
  live.Init();
  sleep.list.CopyFrom(saved.list);
}

// Only guns tied to an airfield can be held asleep. They stay so while a known aircraft of their
// side is taking off from or landing at that field as its home base, or while one of another side
// is bombing it. A gun with no such tie may wake at once.
bool SleepList::OKtoWakeAAA(item* gun, SLong side) {
  const UWord s = gun->SGT;
  if (s == 0 || GetBandFromUID(s) != AfFieldBAND) return true;
  const item* a = ItemFromUID(s);
  for (SLong n = 0; n < aa::kAircraftWords; ++n) {
    const AirStruc* q = known_aircraft::At(n);
    if (q == nullptr) continue;
    const UByte code = q->MoveCode();
    if (q->Nationality() == side) {
      if (q->ai.homebase == a && (code == AUTO_TAKEOFF || code == AUTO_LANDING)) return false;
    } else if (code == AUTO_BOMB && q->ai.unfriendly == a) {
      return false;
    }
  }
  return true;
}

// Each call looks at one slot of the list, and each early return leaves that gun asleep until its
// turn comes round again. The row of the first launcher alone decides the range and the kind of
// candidates.
void SleepList::Event() {
  list.Advance();
  item* g = list.SlotItem();
  if (g == nullptr || g->uniqueID.commsplayer != 0) return;
  if (g == Persons2::PlayerSeenAC && GetNetHooks().isMultiplayer()) return;
  const ShapeHeader* shape = GetEngine3dHooks().getShapeData(g->shape);
  if (shape == nullptr || shape->launchers.empty()) return;
  // The launcher records are read from the item's animation data, so it has to exist before the
  // count below.
  if (g->Anim.IsNull()) GetEngine3dHooks().allocAnimData(g);
  const UByte* first = launcher_record::Count(*g) > 0 ? launcher_record::Record(*g, 0) : nullptr;
  if (first == nullptr) return;
  const AAAParams* r = GunRowOf(first[launcher_record::TYPE]);
  if (r == nullptr) return;
  // The same margin keeps a gun awake in SearchTarget, so a gun that has just woken for an
  // aircraft is not sent back at once for the same one. Height plays no part in either test.
  const SLong wake = r->flatrange + aa::kWakeExtra;
  GunTargetIterator candidates;
  candidates.Start(r->mode, aa::CandidateSide(g, *r));
  item* waker = nullptr;
  for (item* t = candidates.Next(); t != nullptr; t = candidates.Next()) {
    // Every machine of a multiplayer battle must wake the same guns: the agreed positions.
    const Coords3D* tp = GetNetHooks().shownPosition(t);
    if (tp == nullptr) continue;
    if (aa::Abs(tp->X - g->World.X) < wake && aa::Abs(tp->Z - g->World.Z) < wake) {
      waker = t;
      break;
    }
  }
  if (waker == nullptr) return;
  SettleOnGround(g);
  if (!OKtoWakeAAA(g, r->side)) return;
  if (owner == nullptr) return;
  // The gun leaves one list before it enters the other, so it is not visited in both.
  list.Remove(g);
  // Without a block for it in the live ring the gun sleeps on.
  if (!owner->live.Add(g)) {
    list.Add(g);
    return;
  }
  aa::GunLauncher l0;
  const bool hasLauncher = aa::FindGunLauncher(g, 0, l0);
  // The word may still hold an old countdown or start index; at 0 the first visit begins with
  // launcher 0.
  if (hasLauncher) aa::SetField(l0.record, aa::LAUNCH_TIME, 0);
  if (debug_trace::ChannelOn(kWakeChannel)) {
    debug_trace::Trace(
        kWakeChannel, "test47.txt",
        "SleepList::Event()   trg= %x eye= %x weapanim= %x Abs(dx)= %ld Abs(dz)= %ld range= %ld "
        "eye->SGT= %x a->nat= %x this= %x Persons2::PlayerGhostAC= %x "
        "Manual_Pilot.ControlledAC2= %x Persons2::PlayerSeenAC= %x\n",
        TraceWord(waker), TraceWord(g), TraceWord(hasLauncher ? l0.record : nullptr),
        static_cast<long>(aa::Abs(waker->World.X - g->World.X)),
        static_cast<long>(aa::Abs(waker->World.Z - g->World.Z)), static_cast<long>(wake),
        unsigned{g->SGT}, unsigned{static_cast<MobileItem*>(waker)->Nationality()}, TraceWord(this),
        TraceWord(Persons2::PlayerGhostAC), TraceWord(Manual_Pilot.ControlledAC2),
        TraceWord(Persons2::PlayerSeenAC));
    const int type = static_cast<int>(AerobaticClass(waker) + 1);
    if (hasLauncher) {
      debug_trace::Trace(kWakeChannel, "test47.txt",
                         "SleepList::Event()   type =%i weapanim->LauncherType= %x\n", type,
                         unsigned(l0.type));
    } else {
      debug_trace::Trace(kWakeChannel, "test47.txt",
                         "SleepList::Event()   type =%i weapanim->LauncherType= NULL\n", type);
    }
  }
}

// One slot of the ring is visited per call. Launchers with a target go to KeepTarget and the
// others to SearchTarget, and the flags they leave in the visit decide at the end whether the gun
// stays, sleeps or moves its start index on.
void LiveList::Event() {
  if (live.Advance()) {
    for (SLong i = 0; i < kSleepEventsPerBlock; ++i) sleep.Event();
  }
  aa::Visit visit;
  // A gun's turn comes once in a round of the ring, so the frame time is scaled by the slots: a
  // frame time of 2 with 3 blocks gives 96. The blocks are counted after the sleep events, which
  // may have added a gun.
  visit.eventtime = FrameTime() * 16 * live.BlockCount();
  item* g = live.SlotItem();
  if (g == nullptr) return;
  const bool aircraft = g->Status.size == AIRSTRUCSIZE;
  // The setting silences ground guns only; gunners on aircraft are still visited.
  if (!aircraft && !TLX_Values.Do_You_Want_Flak_And_AAA_Fire) return;
  SettleOnGround(g);

  aa::GunLauncher l0;
  if (!aa::FindGunLauncher(g, 0, l0)) {
    // A gun without launchers leaves both lists once an aircraft comes within 40 km.
    GunTargetIterator candidates;
    candidates.Start(1, GlobalVarValue(kNoLauncherSideVar));
    for (item* t = candidates.Next(); t != nullptr; t = candidates.Next()) {
      const Coords3D* tp = GetNetHooks().shownPosition(t);
      if (tp == nullptr) continue;
      g->CalcRangeHdgPitch(*tp);
      if (Intercept().range < kNoLauncherRange) {
        live.Remove(g);
        sleep.list.Remove(g);
        break;
      }
    }
    return;
  }

  SLong start = 0;
  const UWord n = aa::Field(l0.record, aa::LAUNCH_TIME);
  // While launcher 0 has no target its countdown word is free and holds the launcher to begin
  // with. With 3 launchers, idle visits begin at 0, 1 and 2; the next finds no launcher 3, sets
  // the word to 0 and begins at 0. Setting targetting there keeps the step at the end from raising
  // the word in the same visit.
  if (aa::Field(l0.record, launcher_record::TARGET) == 0 && n != 0) {
    aa::GunLauncher ln;
    if (aa::FindGunLauncher(g, n, ln)) {
      start = n;
    } else {
      aa::SetField(l0.record, aa::LAUNCH_TIME, 0);
      visit.targetting = true;
    }
  }

  debug_trace::Trace(aa::kVisitChannel, "test48.txt",
                     "LiveList::Event()2   gun= %x eventtime= %ld start= %ld\n", TraceWord(g),
                     static_cast<long>(visit.eventtime), static_cast<long>(start));
  bool first = true;
  for (SLong i = start; i < launcher_record::MAX_RECORDS; ++i) {
    aa::GunLauncher l;
    if (!aa::FindGunLauncher(g, i, l)) break;
    if (first) {
      first = false;
      // The first launcher visited speaks for the whole gun: if its row does not allow accelerated
      // time, the gun goes to sleep before anything is aimed or fired.
      if (l.row->accelok == 0 && World_Tick.accelerated) {
        live.Remove(g);
        sleep.list.Add(g);
        return;
      }
    }
    if (aa::Field(l.record, launcher_record::TARGET) != 0) {
      aa::KeepTarget(g, l, i, visit, world);
    } else {
      aa::SearchTarget(g, l, visit);
    }
  }
  // Still true only if no launcher had a target and no search met an aircraft within the wake
  // margin.
  if (visit.nothingthere) {
    live.Remove(g);
    sleep.list.Add(g);
    return;
  }
  if (!visit.targetting && aa::Field(l0.record, launcher_record::TARGET) == 0) {
    aa::SetField(l0.record, aa::LAUNCH_TIME, aa::Field(l0.record, aa::LAUNCH_TIME) + 1);
  }
}
