#pragma once
// The battlefield information records: the values of one construct of a battlefield (an item, a
// ground group, an air group, a waypoint), collected by the reader's level readers and handed to
// the loader's make step. They are built on the item record chain so that the campaign loader can
// keep copies of them in the unique-ID table in place of items: the head of a heading item with
// the record's own size class, the sector link -1 (never in a sector) and the owner group of what
// is read now, then the battlefield index field and the holders.
//
// Every holder starts unset (0x80000000, no expression). The records own their holders and their
// event list; moving a record moves them.

#include <array>
#include <memory>

#include "core/types.h"
#include "world/expr.h"
#include "world/info_event.h"
#include "world/item.h"
#include "world/unique_id.h"

// The battlefield index field of a record no loader has given one.
constexpr UWord INFO_NO_BATTLEFIELD = 1023;
// Slot values an air group holds (code 75).
constexpr int INFO_SLOT_VALUES = 5;

class InfoBase : public HeadingItem {
 public:
  InfoBase(ItemSize size, SLong owner) {
    Status.size = size;
    sectorlink = NeverInSector();
    SGT = static_cast<UWord>(owner);
  }

  UWord bfindex = INFO_NO_BATTLEFIELD;
  // The own UID; a negative value -n asks for a new UID, which is then stored in battlefield
  // global variable n.
  ExprHolder uid;
  ExprHolder position;  // a WorldExpr
  std::unique_ptr<InfoEvent> events;
};

// An item (code 25).
class InfoItem : public InfoBase {
 public:
  explicit InfoItem(SLong owner) : InfoBase(ITEMSIZE, owner) {}

  ExprHolder band;     // the band to number from when uid is negative or taken
  ExprHolder shape;    // the shape number
  ExprHolder heading;  // a heading value for items, an angles construct (RotExpr) for groups

 protected:
  InfoItem(ItemSize size, SLong owner) : InfoBase(size, owner) {}
};

// A ground group (code 22).
class InfoGrndGrp : public InfoItem {
 public:
  explicit InfoGrndGrp(SLong owner) : InfoItem(MOBILESIZE, owner) {}

  SLong route = 0;         // UID of the first waypoint of the route, 0 when none
  ExprHolder count;        // negative: a share of the vehicle pool
  ExprHolder formation;    // goes into formpos
  ExprHolder nationality;  // the side
  ExprHolder type;         // vehicle type index; for air groups a squadron or a type below 64
  ExprHolder speed;
  ExprHolder settings;  // per-member list of settings
  ExprHolder movecode;  // the initial movecode
  ExprHolder leader;    // UID of the leader to follow

 protected:
  InfoGrndGrp(ItemSize size, SLong owner) : InfoItem(size, owner) {}
};

// What an air-group record's package pointer points at: the campaign's package record derives
// from it, so that the world names the package without knowing its fields.
class PackageRecord {};

// An air group (code 23).
class InfoAirGrp : public InfoGrndGrp {
 public:
  explicit InfoAirGrp(SLong owner) : InfoGrndGrp(AIRSTRUCSIZE, owner) {}

  PackageRecord* package = nullptr;  // set by the campaign; null when read from a file
  ExprHolder elementsize;            // code 35
  ExprHolder skillword;              // code 51
  ExprHolder skill;                  // code 39
  ExprHolder aivalue;                // code 40
  ExprHolder value41;                // code 41
  ExprHolder weapons;                // code 96
  ExprHolder target;                 // code 29
  ExprHolder attacker;               // code 95
  ExprHolder follower;               // code 94
  ExprHolder homebase;               // code 93
  ExprHolder diarykey;               // the single-value form of code 92
  ExprHolder value76;                // code 76
  ExprHolder value77;                // code 77
  ExprHolder aiflag;                 // code 78
  ExprHolder startwaypoint;          // code 28: waypoints of the route to pass over
  ExprHolder role;                   // code 104
  std::array<ExprHolder, INFO_SLOT_VALUES> slots;  // code 75, in order
  SLong slotcount = 0;
  // Kept by the campaign loader and the campaign.
  SLong lastX = 0;
  SLong lastY = 0;
  SLong lastZ = 0;
  UWord campaignword = 0;
  SLong time1 = 0;
  SLong time2 = 0;
  SLong campaignvalue = 0;
};

// A waypoint (code 28), or a route that names an existing waypoint (code 24 with a UID).
class InfoWaypoint : public InfoBase {
 public:
  explicit InfoWaypoint(SLong owner) : InfoBase(WAYPOINTSIZE, owner) {}

  SLong previous = UID_NULL;  // the waypoint before this one in the route, 0x3FFF when none
  SLong next = 0;             // the campaign loader's link to the following waypoint
  ExprHolder reference;       // an existing waypoint to link in instead of making one
  ExprHolder hours;           // time (code 69)
  ExprHolder mins;
  ExprHolder secs;
  ExprHolder value74;   // code 74
  ExprHolder target;    // code 29: the item the waypoint is relative to
  ExprHolder action;    // code 54
  ExprHolder group;     // code 103
  ExprHolder squad;     // code 102
  ExprHolder element;   // code 101
  ExprHolder role;      // code 104: a role marker
  ExprHolder range;     // codes 58 and 91
  SLong rangekind = 0;  // 0 for code 58 (a distance), 1 for code 91 (a percentage)
  UByte spare[3] = {};
};

namespace info_records {
// Destroys and frees an information record of any kind by its size class (the deleter the
// campaign loader installs for the records it keeps in the UID table).
void Delete(item* record);
}  // namespace info_records
