#pragma once
// The campaign's raid packages: 512 package records of both sides and the state block after them.
// A package names the squadrons or Gruppen that fly it (its squad list), its targets, its route
// and its times; its raid table cuts the squad list into the formations the enemy plots.
//
// The package file and the campaign save store the list as one stream (package_file.h); the
// battlefield writer (battlefield_writer.h) turns each package in use into a battlefield, and the
// campaign loader (persons4.h) reads those back into records that the packages point to.
//
// No lock: the list belongs to the thread that runs the campaign (the UI thread); the 3D world
// reads it only while a load runs on that thread.

#include <array>
#include <bit>
#include <cstddef>
#include <vector>

#include "core/types.h"
#include "world/info_records.h"

struct Squadron;

namespace Profile {
// A set of acceptable aircraft types (TypeRuleBits), plus for the RAF option bits (unit_search.h).
using BetterRule = ULong;
}  // namespace Profile

static_assert(std::endian::native == std::endian::little,
              "squad entries and raid records are kept in their stored byte order");

constexpr int PACKAGE_COUNT = 512;
constexpr int PACKAGE_TARGETS = 10;
// The battlefield global that holds a package's first target; the others follow it.
inline constexpr ULong kGlobalFirstTarget = 3;
constexpr int SQUAD_ENTRY_BYTES = 36;
constexpr int SQUAD_ENTRY_WORDS = SQUAD_ENTRY_BYTES / 4;
constexpr int RAID_RECORD_BYTES = 60;
constexpr int RAID_RECORD_WORDS = RAID_RECORD_BYTES / 4;
// A squad list holds at most this many entries; a package at most this many raids.
constexpr int PACKED_LIST_MAX = 96;
constexpr int PACKAGE_MAX_RAIDS = 32;
// A package's status when it is done: its squads are written without their leaders.
constexpr SLong PACKAGE_FINISHED = 23;
// Duties from this one on are the Luftwaffe's.
constexpr SLong LW_DUTY_FIRST = 8;
// Raid codes: 0x4000 | package << 5 | raid.
constexpr UWord RAID_CODE_BIT = 0x4000;
// Waypoints a package may hold, and all packages together; no route walk goes further.
constexpr int PACKAGE_MAX_WAYPOINTS = 180;
constexpr int ALL_PACKAGES_MAX_WAYPOINTS = 550;
// The air-group band whose UIDs name package squads.
constexpr UWord PACKAGE_UID_BAND = 0x1200;
// The first squad of a raid record that is not in use (and that ends the table).
constexpr UByte RAID_UNUSED = 255;

// One squad of a package: 36 bytes in the stored order (the package file writes them as nine
// 32-bit words).
struct PackageSquad {
  UWord leader;       // UID of the squad's lead air group; 0 = empty entry
  UByte squadNum;     // the unit: a squadron (64..119) or a Gruppe (160..231)
  SByte target;       // target slot 0..9; -1 an escort not tied to a target; -3 return escort
  UWord formation;    // bits 0-5 the formation type, higher bits the place in the escort
  UByte role;         // role, numbered like the duties; role & 0xF8 is the role group
  UByte options;      // bit 2 tie to the leader's attack block, bit 7 broken off
  SLong takeOffTime;  // seconds of the day
  SLong legTime;      // a second route time, seconds of the day
  SLong range;        // the squad's range (fuel), type range x 1000
  UWord takeOffWP;    // UID of the take-off waypoint
  UWord landingWP;    // UID of the landing waypoint
  ULong aircraft;     // bits 0-3 aircraft, 4-7 still in the air, 8-28 tallies
  SLong diaryLink;    // -1 = none
  UByte status;       // progress: 13 taking off .. 23 finished
  UByte state2;       // a second map-movement byte
  UWord spare;

