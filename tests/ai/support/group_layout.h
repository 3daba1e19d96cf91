#pragma once
// Groups linked as the battlefield loader links them, through the loader's own helper, in the
// sample missions' layouts: the RAF's vic (elements of three) and the Luftwaffe's Schwarm
// (elements of four).

#include <vector>

#include "sim/load/air_group_links.h"
#include "world/item_air_struc.h"

namespace grouplayout {

constexpr UWord kVicLayout = 0;
constexpr UWord kSchwarmLayout = 3;
constexpr SLong kVicElement = 3;
constexpr SLong kSchwarmElement = 4;

// The two groups the tests run their tables over: the aircraft of one flight, in order.
struct GroupShape {
  const char* name;
  SLong element;
  UWord layout;
  int size;
};
inline constexpr GroupShape kVicOfThree{"vic of three", kVicElement, kVicLayout, 3};
inline constexpr GroupShape kSchwarmOfFour{"Schwarm of four", kSchwarmElement, kSchwarmLayout, 4};
inline constexpr GroupShape kShapes[] = {kVicOfThree, kSchwarmOfFour};

// The sample layout of a side (1 the RAF).
inline UWord SampleLayout(int side) {
  return side == 1 ? kVicLayout : kSchwarmLayout;
}

// Links the aircraft, in order, as one group in elements of the given size.
template <typename Aircraft>
void LayOut(const std::vector<Aircraft*>& members, SLong elementSize, UWord layout) {
  AirGroupLinks links(elementSize, layout);
  for (Aircraft* m : members) links.Add(*m);
}

template <typename Aircraft>
void LayOut(const std::vector<Aircraft*>& members, const GroupShape& shape) {
  LayOut(members, shape.element, shape.layout);
}

// The aircraft as one flight in the sample layout of the first one's side.
template <typename Aircraft>
void OneFlight(const std::vector<Aircraft*>& members) {
  if (members.empty()) return;
  LayOut(members, static_cast<SLong>(members.size()), SampleLayout(members.front()->Nationality()));
}

}  // namespace grouplayout
