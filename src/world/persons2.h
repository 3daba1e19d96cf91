#pragma once
// The battlefield reader. A battlefield is a token stream (codes in bf_codes.h): a title ended by
// a zero byte, the code BFSAVE, then the top-level list. The reader walks it with a bounded
// cursor and turns every value into an expression holder; the loaders derive from it and build
// the 3D world or the campaign's records through its virtual steps.
//
//   MyLoader loader(&world, 0);
//   loader.LoadBattlefields(&world);   // the files NextBattlefield gives, in order
//
// Battlefields are outside input. Every count, index and global-variable number read is checked;
// a violation is reported as a fatal error (source BFIELDS\Persons2), the bad element is passed
// over and reading goes on. A stream that ends inside a construct stops every reader at once.
// Constructs nest at most kMaxDepth deep (deeper ones are passed over).
//
// Below the top level the level readers collect each construct into an info record
// (info_records.h) and hand it to a make step. The services the make steps share live here too:
// the fix-up tree of references to items not made yet, the placing of items, and the building,
// linking and freeing of routes.

#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "world/bf_cursor.h"
#include "world/expr.h"
#include "world/fix_up_tree.h"
#include "world/info_event.h"
#include "world/unique_id.h"

class AirStruc;
class InfoAirGrp;
class InfoGrndGrp;
class InfoItem;
class InfoWaypoint;
class Inst3d;
class World;
class WorldExpr;

// The value NextBattlefield leaves in the position word when the sequence is done, and the one
// at which the instance clock starts.
constexpr ULong BF_SEQUENCE_DONE = 0xFF00;
constexpr ULong BF_SEQUENCE_CLOCK = 0x1400;

// Battlefield global variable holding the UID of the first waypoint of the route being built.
constexpr ULong GLOBAL_ROUTE_START = 203;
// Role pairs of the route being built: pair n for role number n (0 to 10), pair 10 + k for role
// number -k (k = 1 to 3).
constexpr int ROUTE_ROLE_PAIRS = 14;

// What the waypoint step keeps from one waypoint of a route to the next; the 3D loader's air and
// ground group steps set the air-group counter.
struct RouteState {
  struct RolePair {
    SLong first = 0;
    SLong last = 0;
  };
  ULong packagemask = 0xFFFF0000u;  // bit n set when a waypoint names air-group number n
  SLong airgroupcounter = 1;        // air groups of the file; -1 after a ground group
  SLong wpkind = 0;                 // the kind the next waypoints take
  SLong kindcounter = 1;            // the number the next waypoint takes within its kind
  std::array<RolePair, ROUTE_ROLE_PAIRS> roles{};
};

class Persons2 {
 public:
  static constexpr int kMaxDepth = 32;

  // A reader given a world makes the static UID table the active one.
  Persons2(World* world, SLong creationValue);
  Persons2(const Persons2&) = delete;
  Persons2& operator=(const Persons2&) = delete;
  virtual ~Persons2();

  // ---- Load entry points ----
  // One battlefield held in memory, from its BFSAVE code on; the cursor ends after the top level.
  // index is recorded in what is created; mode is the query kind, 0 for a normal load.
  void LoadBattlefieldFromMemory(World* world, BfCursor& cursor, SLong index, SLong mode);
  // The battlefield file of a file number (title, BFSAVE, top level).
  void LoadBattlefieldFile(World* world, FileNum file, SLong index, SLong mode);
  // Every battlefield of a mission, as NextBattlefield gives them.
  void LoadBattlefields(World* world);

