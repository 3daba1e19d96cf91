// The 2D gauges: the file reader and its messages, the texture numbers, the values by kind and
// the drawing decisions (skipped gauges, DrawWhen, calibration).

#include "views/gauges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flight/engine_part.h"
#include "input/key_state.h"
#include "overlay_recording_lib.h"
#include "sim/support/movement_test_support.h"
#include "views/gauge_texture_names.h"
#include "views/overlay.h"

namespace {

// One gauge block with the lines given, the usual fields first.
std::string Block(const std::string& lines) {
  // The given lines must end in a newline, or the closing brace would join the last of them.
  // Blocks can be strung together to make a file of several gauges.
  return "[Gauge]\n{\n" + lines + "}\n";
}

// A dial that passes the reader's checks, so a case that changes one line meets only the message
// for that line. Its bitmaps are plain numbers and add no texture names.
const std::string kDial =
    "Name = altitude\nScreenPosition_X = 10\nScreenPosition_Y = 20\nGaugeWidth = 50\n"
    "GaugeHeight = 50\nGaugeType = 1\nDrawWhen = 1\nRotationScaler1 = 0.36\n"
    "GaugeFaceBitmapNumber = 5\nNeedle1BitmapNumber = 6\nNeedle2BitmapNumber = 7\n";

// The dial with one line replaced by another (or with a line added when `from` is empty).
std::string DialWith(const std::string& from, const std::string& to) {
  std::string text = kDial;
  if (from.empty()) return text + to;
  // The first match counts, so the start of a key is enough: "Needle1" finds the
  // Needle1BitmapNumber line.
  const size_t at = text.find(from);
  // Text that is not found gives the dial back unchanged, so a misspelt key would quietly test the
  // good dial.
  if (at == std::string::npos) return text;
  const size_t end = text.find('\n', at);
  // The old line goes together with its newline, so the new text has to bring its own. A bare "\n"
  // therefore removes the field, and several lines may take the place of one.
  return text.replace(at, end - at + 1, to);
}

// The messages are compared as a whole list, so their number and order count as well as their
// text.
struct MessageCase {
  const char* what;
  std::string file;
  std::vector<std::string> messages;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.what;
}

class GaugeReaderMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(GaugeReaderMessages, ReportedAndTheLoadGoesOn) {
  const MessageCase& c = GetParam();
  // The good dial follows the case's own text, so a reader that gave up at the first error would
  // not reach it.
  gauges::ReadGaugeText(c.file + Block(kDial), 1);
  EXPECT_EQ(gauges::Messages(), c.messages);
  // The good gauge after it is read all the same.
  const gauges::GaugeSet& set = gauges::Set(1);
  // The count has only a lower bound because a faulty gauge may be kept or dropped. The last
  // record is the good dial either way, and its name "altitude" is kind 2.
  ASSERT_GE(set.count, 1);
  EXPECT_EQ(set.records[static_cast<size_t>(set.count - 1)].kind, 2);
}

using gauges::kMsgBitmap;
using gauges::kMsgDrawWhen;
using gauges::kMsgMaxValues;
using gauges::kMsgName;
using gauges::kMsgNeedle2;
using gauges::kMsgRotation;
using gauges::kMsgType;
using gauges::kMsgX;
using gauges::kMsgY;

// A replaced line tests a wrong value, a bare newline tests a missing field. In "two needles" the
// added Needle2BitmapNumber = 0 comes after the dial's own 7 and overrides it. A missing second
// needle gives kMsgBitmap for an altitude gauge but kMsgNeedle2 for slipTurnCombo.
INSTANTIATE_TEST_SUITE_P(
    Checks, GaugeReaderMessages,
    ::testing::Values(
        MessageCase{"good", Block(kDial), {}},
        MessageCase{"unknown name", Block(DialWith("Name", "Name = Altitude\n")), {kMsgName}},
        MessageCase{"type 6", Block(DialWith("GaugeType", "GaugeType = 6\n")), {kMsgType}},
        MessageCase{"type 11", Block(DialWith("GaugeType", "GaugeType = 11\n")), {kMsgType}},
        MessageCase{"x", Block(DialWith("ScreenPosition_X", "ScreenPosition_X = 641\n")), {kMsgX}},
        MessageCase{"y", Block(DialWith("ScreenPosition_Y", "ScreenPosition_Y = -1\n")), {kMsgY}},
        MessageCase{
            "face", Block(DialWith("GaugeFace", "GaugeFaceBitmapNumber = 0\n")), {kMsgBitmap}},
        MessageCase{"needle 1", Block(DialWith("Needle1", "\n")), {kMsgBitmap}},
        MessageCase{"altitude needle 2", Block(DialWith("Needle2", "\n")), {kMsgBitmap}},
        MessageCase{"two needles",
                    Block(DialWith("Name", "Name = slipTurnCombo\n") + "Needle2BitmapNumber = 0\n"),
                    {kMsgNeedle2}},
        MessageCase{"draw when", Block(DialWith("DrawWhen", "DrawWhen = 4\n")), {kMsgDrawWhen}},
        MessageCase{"rotation",
                    Block(DialWith("RotationScaler1", "RotationScaler1 = 0\n")),
                    {kMsgRotation}},
        MessageCase{"bar", Block(DialWith("GaugeType", "GaugeType = 2\n")), {kMsgMaxValues}},
        MessageCase{"alpha", "Gauge Alpha = 300\n", {gauges::kMsgAlpha}}));

TEST(GaugeReader, FieldsOfABlock) {
  // The comment and the [Gauges] heading outside a block, and the unknown key inside it, must all
  // be passed over without a message.
  gauges::ReadGaugeText("// a comment\n[Gauges]\nGauge Alpha = 200\n" +
                            Block(kDial + "NeedleMapIndex1 = 3\nMaxValue1 = 900.5\n"
                                          "CalibrationScaler = 0\nLabel = Height feet\n"
                                          "LabelColor = 16711680\nUnknownKey = 4\n"),
                        3);
  EXPECT_TRUE(gauges::Messages().empty());
  const gauges::GaugeSet& set = gauges::Set(3);
  ASSERT_EQ(set.count, 1);
  const Gauge2D& g = set.records[0];
  EXPECT_EQ(g.kind, 2);
  EXPECT_EQ(g.ScreenPosition_X, 10);
  EXPECT_EQ(g.GaugeType, 1);
  EXPECT_FLOAT_EQ(g.RotationScaler1, 0.36f);
  EXPECT_EQ(g.NeedleMapIndex1, 3);
  EXPECT_FLOAT_EQ(g.MaxValue1, 900.5f);
  EXPECT_FLOAT_EQ(g.CalibrationScaler, 1.0f);  // 0 becomes 1
  EXPECT_STREQ(g.Label, "Height");             // one word
  // A float holds this colour exactly, as 16711680 is below 2^24 (16777216).
  EXPECT_FLOAT_EQ(g.LabelColor, 16711680.0f);
  // A bitmap given as a plain number is stored as it stands, while file names are numbered from
  // 1024.
  EXPECT_EQ(g.images[0], 5);
  EXPECT_EQ(gauges::GlobalAlpha(), 200);
}

TEST(GaugeReader, AFileEndingInsideABlockClosesIt) {
  gauges::ReadGaugeText("[Gauge]\n{\n" + kDial, 2);
  EXPECT_EQ(gauges::Set(2).count, 1);
}

TEST(GaugeReader, LongLinesAreReadInPieces) {
  // A 300-character label word: the first 255 characters are a piece of their own.
  const std::string word(300, 'x');
  gauges::ReadGaugeText(Block(kDial + "Label = " + word + "\n"), 1);
  ASSERT_EQ(gauges::Set(1).count, 1);
  // "Label = " takes 8 of the first 255 characters, which leaves 247 for the word. The other 53
  // are read as a line of their own and must not change the label.
  EXPECT_EQ(std::string(gauges::Set(1).records[0].Label), std::string(255 - 8, 'x'));
}

TEST(GaugeReader, AtMost600GaugesASet) {
  std::string file;
  for (int i = 0; i < 602; ++i) file += Block(kDial);
  gauges::ReadGaugeText(file, 4);
  EXPECT_EQ(gauges::Set(4).count, 600);
  // Two blocks are over the limit, yet the message appears once.
  EXPECT_EQ(gauges::Messages(), std::vector<std::string>{gauges::kMsgTooMany});
}

TEST(GaugeReader, NamesAndNumbersOutsideTheirRangesStayBounded) {
  // These lines repeat keys the dial has already set, and the later value wins. 1e30 fits no
  // integer field, and nan and inf are not numbers a field can hold.
  gauges::ReadGaugeText(Block(kDial + "ScreenPosition_X = 1e30\nNeedleMapIndex2 = -7\n"
                                      "DrawWhen = nan\nGaugeWidth = inf\n"),
                        5);
  ASSERT_EQ(gauges::Set(5).count, 1);
  const Gauge2D& g = gauges::Set(5).records[0];
  // Only "beyond the screen" is required here, not a particular replacement for 1e30.
  EXPECT_GT(g.ScreenPosition_X, 640);
  // Nan ends as 0, the value with which a gauge is never drawn.
  EXPECT_EQ(g.DrawWhen, 0);
  EXPECT_EQ(g.GaugeWidth, 0);
}

TEST(GaugeTextures, NamesCompareWithoutCaseAcrossFiles) {
  gauges::ReadGaugeText(Block(DialWith("GaugeFace", "GaugeFaceBitmapNumber = Face.dds\n")), 1);
  gauges::ReadGaugeText(Block(DialWith("GaugeFace", "GaugeFaceBitmapNumber = FACE.DDS\n")), 3);
  // A named texture gets 1024 plus its place in the order of registration, which keeps it apart
  // from small plain numbers such as the dial's 5.
  EXPECT_EQ(gauges::Set(1).records[0].images[0], 1024);
  EXPECT_EQ(gauges::Set(3).records[0].images[0], 1024);
  // The spelling registered first is the one kept.
  EXPECT_STREQ(gauges::GaugeTextureName(1024), "Face.dds");
  EXPECT_EQ(gauges::GaugeTextureNumber("needle.dds"), 1025);
  EXPECT_EQ(GaugeTextureNames::Count(), 2);
}

// The 256 names take the numbers 1024 to 1279. The next one gets 0, which the reader also refuses
// as a face bitmap number.
TEST(GaugeTextures, At256NamesANewOneIsReportedAndGivesZero) {
  for (int i = 0; i < 256; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%d", i);
    EXPECT_EQ(gauges::GaugeTextureNumber(name), 1024 + i);
  }
  EXPECT_TRUE(gauges::Messages().empty());
  EXPECT_EQ(gauges::GaugeTextureNumber("one-too-many"), 0);
  EXPECT_EQ(gauges::Messages(), std::vector<std::string>{gauges::kMsgTextures});
  // A full table still finds the names it holds, whatever their case: 1024 + 7.
  EXPECT_EQ(gauges::GaugeTextureNumber("T7"), 1031);
}

// ---- calibration and drawing decisions ----

TEST(GaugeCalibration, ClampedOnlyWhenALimitIsSet) {
  // The value is scaled, then offset, then clamped: 500 x 2 + 10 = 1010. The last two arguments
  // are the upper and lower limits, and a limit of 0 means none, so 1010 passes here and is cut to
  // 800 in the next line.
  EXPECT_FLOAT_EQ(gauges::Calibrated(500, 2, 10, 0, 0), 1010);
  EXPECT_FLOAT_EQ(gauges::Calibrated(500, 2, 10, 800, 0), 800);
  EXPECT_FLOAT_EQ(gauges::Calibrated(-500, 1, 0, 0, -100), -100);
  EXPECT_FLOAT_EQ(gauges::Calibrated(50, 1, 0, 800, 0), 50);
}

class GaugeDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OverLay::SetScreen(&lib, nullptr);
    OverLay::RefreshScreenSize();
    frame.lib = &lib;
  }
  // The library is a member of the fixture, so the overlay must let go of it before the fixture is
  // destroyed.
  void TearDown() override { OverLay::SetScreen(nullptr, nullptr); }
  // Returns a copy, so a test can change a field after the reader's checks without touching the
  // stored set.
  Gauge2D Read(const std::string& lines) {
    gauges::ReadGaugeText(Block(lines), 1);
    return gauges::Set(1).records[0];
  }

  OverlayRecordingLib lib{640, 480};
  gauges::GaugeFrame frame;
};

