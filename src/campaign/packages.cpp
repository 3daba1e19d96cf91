/*
 * Keeps the campaign's table of packages and the squad and raid records inside them. An entry
 * added to a squad list starts zeroed with only its leader set; binding a squadron to it then
 * updates the leader's record, the take-off and landing waypoints and the range, so those UIDs
 * must be in place first. A list remembers whether it has ever held more than one squad, and its
 * masks and size class depend on that memory as well as on the count. Clearing a package empties
 * its lists and marks the slot unused, but the slot itself stays in the table.
 */
#include "campaign/packages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "campaign/node_data.h"
#include "world/expr.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

PackageList Campaign_Packages;

namespace {
// Capacities of the squad list's size classes 1 to 5.
constexpr int kClassCapacity[] = {0, 1, 4, 10, 31, PACKED_LIST_MAX};

// Battlefield globals a package sets.
constexpr ULong kGlobalTakeOff = 1;
constexpr ULong kGlobalDogleg = 2;

template <class Record, std::size_t N>
void CopyToWords(const Record& r, ULong (&words)[N]) {
  // The build stops if the record and the word array differ in size, so adding a field forces the
  // word count to be changed with it.
  static_assert(sizeof(Record) == N * 4);
  std::memcpy(words, &r, sizeof(Record));
}

template <class Record, std::size_t N>
void CopyFromWords(Record& r, const ULong (&words)[N]) {
  static_assert(sizeof(Record) == N * 4);
  std::memcpy(&r, words, sizeof(Record));
}
}  // namespace

void PackageSquad::Init() {
  // Role and range are not set here; for a new list entry they are 0 because Add clears the whole
  // record first.
  leader = 0;
  squadNum = 0;
  target = 0;
  formation = 0;
  takeOffTime = 0;
  legTime = 0;
  takeOffWP = 0;
  landingWP = 0;
  aircraft = 0;
  state2 = 0;
  diaryLink = -1;
}

SLong TypeRangeValue(SLong squadNumOrType) {
  SLong type = squadNumOrType;
  // Values from 64 on are squadron numbers and are turned into the squadron's aircraft type;
  // smaller ones are taken as a type already. An unknown squadron or type gives 0.
  if (type >= 64) {
    if (SquadNumSide(type) == 255) return 0;
    const ::Squadron* unit = Node_Data[type];
    if (unit == nullptr || unit->number == 0) return 0;
    type = unit->AircraftType();
  }
  if (type < 0) return 0;
  const VehicleInit* t = Vehicle_Manager.GetType(type);
  return t == nullptr ? 0 : t->MaxIntFuel();
}

void PackageSquad::SetSquadron(SLong unitNum) {
  // The field holds one byte, while the lookups below use the full number.
  squadNum = static_cast<UByte>(unitNum);
  const ::Squadron* unit = Node_Data[unitNum];
  const UWord home = unit == nullptr ? 0 : unit->airfield;
  const bool led = leader != 0 && leader != UID_NULL;
  if (led) {
    if (InfoAirGrp* lead = PackageLeaderRecord(leader)) {
      lead->type.SetValue(unitNum);
      // Only a loaded airfield gives a point; an unplaced leader starts from it when written.
      if (home != 0) {
        ExprHolder at;
        at.MakeUIDPosition(home);
        Coords3D p{};
        if (at.EvalPosition(p) == EXPR_DONE) {
          // The last position is set together with the current one so that the two agree after the
          // move.
          lead->World = p;
          lead->lastX = p.X;
          lead->lastY = p.Y;
          lead->lastZ = p.Z;
        }
      }
    }
  }
  if (home != 0) {
    // Both ends of the route are tied to the squadron's home airfield; without a home they keep
    // their old target.
    for (const UWord wp : {takeOffWP, landingWP}) {
      if (InfoWaypoint* w = PackageWaypoint(wp)) w->target.SetValue(home);
    }
  }
  // A squad without a leader gets a fixed marker instead of a range, so the tank size is not
  // looked up.
  if (!led) {
    range = kSquadNoLeaderRange;
    return;
  }
  // A type file may give any tank size: the product is held within the field.
  const int64_t r = static_cast<int64_t>(TypeRangeValue(unitNum)) * kSquadRangeScale;
  range = static_cast<SLong>(std::clamp<int64_t>(r, 0, std::numeric_limits<SLong>::max()));
}

void PackageSquad::ToWords(ULong (&words)[SQUAD_ENTRY_WORDS]) const {
  CopyToWords(*this, words);
}

void PackageSquad::FromWords(const ULong (&words)[SQUAD_ENTRY_WORDS]) {
  CopyFromWords(*this, words);
}

void Raid::Assign(const Raid& from) {
  // The top three bits of this byte belong to the receiving raid and must be saved before the copy
  // overwrites them. A raid with 0xA3 that is assigned one with 0x47 ends up with 0xA7.
  const UByte keep = static_cast<UByte>(response[1] & 0xE0);
  *this = from;
  response[1] = static_cast<UByte>(keep | (from.response[1] & 0x1F));
}

void Raid::ToWords(ULong (&words)[RAID_RECORD_WORDS]) const {
  CopyToWords(*this, words);
}

void Raid::FromWords(const ULong (&words)[RAID_RECORD_WORDS]) {
  CopyFromWords(*this, words);
}