  // ---- The top level and the value readers ----
  void ReadTopLevel(BfCursor& c);
  // 80 and a count byte, or 1 for a single element (nothing consumed).
  int ReadCount(BfCursor& c);
  // One value; perMember says that it may differ between the members of a formation (a LIST
  // then chooses by the member).
  ExprHolder Evaluate(BfCursor& c, bool perMember);
  // Consumes one value (or any construct) without building anything.
  void SkipValue(BfCursor& c);
  // The left-hand side of a set-value statement; 0xFFFFFFFF when the data ends first.
  ULong ReadGlobalIndex(BfCursor& c);
  // A top-level set-value statement, applied at once through SetGlobal.
  void DoSetVal(BfCursor& c);
  // A set-value statement of an event; false when it names no global of the table.
  bool ReadSetVal(BfCursor& c, SetValEntry& out);
  void ReadTime(BfCursor& c, ExprHolder& hours, ExprHolder& mins, ExprHolder& secs);
  // A new event record on the front of list, with its body.
  void ReadEvent(BfCursor& c, std::unique_ptr<InfoEvent>& list);
  // A position construct (after code 30) into a new WorldExpr.
  ExprHolder getposition(BfCursor& c);
  // An angle construct (after code 33) into a new RotExpr.
  ExprHolder getangle(BfCursor& c);

  // ---- Level readers ----
  // Each collects one construct into an info record (info_records.h), hands it to its make
  // step and releases it.
  // A block (code 21): its elements, with the owner UID (29) and the limit (36) it sets.
  void ReadBlock(BfCursor& c);
  // An item (code 25); a load flag of 0 asks the loader to read it without making it.
  void ReadItem(BfCursor& c, int loadFlag);
  void ReadGrndGrp(BfCursor& c);
  void ReadAirGrp(BfCursor& c);
  // A route (code 24): the UID of its first waypoint, 0x3FFF when it has none.
  UniqueID ReadRoute(BfCursor& c);
  // A waypoint (code 28) after the one given (0x3FFF for none): the UID made or referred to.
  UniqueID ReadWaypoint(BfCursor& c, UniqueID previous);

  static UniqueID getbandfromUID(UniqueID uid) { return GetBandFromUID(uid); }

  // The player's aircraft pair, made at the end of every 3D load: the seen aircraft that the
  // player flies and the world shows, and the ghost, a second record of the same aircraft
  // outside the world's lists that keeps the route state. The 3D instance frees the ghost when
  // it goes.
  static AirStruc* PlayerSeenAC;
  static AirStruc* PlayerGhostAC;
  // Both pointers null; owns nothing (tests free what they made).
  static void ResetForTests();

  // ---- Steps of the loaders ----
  // The make steps. A reader that only walks the stream makes nothing.
  // The limit of a block (code 36): how many of the block's next elements are loaded.
  virtual SLong LimitCount(ExprHolder& holder) { return holder.Value(); }
  virtual void make_item(InfoItem&, int /*loadFlag*/) {}
  virtual void make_airgrp(InfoAirGrp&) {}
  virtual void make_grndgrp(InfoGrndGrp&) {}
  // The UID of the waypoint made or referred to.
  virtual UniqueID make_waypoint(InfoWaypoint&) { return UID_NULL; }
  // A text of an air group (code 98); the value is not used by the reader.
  virtual SLong AirGrpString(const char*, int, InfoAirGrp&) { return 0; }
  // The first waypoint of a route read (not a route that names one existing waypoint). With a
  // world the route is kept in the world's list, so that FreeRoutes frees it.
  virtual void NoteRoute(UniqueID firstWaypoint);
  virtual void BeginLoad() {}
  virtual void BeginFile() {}
  virtual SLong EndFile() { return 0; }
  virtual SLong EndLoad() { return 0; }
  virtual SLong FixUpFile() { return 0; }
  // The file to load next (0: none now); sets position to BF_SEQUENCE_DONE at the end. Without
  // a sequence there is nothing to load.
  virtual FileNum NextBattlefield(ULong& position);
  // The events of a top-level events construct (record null) or of a record; the loader may
  // take the list over.
  virtual void TakeEvents(std::unique_ptr<InfoEvent>& list, item* record);
  // A top-level text (code 97, 98 or 99) or a text of an event (97).
  virtual void TextString(const char* text, int length, int code);
  // The condition of an event (code 98): false drops the set-value statements after it.
  virtual SLong EventCondition(const char* text, int length, InfoEvent& record);
  // A top-level set-value statement; the entry names a global of the table.
  virtual void SetGlobal(const SetValEntry& entry);
  // A global reference met while reading.
  virtual void NoteGlobalRef(ULong index);
  // Starts the 3D instance's clock (centiseconds of the day); only a reader with an instance is
  // asked, and the 3D loader sets its instance's clock.
  virtual void SetInstanceClock(SLong centiseconds);

