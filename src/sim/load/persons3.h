#pragma once
// The 3D battlefield loader: built on the world and the instance while the instance is built, it
// turns the mission's battlefields into live world items (static items, ground groups, air
// groups and their routes), then closes the load with the spare aircraft and the player's
// aircraft. Built again when the instance goes, it frees the routes.
//
//   Persons3 loader(world, instance);
//   loader.LoadBattlefields(world);   // BeginLoad, each file of the sequence, EndLoad
//
// Items live in the world's UID table and sectors; the loader owns only its work tables. A
// damaged battlefield is reported by the reader and passed over; the loader stays usable. The
// loader's own checks, each reported naming the battlefield file: a static item placed off the
// map is left out; an aircraft, vehicle or waypoint off it (which others may refer to by then) is
// brought to the map's edge, and the loader aims only between points on the map; an air group of
// a type not loaded fails the load; a home base not loaded yet is none until it comes, and one
// that never comes is reported at the end; whatever the files made but never placed goes into the
// world at the end of the load, and waypoints of a route cut short are kept with the routes, so
// that the end of the session frees everything the load made.

#include <array>
#include <string>
#include <vector>

#include "core/types.h"
#include "world/bf_sequence.h"
#include "world/persons2.h"

class AirStruc;
class FormationItem;
class Inst3d;
class VehicleInit;
class World;
struct SquadronRecord;

class Persons3 : public Persons2 {
 public:
  // The spare-aircraft counters of one vehicle type (created once for the program).
  struct SagExpansionCounter {
    SLong lower = 1;
    SLong upper = 1000000;
    SLong middle = 0;
    SLong firstuid = 0;
    SLong numspares = 0;
    SLong numactive = 0;
    SLong word7 = 0;
    SLong insags = 0;
    SLong word9 = 0;
    static SLong totalexpanded;
  };
  static std::vector<SagExpansionCounter> sagexpcounts;
  // The spare table back to not made, no spares in use.
  static void ResetForTests();

  // Battlefield globals the loader reads and sets.
  static constexpr ULong G_FIRST_ITEM = 205;
  static constexpr ULong G_VEHICLE_POOL = 105;
  static constexpr ULong G_DAMAGED_TARGET = 199;
  static constexpr ULong G_DAMAGE_PERCENT = 81;
  static constexpr ULong G_PASSED_WAYPOINTS = 200;
  static constexpr ULong G_CONVOY_X = 201;
  static constexpr ULong G_CONVOY_Z = 202;
  static constexpr ULong G_DEFAULT_TYPE = 99;
  static constexpr ULong G_SKILL_MIN = 154;
  static constexpr ULong G_SKILL_MAX = 155;
  static constexpr SLong kFirstItemUnset = 0x3FFF;
  static constexpr int kFileTableBytes = 256;
  static constexpr int kSettingsSlots = 35;
  // Steps a walk along a route takes at most: no route has more waypoints than the UID table
  // has entries, so a route that a damaged file closed into a ring ends there.
  static constexpr SLong kMaxRouteSteps = 16383;

  Persons3(World* world, Inst3d* instance);
  ~Persons3() override;

  // The make steps.
  SLong LimitCount(ExprHolder& holder) override { return holder.Value(); }
  void make_item(InfoItem& info, int loadFlag) override;
  void make_grndgrp(InfoGrndGrp& info) override;
  void make_airgrp(InfoAirGrp& info) override;
  UniqueID make_waypoint(InfoWaypoint& info) override;
  SLong AirGrpString(const char*, int, InfoAirGrp&) override { return 1; }
  void SetGlobal(const SetValEntry& entry) override;
  void TextString(const char*, int, int) override {}
  void TakeEvents(std::unique_ptr<InfoEvent>&, item*) override {}
  SLong EventCondition(const char*, int, InfoEvent&) override { return 1; }
  void NoteGlobalRef(ULong) override {}
  void BeginLoad() override;
  void BeginFile() override;
  SLong EndFile() override;
  SLong FixUpFile() override { return ApplyPendingFixUps(); }
  SLong EndLoad() override;
  FileNum NextBattlefield(ULong& position) override;
  void SetInstanceClock(SLong centiseconds) override;

  // Aircraft made by the load (one by one and in super groups).
  SLong AircraftCount() const;
  // The battlefield being read, for messages: its file's name ("BF8A05.BF"), else its number,
  // else its place in the load.
  std::string BattlefieldName() const { return BattlefieldName(bfindex); }
  // The same for the battlefield of a place in the load.
  static std::string BattlefieldName(SLong index);
  // The routes of the world freed, when the instance goes.
  void WriteBackAndFinish();

