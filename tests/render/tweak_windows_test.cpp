// The tweak windows' models: the slider's positions and zoom, the vector's drag and output, the
// sphere's shading, HSL and RGB, the colour picker's output, and the windows the effect loader
// opens through them, down to the values dumped at exit.

#include "render/tweak_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/effect.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/shader_effect.h"
#include "support/temp_folder.h"

namespace {

// A span of 1 over a step of 0.5 gives two positions, which the minimum of three raises to three.
// The last index is then 2 and each position is worth 1 / 2 = 0.5, so the values are 0, 0.5 and 1.
TEST(TweakSlider, ZeroToOneByHalvesHasThreePositionsOfAHalf) {
  float slot = -1;
  CEffectSlider* s = OpenSliderWindow("Shine", 0, 1, 0.5f, 0.5f, &slot);
  EXPECT_EQ(s->title, "Shine");
  EXPECT_EQ(s->rangeMin, 0);
  EXPECT_EQ(s->rangeMax, 2);
  EXPECT_FLOAT_EQ(s->stepPerPosition, 0.5f);
  EXPECT_EQ(s->position, 1);
  EXPECT_FLOAT_EQ(slot, 0.5f);
  s->OnScroll(2);
  EXPECT_FLOAT_EQ(slot, 1.0f);
  EXPECT_EQ(s->valueText, "1.000000");
  EXPECT_TRUE(tweak_windows::SliderWindowOpened());
}

// One range with its expected outcome. The last field is the highest position index, not the
// number of positions, so 199 stands for 200 positions.
struct SliderCase {
  const char* what;
  float minimum, maximum, step;
  int last;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.what;
}

class TweakSliderRange : public ::testing::TestWithParam<SliderCase> {};

TEST_P(TweakSliderRange, LastPositionAndStep) {
  const SliderCase& c = GetParam();
  float slot = 0;
  CEffectSlider* s = OpenSliderWindow("s", c.minimum, c.maximum, c.step, c.minimum, &slot);
  EXPECT_EQ(s->rangeMax, c.last);
  // The span is divided by the last index and not by the requested step, so both ends can be
  // reached. For 0 to 10 by 0.1 a position is worth 10 / 99, about 0.101.
  EXPECT_FLOAT_EQ(s->stepPerPosition, (c.maximum - c.minimum) / static_cast<float>(c.last));
  // The last position is the maximum.
  s->OnScroll(c.last);
  EXPECT_NEAR(slot, c.maximum, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweakSliderRange,
                         ::testing::Values(SliderCase{"three at least", 0, 1, 1, 2},
                                           SliderCase{"span over step", 0, 10, 0.1f, 99},
                                           SliderCase{"over 200 positions", 0, 10, 0.01f, 199},
                                           SliderCase{"a step of nothing", -1, 1, 0, 199},
                                           SliderCase{"a negative step", -1, 1, -0.5f, 2},
                                           SliderCase{"a step of nan", -1, 1, NAN, 199}));

TEST(TweakSlider, AnEndlessRangeStartsAtTheFirstPosition) {
  float slot = 0;
  CEffectSlider* s = OpenSliderWindow("s", -INFINITY, INFINITY, 0.5f, 1, &slot);
  EXPECT_EQ(s->rangeMax, 199);
  // With infinite ends the start value has no finite place in the range, so the position has to
  // fall back to 0 instead of converting a non-finite number to an integer.
  EXPECT_EQ(s->position, 0);
  CEffectSlider* n = OpenSliderWindow("n", 0, 1, 0.5f, NAN, &slot);
  EXPECT_EQ(n->position, 0);
  // Both windows share this slot, so the value checked is the one written by the second window:
  // its minimum, not the NaN it was given.
  EXPECT_FLOAT_EQ(slot, 0.0f);
}

TEST(TweakSlider, ZoomNarrowsToATwentiethEachSideAndBack) {
  float slot = 0;
  CEffectSlider* s = OpenSliderWindow("s", 0, 10, 0.1f, 5, &slot);
  // The start value 5 falls between positions: 5 / (10 / 99) is 49.5, which drops to 49, about
  // 4.949. Zoom centres on that value, so the test reads it back instead of using 5.
  const float value = s->Value();
  s->OnZoom(true);
  EXPECT_FLOAT_EQ(s->minimum, value - 0.5f);
  EXPECT_FLOAT_EQ(s->maximum, value + 0.5f);
  // The zoomed range has its own grid of positions, so the value may shift slightly when it lands
  // on one. One position is the most allowed.
  EXPECT_NEAR(slot, value, s->stepPerPosition);
  // The same state again changes nothing.
  const int position = s->position;
  s->OnZoom(true);
  EXPECT_EQ(s->position, position);
  // Zoom overwrites minimum and maximum, so zooming out depends on the full range being kept
  // separately.
  s->OnZoom(false);
  EXPECT_FLOAT_EQ(s->minimum, 0);
  EXPECT_FLOAT_EQ(s->maximum, 10);
  EXPECT_EQ(s->rangeMax, 99);
}

TEST(TweakSlider, ZoomAtTheEndStaysInsideTheFullRange) {
  float slot = 0;
  CEffectSlider* s = OpenSliderWindow("s", 0, 10, 0.1f, 10, &slot);
  // Half a unit each side of 10 would reach 10.5. The test checks only that the upper end stays at
  // 10, not where the lower end goes.
  s->OnZoom(true);
  s->OnScroll(s->rangeMax);
  EXPECT_FLOAT_EQ(slot, 10.0f);
}

TEST(TweakVector, OpeningWritesTheStartVector) {
  // The nines show that opening the window writes all four parts without any drag.
  float slot[4] = {9, 9, 9, 9};
  CVectorDlg* d = OpenVectorWindow("Dir", slot);
  EXPECT_EQ(d->title, "Dir");
  EXPECT_EQ(slot[0], 0.0f);
  EXPECT_EQ(slot[1], 0.0f);
  // -0 compares equal to 0, so only the sign bit shows that y is negated on its way to the slot.
  EXPECT_TRUE(std::signbit(slot[1]));  // -0
  EXPECT_EQ(slot[2], -1.0f);
  EXPECT_EQ(slot[3], 1.0f);
  // The texts show the control's own vector, where z is +1. The slot gets x, -y, -z and a fourth
  // part of 1.
  EXPECT_EQ(d->control.texts[2], "+1.00000");
}

TEST(TweakVector, DraggingTurnsAboutYThenXAtTwentyPixelsARadian) {
  float slot[4] = {};
  CVectorDlg* d = OpenVectorWindow("Dir", slot);
  CVectorCtl& c = d->control;
  c.OnLButtonDown(100, 100);
  // Ten pixels at twenty a radian is 0.5, which takes (0, 0, 1) to (sin 0.5, 0, cos 0.5), about
  // (0.479, 0, 0.878).
  c.OnMouseMove(110, 100, true);  // half a radian about y
  EXPECT_NEAR(c.x, std::sin(0.5), 1e-9);
  EXPECT_NEAR(c.z, std::cos(0.5), 1e-9);
  EXPECT_FLOAT_EQ(slot[0], static_cast<float>(std::sin(0.5)));
  EXPECT_FLOAT_EQ(slot[2], static_cast<float>(-std::cos(0.5)));
  EXPECT_EQ(c.texts[0], "+0.47943");
  // Coordinates past 3000 came through a 16-bit word: 65526 is -10, a move of -120.
  c.OnLButtonDown(100, 50);
  // From y = 50 to y = -10 is 60 pixels upward, or 3 radians about x. That turn leaves x alone and
  // swings z = cos 0.5 into y, hence -cos 0.5 * sin 3.
  c.OnMouseMove(100, 65526, true);
  EXPECT_NEAR(c.y, -std::cos(0.5) * std::sin(3.0), 1e-9);
  EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 1.0, 1e-9);
  // Moves without the button turn nothing.
  const double y = c.y;
  c.OnLButtonUp();
  c.OnMouseMove(300, 300, false);
  EXPECT_EQ(c.y, y);
}

// The window writes on the UI thread while the draw thread reads: every read is one whole
// vector, of unit length, never parts of two.
TEST(TweakVector, TheDrawThreadNeverReadsAHalfWrittenVector) {
  float slot[4] = {};
  CVectorDlg* d = OpenVectorWindow("Sun", slot);
  std::thread ui([d] {
    // Each call turns the vector and writes the slot again, so the reader meets a steady run of
    // different values.
    for (int i = 0; i < 20000; ++i) d->control.Rotate(7, (i % 2) ? 5 : -3);
  });
  int torn = 0;
  for (int i = 0; i < 20000; ++i) {
    float v[4];
    // The read goes through the same function the draw side uses. Indexing the slot directly here
    // would race with the writing thread.
    shader_effect::ReadTweakSlot(slot, v, 4);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The tolerance covers float rounding. Parts taken from two different vectors would in general
    // not have unit length, which is how a torn read shows itself.
    if (std::fabs(length - 1.0f) > 1e-3f || v[3] != 1.0f) ++torn;
  }
  // The join comes before the check and before the slot, a local that the thread writes to, goes
  // out of scope.
  ui.join();
  EXPECT_EQ(torn, 0);
}

TEST(TweakVector, BoundToFrontKeepsZAtOrAboveZero) {
  float slot[4] = {};
  CVectorDlg* d = OpenVectorWindow("Dir", slot);
  d->OnBoundToFront(true);
  // Two radians about y swings (0, 0, 1) behind: z is cut to 0 and the rest made unit.
  d->control.Rotate(40, 0);
  EXPECT_EQ(d->control.z, 0.0);
  // After the turn x is sin 2, about 0.909, and z is cos 2, about -0.416. With z cut to 0,
  // dividing by the remaining length brings x to 1.
  EXPECT_NEAR(d->control.x, 1.0, 1e-9);
  // Straight behind leaves nothing to normalise: the front again.
  d->control.x = 0;
  d->control.y = 0;
  d->control.z = -1;
  // A turn of nothing still applies the bound. Cutting z = -1 to 0 leaves a zero-length vector,
  // and normalising that would divide by zero.
  d->control.Rotate(0, 0);
  EXPECT_EQ(d->control.z, 1.0);
}

TEST(TweakVector, TheSphereIsLitFromTheVector) {
  CVectorCtl c;
  const auto pixels = c.Render(42, 42);
  ASSERT_EQ(pixels.size(), 42u * 42u);
  // Facing the light: ambient + full diffuse, no specular (the reflection points at the eye).
  const uint32_t centre = pixels[21 * 42 + 21];
  EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 0x14 + 0x5A, 2);
  // Blue is 32 + 220 = 252, just below the cap of 255.
  EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x20 + 0xDC > 255 ? 255 : 0x20 + 0xDC, 2);
  // The corner is background, the top row the gradient's first colour.
  EXPECT_EQ(pixels[0], c.backgroundTop);
  EXPECT_EQ(pixels[41 * 42], c.backgroundBottom);
  // Lit from the side, the far edge gets the ambient only.
  c.x = 1;
  c.z = 0;
  const auto side = c.Render(42, 42);
  // Column 2 of the middle row lies on the side turned away from a light along +x, where the
  // diffuse part must be held at zero and not go negative.
  EXPECT_EQ(side[21 * 42 + 2], c.ambient);
  EXPECT_TRUE(c.Render(0, 10).empty());
}