  // Bits 0-3 and 4-7 of the aircraft word.
  SLong AircraftCount() const { return static_cast<SLong>(aircraft & 0xF); }
  SLong InAirCount() const { return static_cast<SLong>((aircraft >> 4) & 0xF); }
  // Leader, unit, target, formation, times, waypoints, aircraft and state2 cleared; the diary link
  // -1; role, options, range and status kept.
  void Init();
  // Puts the unit into the entry: the leader record (when the leader UID is valid) takes the
  // unit and starts at the unit's home airfield, the take-off and landing waypoints (when made)
  // target the airfield, and range becomes the unit's type range x 1000 (50000000 without a
  // leader).
  void SetSquadron(SLong squadNum);
  // The formation code, also set as the leader record's formation value.
  void SetFormation(UWord code);
  // A finished squad (23) takes only statuses below 12. From 8 on the unit's record follows:
  // above 12 its status is s (its activity lowered to 5 from 6 up); 8 to 12 give 9 for a unit in
  // 0, 1, 2 or 9, 11 for one in 6 or 11, else 10.
  void SetStatus(UByte s);
  // The unit's record; null for an empty entry.
  ::Squadron* Squadron() const;
  // The nine stored words, and back.
  void ToWords(ULong (&words)[SQUAD_ENTRY_WORDS]) const;
  void FromWords(const ULong (&words)[SQUAD_ENTRY_WORDS]);
  // Timing (package_timing.cpp): the first free 5-second take-off slot of the unit's airfield
  // at or after wanted - lead - the station's time offset, stored in the entry and its take-off
  // waypoint; the alert time (take-off less the unit's readiness delay).
  SLong ChooseTakeOffTime(SLong wanted, SLong lead);
};
static_assert(sizeof(PackageSquad) == SQUAD_ENTRY_BYTES);

// The range of a squad without a leader: one that never runs short.
inline constexpr SLong kSquadNoLeaderRange = 50000000;
// A squad's range is its type's range value times this.
inline constexpr SLong kSquadRangeScale = 1000;

// The range value of an aircraft type (a unit number of 64 or more is first turned into its
// unit's type): the type's full internal tanks (MaxIntFuel, in the units of its fuel fields), so
// that the squad's range (x 1000) is the fuel a sortie starts with in the units the fuel checks
// burn per leg (LegFuel) and compare with it. 0 for an unknown unit or type.
SLong TypeRangeValue(SLong squadNumOrType);
// The fuel a squad of the unit needs to fly from the point home: the fuel per leg of the fuel
// checks (LegFuel) for the leg from the point to the unit's home airfield on the ground, for the
// unit's aircraft type. 0 for an unknown unit, airfield or type.
SLong LegFuelHome(const Coords3D& from, SLong squadNum);
static_assert(offsetof(PackageSquad, range) == 16 && offsetof(PackageSquad, takeOffWP) == 20 &&
              offsetof(PackageSquad, aircraft) == 24 && offsetof(PackageSquad, diaryLink) == 28 &&
              offsetof(PackageSquad, status) == 32);

// One raid of a package: 60 bytes in the stored order.
struct Raid {
  UWord number;       // raid number, 0 = not yet numbered; in the table's end record the count
  UByte firstSquad;   // 255 = not in use (the end of the table)
  UByte detection;    // 0 = not detected, 0x40 detected or own
  UByte response[4];  // response and detection data
  SLong diaryLink;
  SLong samples[4][3];  // position samples: x, time stamp (-1 never), z

  // Copies the stored record in; of byte 5 only the low 5 bits are taken, the top 3 bits of this
  // record's byte are kept.
  void Assign(const Raid& from);
  void ToWords(ULong (&words)[RAID_RECORD_WORDS]) const;
  void FromWords(const ULong (&words)[RAID_RECORD_WORDS]);
};
static_assert(sizeof(Raid) == RAID_RECORD_BYTES);

