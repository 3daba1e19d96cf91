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

#include <memory>

#include "core/file_num.h"
#include "core/types.h"
#include "world/bf_cursor.h"
#include "world/expr.h"
#include "world/info_event.h"
#include "world/unique_id.h"

class AirStruc;
class Inst3d;
class World;
class WorldExpr;

// The value NextBattlefield leaves in the position word when the sequence is done, and the one
// at which the instance clock starts.
constexpr ULong BF_SEQUENCE_DONE = 0xFF00;
constexpr ULong BF_SEQUENCE_CLOCK = 0x1400;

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
  // For now each passes its construct over whole (blocks, groups, routes, items).
  void ReadBlock(BfCursor& c);
  void ReadItem(BfCursor& c, int loadFlag);
  void ReadGrndGrp(BfCursor& c);
  void ReadAirGrp(BfCursor& c);
  UniqueID ReadRoute(BfCursor& c);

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

 private:
  friend class ReadDepth;
  struct PositionLevels {
    int pushDowns = 0;
  };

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
};
