#pragma once
// The campaign's node tables: the RAF squadrons, the Gruppen and their Geschwader, the node
// records of targets, airfields, detection sites and factories, and the tracked convoys. They are
// filled from the tree's built-in tables (through the node-table cache) and from saves; tests fill
// them by hand.
//
// No lock: the tables belong to the thread that runs the campaign.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "campaign/intel_messages.h"
#include "core/file_num.h"
#include "core/types.h"

// A squadron (RAF, units 64 to 119; 34 bytes in the tables) or Gruppe (Luftwaffe, units 160 to
// 231; 23 bytes). The first seven members keep the order the battlefield side fills them in.
struct Squadron {
  UByte number = 0;         // byte 0: squadNum
  SLong aircraftType = 0;   // RAF: byte 21; Gruppe: its Geschwader's type (set when read)
  UByte aivalue = 0;        // byte 7: morale, 200 neutral
  UByte skill = 0;          // byte 8: pilotSkill, the pilots' average
  UWord airfield = 0;       // word at 9: homeUID, the unit's airfield
  UWord codebase = 0;       // word at 18: base of its marking codes
  ULong flags = 0;          // in memory only
  UWord leaderName = 0;     // word at 1: string id of the commanding officer
  UWord successorName = 0;  // word at 3
  UByte carried5 = 0;       // byte 5
  UByte leaderSkill = 0;    // byte 6
  UByte pilots = 0;         // byte 11
  UByte serviceable = 0;    // byte 12
  UByte repairShort = 0;    // byte 13
  UByte repairLong = 0;     // byte 14
  UByte aircrewLost = 0;    // byte 15
  UByte status = 0;         // byte 16: 0 released, 1..6 timed, 2 normal, 24 grounded
  UByte activity = 0;       // byte 17: activity of the day, 4..9
  UByte statusTimer = 0;    // byte 20, RAF: clock steps left in a timed state
  UByte wader = 0;          // byte 20, Gruppe: index of its Geschwader
  UByte gruppeNumber = 0;   // byte 21, Gruppe: 0..2 (I, II, III)
  UByte ordinal = 0;        // byte 22, RAF: 1..53 in table order
  UByte notArrived = 0;     // byte 22, Gruppe: 100 until it joins, then 0 when free
  UWord moveToUID = 0;      // word at 28, RAF: airfield it moves to at the next period end
  UWord groundedMark = 0;   // word at 30, RAF: 0x0FFF while grounded, else committed places

  static constexpr UByte STATUS_GROUNDED = 24;
  static constexpr UWord REST_AIRFIELD = 0x337E;

  bool IsRAF() const { return number < 159; }
  SLong AircraftType() const { return aircraftType; }
  SLong RAFAircraftType() const { return aircraftType; }
  bool IsUnavailable() const { return IsRAF() ? groundedMark != 0 : notArrived != 0; }
  bool NotExcluded() const { return number != 107 && number != 115 && number != 116; }
  // 0 ready .. 2 worst.
  int ReadinessLevel() const;
  // A timed state runs down by steps clock steps; at its end states 1, 3, 5 move on.
  void TickStatus(SLong steps);
  // Event 0 new commander, 1 leader's skill, 2 pilots' skill, 3 morale; count times.
  void ApplyEvent(int kind, int count);
  // The recovery of the day's activity; then the activity is reset.
  void DailyRecovery();
  // Up to two pilots join when the unit has fewer than its aircraft want (unit_strength.cpp).
  static void AddReplacementPilots(Squadron& unit);

  // Names (string ids of the unit texts).
  std::string CallSign() const;
  std::string RAFNumberText() const;
  std::string NumberText() const;
  std::string ShortName() const;
  std::string FullName() const;
};

// Three Gruppen of a kind under one number (6 bytes in the tables).
struct Geschwader {
  UByte waderKind = 0;  // 0 J, 1 S, 2 Z, 3 K
  UByte waderNumber = 0;
  UByte luftflotte = 0;
  UByte aircraftType = 0;  // 6..12
  UByte arrivalDay = 0;    // days after the first day on which its Gruppen join
  UByte slowSupply = 0;
};

// SquadNumSide: 1 RAF, 2 Luftwaffe, 255 neither.
int SquadNumSide(SLong n);

// True for a record whose flag word has a bit of the mask; false for none.
bool SquadHasFlag(const Squadron* squadron, ULong mask);

// The node tables in registration order.
enum NodeTable : UByte {
  NT_SMALL,       // 26-byte records, no common part
  NT_TARGETS,     // first 78-byte table
  NT_SATELLITES,  // RAF satellite airfields, 107
  NT_SECTORS,     // RAF sector stations, 121
  NT_DETECTION,   // detection sites, 80
  NT_TARGETS2,    // second 78-byte table
  NT_INDUSTRY,    // 82-byte table
  NT_FACTORIES,   // 94
  NT_CONVOYS,     // 94 (kept in NodeData::convoys)
  NT_COUNT
};
struct NodeTableShape {
  int recordSize;
  ULong kindBits;
  int builtInCount;
};
const NodeTableShape& NodeTableShapeOf(NodeTable table);

