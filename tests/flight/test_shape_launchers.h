#pragma once
// A test shape's launchers, as the 3D engine's launcher hook answers them (item frame, cm): a
// wheel's point that touches the ground, then its leg's attachment point; the pilot's head has
// one point given twice. Each fixture keeps its own table and answers the hook from it.

#include <cstddef>

#include "core/types.h"
#include "world/item.h"

struct TestShapeLauncher {
  SLong kind;
  Coords3D first, second;
};

// The two ends of the first launcher of the kind in the table; false when it has none.
template <std::size_t N>
bool FindTestLauncher(const TestShapeLauncher (&table)[N], SLong kind, Coords3D& first,
                      Coords3D& second) {
  for (const TestShapeLauncher& l : table) {
    if (l.kind == kind) {
      first = l.first;
      second = l.second;
      return true;
    }
  }
  return false;
}
