// "ExternalView.cfg": its lines, its bounds on bad input, the round trip of its writer and the
// view point's reading of it at construction.

#include "views/external_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "engine3d/view_point.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace external_view_test {
namespace {

// One line of the file and what it must leave behind. Every row states all four settings, so a
// line that changes a setting other than its own fails as well. Settings the line does not touch
// keep their defaults: 50000, 1, 0 and 0.
struct LineCase {
  const char* name;
  const char* line;
  // What ApplyLine returns: true also for a value that had to be clamped, false for a line that
  // changed nothing.
  bool applied;
  SLong forward;    // ForwardDisplacement after the line
  SLong mouse;      // MouseDelay after the line
  SWord adjustFov;  // AdjustFOV after the line
  float deltaX;     // WorldDeltaX after the line
};

// GoogleTest finds this function through the namespace of LineCase and prints the row's name in
// place of its raw bytes, so it has to stay in the same namespace.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ExternalViewLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExternalViewLines, EachLineSetsItsKeyWithinItsType) {
  const LineCase& c = GetParam();
  // Fresh settings for each row, so the expected values start from the defaults and not from an
  // earlier line.
  ExternalViewSettings s;
  EXPECT_EQ(external_view::ApplyLine(c.line, s), c.applied);
  EXPECT_EQ(s.ForwardDisplacement, c.forward);
  EXPECT_EQ(s.MouseDelay, c.mouse);
  EXPECT_EQ(s.AdjustFOV, c.adjustFov);
  EXPECT_FLOAT_EQ(s.WorldDeltaX, c.deltaX);
}

// The bounds of the whole-number settings, to which larger values are clamped.
constexpr SLong kMax = std::numeric_limits<SLong>::max();
constexpr SLong kMin = std::numeric_limits<SLong>::min();

// Too large is not the same as infinite. 1e30 fits a float but not an SLong, so it is clamped and
// applied; 1e60 does not fit a float, becomes infinite and is refused. AdjustFOV is an SWord and
// stops at 32767. MouseDelay has a lower bound of 1, so 0 and -5 both give 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExternalViewLines,
    ::testing::Values(
        LineCase{"IntegerTruncated", "ForwardDisplacement = 12345.9", true, 12345, 1, 0, 0},
        LineCase{"NegativeTruncatedTowardsZero", "AdjustFOV = -3.7", true, 50000, 1, -3, 0},
        LineCase{"FloatKept", "WorldDeltaX = 2.5", true, 50000, 1, 0, 2.5f},
        LineCase{"NoBlanksAroundEquals", "ForwardDisplacement=7", true, 7, 1, 0, 0},
        LineCase{"MouseDelayZeroIsOne", "MouseDelay = 0", true, 50000, 1, 0, 0},
        LineCase{"MouseDelayNegativeIsOne", "MouseDelay = -5", true, 50000, 1, 0, 0},
        LineCase{"MouseDelaySet", "MouseDelay = 4", true, 50000, 4, 0, 0},
        LineCase{"Comment", "// ForwardDisplacement = 1", false, 50000, 1, 0, 0},
        LineCase{"LongerName", "ForwardDisplacementX = 7", false, 50000, 1, 0, 0},
        LineCase{"UnknownKey", "Whatever = 3", false, 50000, 1, 0, 0},
        LineCase{"NoNumber", "ForwardDisplacement = abc", false, 50000, 1, 0, 0},
        LineCase{"NotANumber", "ForwardDisplacement = nan", false, 50000, 1, 0, 0},
        LineCase{"Infinite", "ForwardDisplacement = -inf", false, 50000, 1, 0, 0},
        LineCase{"FloatOverflowIsInfinite", "WorldDeltaX = 1e60", false, 50000, 1, 0, 0},
        LineCase{"HugeIntegerClamped", "ForwardDisplacement = 1e30", true, kMax, 1, 0, 0},
        LineCase{"HugeNegativeClamped", "ForwardDisplacement = -1e30", true, kMin, 1, 0, 0},
        LineCase{"WordClamped", "AdjustFOV = 70000", true, 50000, 1, 32767, 0}));

TEST(ExternalView, DefaultsStandWhenTheFileIsMissing) {
  testsupport::TempFolder dir;
  ExternalViewSettings s;
  // A value that is not the default tells settings left alone from settings set back to their
  // defaults.
  s.ForwardDisplacement = 1234;
  EXPECT_FALSE(external_view::ReadFile(dir.File("ExternalView.cfg"), s));
  EXPECT_EQ(s.ForwardDisplacement, 1234);
  const ExternalViewSettings d;
  EXPECT_EQ(d.ForwardDisplacement, 50000);
  EXPECT_EQ(d.LateralDisplacement, 4000);
  EXPECT_EQ(d.SetupForwardDivisor, 1);
  EXPECT_EQ(d.FlyByDuration, 10000);
  EXPECT_EQ(d.FlyBySetupDuration, 2000);
  EXPECT_EQ(d.MouseDelay, 1);
}