TEST_F(GaugeDrawTest, DrawWhenZeroNeverDraws) {
  for (const char* type : {"1", "3", "8", "10"}) {
    SCOPED_TRACE(type);
    Gauge2D g = Read(DialWith("GaugeType", std::string("GaugeType = ") + type + "\n"));
    g.DrawWhen = 0;
    lib.quads.clear();
    gauges::DrawGauge(g, 100, 0, frame);
    EXPECT_TRUE(lib.quads.empty());
    // The same gauge must now draw, which shows that DrawWhen alone kept the list empty above.
    g.DrawWhen = 1;
    gauges::DrawGauge(g, 100, 0, frame);
    EXPECT_FALSE(lib.quads.empty());
  }
}

TEST_F(GaugeDrawTest, DialDrawsItsFaceAndBothNeedles) {
  const Gauge2D g = Read(kDial + "NeedleSizeScaler1_W = 0.2\nNeedleSizeScaler1_H = 0.9\n");
  gauges::DrawGauge(g, 250, 0, frame);
  const auto quads = lib.TexturedQuads();
  // The face comes first, then the two needles.
  ASSERT_EQ(quads.size(), 3u);
  // The face over the rectangle.
  EXPECT_NEAR(quads[0].x0, 10.0f, 0.01f);
  // Left edge 10 plus width 50.
  EXPECT_NEAR(quads[0].x1, 60.0f, 0.01f);
}