// Kind bits ORed into a node's flags at registration.
constexpr ULong NODE_REGISTERED = 0x100;
constexpr ULong NODE_COMMON = 0x200;
constexpr ULong NODE_DETECTION = 0x400;
constexpr ULong NODE_CONVOY = 0x800;
constexpr ULong NODE_AIRFIELD = 0x1000;
constexpr ULong NODE_SATELLITE = 0x2000;
constexpr ULong NODE_SECTOR = 0x4000;
constexpr ULong NODE_INDUSTRY = 0x10000;
constexpr ULong NODE_PRODUCTION = 0x20000;
// An airfield's three attack battlefields (the battlefield side's "alternatives").
constexpr ULong ITEM_INFO_ALTERNATIVES = NODE_AIRFIELD;

// The campaign's node record of a target, an airfield, a site or a factory (NodeInfo).
struct ItemInfoRecord {
  ULong uid = 0;
  SLong kind = 0;
  UByte damage = 0;   // 0..120; bit 0: damaged since last counted
  ULong flags = 0;    // data bits and the kind bits
  UByte damage2 = 0;  // seenDamage: the other side's estimate, 255 unknown
  SLong x = 0;        // in memory only (convoys: bytes 78 and 82)
  SLong z = 0;
  SLong passed = -1;  // passed-waypoint count, -1 = not under way
  FileNum file = 0;   // battlefield (70)
  // attackBattlefield (74) and an airfield's two more (78, 82).
  std::array<FileNum, 3> alternatives{};
  // links: the UIDs of linked nodes (0 none).
  std::array<UWord, 5> secondaries{};
  SLong type = 0;
  SLong seenKind = 0;  // 0: as kind
  SLong seenType = 1;  // 1: as type
  std::array<SLong, 3> aimPoints{};
  std::array<UByte, 8> history{};  // bits 0..5 day, 6..7 level
  ULong descriptor = 0;            // bytes 58..61, carried
  UByte table = NT_TARGETS;
  // The table's own bytes beyond the common part (the whole record for the 26-byte table).
  std::vector<UByte> extra;

  // A table-specific byte or int32 at a record offset (0 when the record is shorter).
  UByte ByteAt(int offset) const;
  void SetByteAt(int offset, UByte value);
  SLong IntAt(int offset) const;
  void SetIntAt(int offset, SLong value);

  ItemInfoRecord* Master();
  ULong MasterUID() const;
  ItemInfoRecord* Linked();
  void InitSeen();
  // The damage of a report (Algorithms of the node damage); reporter 0 none, 0x3FFF silent.
  void SetDamage(SLong level, UWord reporter);
  void ApplyDamage(SLong level, bool exact, UWord reporter);
  void DamageAirfield(SLong level, SLong total, SLong part0, SLong part1, SLong total2,
                      UWord reporter);
};

// A tracked convoy (a 94-byte node record in the tables).
struct ConvoyRecord {
  ULong uid = 0;
  // The days it sails: up to eight day numbers; the first may be 0 (day 0), the list ends at the
  // next zero byte after the first (the record's bytes 62..69).
  std::array<UByte, 8> days{};
  ULong file = 0;
  SLong x = 0;
  SLong z = 0;
  SLong passed = -1;  // passed-waypoint count, -1 = not under way
  UByte damage = 0;
  SLong kind = 0;
  SLong type = 0;
  ULong flags = 0;
  UByte damage2 = 255;
};

class WorldDamageStore;

// The strength totals of the review dialogs.
struct StrengthTotals {
  std::array<SLong, 3> units{};  // by readiness level
  std::array<std::array<SLong, 3>, 2> unitsByClass{};
  SLong pilots = 0;
  SLong aircraft = 0;
  std::array<SLong, 2> aircraftByClass{};
  SLong serviceable = 0;
  std::array<SLong, 2> serviceableByClass{};
};

class NodeData {
 public:
  // The unit's record: squadrons 64 to 119, Gruppen 160 to 231; 0 to 62 the first unit of
  // that aircraft type. A unit missing from the tables gives a zeroed spare record; a number out
  // of range also writes the error line. Null only for an aircraft type no unit flies.
  Squadron* operator[](SLong squadNum);
  // The information record of a UID, or null (above 0x3FFF always null).
  ItemInfoRecord* ItemInfo(UWord uid);
  // The battlefield of a UID: 0 for UIDs of 0x4000 and more or without a record; with attack
  // (variant 1) an airfield gives one of its three attack battlefields at random (0 when that file
  // is already loaded), another node its attack battlefield; otherwise the record's battlefield.
  FileNum BattlefieldOf(UWord uid, SLong attack);
  FileNum ItemBattlefield(UWord uid, SLong variant) { return BattlefieldOf(uid, variant); }
  // BattlefieldOf, loaded into campaign records; the file number or 0.
  FileNum LoadItemBattlefield(UWord uid, SLong variant);

