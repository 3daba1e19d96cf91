#pragma once
// The anti-aircraft sleep and live lists of a flight-view instance. Every gun of the world sits
// in the sleep list while no enemy is near and in the live ring while it may have something to
// shoot at. The world tick visits one slot of the live ring per step; each time the visit moves
// on to the next block, three slots of the sleep list are examined. For replays and multiplayer
// the live ring is written as an array of 16-bit values and rebuilt from it.

#include <span>

#include "ai/aa/aa_rings.h"
#include "core/types.h"

class item;
class LiveList;
class MobileItem;
class World;

// The candidates that a gun looks at: the aircraft list, then (mode 1) the grouped-aircraft
// list; living items of another side that are aircraft or (mode 1) unexpanded grouped records.
class GunTargetIterator {
 public:
  void Start(SLong mode, SLong side);
  // The next candidate; null at the end and on every later call.
  item* Next();

 private:
  SLong mode_ = 0;
  SLong side_ = 0;
  MobileItem* next_ = nullptr;
  bool inSagList_ = false;
};

class SleepList {
 public:
  // Examines one slot: the gun there wakes when an enemy comes within its wake range.
  void Event();
  // Whether the gun may be woken for a gun side: not while an aircraft of that side takes off
  // from or lands at the airfield the gun belongs to, nor while an enemy bombs it.
  static bool OKtoWakeAAA(item* gun, SLong side);

  ItemBlockList list;
  LiveList* owner = nullptr;
};

class LiveList {
 public:
  // The three lists with one empty block each; every gun of the world goes into the sleep list.
  explicit LiveList(World* world);
  ~LiveList();
  LiveList(const LiveList&) = delete;
  LiveList& operator=(const LiveList&) = delete;

  // One visit of the live ring.
  void Event();
  // The saved sleep list becomes a copy of the sleep list.
  void SaveSleepList();
  // The live ring becomes one empty block at slot 0 and the sleep list a copy of the saved one.
  void CopyBlockList();

  // The array form of the live ring: the values after the first skip written into values
  // (count of them at most, whole slots only). The number written, or its negative when a slot
  // was left for a later call.
  SLong WriteUIDList(UWord* values, SLong count, SLong skip) const;
  // Appends n values of the array to the live ring. The whole array is checked first: n within
  // the buffer, each non-zero value a gun that is not yet in the live ring nor earlier in the
  // array, followed by exactly one target value per gun launcher. A bad array changes nothing,
  // puts a warning naming its first bad value in the error log and gives false.
  bool ReadUIDList(std::span<const UWord> values, SLong n);
  // ReadUIDList's check alone, changing nothing; with ringReset the guns now in the live ring
  // count as absent, as they will be after CopyBlockList (a reader that resets the ring first
  // checks the whole array before that reset).
  bool CheckUIDList(std::span<const UWord> values, SLong n, bool ringReset) const;

  // The values one slot's item writes (1 for an empty slot).
  static SLong SlotValueCount(item* it);

  World* world = nullptr;
  ItemBlockList live;
  SleepList sleep;
  SleepList saved;
};