  // The per-type spare budget of the end of a load (sagexpcounts words 5 and 8 from the
  // counts of aircraft loaded one by one and in super groups), for the types given.
  // playerType is the player aircraft's type index (-1 when none); playerInSag says that it is
  // a super-group record; playerSide its side.
  static void ShareSpareBudget(const std::vector<SLong>& singles, std::vector<SLong> grouped,
                               SLong playerType, bool playerInSag, SLong playerSide,
                               std::vector<SagExpansionCounter>& counts);
  // The element size an element-size code gives for a count.
  static SLong ElementSizeOf(SLong code, SLong count);
  // The settings list of an air group into its 35 slots (0xFFFF: not set).
  static void ReadSettings(InfoAirGrp& info, std::array<UWord, kSettingsSlots>& settings);
  // Sets the four code-letter bytes of an aircraft from its marking code.
  static void SetCodeLetters(AirStruc& aircraft, ULong code);
  // A spare aircraft of the type: its UID, 0 when none could be made.
  UniqueID MakeSpareAircraft(SLong type);
  static void InitSpareAircraft(AirStruc& aircraft, SLong type);
  // A full tank t of the type (its capacity x 1000), 0 without a type; a capacity too large
  // for the tank word gives the most it holds.
  static SLong FullTank(const VehicleInit* type, int t);

  // The value of a per-member holder for the member index, or fallback when unset.
  static SLong ValueFor(const ExprHolder& h, SLong member, SLong fallback);

  // State (public for the end of the load, the multiplayer code and tests).
  SLong sent = 0;
  SLong Pack_PlayerSquad = -1;
  SLong Pack_PlayerPos = -1;
  AirStruc* playerac = nullptr;
  std::array<UByte, 40> loadflags{};
  const SquadronRecord* lastsquadron = nullptr;
  SLong lastsquadnum = -1;
  std::vector<SLong> groupedpertype;
  std::vector<SLong> singlepertype;
  std::array<SLong, 256> squadronslots{};
  SLong formationslot = 0;
  SLong groupnumber = 832;
  SLong filesread = 0;  // battlefield files read by this load
  UniqueID lastleader = 0;
  std::array<UByte, kFileTableBytes> filetable{};
  // Shapes every battlefield needs, marked at the end of each file.
  static const std::array<UWord, 37> kCommonShapes;

 protected:
  void FaceRoute(item& it) override;
  void FaceLeadFlight(item& it) override;
  void PlaceOnLeadFlight(item& it) override;
  void PlaceInFormation(item& it) override;

 private:
  void MarkShape(SLong shape);
  // The pool's share for a ground group of count -d, with the pool updated.
  SLong TakeFromPool(SLong divisor);
  // The UID of a record: a new one of the band when the value is negative, or of the value's
  // own band when that UID is taken; 0 when none is left.
  static UniqueID ChooseUID(SLong uidValue, SLong band, UniqueID defaultBand, bool* taken);
  void NameByGlobal(SLong uidValue, item& it);
  static void AddToMobileLists(AirStruc& aircraft);
  void FinishSingleAircraft(AirStruc& aircraft, const std::array<UWord, kSettingsSlots>& settings,
                            ULong code, SLong weapons);
  static void ApplyFuelFactor(AirStruc& aircraft,
                              const std::array<UWord, kSettingsSlots>& settings);
  void PlaceForTakeOff(AirStruc& aircraft, InfoAirGrp& info);
  void MakeSpares();
  void HandOverPlayerAircraft();
  // A home base not loaded yet: the aircraft has none until it comes; the end of the load
  // reports the ones that never came.
  void NoteAwaitedHome(const AirStruc& aircraft, SLong home);
  void ReportMissingHomes();
  // At the end of the load: what the battlefields made but never placed goes into the world where
  // it stands, and waypoints that no kept route reaches become routes of their own, so that the
  // end of the session frees everything the load made.
  void KeepLeftOvers();
  void NoteMade(item& it);
  // An aircraft or vehicle just placed (in its sector) off the map is brought to the map's
  // edge; a waypoint's position (or, beside its target, its offset) likewise. Each is reported,
  // naming the battlefield (by its place in the load) that gave the position.
  void KeepOnMap(item& it);
  void KeepWaypointOnMap(item& waypoint, SLong battlefield);
  // Reports a damaged part of a battlefield (by its place in the load) that the load passes over:
  // a warning naming the file.
  void WarnLoad(SLong battlefield, const char* what, SLong value);

  // A home base an aircraft waits for, and the battlefield that named it.
  struct AwaitedHome {
    UniqueID aircraft = 0;
    SLong home = 0;
    std::string battlefield;
  };
  std::vector<AwaitedHome> awaitedhomes_;
  // Every item, vehicle and aircraft this load made, with its battlefield's place in the load,
  // and the waypoints it made or linked (by UID).
  struct MadeItem {
    item* it = nullptr;
    SLong battlefield = 0;
  };
  std::vector<MadeItem> made_;
  struct MadeWaypoint {
    UniqueID uid = 0;
    SLong battlefield = 0;
  };
  std::vector<MadeWaypoint> madewaypoints_;

  Inst3d* instance_;
  BattlefieldSequence sequence_;
};