// With 2 the gauge shows in the cockpit view only, and 3 hides it there.
TEST_F(GaugeDrawTest, DrawWhenFollowsTheCockpitView) {
  Gauge2D g = Read(kDial);
  g.DrawWhen = 2;
  frame.inCockpit = false;
  EXPECT_TRUE(gauges::GaugeSkipped(g, frame));
  frame.inCockpit = true;
  EXPECT_FALSE(gauges::GaugeSkipped(g, frame));
  g.DrawWhen = 3;
  EXPECT_TRUE(gauges::GaugeSkipped(g, frame));
}

TEST_F(GaugeDrawTest, BarWithoutMaxValueIsReportedAndSkipped) {
  const Gauge2D g = Read(DialWith("GaugeType", "GaugeType = 2\n"));
  EXPECT_EQ(gauges::Messages(), std::vector<std::string>{kMsgMaxValues});
  // The reader reports the bar but still stores it, so the drawing side has to refuse it as well.
  // Not even its outline is drawn.
  EXPECT_TRUE(gauges::GaugeSkipped(g, frame));
  gauges::DrawGauge(g, 10, 0, frame);
  EXPECT_TRUE(lib.quads.empty());
  EXPECT_TRUE(lib.lines.empty());
}

TEST_F(GaugeDrawTest, BarLengthIsItsShareOfTheMaximum) {
  // The replacement carries a MaxValue1 line too, without which the bar would be skipped.
  Gauge2D g = Read(DialWith("GaugeType", "GaugeType = 2\nMaxValue1 = 200\n"));
  gauges::DrawGauge(g, 50, 0, frame);
  EXPECT_EQ(lib.lines.size(), 4u);  // the outline
  const auto quads = lib.TexturedQuads();
  ASSERT_EQ(quads.size(), 1u);
  // A quarter of 50 units of height, anchored at the bottom (y 20 + 50).
  EXPECT_NEAR(quads[0].y1 - quads[0].y0, 12.5f, 0.5f);
  // 50 of 200 is a quarter, so the bar runs from 57.5 down to 70.
  EXPECT_NEAR(quads[0].y1, 70.0f, 0.5f);
}

