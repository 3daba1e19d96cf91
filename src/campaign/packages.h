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
  // The nine stored words, and back.
  void ToWords(ULong (&words)[SQUAD_ENTRY_WORDS]) const;
  void FromWords(const ULong (&words)[SQUAD_ENTRY_WORDS]);
};
static_assert(sizeof(PackageSquad) == SQUAD_ENTRY_BYTES);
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
  // Entry n; an index at or past the count gives the last entry. The list must not be empty.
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

  std::vector<PackageSquad>& Entries() { return entries_; }
  const std::vector<PackageSquad>& Entries() const { return entries_; }

 private:
  std::vector<PackageSquad> entries_;
  ULong storedMask_ = 0;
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
};

// The state block after the 512 packages (stored as 22 bytes in the order of the fields).
struct PackageStateBlock {
  UByte RAFCommanded = 0;
  UByte LWCommanded = 0;
  SLong PlayerSide = 0;  // 1 RAF, 2 Luftwaffe
  SLong LWRaidCounter = 0;
  SLong RAFRaidCounter = 0;
  SByte PrevPackage = 0;
  SByte CurrPackage = 0;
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

  std::array<Package, PACKAGE_COUNT> pack;
  PackageStateBlock state;
};

// The campaign's package list (one for the program).
extern PackageList Campaign_Packages;

namespace packages {
// Every package empty, the state block as at start-up.
void ResetForTests();
}  // namespace packages