TEST(ExternalView, TheWriterIsReadBackToTheSameSettings) {
  testsupport::TempFolder dir;
  ExternalViewSettings s;
  s.DisplacementScalar = 1.25f;
  s.ForwardDisplacement = -70000;
  s.LateralDisplacement = 123;
  s.SetupForwardDivisor = 3;
  s.FlyByDuration = 4500;
  s.DoInitialZoomOut = 1;
  s.WorldDeltaX = -0.125f;
  s.VerticalDisplacement = 300.5f;
  s.WorldDeltaZ = 1e6f;
  s.InitialPauseDuration = 250;
  s.FlyBySetupDuration = 0;
  s.TrackPlaneFlyby = 1;
  s.AdjustFOV = -12;
  s.MouseDelay = 6;
  s.ZoomReturnRate = 9;
  const std::string path = dir.File("ExternalView.cfg");
  ASSERT_TRUE(external_view::WriteFile(path, s));
  ExternalViewSettings back;
  ASSERT_TRUE(external_view::ReadFile(path, back));
  // Comparing the two texts covers every setting the writer puts out, including those not checked
  // one by one below.
  EXPECT_EQ(external_view::WriteText(back), external_view::WriteText(s));
  EXPECT_FLOAT_EQ(back.DisplacementScalar, 1.25f);
  EXPECT_EQ(back.ForwardDisplacement, -70000);
  EXPECT_EQ(back.DoInitialZoomOut, 1);
  EXPECT_FLOAT_EQ(back.WorldDeltaZ, 1e6f);
  EXPECT_EQ(back.FlyBySetupDuration, 0);
  EXPECT_EQ(back.AdjustFOV, -12);
  EXPECT_EQ(back.MouseDelay, 6);
}

TEST(ExternalView, ALongLineIsCutAndItsRestIsNoLineOfItsOwn) {
  testsupport::TempFolder dir;
  const std::string path = dir.File("ExternalView.cfg");
  {
    // Binary mode keeps the \r\n pairs exactly as written; text mode on Windows would turn each
    // into \r\r\n. The block closes the file before it is read.
    std::ofstream out(path, std::ios::binary);
    // 255 characters of setting and padding, then a tail that would read as a setting of its own.
    std::string first = "ForwardDisplacement = 1";
    // Blanks fill the line up to the limit, so that the tail added next begins at the first
    // character past it.
    first.resize(external_view::kMaxLineLength, ' ');
    out << first << "MouseDelay = 9\r\n";
    out << "LateralDisplacement = 77\r\n";
    // The last line without a line end still counts.
    out << "FlyByDuration = 20";
  }
  ExternalViewSettings s;
  ASSERT_TRUE(external_view::ReadFile(path, s));
  EXPECT_EQ(s.ForwardDisplacement, 1);
  // The default 1 shows that the tail was thrown away; read as a line of its own it would have set
  // 9.
  EXPECT_EQ(s.MouseDelay, 1);
  EXPECT_EQ(s.LateralDisplacement, 77);
  EXPECT_EQ(s.FlyByDuration, 20);
}

TEST(ExternalView, TheFirstMatchingKeyOfALineWinsAndLaterLinesOverride) {
  ExternalViewSettings s;
  // The result counts the lines applied, not the settings changed: both ZoomScalar lines count,
  // the comment and the noise do not.
  EXPECT_EQ(external_view::ParseText("ZoomScalar = 2\nZoomScalar = 3\n// x\nnoise\n", s), 2);
  EXPECT_FLOAT_EQ(s.ZoomScalar, 3.0f);
}

TEST(ExternalView, TheViewPointReadsTheFileBesideTheData) {
  testsupport::TempFolder dir;
  // The data root is shared by the whole process, so it is kept here and put back after the view
  // point is built.
  const std::string root = platform::os::DataRoot();
  {
    std::ofstream out(dir.File("ExternalView.cfg"));
    out << "MouseDelay = 0\nForwardDisplacement = 30000\nDoInitialZoomOut = 1\n";
  }
  platform::os::SetDataRoot(dir.path());
  // The file is read in the constructor, so the data root has to point at the folder only around
  // this line.
  ViewPoint view(nullptr, nullptr);
  platform::os::SetDataRoot(root);
  EXPECT_EQ(view.externalView.MouseDelay, 1);
  // The view point works with its own copy of the delay, which must be taken after the 0 has been
  // raised to 1.
  EXPECT_EQ(view.mouseDelay, 1);
  EXPECT_EQ(view.externalView.ForwardDisplacement, 30000);
  EXPECT_EQ(view.externalView.DoInitialZoomOut, 1);
  // The second copy of the distance and offset is the file's to leave alone.
  EXPECT_EQ(view.flyByForwardCopy, 50000);
  EXPECT_EQ(view.flyByLateralCopy, 4000);
}

TEST(ExternalView, TheLargestMouseDelayOnlySlowsTheSmoothing) {
  testsupport::TempFolder dir;
  const std::string root = platform::os::DataRoot();
  {
    std::ofstream out(dir.File("ExternalView.cfg"));
    // 1e12 is beyond the range of an SLong and is clamped to its largest value, the longest
    // smoothing there can be.
    out << "MouseDelay = 1e12\n";
  }
  platform::os::SetDataRoot(dir.path());
  ViewPoint view(nullptr, nullptr);
  platform::os::SetDataRoot(root);
  // An ASSERT, because the smoothing below shows nothing unless the delay really is at its
  // largest.
  ASSERT_EQ(view.mouseDelay, std::numeric_limits<SLong>::max());
  view.SetFrameTime(40);
  // A small difference inside that window moves the angle by nothing.
  EXPECT_EQ(view.SmoothAngle(0x1000, 0x2000), 0x2000);
}

}  // namespace
}  // namespace external_view_test