  // ---- Forward references ----
  // A reference to an item not made yet waits in the fix-up tree under the awaited UID (or -g
  // for the item that battlefield global variable g will name) and is applied when that item
  // is there and complete: by ResolveFixUps when a make step has made it, or by
  // ApplyPendingFixUps after each file. A field or position that waits is marked pending: a
  // pointer field holds PendingRef(), a position has bit 30 of its Y set.
  static item* PendingRef() { return reinterpret_cast<item*>(static_cast<intptr_t>(-1)); }
  static constexpr SLong PENDING_Y = 0x40000000;
  static bool IsPositionPending(const item& it) { return (it.World.Y & PENDING_Y) != 0; }

  // Sets the field of owner to the item with the UID, or marks it pending until that item is
  // made. owner is the record that holds the field. The item is taken as a T: a field of a
  // deeper level than item is only given the UIDs of such items.
  template <class T>
  void FindOrDefer(item& owner, T*& field, SLong uid) {
    static_assert(std::is_base_of_v<item, T>);
    if (item* found = LookUpKey(uid)) {
      field = static_cast<T*>(found);
      return;
    }
    field = static_cast<T*>(PendingRef());
    DeferField(owner, &field, uid, [](void* f, item* value) {
      *static_cast<T**>(f) = value == nullptr ? nullptr : static_cast<T*>(value);
    });
  }
  // The item's position waits for uid: the position holder (taken over) is evaluated again and
  // added when it is there; with addToSector the item then goes into its world sector.
  void AddPositionFixUp(item& it, SLong uid, ExprHolder&& position, bool addToSector);
  // The same with the awaited item's own position.
  void AddBasePositionFixUp(item& it, SLong uid, bool addToSector);
  // One of the loader's facing or placing steps (kinds 4 to 7) waits for uid.
  void AddFixUp(item& it, SLong uid, FixUpKind kind);
  // Applies what waits for key, now that it is the item: 1 when anything was applied.
  SLong ResolveFixUps(item* it, SLong key);
  // After a file: applies, in the order of a pre-order walk restarted after each application,
  // what waits for items that are there; 1 when references remain.
  SLong ApplyPendingFixUps();
  // At the end of a load: applies what it can, then reports one awaited UID of what remains to
  // "tlx_out.txt" and drops it (pending fields become null). 1 when anything remained.
  SLong EndFixUps();
  // The tree (for checks); null until a reference waits.
  const FixUpTree* FixUps() const { return fixups_.get(); }
  // A loader step that changed an item other than the one it was asked to finish says so, so
  // that the walk looks again at what waits for it.
  void NoteItemChanged(const item& it);

  // ---- Placing ----
  // Evaluates the holder into the item's position. A position that names an item not there
  // yet waits for it (the holder is taken over; one named by a global g not set yet waits under
  // -g, for the item made under that global); otherwise, with addToSector, an item other
  // than a waypoint goes into its world sector, and a negative Y becomes a height above the
  // ground. 1 when placed from a negative Y of -600 or more.
  SLong PlaceItem(item& it, ExprHolder& position, bool addToSector);
  // Enters the item in the UID table under its own UID.
  void EnterItem(item& it);
  // Adds the item to its sector of the reader's world.
  void AddToWorld(item& it);

