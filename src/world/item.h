#pragma once
// World item records. Every thing in the simulated world shares the item head; each level
// adds its fields and its constructor writes the level (the size class) into the status word,
// so code that holds an item pointer tests Status.size before casting to a deeper level.
// Records carry no virtual table.

#include <bit>
#include <cstdint>

#include "core/angles.h"
#include "core/types.h"
#include "world/item_anim_data.h"

class ItemEffectList;
class VehicleInit;

// Size classes (levels) written by the constructor chain.
enum ItemSize : UByte {
  WAYPOINTSIZE = 1,
  ITEMSIZE = 2,
  HEADINGSIZE = 3,
  HPSIZE = 4,
  ROTATEDSIZE = 5,
  MOVINGSIZE = 6,
  MOBILESIZE = 7,
  TRANSIENTSIZE = 8,
  VIEWPOINTSIZE = 9,
  FORMATIONSIZE = 10,
  AIRITEMSIZE = 11,
  AIRSTRUCSIZE = 12,
};

// The head's unique-ID word: the UID and two flags.
struct UniqueIDField {
  UWord count : 14;       // the item's UID
  UWord loadflag : 1;     // cleared when the campaign loader numbers a record, and after a
                          // grouped-aircraft move
  UWord commsplayer : 1;  // the aircraft of a multiplayer player

  UWord Word() const { return std::bit_cast<UWord>(*this); }
};
static_assert(sizeof(UniqueIDField) == 2);

struct ItemStatus {
  UWord flags : 3;     // three one-bit flags of the code that uses them
  UWord size : 5;      // the size class
  UWord deadtime : 5;  // countdown kept by the movement code
  UWord field13 : 2;   // taken from the shape with deadtime when the item dies
  UWord deaded : 1;    // destroyed

  UWord Word() const { return std::bit_cast<UWord>(*this); }
};
static_assert(sizeof(ItemStatus) == 2);

struct Coords3D {
  SLong X = 0;
  SLong Y = 0;
  SLong Z = 0;
};

using ShapeNum = UWord;

// The item head (size class 2).
class item {
 public:
  item();
  ~item();
  // Shallow, as records are copied whole: the copy shares Anim and effects, so only one of
  // the two may be destroyed with them still set.
  item(const item&) = default;
  item& operator=(const item&) = default;

  // The sector link of a record that is never in a sector (battlefield information records).
  static item* NeverInSector() { return reinterpret_cast<item*>(static_cast<intptr_t>(-1)); }

  // Frees the animation block (pool blocks excepted) of a record of size class 2 or more.
  void ReleaseAnim();
  // Stores the low five bits of value into Status.deadtime.
  void SetDeadTime(int value) { Status.deadtime = static_cast<UWord>(value & 31); }
  // Stores a two-bit value into bits 13-14 of Status.
  void SetStatusField13(int value) { Status.field13 = static_cast<UWord>(value & 3); }
  // The UID without the flag bits.
  UWord UID() const { return uniqueID.count; }

  // Exact rounded 3D distance from the item to the point.
  SLong Distance(const Coords3D& to) const;
  // Squared distance in single precision.
  float DistanceSquared(const Coords3D& to) const;
  // Range, heading and pitch from the item to the point into the intercept cells
  // (Intercept().range, Intercept().hdg, Intercept().pitch of aircraft_helpers.h).
  void CalcRangeHdgPitch(const Coords3D& to) const;

  UniqueIDField uniqueID{};
  ItemStatus Status{};
  Coords3D World;
  item* sectorlink = nullptr;
  AnimDataPtr Anim;
  ShapeNum shape = 0;
  UWord SGT = 0;
  ItemEffectList* effects = nullptr;
};

class HeadingItem : public item {
 public:
  HeadingItem() { Status.size = HEADINGSIZE; }
  Angles hdg = ANGLES_0Deg;
};

class HeadingPitchItem : public HeadingItem {
 public:
  HeadingPitchItem() { Status.size = HPSIZE; }
  Angles pitch = ANGLES_0Deg;
};

class OrientedItem : public HeadingPitchItem {
 public:
  OrientedItem() { Status.size = ROTATEDSIZE; }
  Angles roll = ANGLES_0Deg;
};

// Velocities are in units of 0.1 mm/s.
class MovingItem : public OrientedItem {
 public:
  MovingItem() { Status.size = MOVINGSIZE; }
  SLong vel_x = 0;
  SLong vel_y = 0;
  SLong vel_z = 0;
  SLong vel_ = 0;
};

// The movecode byte: bits 0-5 the movement code, bits 6-7 the side.
class MobileItem : public MovingItem {
 public:
  MobileItem() { Status.size = MOBILESIZE; }

  UByte MoveCode() const { return movecodebyte & 0x3f; }
  void SetMoveCode(int code) {
    movecodebyte = static_cast<UByte>((movecodebyte & 0xc0) | (code & 0x3f));
  }
  UByte Nationality() const { return movecodebyte >> 6; }
  void SetNationality(int side) {
    movecodebyte = static_cast<UByte>((movecodebyte & 0x3f) | ((side & 3) << 6));
  }

  // Pushes the item on the front of the ground-mobile list (mobile_lists.cpp).
  void PushOnList();

  // The heads of the mobile lists, threaded through nextmobile (mobile_lists.cpp): the
  // aircraft, the grouped-aircraft records and the ground mobiles.
  static MobileItem* ACList;
  static MobileItem* SAGList;
  static MobileItem* MobileList;

  MobileItem* nextmobile = nullptr;
  item* waypoint = nullptr;  // current route record, null when none
  UByte movecodebyte = 0;
};

// Formation word: bits 0-1 slow-down requests, 2-7 reached bits, 8-13 formation type.
class FormationItem : public MobileItem {
 public:
  FormationItem() { Status.size = FORMATIONSIZE; }

  // The low nibble numbers the flight in the group, the high nibble the place in the flight.
  UByte formation = 0;
  UWord formpos = 0;
  UWord formationword = 0;
  FormationItem* leader = nullptr;
  FormationItem* follower = nullptr;
  VehicleInit* classtype = nullptr;
  SLong formationcleared = 0;
  UWord manoeuvretime = 0;  // centiseconds left
};

class AirItemBase : public FormationItem {
 public:
  AirItemBase() { Status.size = AIRITEMSIZE; }
  UWord airbaseword = 0;  // the aircraft level's first two bytes
};
