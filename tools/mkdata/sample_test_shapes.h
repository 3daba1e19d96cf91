#pragma once
// The speed test's four objects, shapes 200 to 203: flat-coloured stacks of polygons whose
// triangle and polygon counts are those the benchmark's formulas divide by (4 and 4, 776 and 347,
// 3104 and 1368, 9312 and 6676).

#include <vector>

#include "core/types.h"

namespace mkdata {

constexpr int kFirstSpeedTestShape = 200;
constexpr int kSpeedTestShapes = 4;

// The shape file of a test object, or empty for any other number.
std::vector<UByte> SpeedTestShapeFile(int shape);

}  // namespace mkdata