PackageSquad& PackedList::Entry(int n) {
  // An empty list hands out a spare record, zeroed on each call, so callers always get a valid
  // reference but writes to it do not reach the list. Otherwise the index is clamped: 9 in a list
  // of three gives the last entry, -1 the first.
  if (entries_.empty()) {
    std::memset(&spare_, 0, sizeof spare_);
    return spare_;
  }
  const int last = Count() - 1;
  return entries_[static_cast<std::size_t>(n < 0 ? 0 : (n > last ? last : n))];
}

const PackageSquad& PackedList::Entry(int n) const {
  if (entries_.empty()) {
    std::memset(&spare_, 0, sizeof spare_);
    return spare_;
  }
  const int last = Count() - 1;
  return entries_[static_cast<std::size_t>(n < 0 ? 0 : (n > last ? last : n))];
}

void PackedList::RemoveLast() {
  // The grown mark stays, so a list cut back to one squad still reports class 2 until
  // ShrinkToSingle is called.
  if (!entries_.empty()) entries_.pop_back();
}

void PackedList::ShrinkToSingle() {
  if (entries_.size() != 1) return;
  entries_.shrink_to_fit();
  grown_ = false;
  storedMask_ = 4095;
}

PackageSquad* PackedList::Add(UWord leaderUID) {
  // A full list returns null. Adding may move the entries in memory, so pointers and references to
  // earlier entries must not be kept across this call.
  if (Count() >= PACKED_LIST_MAX) return nullptr;
  if (Count() >= 1) grown_ = true;
  PackageSquad& e = entries_.emplace_back();
  // Clears padding as well as fields, so the word copies of a record hold no stray bytes.
  std::memset(&e, 0, sizeof e);
  e.Init();
  e.leader = leaderUID;
  return &e;
}

void PackedList::Free() {
  entries_.clear();
  entries_.shrink_to_fit();
  storedMask_ = 0;
  grown_ = false;
}

bool PackedList::SetStoredMask(ULong mask) {
  // Once the list has grown, its mask is worked out from the first entry's aircraft count, so a
  // stored one is refused.
  if (grown_) return false;
  storedMask_ = mask;
  return true;
}

ULong PackedList::AircraftMask() const {
  if (entries_.empty()) return 4095;
  if (!grown_) return storedMask_;
  // One low bit per aircraft: three aircraft give 7, twelve give 4095.
  return (1u << entries_[0].AircraftCount()) - 1;
}

ULong PackedList::SquadMask(int n) const {
  if (n == 0) return AircraftMask();
  return (1u << Entry(n).AircraftCount()) - 1;
}

int PackedList::IndexOf(const PackageSquad& entry) const {
  if (entries_.empty()) return -1;
  // Compares addresses, not contents: a copy of an entry is not found and gives -1.
  const std::ptrdiff_t i = &entry - entries_.data();
  return i >= 0 && i < Count() ? static_cast<int>(i) : -1;
}

int PackedList::SizeClass() const {
  if (entries_.empty()) return 0;
  // A grown list is at least class 2 even with one entry left. Four squads are class 2, five class
  // 3, eleven class 4 and thirty-two class 5.
  if (!grown_) return 1;
  for (int c = 2; c <= 5; ++c) {
    if (Count() <= kClassCapacity[c]) return c;
  }
  return 5;
}

int Package::RaidCount() const {
  // Raid 0 begins at squad 0 whatever its first-squad byte says; from raid 1 on, the first record
  // not in use ends the raids.
  if (raids.empty() || (raids.size() == 1 && raids[0].firstSquad == RAID_UNUSED)) return 0;
  std::size_t n = 1;
  while (n < raids.size() && raids[n].firstSquad != RAID_UNUSED) ++n;
  return static_cast<int>(n);
}

void Package::SetBattleGlobals() const {
  SetGlobalVar(kGlobalTakeOff, takeOff);
  SetGlobalVar(kGlobalDogleg, dogleg);
  // Each target gets its own global, numbered upwards from the first; the values stay until
  // another package sets its own.
  for (int t = 0; t < PACKAGE_TARGETS; ++t) {
    SetGlobalVar(kGlobalFirstTarget + static_cast<ULong>(t),
                 targets[static_cast<std::size_t>(t)].uid);
  }
}

void PackageList::ClearPackage(int n) {
  // An index outside the table is ignored. Only the fields listed here are reset; the others keep
  // their values.
  if (n < 0 || n >= PACKAGE_COUNT) return;
  Package& p = pack[static_cast<std::size_t>(n)];
  p.raids.clear();
  p.raids.shrink_to_fit();
  p.squads.Free();
  p.lowWord = 0;
  p.numWaypoints = 0;
  p.takeOff = 0;
  p.dogleg = 0;
  p.route = 0;
  p.status = 0;
  for (TargetRef& t : p.targets) t.Set(0);
}

void PackageList::ClearAll() {
  for (int n = 0; n < PACKAGE_COUNT; ++n) ClearPackage(n);
  // Settings in the state block such as the player's side and the fuel warning switch are left
  // alone.
  state.LWRaidCounter = 0;
  state.RAFRaidCounter = 0;
  state.PrevPackage = 0;
  state.CurrPackage = 0;
  state.PrevRaid = 0;
  state.CurrRaid = 0;
  state.PackageSelected = 0;
}

int PackageList::IndexOf(const Package& p) const {
  const std::ptrdiff_t i = &p - pack.data();
  return i >= 0 && i < PACKAGE_COUNT ? static_cast<int>(i) : -1;
}

namespace packages {
void ResetForTests() {
  for (Package& p : Campaign_Packages.pack) p = Package{};
  Campaign_Packages.state = PackageStateBlock{};
}
}  // namespace packages
