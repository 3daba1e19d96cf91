#pragma once
// The links of one air group as the battlefield loader makes them, one aircraft after another:
// elements of a given size, each led by its first aircraft, chained from the group's first
// aircraft along fly.nextflight. An aircraft's place is its formation byte (the low nibble
// numbers its flight, the high nibble its place in the flight; a pair of a two-aircraft element
// may take places two and three of the first flight); formpos is the group's layout, the same
// for every aircraft; every aircraft but the first has the first as its lead flight.

#include "core/types.h"

class AirStruc;

class AirGroupLinks {
 public:
  AirGroupLinks(SLong elementSize, UWord layout);

  // Links the next aircraft of the group.
  void Add(AirStruc& ac);
  // The group's first aircraft; null before the first Add.
  AirStruc* First() const { return first_; }

 private:
  SLong elementSize_;
  UWord layout_;
  SLong countdown_;
  bool newElement_ = false;
  AirStruc* first_ = nullptr;
  AirStruc* elementLeader_ = nullptr;
  AirStruc* previous_ = nullptr;
};