// The squad list of a package. It grows through five size classes (capacities 1, 4, 10, 31, 96);
// only a list of the first class, a single squad, keeps a stored aircraft mask.
class PackedList {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  // Entry n; an index at or past the count gives the last entry; an empty list gives a zeroed
  // spare entry (writes to it are lost).
  PackageSquad& Entry(int n);
  const PackageSquad& Entry(int n) const;
  // Appends a cleared entry with the leader; null (nothing added) when the list holds 96.
  PackageSquad* Add(UWord leaderUID);
  // Frees the entries (and the stored mask).
  void Free();
  // Only for a list of the first class (one entry or none made yet): stores the mask.
  bool SetStoredMask(ULong mask);
  // 4095 for an empty list; the stored mask for a single entry; else (1 << entry 0's aircraft
  // count) - 1.
  ULong AircraftMask() const;
  // For n = 0 the list's mask, else (1 << entry n's aircraft count) - 1.
  ULong SquadMask(int n) const;
  int IndexOf(const PackageSquad& entry) const;
  // The size class of the block the list would hold (0 when empty, 1 to 5).
  int SizeClass() const;
  // Drops the last entry.
  void RemoveLast();
  // A list left with one entry goes back to the first class, its stored mask 4095.
  void ShrinkToSingle();

  std::vector<PackageSquad>& Entries() { return entries_; }
  const std::vector<PackageSquad>& Entries() const { return entries_; }

 private:
  std::vector<PackageSquad> entries_;
  ULong storedMask_ = 0;
  mutable PackageSquad spare_{};
  // True once the list has grown past the first class: the stored mask is gone.
  bool grown_ = false;
};

// A package's target slot: the UID as last resolved, a word left alone, the owner group (or the
// UID itself when the target has no group; 0 = empty slot), the first UID of the target's band
// (0 without a group) and how many items of the group lie in the band before the target.
// Set, Encode and Resolve live with the group renumbering (package_refs.h).
struct TargetRef {
  UWord uid = 0;
  UWord second = 0;
  UWord group = 0;
  UWord band = 0;
  UWord index = 0;

  // Stores the UID, then Encode.
  void Set(UWord newUID);
  // Group, band and index from the UID and the active UID table.
  void Encode();
  // The UID again from group, band and index.
  void Resolve();
  bool operator==(const TargetRef&) const = default;
};

// The escort positions (and other roles 8 to 39) a package uses: bit role - 8 for each.
struct RoleSet {
  ULong bits = 0;

  void Add(int role) { SetBit(role - 8); }
  void Remove(int role) { ClearBit(role - 8); }
  bool Has(int role) const { return TestBit(role - 8); }
  void SetBit(int n) {
    if (n >= 0 && n < 32) bits |= 1u << n;
  }
  void ClearBit(int n) {
    if (n >= 0 && n < 32) bits &= ~(1u << n);
  }
  bool TestBit(int n) const { return n >= 0 && n < 32 && ((bits >> n) & 1u) != 0; }
  int Count() const { return std::popcount(bits); }
  RoleSet operator&(const RoleSet& o) const { return RoleSet{bits & o.bits}; }
  bool operator==(const RoleSet&) const = default;
};

// What an intercept may still spend of each aircraft type, by type number (0..12).
constexpr int TYPE_BUDGET_TYPES = 13;
using TypeBudget = std::array<SLong, TYPE_BUDGET_TYPES>;

struct Package : PackageRecord {
  std::vector<Raid> raids;  // the raid table with its end record; empty when none
  SLong diaryLink = 0;
  PackedList squads;
  UWord lowWord = 0;       // flags and route status
  UWord numWaypoints = 0;  // the in-use word: 0 = no battlefield
  SLong takeOff = 0;       // UID of the take-off point (battlefield global 1)
  std::array<TargetRef, PACKAGE_TARGETS> targets{};
  SLong dogleg = 0;      // UID of the dog-leg point (battlefield global 2)
  ULong route = 0;       // UID of the route's first waypoint, 0 = none
  SLong targetTime = 0;  // seconds of the day
  SLong timeOffset = 0;
  SLong duty = 0;    // below 8 RAF duties, 8 and above Luftwaffe duties
  SLong status = 0;  // 0 = free; 23 = finished

  // lowWord and numWaypoints as one word (numWaypoints the high half), and back.
  ULong WaypointWord() const {
    return static_cast<ULong>(lowWord) | static_cast<ULong>(numWaypoints) << 16;
  }
  void SetWaypointWord(ULong w) {
    lowWord = static_cast<UWord>(w);
    numWaypoints = static_cast<UWord>(w >> 16);
  }
  // Raid records up to the first not in use (the end record not counted).
  int RaidCount() const;
  // Copies battlefield globals 1 and 2 (take-off, dog-leg) and the ten target UIDs (3 to 12).
  void SetBattleGlobals() const;
  bool IsLuftwaffe() const { return duty >= LW_DUTY_FIRST; }