// Hue runs from 0 to 1 for the whole circle, not in degrees, so a third is green and two thirds is
// blue.
struct HslCase {
  double h, s, l;
  uint32_t rgb;
};
void PrintTo(const HslCase& c, std::ostream* os) {
  *os << std::hex << c.rgb;
}

class TweakHsl : public ::testing::TestWithParam<HslCase> {};

TEST_P(TweakHsl, ConvertsBothWays) {
  const HslCase& c = GetParam();
  EXPECT_EQ(HslToRgb(c.h, c.s, c.l), c.rgb);
  double h = -1, s = -1, l = -1;
  RgbToHsl(c.rgb, h, s, l);
  // The round trip is compared as a colour because greys, black and white have no hue of their
  // own, so h and s need not come back as given.
  EXPECT_EQ(HslToRgb(h, s, l), c.rgb);
  // The tolerance allows for 8-bit rounding: 0x80 is 128 / 255, about 0.502, not 0.5.
  EXPECT_NEAR(l, c.l, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Colours, TweakHsl,
                         ::testing::Values(HslCase{0, 1, 0.5, 0xFF0000},
                                           HslCase{1.0 / 3, 1, 0.5, 0x00FF00},
                                           HslCase{2.0 / 3, 1, 0.5, 0x0000FF},
                                           HslCase{0, 0, 1, 0xFFFFFF}, HslCase{0, 0, 0, 0x000000},
                                           HslCase{0, 0, 0.5, 0x808080},
                                           HslCase{1.0 / 6, 1, 0.5, 0xFFFF00}));

TEST(TweakColour, FullWhiteWritesOnes) {
  const float white[4] = {1, 1, 1, 1};
  float slot[4] = {};
  CColorPickerDlg* d = OpenColorWindow("Tint", white, slot);
  for (float v : slot) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(d->picker.Colour(), 0xFFFFFFu);
  EXPECT_EQ(d->edits[0], "255");
  EXPECT_DOUBLE_EQ(d->L, 1.0);
}

TEST(TweakColour, OpeningTruncatesEachPartAndSetsAlphaToOne) {
  const float colour[4] = {0.5f, 0.25f, 2.0f, 0.3f};
  float slot[4] = {};
  CColorPickerDlg* d = OpenColorWindow("Tint", colour, slot);
  // 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75; both lose their fraction. The blue of 2.0 is held
  // at 255. The slot then gets the whole numbers divided by 255, so 0.5 becomes about 0.498.
  EXPECT_EQ(d->R, 127);
  EXPECT_EQ(d->G, 63);
  EXPECT_EQ(d->B, 255);
  EXPECT_FLOAT_EQ(slot[0], 127 / 255.0f);
  EXPECT_FLOAT_EQ(slot[1], 63 / 255.0f);
  EXPECT_FLOAT_EQ(slot[2], 1.0f);
  EXPECT_FLOAT_EQ(slot[3], 1.0f);
}

TEST(TweakColour, EditsAreAppliedOnlyInsideTheirRanges) {
  const float black[4] = {0, 0, 0, 1};
  float slot[4] = {};
  CColorPickerDlg* d = OpenColorWindow("Tint", black, slot);
  EXPECT_TRUE(d->ApplyRgb("0", "128", "255"));
  EXPECT_EQ(d->picker.Colour(), 0x0080FFu);
  EXPECT_FLOAT_EQ(slot[1], 128 / 255.0f);
  // One text for each way to fail: above the range, below it, trailing letters, and empty. The
  // other two parts are valid, so the refusal comes from the first alone.
  for (const char* bad : {"256", "-1", "12a", ""}) {
    EXPECT_FALSE(d->ApplyRgb(bad, "0", "0")) << bad;
  }
  // A refused edit must leave the earlier colour as it was, with no part applied.
  EXPECT_EQ(d->picker.Colour(), 0x0080FFu);
  EXPECT_TRUE(d->ApplyHsl("0", "1", "0.5"));
  EXPECT_EQ(d->picker.Colour(), 0xFF0000u);
  EXPECT_FLOAT_EQ(slot[0], 1.0f);
  EXPECT_FALSE(d->ApplyHsl("1.5", "0", "0"));
  // NaN fails both the below and the above comparison, so a check built only from those two would
  // let it through.
  EXPECT_FALSE(d->ApplyHsl("0", "nan", "0"));
}

TEST(TweakColour, PickingInTheFieldAndTheStrip) {
  const float black[4] = {0, 0, 0, 1};
  float slot[4] = {};
  CColorPickerDlg* d = OpenColorWindow("Tint", black, slot);
  PowerColorPicker& p = d->picker;
  const int fieldW = p.width - PowerColorPicker::kStripWidth;
  const int fieldH = p.height - PowerColorPicker::kStripHeight;
  // The strip first: lightness a half.
  p.OnLButtonDown(fieldW + 5, (fieldH - 1) / 2, false, false);
  p.OnLButtonUp();
  // Right edge, top: full saturation, hue 0: red.
  p.OnLButtonDown(fieldW - 1, 0, false, false);
  EXPECT_NEAR(p.saturation, 1.0, 1e-9);
  // The bounds are loose because the strip has whole pixels, so its lightness is only close to a
  // half and red need not reach 255.
  EXPECT_GT(d->R, 240);
  EXPECT_LT(d->G, 3);
  EXPECT_LT(d->B, 3);
  // Dragging with ctrl keeps x: only the hue moves.
  p.OnMouseMove(0, fieldH - 1, true, true, false);
  EXPECT_NEAR(p.saturation, 1.0, 1e-9);
  EXPECT_NEAR(p.hue, 1.0, 1e-9);
  // Shift keeps y.
  p.OnMouseMove(0, 0, true, false, true);
  EXPECT_NEAR(p.hue, 1.0, 1e-9);
  EXPECT_NEAR(p.saturation, 0.0, 1e-9);
  EXPECT_EQ(p.Render().size(), static_cast<size_t>(p.width) * p.height);
}

// The effect loader opens the windows for the named file's widgets; what they write is what
// the effect gets and what is dumped at exit.
class TweakLoaderTest : public ::testing::Test {
 protected:
  // The settings folder and the data root both point at the temporary folder, so the dump read
  // back later is this test's own. The tweak windows are installed before any effect is scanned,
  // because the scan opens them.
  void SetUp() override {
    SetSettingsFolder(dir_.path());
    platform::os::SetDataRoot(dir_.path());
    platform::ui::Headless().SetEcho(false);
    tweak_windows::InstallTweakWindows();
  }
  void TearDown() override {
    if (effect_ != nullptr) effect_->Release();
  }

  testsupport::TempFolder dir_;
  // Held by the fixture and not by the test, because a failed ASSERT returns early and TearDown
  // must still release it.
  gfx::Effect* effect_ = nullptr;
};

TEST_F(TweakLoaderTest, WindowsOpenForTheWidgetsAndTheirValuesAreDumped) {
  TLX_Values.SHADER2TWEAK = "*";
  const std::string text = R"(
      float s < string UIWidget = "slider"; string UIName = "Shine"; float UIMin = 0;
                float UIMax = 4; float UIStep = 0.5; > = 2;
      float4 c < string UIWidget = "color"; string UIName = "Tint"; > = {1, 1, 1, 0.5};
      float4 v < string UIWidget = "vector"; string UIName = "Dir"; > = {9, 9, 9, 9};
  )";
  gfx::Blob* errors = nullptr;
  ASSERT_EQ(gfx::D3DXCreateEffect(nullptr, text.data(), static_cast<gfx::UINT>(text.size()),
                                  nullptr, nullptr, 0, nullptr, &effect_, &errors),
            gfx::D3D_OK);
  ShaderEffect fx;
  gfx::D3DFORMAT format = gfx::D3DFMT_A8R8G8B8;
  ASSERT_EQ(ScanEffectParameters(fx, effect_, nullptr, "fx\\a.fx", &format), gfx::D3D_OK);
  // Exactly one of each also requires that windows opened by earlier tests in the same process no
  // longer count.
  ASSERT_EQ(tweak_windows::Sliders().size(), 1u);
  ASSERT_EQ(tweak_windows::Colours().size(), 1u);
  ASSERT_EQ(tweak_windows::Vectors().size(), 1u);
  EXPECT_EQ(tweak_windows::Sliders()[0]->title, "Shine");
  // 0..4 by halves: 8 positions, the last index 7, so each position is 4/7.
  EXPECT_EQ(tweak_windows::Sliders()[0]->rangeMax, 7);
  tweak_windows::Sliders()[0]->OnScroll(3);
  // Scrolling changes only the slot; Apply carries it into the effect. Position 3 of 4/7 gives
  // 12/7, where the file's own default was 2.
  for (auto& p : fx.params) p->Apply();
  float s = 0;
  effect_->GetFloat(effect_->GetParameterByName(nullptr, "s"), &s);
  EXPECT_FLOAT_EQ(s, 12.0f / 7.0f);

  DumpTweakParams();
  // The dump goes through a cache, so it has to be flushed before the file is read.
  FlushPhraseCache();
  const std::string log = testsupport::ReadFile(SettingsPath("tlx_out.txt"));
  EXPECT_NE(log.find("Shine : 1.714286\n"), std::string::npos) << log;
  // The file's alpha of 0.5 comes out as 1, since the colour window replaces it on opening.
  EXPECT_NE(log.find("Tint : 1.000000, 1.000000, 1.000000, 1.000000\n"), std::string::npos) << log;
  // The vector's start value replaces the file's nines, and the negated zero of y keeps its sign
  // in the text.
  EXPECT_NE(log.find("Dir : 0.000000, -0.000000, -1.000000, 1.000000\n"), std::string::npos) << log;
}