TEST_F(GaugeDrawTest, SwitchClickPressesItsKeyCommand) {
  Gauge2D g = Read(DialWith("GaugeType", "GaugeType = 4\n"));
  // The point (30, 40) lies inside the dial's rectangle, 10 to 60 across and 20 to 70 down. The
  // second value passed to DrawGauge is the key command, 154 here.
  frame.mouseX = 30;
  frame.mouseY = 40;
  frame.clicked = true;
  gauges::DrawGauge(g, 0, 154, frame);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(154)));
  // Outside the rectangle, or without a click: nothing.
  frame.mouseX = 300;
  gauges::DrawGauge(g, 0, 154, frame);
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(154)));
}

// ---- values by kind ----

class GaugeValuesTest : public movetest::MovementTest {
 protected:
  void SetUp() override {
    movetest::MovementTest::SetUp();
    // The base fixture has to be set up first, because the aircraft is built on its fighter_.
    aircraft_ = std::make_unique<movetest::TestAircraft>(fighter_.get(), 0x1401);
    frame.controlled = aircraft_.get();
  }
  void TearDown() override {
    // The aircraft goes before the fighter it was built on.
    aircraft_.reset();
    movetest::MovementTest::TearDown();
  }
  // Computes a kind's values from a bare gauge, with no file read and nothing drawn. The offset
  // matters only to kinds that use it as an index, such as 62.
  gauges::GaugeValues Of(SLong kind, float animOffset = 0) {
    Gauge2D g;
    g.kind = kind;
    g.AnimDataOffset = animOffset;
    return gauges::ComputeGaugeValues(g, frame);
  }
  Model& model() { return *aircraft_->fly.pModel; }