  // Squad queries. A role group compares role & 0xF8.
  // The highest index whose leader is uid.
  bool FindSquadByLeader(ULong uid, int& n) const;
  // The first index of (or not of) the role's group; the count when none.
  int FirstOfRole(int role) const;
  int FirstNotOfRole(int role) const;
  // Over the entries with a leader: all in status s (and at least one), some in status s; the
  // attack forms look only at roles up to 15.
  bool AllSquadsInStatus(int s) const;
  bool AnySquadInStatus(int s) const;
  bool AnyAttackSquadInStatus(int s) const;
  bool AllAttackSquadsInStatus(int s) const;
  // Some squad of the role's group has options exactly 4.
  bool RoleHasOption4(int role) const;
  // The highest squad whose unit's aircraft type with bit 0 cleared is type: its option level
  // (5 for code 0, else code - 1) and its low option bits; 0 when none.
  int TypeOptionLevel(SLong type) const;
  int TypeOptionLow(SLong type) const;
  // Escort ties and the aircraft types the package holds, as flag bits.
  int TypeFlags() const;
  // 12 for no squads; else 4, +1 fighters of bin 0, +2 of bin 1, +8 unless one aircraft in all.
  int CompositionFlags() const;
  // The aircraft in the air of raid r's squads the enemy has seen.
  int SeenAircraftOfRaid(int r) const;
  // The UID of squad n's target slot; 0 for an entry whose target is no slot (escorts).
  UWord TargetOfSquad(int n) const;
  // The raid squad n belongs to, and the last squad of raid r.
  int RaidOfSquad(int n) const;
  int LastSquadOfRaid(int r) const;
  // Waypoints found along the route (at most 550 are walked).
  int CountWaypoints() const;

  // The raid table remade for the squads (old raid 0's number, detection and start kept), then
  // BuildRaids(false, false); the number of raids.
  int ResizeRaids();
  // The squads cut into raids, for an RAF player's view of a Luftwaffe package; never past the
  // table's last record or raid 31. The number of raids.
  int BuildRaids(bool splitByTarget, bool splitDetached);
  // Entries a and a+1 exchanged, with the route's squad indexes and the raid starts.
  void SwapSquads(int a);
  // Entry n removed: its leader and waypoints freed, its unit released when no package holds it;
  // the new count.
  int RemoveSquadEntry(int n);

  // Status and end (package_status.cpp): the status from the squads' (releasing what is over
  // once a squad has finished); squad n released; the package ended.
  void UpdateStatus();
  void ReleaseSquad(int n);
  void Finish();
  // Building a package (package_build.cpp). Strengths: positive aircraft, negative units.
  // The unit committed as a new squad at the end of the list, with its leader record, take-off
  // and landing waypoints; the unit, or 0 when nothing was added.
  SLong AddSquad(SLong count, int role, SLong slot, SLong squadNum);
  // The nearest suitable unit found and added; its SquadNum or 0.
  SLong AddUnit(SLong count, int role, SLong slot, Profile::BetterRule rule, SLong partner);
  // Squadrons, or Gruppen and their Staffeln, for the strength within the side's room; the
  // number of units added.
  int AddSquadsForStrength(SLong strength, int role, SLong firstUnit, Profile::BetterRule rule,
                           TypeBudget* budget);
  // The standard route's common waypoints; the first waypoint's UID (0 when refused).
  ULong BuildStandardRoute(SLong altitude);
  // The target waypoints of slot index (-1: the escorts' patrol pair); the last made, or 0.
  ULong MakeTargetWaypoints(int index, SLong duty, SLong altitude);
  // Extra targets (the list ends at 0) into slots 1 to 4.
  void AddTargets(const UWord* list, SLong altitude);
  // Squad n's take-off and landing waypoints; the route's head.
  ULong MakeSquadEnds(int n, SLong squadNum);
  // The escort groups of a raid; the position set left.
  ::RoleSet AddRaidGroups(SLong attached, SLong detached, SLong returning,
                          Profile::BetterRule flags, ::RoleSet set, SLong altitude,
                          TypeBudget* budget);
  // The dialogs' strength edits.
  void SetUnitStrength(int roleGroup, SLong n);
  bool RefillLoneFamily(int kind);
  void SetFamilyStrength(int familyBits, SLong oldCount, SLong newCount, SLong aircraft);
  void SetAttackType(int typeNumber);

