// Services on the campaign's battlefield records: loading a battlefield into a free slot, linking
// a package to its route and squads, unloading a battlefield, the list of records near an item,
// and the battlefield texts.

#include <unordered_set>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "core/math_lib.h"
#include "world/expr.h"
#include "world/info_records.h"
#include "world/quick_missions.h"
#include "world/unique_id.h"

namespace {

// Battlefield globals 3 to 12 name the package's ten targets.
constexpr ULong kFirstTargetGlobal = 3;
constexpr ULong kLastTargetGlobal = 12;
// Waypoint actions that mark a squad's take-off and landing.
constexpr SLong kActionTakeOff = 1;
constexpr SLong kActionLanding = 3;
// The result of an unload that found nothing.
constexpr SLong kNotLoaded = UID_LIST_SIZE;
// The first slot of the loaded-battlefield list that battlefields of items take.
constexpr int kFirstItemSlot = 7;
// Records nearer than this on the ground join the nearby list.
constexpr SQuad kNearbyDistance = 1000000;
// Texts of these numbers, and of every number from kFirstStringTableText on, come from the
// program's string table.
constexpr SLong kStringTableTexts[] = {458, 1004, 1005};
constexpr SLong kFirstStringTableText = 1024;

BattlefieldTextHooks text_hooks;

// What CollectNearbyItems made, for ReleaseNearbyItems.
struct NearbyList {
  item* head = nullptr;
  FileNum files[2] = {0, 0};
};
NearbyList nearby;

item* RecordOf(SLong uid) {
  if (uid <= 0 || uid >= UID_TABLE_SIZE) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  return persons4::IsInfoRecord(it) ? it : nullptr;
}

InfoWaypoint* InfoWaypointRecord(SLong uid) {
  item* it = RecordOf(uid);
  return it != nullptr && it->Status.size == WAYPOINTSIZE ? static_cast<InfoWaypoint*>(it)
                                                          : nullptr;
}

InfoAirGrp* InfoAirGroupRecord(SLong uid) {
  item* it = RecordOf(uid);
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<InfoAirGrp*>(it) : nullptr;
}

// Calls f for each waypoint record of the route from first along the next links, once each.
template <class F>
void WalkRoute(SLong first, F f) {
  std::unordered_set<const InfoWaypoint*> met;
  for (InfoWaypoint* wp = InfoWaypointRecord(first); wp != nullptr && met.insert(wp).second;
       wp = InfoWaypointRecord(wp->next)) {
    f(*wp);
  }
}

// The nearby list's records back to records of no sector (Y = 0); the list forgotten, its
// battlefields kept for ReleaseNearbyItems.
void UnlinkNearbyList() {
  item* it = nearby.head;
  nearby.head = nullptr;
  // Every record on the list is a record of the table, so the list is no longer than the table.
  for (int n = 0; it != nullptr && it != item::NeverInSector() && n < UID_TABLE_SIZE; ++n) {
    item* next = it->sectorlink;
    it->World.Y = 0;
    it->sectorlink = item::NeverInSector();
    it = next;
  }
}

bool OfSlot(const item* it, int slot) {
  return static_cast<const InfoBase*>(it)->bfindex == slot;
}

// A record on the nearby list has its sector link in use, so it is not known as a battlefield
// record: the records of a slot about to be unloaded leave the list first (all of it when the
// head goes).
void TakeSlotOffNearbyList(int slot) {
  item* prev = nearby.head;
  if (prev == nullptr) return;
  if (OfSlot(prev, slot)) {
    UnlinkNearbyList();
    return;
  }
  for (int n = 0; n < UID_TABLE_SIZE; ++n) {
    item* it = prev->sectorlink;
    if (it == nullptr || it == item::NeverInSector()) break;
    if (OfSlot(it, slot)) {
      prev->sectorlink = it->sectorlink;
      it->sectorlink = item::NeverInSector();
    } else {
      prev = it;
    }
  }
}

void UnloadSlot(int slot) {
  SetBattlefieldSlot(slot, 0);
  TakeSlotOffNearbyList(slot);
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    item* it = RecordOf(uid);
    if (it == nullptr || static_cast<InfoBase*>(it)->bfindex != slot) continue;
    Persons4::ClearUIDEntry(static_cast<UniqueID>(uid));
    Persons4::DeleteItem(it);
  }
}

bool IsStringTableText(SLong index) {
  if (index >= kFirstStringTableText) return true;
  for (SLong n : kStringTableTexts) {
    if (n == index) return true;
  }
  return false;
}

}  // namespace

void LoadBattlefieldIntoRecords(FileNum file) {
  if (file == 0 || IsBattlefieldLoaded(file)) return;
  int slot = 0;
  if (!FreeBattlefieldSlot(slot)) return;
  Persons4 loader;
  loader.LoadBattlefieldFile(nullptr, file, slot, 0);
}

