/*
 * Measures drawing speed by putting a growing and then shrinking grid of test objects on one map
 * tile and writing the frame times, with spreadsheet formulas, to a German and an English file.
 * Start opens the files and sets the first test frame; EndFrame then supplies the frame count that
 * paces the test and, in performance mode, the times. Drawing the test tile through SpeedTestTile
 * runs Step, which picks the row count and object and hands them to AddSpeedTestObjects. All of
 * them share g_state and the two file pointers, where null means no output.
 */
#include "engine3d/speed_test.h"

#include <cstdarg>
#include <cstdio>

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"

namespace speed_test {
namespace {

constexpr TestObject kTestObjects[kTestObjectCount] = {
    {400, 4, 4, 200},
    {20, 776, 347, 201},
    {5, 3104, 1368, 202},
    {2, 9312, 6676, 203},
};

// Above this many objects a row the row is squeezed into its length.
constexpr SLong kSqueezeAbove = 50;

State g_state;
std::FILE* g_german = nullptr;
std::FILE* g_english = nullptr;

// The same text to both files; a file that is not open is skipped.
void Both(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The argument list is started afresh for each file because vfprintf uses it up.
void Both(const char* format, ...) {
  for (std::FILE* file : {g_german, g_english}) {
    if (file == nullptr) continue;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
  }
}

void Put(std::FILE* file, const char* text) {
  if (file != nullptr) std::fputs(text, file);
}

std::FILE* OpenInRoot(const char* name) {
  const std::string path = platform::os::InstallRoot() + name;
  return std::fopen(path.c_str(), "w");
}

// Clearing the pointers makes a second call harmless and turns later writes into no-ops.
void CloseFiles() {
  if (g_german != nullptr) std::fclose(g_german);
  if (g_english != nullptr) std::fclose(g_english);
  g_german = g_english = nullptr;
}

// The rate formulas of a test object: triangles and polygons a card draws in 10 ms.
void MakeRates(const TestObject& o) {
  // The formulas land in the row of the shrinking 2-row block. Blocks are two lines apart, so 12
  // lines up is the 14-row peak and 24 lines up the growing 2-row block. The peak minus the mean
  // of those two ends is the cost of the added rows: with 30 ms at the peak and 10 ms at both
  // ends, it is 20 ms, and the rate is 10*t/20.
  const SLong t = o.triangles * o.perRow * kMaxRows;
  const SLong p = o.polygons * o.perRow * kMaxRows;
  char text[256];
  std::snprintf(text, sizeof text,
                "=10*%ld/(R[-12]C[-3]-(R[-24]C[-3]+R[0]C[-3])/2);"
                "=10*%ld/(R[-12]C[-4]-(R[-24]C[-4]+R[0]C[-4])/2)",
                static_cast<long>(t), static_cast<long>(p));
  g_state.englishRates = text;
  std::snprintf(text, sizeof text,
                "=10*%ld/(Z(-12)S(-3)-(Z(-24)S(-3)+Z(0)S(-3))/2);"
                "=10*%ld/(Z(-12)S(-4)-(Z(-24)S(-4)+Z(0)S(-4))/2)",
                static_cast<long>(t), static_cast<long>(p));
  g_state.germanRates = text;
}

// The tile's own object adds: all but those marked for removal and the edited one while it
// blinks.
void DrawOwnObjectAdds(ULong tileX, ULong tileZ, SLong context) {
  const ObjectAdd* current = CurrentObjectAdd();
  for (ObjectAdd* o = ObjectAddsAt(tileX, tileZ); o != nullptr; o = o->next) {
    if (o->origin == object_adds::ORIGIN_DELETED) continue;
    // The edited object is drawn for four counts of FrameCounter and left out for the next four.
    if (o == current && (FrameCounter & 4) != 0) continue;
    o->AddToWorld(context);
  }
}

void Step(ULong tileX, ULong tileZ, SLong context) {
  State& s = g_state;
  // The cell formula of the block that ends: the difference to the same rows on the way up.
  char english[64] = ";";
  char german[64] = ";";
  if (!s.growing) {
    // Uses the row count before the step below changes it, as the formula belongs to the block
    // just measured. At 12 rows it gives (1 - 2) * 4 = -4, two blocks of two lines back to the
    // growing 12-row block; at 14 it gives 0, the peak against itself.
    const long back = (1 - (16 - s.rows) / 2) * 4;
    std::snprintf(english, sizeof english, ";=R[%ld]C[-1]-R[0]C[-1]", back);
    std::snprintf(german, sizeof german, ";=Z(%ld)S(-1)-Z(0)S(-1)", back);
  }

  // Two rows more or less every 16th frame; a shrink to 0 moves on to the next object.
  if (s.frameCount > s.startFrame && (s.frameCount - s.startFrame) % kStepFrames == 0 &&
      s.frameCount != s.lastStepFrame) {
    // The tile may be drawn again at the same frame count; remembering the frame keeps that from
    // stepping twice.
    s.lastStepFrame = s.frameCount;
    const SLong r0 = s.rows;
    if (s.growing) {
      s.rows = r0 + 2;
      // From 12 the count becomes 14 and, as 16 > 15, turns round there.
      if (r0 + 4 > 15) s.growing = false;
    } else {
      s.rows = r0 - 2;
      if (r0 - 4 < 0) {
        s.growing = true;
        // Must come before the index moves on, since the rates are those of the object just
        // finished.
        MakeRates(kTestObjects[s.objectIndex]);
        ++s.objectIndex;
      }
    }
  }

  const bool newObject = s.objectIndex != s.lastObject;
  if (newObject) {
    const bool first = s.objectIndex == 0;
    if (g_german != nullptr) {
      std::fprintf(g_german, "%s%s%s%s\n", first ? "" : "=SUMME(Z(0)S(-13):Z(0)S(-1))/13", german,
                   ";=Z(0)S(-2)-Z(-2)S(-2);", s.germanRates.c_str());
    }
    if (g_english != nullptr) {
      std::fprintf(g_english, "%s%s%s%s\n", first ? "" : "=SUM(R[0]C[-13]:R[0]C[-1])/13", english,
                   ";=R[0]C[-2]-R[-2]C[-2];", s.englishRates.c_str());
    }
    s.lastObject = s.objectIndex;
  }

  // Past the last object the closing line is written before the files close, and finished keeps
  // SpeedTestTile from calling Step again.
  if (s.objectIndex >= kTestObjectCount) {
    if (!s.successWritten) {
      Both("\n\n Speed Test was successfull !!!\n");
      s.successWritten = true;
      CloseFiles();
      s.finished = true;
    }
    return;
  }
  const TestObject& o = kTestObjects[s.objectIndex];
  if (newObject) {
    Both("Using Object with %ld triangles and %ld polygons!!\n===================\n",
         static_cast<long>(o.triangles), static_cast<long>(o.polygons));
  }
  AddSpeedTestObjects(tileX, tileZ, context, s.rows, o.shape, o.perRow, english, german);
}

}  // namespace

const TestObject& TestObjectAt(int index) {
  if (index < 0) index = 0;
  if (index >= kTestObjectCount) index = kTestObjectCount - 1;
  return kTestObjects[index];
}

const State& Current() {
  return g_state;
}

void Start(ULong histogramCount) {
  CloseFiles();
  g_state = State{};
  g_state.frameCount = histogramCount;
  g_german = OpenInRoot("German.xls");
  g_english = OpenInRoot("English.xls");
  // Set before the files are checked, so a failed open still leaves a test that runs.
  g_state.startFrame = histogramCount + kStartDelay;
  if (g_german == nullptr || g_english == nullptr) {
    // Both files or neither: the test runs without its output.
    CloseFiles();
    platform::ui::ShowMessageBox("Can't open XLS. Mybe it is open in Excel?", "Error");
    return;
  }
  Both("Frame times of the speed test (ms)\n");
}

void WriteBoth(const char* text) {
  Both("%s", text);
}

void EndFrame(SLong frameTime, ULong histogramCount) {
  // Counted in any mode, because the steps depend on it even when no times are written.
  g_state.frameCount = histogramCount;
  if (TLX_Values.PERFORMANCE_TEST_MODE != 0) Both("%ld;", static_cast<long>(frameTime));
}

void SpeedTestTile(ULong tileX, ULong tileZ, SLong context) {
  const State& s = g_state;
  if (tileX == kTestTileX && tileZ == kTestTileZ && s.startFrame != 0 && !s.finished &&
      s.frameCount >= s.startFrame) {
    Step(tileX, tileZ, context);
  }
  DrawOwnObjectAdds(tileX, tileZ, context);
}

SLong RowSpacing(SLong perRow) {
  // Integer division: 50 objects keep the normal spacing, 51 get kRowLength / 51.
  return perRow > kSqueezeAbove ? kRowLength / perRow : kRowSpacing;
}

int AddSpeedTestObjects(ULong tileX, ULong tileZ, SLong context, SLong rows, SLong shape,
                        SLong perRow, const char* englishFormula, const char* germanFormula) {
  DebugOutputText("start AddSpeedTestObjects\n");
  State& s = g_state;
  if (rows != s.lastRows) {
    if (s.lastRows != -1) {
      // Averages the 13 cells to the left, so in a row of 16 frame times the first three, taken
      // just after the change, drop out.
      Put(g_german, "=SUMME(Z(0)S(-13):Z(0)S(-1))/13");
      Put(g_english, "=SUM(R[0]C[-13]:R[0]C[-1])/13");
    }
    Put(g_german, germanFormula);
    Put(g_english, englishFormula);
    Put(g_german, ";=Z(0)S(-2)-Z(-2)S(-2);");
    Put(g_english, ";=R[0]C[-2]-R[-2]C[-2];");
    Both("\n%ld no of rows with %ld objects each:\n", static_cast<long>(rows),
         static_cast<long>(perRow));
    s.lastRows = rows;
    // A block at a time on disk: a run that ends badly keeps what it measured.
    for (std::FILE* file : {g_german, g_english}) {
      if (file != nullptr) std::fflush(file);
    }
  }
  const SLong spacing = RowSpacing(perRow);
  int placed = 0;
  for (SLong i = 0; i < rows && placed < kMaxTemporaryObjects; ++i) {
    for (SLong k = 0; k < perRow && placed < kMaxTemporaryObjects; ++k) {
      const ULong x = kTestTileX + static_cast<ULong>(kRowSpacing * i);
      const ULong z = kTestTileZ + static_cast<ULong>(spacing * k);
      // The values are unsigned, so the lower bound is tested before subtracting; otherwise a
      // position below the tile would wrap round. Skipped positions don't count as placed.
      if (x < tileX || x - tileX >= kTileSize || z < tileZ || z - tileZ >= kTileSize) continue;
      // Lives for one pass of the loop, so the grid is built anew on each call.
      ObjectAdd temporary(x, z, 0.0f, static_cast<ULong>(shape), nullptr,
                          object_adds::ORIGIN_AUTOGEN, false);
      temporary.AddToWorld(context);
      ++placed;
    }
  }
  DebugOutputText("end AddSpeedTestObjects\n");
  return placed;
}

std::string HistogramReport(const ULong* buckets, int bucketCount, ULong frames, ULong total) {
  int first = -1, last = -1;
  for (int i = 0; buckets != nullptr && i < bucketCount; ++i) {
    if (buckets[i] == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  // Null buckets also end here, as first stays -1, and the division below never sees zero frames.
  if (first < 0 || frames == 0) {
    return "No times for a histogramm recorded. I need *at least* 20 frames for that.\n";
  }
  std::string out;
  char line[160];
  // Empty buckets between the first and last used ones are listed with a dash: times at 16 and 18
  // ms also give a line for 17.
  for (int i = first; i <= last; ++i) {
    if (buckets[i] != 0) {
      std::snprintf(line, sizeof line, "%d ms: %ld times\n", i, static_cast<long>(buckets[i]));
    } else {
      std::snprintf(line, sizeof line, "%d ms: -\n", i);
    }
    out += line;
  }
  // For example, 2000 ms over 100 frames is 20 ms on average, or 50 fps.
  const double average = static_cast<double>(total) / static_cast<double>(frames);
  std::snprintf(line, sizeof line,
                "\n\n\nAverage framerate: %lf fps, \ncorresponding to an average frametime of %lf "
                "ms\n",
                1000.0 / average, average);
  out += line;
  return out;
}

void Close() {
  CloseFiles();
}

void ResetForTests() {
  CloseFiles();
  g_state = State{};
}

}  // namespace speed_test