  // Editing services (package_edit.cpp).
  void RebuildRaids(::RoleSet& out, ::RoleSet in);
  ::RoleSet AssignEscorts(int group, ::RoleSet set);
  int RemoveSquad(int role);
  void RemoveSquadsOfRole(int role, int n);
  void RemoveSquadsByClass(int flags, int n);
  void SetRoleStrength(int role, SLong current, SLong requested, SLong aircraft);
  void SetRoleOptions(int group, UByte options);
  void AssignAttackTargets(int targetCount);
  void RecountTargets();
  ::RoleSet RoleSet() const;
  UWord ChooseTakeOff();
  void RecallSquads();
  void SetRouteGlobals();

  // Formations inside the package (package_forms.cpp).
  ::RoleSet FormRAFPackage(::RoleSet set);
  ::RoleSet FormFlights(int group, ::RoleSet set);

  // Timing (package_timing.cpp). Waypoint times hold times relative to a squad's take-off while
  // a schedule is computed, times of day after it; EXPR_UNSET when not set.
  // Squad i's route times from its take-off; the outs its Initial Point and fighter rendezvous
  // times (0 when not met, -1 for a Return escort).
  void SquadRouteTimes(int i, SLong& ipTime, SLong& rendezvousTime);
  // The earliest time over the Initial Point from now; the rendezvous time and critical squad.
  SLong PlanTimes(SLong& rendezvousTime, int& criticalSquad);
  // Every waypoint and squad timed for a rendezvous at t; the earliest alert time.
  SLong ScheduleRoute(SLong rendezvousTime);
  // Globals set and positions evaluated, so that the route can be measured.
  void PrepareRoute();
  bool StartsInFuture();
  bool CanStillLaunch();
  // The package moved to the wanted target time (or its earliest), pushed while it could no
  // longer launch, its estimate placed and its fuel checked; the earliest alert time.
  SLong Reschedule(SLong wantedTime, int mode, bool keep);

  // Route and fuel checks (fuel_checks.cpp). fuelLimited is bit 0 of lowWord, routeStatus its
  // high byte.
  bool FuelLimited() const { return (lowWord & 1u) != 0; }
  UByte RouteStatus() const { return static_cast<UByte>(lowWord >> 8); }
  bool SquadFuelCheck(int i, SLong slot, ULong waypoint, SLong& minutesAt, SLong& minutesLeft);
  double SquadFuelMinutes(int i);
  SLong CheckRoutes(ULong waypoint, SLong& attackMinutes, SLong& escortMinutes, bool useSlots);
  bool PlaceBreakOff(SLong distance);
  bool RemoveBreakOff();

  // The planners' formation and type options (directive_packages.cpp): every squad of the role
  // group, or whose class type is of the family (0 Spitfires, 2 Hurricanes, else the type),
  // gets the option ORed into its formation word with bits 3-5 cleared.
  void SetFormationOption(int group, UWord option);
  void SetTypeOptions(SLong family, UByte options, UWord formationOption);

  // Intercept estimates (intercept_estimate.cpp).
  bool PlaceEstimatedLocation(int mode, bool predict);
  // The package turned into an intercept of the new target (a patrol's target branch rebuilt on
  // it) and rescheduled; the number of route waypoints.
  int ConvertToIntercept(UWord newTarget);
};

// The route's waypoint records, reached by UID; null for a UID that names none.
InfoWaypoint* PackageWaypoint(ULong uid);
// The leader of a squad as the campaign keeps it: an air-group record; null for none.
InfoAirGrp* PackageLeaderRecord(ULong uid);