  // The tables as the campaign file and the node-table cache hold them: nine node tables, the
  // squadrons, Gruppen and Geschwader (each ended by its zero record), the two message lists.
  void WriteTables(std::vector<UByte>& out) const;
  // Reads them from data at pos into a temporary and takes them only when all of it is sound
  // (UIDs to 0x3FFF, records within the built-in counts, units numbered by position); false
  // changes nothing. pos moves past the tables.
  bool ReadTables(const std::vector<UByte>& data, std::size_t& pos);

  // The kind bits of every node, the convoys' passed counts -1, the UID index rebuilt.
  void RegisterTables();
  // Historic damage at a campaign start (seconds since the first day).
  void ApplyHistoricDamage(SLong seconds);
  // The detection sites' day-start report; true when at most six are above 70.
  bool NodeDamageReport();
  // 100 x destroyed / counted over [from, to) with type in [low, high]; 0 for none counted.
  SLong PercentDestroyed(UWord from, UWord to, SLong low, SLong high);
  SLong PercentSeenDamaged(UWord from, UWord to, SLong low, SLong high);

  // Extends list with the links of its members from start on, without repeats, to at most
  // limit UIDs; the new count.
  std::size_t CollectLinks(std::vector<UWord>& list, std::size_t limit, std::size_t start);

  void TickAllSquadrons(SLong seconds);
  void SetAllActivity(UByte value);
  SLong CountSquadronsAt(UWord uid);
  SLong CountSquadronsAtChain(ItemInfoRecord* node);
  SLong CountSquadronsBasedAt(UWord uid);
  void CountRAFStrength(StrengthTotals& totals, bool includeRest);
  // The Gruppen that have arrived by the day (days since the first day).
  void CountGruppenStrength(StrengthTotals& totals, SLong day);
  const Geschwader* GeschwaderOf(const Squadron& gruppe) const;

  // After a repair: every target of the store's key 0 measured and handed to its record.
  void UpdateTargetDamage(WorldDamageStore& store);

  // Unit strength over the days (unit_strength.cpp).
  // The RAF's weekly outputs from its factories.
  void UpdateProduction();
  // The unit that should receive the type next (0 none); changed: the receiver changes;
  // fillLevel: the serviceable count at which it is full.
  SLong ChooseDeliveryUnit(SLong type, bool quietGroup, bool& changed, SLong& fillLevel);
  // Chooses and records the receiver, telling of the change.
  void SetDeliveryUnit(SLong type, bool quietGroup);
  // The deliveries due by the campaign's time of day; seconds: the clock step.
  void DeliverAircraft(SLong seconds);
  void DayStartRepairs();
  void GruppenDayStart();
  void RotateThroughRestAirfield();

  // Day and period processing (campaign_day.cpp): the day start at 06:30, the period ends at
  // 11:00 and 16:00, the day end after sunset, and the two success counters of the day.
  void StartOfDay();
  void PeriodEnd(bool endOfDay);
  void EndOfDay();
  void CountSuccesses();
  // RAF squadrons of an airfield out of action grounded, those of a usable one back.
  void AirfieldOutRule(bool dayStart);
  // The Luftwaffe's strategy machine and the RAF's automatic readiness (directives.cpp).
  void LWStrategyStep();
  void RAFAutoReadiness();

  std::vector<Squadron> squadrons;  // RAF then Gruppen, in table order
  std::vector<Geschwader> geschwader;
  std::vector<ItemInfoRecord> items;  // node records, by table in registration order
  std::vector<ConvoyRecord> convoys;  // the tracked convoys, in table order
  // The intelligence messages and the map's day messages.
  IntelMessageList intelMessages;
  DayMessageList dayMessages;

  // Where the intelligence view looks: true shows the true values (RAF player, or the option).
  bool showTrue = true;

 private:
  Squadron spare_;
};

extern NodeData Node_Data;

// Debug dump of state that must match between two runs, appended to "ovmarto.txt": the label
// and the bytes in hex, sixteen to a line ("<NULL>" without data). With neither label nor data
// it writes the sync mark and closes the file.
void SyncDump(const char* label, const void* data, std::size_t length);
// The twin for a text line (label, then the text).
void SyncDump(const char* label, const char* text);

namespace node_data {
// The file the out-of-range error line is appended to ("test21.txt" in the working folder).
void SetErrorLogPath(const std::string& path);
// The sync dump's file ("ovmarto.txt" in the working folder).
void SetSyncDumpPath(const std::string& path);
void ResetForTests();
}  // namespace node_data
