// The built-in table of trail kinds. Shape-data and launcher code name rows by index.

#include "engine3d/smoke_trails.h"

namespace smoke_trails {
namespace {

// clang-format off
// shape, life, spacing, growth, start width, hand-over life, interval, alpha, max points,
// chain flag, extra value
constexpr TrailKind kTrailKindRows[KIND_COUNT] = {
    {1, 1000, 1875, 500, 60, 15, 0, 0xff, 64, 0, 0},      // 0 smoke
    {2, 100, 1875, 20, 16, 15, 0, 0xbf, 64, 0, 0},        // 1
    {3, 80, 1875, 1000, 8, 15, 0, 0x80, 64, 0, 0},        // 2
    {5, 400, 1250, 40, 80, 15, 0, 0xff, 24, 1, 0},        // 3 keeps growing
    {4, 80, 1875, 5, 24, 15, 0, 0xff, 64, 0, 0},          // 4
    {7, 80, 937, 30, 200, 15, 0, 0xff, 64, 0, 0},         // 5
    {5, 200, 1250, 80, 80, 0, 0, 0xbf, 64, 0, 0},         // 6
    {1, 6000, 1875, 500, 24, 0, 0, 0xff, 64, 0, 0},       // 7
    {1, 6000, 1875, 500, 24, 15, 0, 0xff, 64, 0, 0},      // 8
    {8, 6000, 1875, 500, 144, 15, 0, 0xff, 64, 0, 0},     // 9
    {9, 200, 1875, 10, 100, 0, 0, 0xff, 64, 0, 0},        // 10
    {10, 5, 1875, 1000, 4, 0, 0, 0x3f, 64, 0, 0},         // 11
    {1, 600, 1250, 40, 80, 0, 50, 0xff, 64, 0, 0},        // 12
    {5, 800, 1250, 40, 200, 15, 50, 0xff, 64, 0, 0},      // 13
    {7, 400, 937, 10, 200, 15, 20, 0xff, 64, 0, 0},       // 14
    {11, 80, 937, 30, 200, 15, 0, 0xbf, 64, 0, 0},        // 15
    {4, 40, 625, 5, 100, 15, 0, 0xff, 64, 0, 0},          // 16
    {7, 250, 1250, 5, 60, 0, 0, 0xff, 64, 0, 200},        // 17
    {12, 400, 3125, 15, 60, 15, 0, 0xff, 64, 0, 125},     // 18 heavy smoke
    {14, 200, 3125, 10, 60, 15, 0, 0x18, 64, 0, 0},       // 19
    {14, 200, 3125, 10, 60, 15, 0, 0x20, 64, 0, 0},       // 20
    {6, 100, 3125, 40, 30, 0, 0, 0xff, 64, 0, 0},         // 21
    {3, 100, 1875, 10, 8, 15, 0, 0xc4, 64, 0, 0},         // 22
};
// clang-format on

}  // namespace

const TrailKind& KindRow(SLong row) {
  if (row < 0 || row >= KIND_COUNT) return kTrailKindRows[0];
  return kTrailKindRows[row];
}

}  // namespace smoke_trails