  // ---- Routes ----
  // Makes a waypoint of the world from its record: numbers it, places it, links it after the
  // previous one; or links in the existing waypoint a reference names. The UID made or named.
  UniqueID MakeRouteWaypoint(InfoWaypoint& info);
  // The role markers of the current route's waypoints become the UID ranges of the air groups
  // of those roles; the route is then done.
  void ResolveRoleRanges();
  // For the first aircraft of air group n (first UID b, count c): the waypoints of the current
  // route meant for the group move to its real UIDs, take-off and landing waypoints get a
  // runway marker of their airfield, and the role's UID range grows by the group.
  void RebaseRouteForAirGroup(SLong groupNumber, SLong role, UniqueID first, SLong count,
                              item* homebase);
  // Frees the waypoints of every route the world keeps, each once.
  static void FreeRoutes(World& world);

  RouteState route;

  // ---- State ----
  SLong querycounter = 0;  // counter of the campaign loader's query modes
  SLong bfindex = 0;       // the battlefield being read in the current load
  SLong ownerUID = 0;      // owner group of what is read now
  SLong workarea[8] = {};
  SLong found = 0;
  SLong mode = 0;  // query kind, 0 while loading
  SLong creationvalue = 0;
  World* world = nullptr;
  Inst3d* inst = nullptr;  // the 3D instance of the 3D loader

 protected:
  // Reports a fatal error of the stream at a line of this reader.
  void Report(int line, const char* text);
  // Reports a fatal error of the 3D loader's steps (source BFIELDS\Persons3).
  void ReportLoad(int line, const char* text);

  // The loader's facing and placing steps, run when their references resolve.
  virtual void FaceLeadFlight(item&) {}
  virtual void FaceRoute(item&) {}
  virtual void PlaceOnLeadFlight(item&) {}
  virtual void PlaceInFormation(item&) {}

 private:
  friend class ReadDepth;
  // The path of the battlefield file being read, which the reports name; empty for a stream
  // from memory.
  std::string loadingFile_;
  struct PositionLevels {
    int pushDowns = 0;
  };

  // The item a key names, or null (keys outside the UID table name none).
  static item* LookUpKey(SLong key);
  void DeferField(item& owner, void* field, SLong uid, void (*assign)(void*, item*));
  FixUpNode* Record(std::unique_ptr<FixUpNode> node);
  void Discard(FixUpNode* node);
  void Apply(FixUpNode& node, item& it);
  void MarkKey(SLong key);
  void UpdateCandidate(SLong key);
  void DropFixUps();

  void ReadGrndGrpData(BfCursor& c, InfoGrndGrp& info);
  void ReadAirGrpData(BfCursor& c, InfoAirGrp& info);
  void ReadAirGrpGroup(BfCursor& c, InfoAirGrp& info);
  void ReadSlotValue(BfCursor& c, InfoAirGrp& info);
  // Links the chain starting at nextFirst after the waypoint last; the end of the chain.
  UniqueID LinkRoutes(UniqueID last, UniqueID nextFirst);

  ExprHolder ReadGlobalRef(BfCursor& c);
  ExprHolder ReadRnd(BfCursor& c, bool perMember);
  ExprHolder ReadSelect(BfCursor& c, bool perMember);
  ExprHolder ReadList(BfCursor& c, bool perMember);
  void ReadSetValOperands(BfCursor& c, SetValEntry& out);
  void ReadEventBody(BfCursor& c, InfoEvent& record);
  bool ReadText(BfCursor& c, const char*& text, int& length);
  void constructposition(BfCursor& c, WorldExpr& w, PositionLevels& levels);
  void ReadPositionBase(BfCursor& c, WorldExpr& w);
  void ReadOffsetCoord(BfCursor& c, WorldExpr& w, UByte code, bool absolute);
  void ReadRelativePart(BfCursor& c, WorldExpr& w, PositionLevels& levels);
  ExprHolder ReadIntercept(BfCursor& c, const char* firstMessage, const char* secondMessage);
  // Drops the values of a construct that holds more than its capacity.
  void DropExtraValues(BfCursor& c, int count);

  int depth_ = 0;
  std::unique_ptr<FixUpTree> fixups_;
  // While ApplyPendingFixUps walks: the keys whose references may have changed.
  bool walking_ = false;
  std::vector<SLong> changedKeys_;
};