void LinkPackage(Package& package, int index) {
  const int squads = package.squads.Count();
  WalkRoute(static_cast<SLong>(package.route), [&](InfoWaypoint& wp) {
    const ULong g = *wp.target.FirstGlobalIndex();
    if (g >= kFirstTargetGlobal && g <= kLastTargetGlobal) {
      package.targets[g - kFirstTargetGlobal].second = wp.UID();
      return;
    }
    const SLong group = wp.group.Value();
    if (!persons4::IsSet(group) || group < 0 || group >= squads) return;
    PackageSquad& squad = package.squads.Entry(static_cast<int>(group));
    const SLong action = wp.action.Value();
    if (action == kActionTakeOff) {
      squad.takeOffWP = wp.UID();
    } else if (action == kActionLanding) {
      squad.landingWP = wp.UID();
    }
  });
  for (int s = 0; s < squads; ++s) {
    if (InfoAirGrp* g = InfoAirGroupRecord(package.squads.Entry(s).leader)) {
      g->lastX = g->World.X;
      g->lastY = g->World.Y;
      g->lastZ = g->World.Z;
      g->time1 = Campaign::CurrentTime;
      g->time2 = Campaign::CurrentTime;
      g->package = &package;
      if (const InfoWaypoint* start = InfoWaypointRecord(g->route)) {
        if (persons4::IsSet(start->group.Value())) (void)start->target.Value();
      }
    }
    campaign_calls::Record(CampaignCall::UPDATE_SQUAD, index, s);
  }
  campaign_calls::Record(CampaignCall::UPDATE_PACKAGE, index);
}

SLong UnloadBattlefield(FileNum file) {
  if (file == 0) return kNotLoaded;
  for (int slot = 0; slot < UID_LIST_SIZE; ++slot) {
    if (BattlefieldInSlot(slot) != file) continue;
    UnloadSlot(slot);
    return slot;
  }
  return kNotLoaded;
}

SLong UnloadRandomBattlefield() {
  const int slot = kFirstItemSlot + static_cast<int>(Math_Lib.rnd(UID_LIST_SIZE - kFirstItemSlot));
  UnloadSlot(slot);
  return slot;
}

item* CollectNearbyItems(UWord uid) {
  ReleaseNearbyItems();
  // Only the battlefields loaded here are unloaded on release: one the campaign had loaded before
  // keeps its records. (The second answers no file when its choice is loaded already.)
  const FileNum main = Node_Data.ItemBattlefield(uid, 0);
  const bool mainLoaded = main != 0 && IsBattlefieldLoaded(main);
  const FileNum loaded = Node_Data.LoadItemBattlefield(uid, 0);
  nearby.files[0] = mainLoaded ? 0 : loaded;
  nearby.files[1] = Node_Data.LoadItemBattlefield(uid, 1);
  item* head = RecordOf(uid);
  if (head != nullptr) {
    nearby.head = head;
    head->sectorlink = nullptr;
    for (int u = 1; u < UID_TABLE_SIZE; ++u) {
      item* it = RecordOf(u);
      if (it == nullptr || it == head || it->Status.size == WAYPOINTSIZE) continue;
      const SQuad dx = static_cast<SQuad>(it->World.X) - head->World.X;
      const SQuad dz = static_cast<SQuad>(it->World.Z) - head->World.Z;
      // Offsets from a battlefield may span the whole 32-bit range: only near ones are squared.
      if (dx <= -kNearbyDistance || dx >= kNearbyDistance || dz <= -kNearbyDistance ||
          dz >= kNearbyDistance) {
        continue;
      }
      if (dx * dx + dz * dz >= kNearbyDistance * kNearbyDistance) continue;
      it->sectorlink = head->sectorlink;
      head->sectorlink = it;
    }
  }
  ActivateUIDTable();
  return head;
}

void ReleaseNearbyItems() {
  UnlinkNearbyList();
  for (FileNum& f : nearby.files) {
    if (f != 0) UnloadBattlefield(f);
    f = 0;
  }
}

std::string LoadTextByIndex(SLong index) {
  std::string text;
  if (IsStringTableText(index)) {
    if (!text_hooks.stringTableText(index, text)) text.clear();
    return text;
  }
  // Outside the quick-mission file's table the text is empty.
  if (index < 0) return text;
  return QuickText(static_cast<int>(index));
}

void SetBattlefieldTextHooks(const BattlefieldTextHooks& hooks) {
  text_hooks = hooks;
}

const BattlefieldTextHooks& GetBattlefieldTextHooks() {
  return text_hooks;
}

namespace persons4 {

bool IsInfoRecord(const item* it) {
  if (it == nullptr || it->sectorlink != item::NeverInSector()) return false;
  switch (it->Status.size) {
    case WAYPOINTSIZE:
    case ITEMSIZE:
    case MOBILESIZE:
    case AIRSTRUCSIZE:
      return true;
    default:
      return false;
  }
}

bool DeleteInfoRecord(item* it) {
  if (!IsInfoRecord(it)) return false;
  info_records::Delete(it);
  return true;
}

void ResetForTests() {
  // The records themselves belong to the UID table, which the world's reset clears: they are
  // given back their sector link first, so that they are freed as the records they are.
  UnlinkNearbyList();
  nearby = NearbyList{};
  text_hooks = BattlefieldTextHooks{};
  Persons4::queryflag = 0;
}

}  // namespace persons4