  std::unique_ptr<movetest::TestAircraft> aircraft_;
  gauges::GaugeFrame frame;
};

TEST_F(GaugeValuesTest, ValuesByKind) {
  // The order of construction matters: kind 4 reads the first engine and kind 5 the second.
  Engine* first = new Engine(model(), Engine::PISTON);  // the model's list owns it
  Engine* second = new Engine(model(), Engine::PISTON);
  first->omega = 2.0f;
  second->omega = 3.0f;
  first->bladePitch = 1.0f;
  second->bladePitch = 0.5f;
  model().Heading = 1.5f;
  model().Inst.I_PitchAngle = 0.25f;
  model().Inst.I_Altimeter = 1234.0f;
  model().Mass = 3000.0f;

  EXPECT_FLOAT_EQ(Of(4).value1, 2.0f * 954.93f);
  EXPECT_FLOAT_EQ(Of(5).value1, 3.0f * 954.93f);
  EXPECT_FLOAT_EQ(Of(15).value1, 1.5f * 57.3f);
  // One gauge shows both engines' blade pitch, the first in value1 (57.3 - 35 = 22.3) and the
  // second in value2 (28.65 - 35 = -6.35).
  const auto pitch = Of(19);
  EXPECT_FLOAT_EQ(pitch.value1, 57.3f - 35.0f);
  EXPECT_FLOAT_EQ(pitch.value2, 0.5f * 57.3f - 35.0f);
  EXPECT_FLOAT_EQ(Of(71).value1, 0.25f * 57.41626794258374f);
  model().Inst.I_PitchAngle = 5.0f;  // past 4.7025: a turn less
  // 5.0 - 6.27 = -1.27, so the gauge shows about -72.9 instead of a large positive angle.
  EXPECT_FLOAT_EQ(Of(71).value1, (5.0f - 6.27f) * 57.41626794258374f);
  // Both needles get the same altitude.
  const auto altitude = Of(2);
  EXPECT_FLOAT_EQ(altitude.value1, 1234.0f);
  EXPECT_FLOAT_EQ(altitude.value2, 1234.0f);
  EXPECT_FLOAT_EQ(Of(14).value1, 100.0f);
  EXPECT_FLOAT_EQ(Of(65).value1, 3000.0f);
  // For a switch, value2 is the key command that a click presses.
  EXPECT_FLOAT_EQ(Of(31).value2, 154.0f);
  EXPECT_FLOAT_EQ(Of(36).value2, 142.0f);
  EXPECT_FALSE(Of(40).known);  // no such kind
}

TEST_F(GaugeValuesTest, FlightModelTestValueIndexIsBounded) {
  model().CalibratedInst[4] = 42.0f;
  EXPECT_FLOAT_EQ(Of(62, 4).value1, 42.0f);
  EXPECT_FLOAT_EQ(Of(62, 31).value1, 0.0f);
  EXPECT_FLOAT_EQ(Of(62, -1).value1, 0.0f);
  // The offset is a float, and 1e20 is beyond the integer range, so it must be checked before it
  // is converted to an index.
  EXPECT_FLOAT_EQ(Of(62, 1e20f).value1, 0.0f);
}

TEST_F(GaugeValuesTest, FuelContentsSummedOverTheTanks) {
  aircraft_->fly.fuel_content = {100000, 200000, 0, 50000};
  // The tanks add up to 350000, which the gauge shows divided by 100000.
  EXPECT_FLOAT_EQ(Of(12).value1, 3.5f);
}

}  // namespace