TEST_F(TweakLoaderTest, ADumpLongerThanOneDebugLineKeepsEveryValue) {
  TLX_Values.SHADER2TWEAK = "*";
  // A long name first, then sliders enough to pass what the debug output takes in one text.
  const std::string longName = "Long" + std::string(600, 'n');
  std::string text;
  // One slider for each available slot, so the test also covers a completely filled slot table.
  for (int i = 0; i < shader_effect::kTweakSlots; ++i) {
    const std::string name = i == 0 ? longName : "Slider number " + std::to_string(i);
    text += "float s" + std::to_string(i) + " < string UIWidget = \"slider\"; string UIName = \"" +
            name + "\"; float UIMin = 0; float UIMax = 4; float UIStep = 0.5; > = 2;\n";
  }
  gfx::Blob* errors = nullptr;
  ASSERT_EQ(gfx::D3DXCreateEffect(nullptr, text.data(), static_cast<gfx::UINT>(text.size()),
                                  nullptr, nullptr, 0, nullptr, &effect_, &errors),
            gfx::D3D_OK);
  ShaderEffect fx;
  gfx::D3DFORMAT format = gfx::D3DFMT_A8R8G8B8;
  ASSERT_EQ(ScanEffectParameters(fx, effect_, nullptr, "fx\\a.fx", &format), gfx::D3D_OK);
  ASSERT_EQ(tweak_windows::Sliders().size(), static_cast<size_t>(shader_effect::kTweakSlots));

  DumpTweakParams();
  FlushPhraseCache();
  const std::string log = testsupport::ReadFile(SettingsPath("tlx_out.txt"));
  // Each slider opened at 2 shows the nearest position below it: 3 of 4/7.
  EXPECT_NE(log.find(longName + " : 1.714286\n"), std::string::npos) << log;
  for (int i = 1; i < shader_effect::kTweakSlots; ++i) {
    // The " : " after the number keeps slider 1 from being matched by the line of slider 10.
    const std::string line = "Slider number " + std::to_string(i) + " : 1.714286\n";
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

}  // namespace