// The state block after the 512 packages (stored as 22 bytes in the order of the fields).
struct PackageStateBlock {
  UByte RAFCommanded = 0;
  UByte LWCommanded = 0;
  SLong PlayerSide = 0;  // 1 RAF, 2 Luftwaffe
  SLong LWRaidCounter = 0;
  SLong RAFRaidCounter = 0;
  // Any package can be current; the stored byte holds -1 for those above 127.
  SWord PrevPackage = 0;
  SWord CurrPackage = 0;
  UByte PrevRaid = 0;
  UByte CurrRaid = 0;
  SLong PackageSelected = 0;
  UByte NoBingoWarning = 0;  // not stored
};

class PackageList {
 public:
  // Frees package n's raid table and squad list and empties it; duty, times and diary link stay.
  void ClearPackage(int n);
  // Every package emptied, the counters and selection cleared (the sides stay).
  void ClearAll();
  // The index of a package of this list; -1 for any other.
  int IndexOf(const Package& p) const;
  Package* At(int n) {
    return n >= 0 && n < PACKAGE_COUNT ? &pack[static_cast<std::size_t>(n)] : nullptr;
  }

  // The lowest free package; when all are in use the lowest without a route; -1 when none.
  int FindFreePackage() const;
  // The package (and squad) a UID names: a raid code (false for a raid outside the package's
  // table), or the leader of a squad through its record's package.
  bool FindUID(ULong uid, int& package, int* squad) const;
  // The raid code of package p, raid r.
  static UWord RaidCode(int p, int r) {
    return static_cast<UWord>(RAID_CODE_BIT | (p & 0x1FF) << 5 | (r & 0x1F));
  }
  // The printf format of a package's map label: "F%03i" for an RAF duty, "R%03i" for a
  // Luftwaffe package seen by a Luftwaffe player, for an RAF player "X%03i", "H%03i" once the raid
  // is detected.
  const char* LabelFormat(int package, int raid) const;
  // The intelligence label code of two UIDs.
  SLong LabelCode(ULong uidA, ULong uidB) const;
  // The sum of every package's waypoint count; room for one more in package n.
  int TotalWaypoints() const;
  bool RoomForWaypoint(int n) const;
  // The first package not finished holding the unit, and its highest entry of it.
  bool FindPackageOfSquadron(int squadNum, int& package, int& squad) const;
  // The last package and slot whose target is uid; the outs unchanged when none.
  void FindTargetSlot(ULong uid, int& package, int& slot) const;

  // Statistics for the planner. side 1 the RAF's squads, else the Luftwaffe's (see the source).
  int CountSquads(int side) const;
  int LargestRAFPackage() const;
  bool AnyRaidOnFlaggedTarget() const;
  UByte MaxTargetLevel(ULong low, ULong high) const;
  bool TargetLevelMedium(ULong low, ULong high) const;
  bool TargetLevelHigh(ULong low, ULong high) const;
  // Package n deleted: the selection cleared when it was current, finished and emptied.
  void DeletePackage(int n);
  // The raids at a mission's start (package_status.h).
  SLong MissionStartRaids();
  bool EscortBalance(int& heavy) const;

  // A new package against the target (package_build.cpp): its index, or -1 when no unit or no
  // free package could be had.
  int MakePackage(UWord target, int side, SLong duty, SLong strength, Profile::BetterRule rule,
                  SLong altitude, TypeBudget* budget);

  // Raid numbers: the Luftwaffe counter of an RAF player as the clock sets it at the hour, (hour
  // mod 10) x 100, + 50 from 16:00; the clock step that applies it; the next number of a side.
  static SLong RaidCounterAt(SLong timeOfDay);
  void RaidCounterClockStep(SLong previousTime, SLong timeOfDay);
  SLong NextRaidNumber(bool luftwaffe);

  std::array<Package, PACKAGE_COUNT> pack;
  PackageStateBlock state;
};

// The campaign's package list (one for the program).
extern PackageList Campaign_Packages;

namespace packages {
// Every package empty, the state block as at start-up.
void ResetForTests();
}  // namespace packages
