#pragma once
// The built-in rendering benchmark and the frame-time report. With PERFORMANCE_TEST_MODE set,
// every frame time goes to two spreadsheet text files in the install root, "German.xls" and
// "English.xls" (the same cells with German and English formula notation). In mode 1 the
// benchmark runs on one landscape tile: grids of four test objects grow from 0 to 14 rows and
// shrink back, two rows every 16th frame, while formulas between the blocks work out the
// average frame times and how many triangles and polygons each object costs per 10 ms.
//
// Draw thread only (the exit report at shut-down).

#include <string>

#include "core/types.h"

namespace speed_test {

// The test tile's corner.
constexpr ULong kTestTileX = 0x2720000;
constexpr ULong kTestTileZ = 0x1D00000;
constexpr ULong kTileSize = 0x20000;
constexpr int kTestObjectCount = 4;
constexpr SLong kMaxRows = 14;
// The frames between two steps of the rows.
constexpr ULong kStepFrames = 16;
// Frames from the start until the benchmark begins.
constexpr ULong kStartDelay = 50;
// The temporary object adds put into the world in one call at most.
constexpr int kMaxTemporaryObjects = 6400;
// Row spacing (x), and the spacing along a row (z) unless there are more than 50 objects a row.
constexpr SLong kRowSpacing = 1072;
constexpr SLong kRowLength = 70000;

struct TestObject {
  SLong perRow;
  SLong triangles;
  SLong polygons;
  SLong shape;
};
// The test objects by index (0 to 3): shapes 200 to 203.
const TestObject& TestObjectAt(int index);

// What the benchmark has reached.
struct State {
  ULong startFrame = 0;  // 0: not started
  SLong rows = 0;
  bool growing = true;
  SLong objectIndex = 0;  // 4: finished
  SLong lastRows = -1;    // -1: no block written
  SLong lastObject = -1;
  bool finished = false;
  bool successWritten = false;
  ULong frameCount = 0;      // the histogram's frame count at the last frame's end
  ULong lastStepFrame = 0;   // the frame count of the last step taken
  std::string englishRates;  // the rate formulas of the object just finished
  std::string germanRates;
};
const State& Current();

// The benchmark's start (the roving camera's start in test mode): the two files opened in the
// install root, a header written, the start frame set 50 frames on from the histogram's count.
// A file that cannot be opened is reported as a warning, and nothing is written to it.
void Start(ULong histogramCount);
// Text to both files (the roving camera's position labels and results); skipped when closed.
void WriteBoth(const char* text);
// The end of every frame: the histogram's count kept, and "%ld;" with the frame time written to
// both files while PERFORMANCE_TEST_MODE is set.
void EndFrame(SLong frameTime, ULong histogramCount);
// The tile pass's call for each tile while PERFORMANCE_TEST_MODE is 1: on the test tile the
// benchmark's step and its objects; then, on every tile, the tile's own object adds.
void SpeedTestTile(ULong tileX, ULong tileZ, SLong context);
// Rows of temporary object adds of the shape on the test tile, the block's formulas written
// when the rows changed. Only objects inside the given tile are put into the world; returns
// how many were.
int AddSpeedTestObjects(ULong tileX, ULong tileZ, SLong context, SLong rows, SLong shape,
                        SLong perRow, const char* englishFormula, const char* germanFormula);
// The spacing along a row for so many objects a row.
SLong RowSpacing(SLong perRow);

// The histogram report written at exit: a line per bucket from the first counted to the last
// and the average, or the "No times" line when nothing was counted.
std::string HistogramReport(const ULong* buckets, int bucketCount, ULong frames, ULong total);

// Both files closed (program end).
void Close();
// Back to the start, files closed (tests).
void ResetForTests();

}  // namespace speed_test
