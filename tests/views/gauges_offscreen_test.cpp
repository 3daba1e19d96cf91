// The sample tree's 2D gauges drawn for real on Mesa's software renderer: a dial's needle lies
// along the angle of its value, and a click on the undercarriage switch presses its key command.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "engine3d/draw3d.h"
#include "input/key_state.h"
#include "landscape/landscape.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/plenty_of_memory.h"
#include "views/gauge_texture_names.h"
#include "views/gauges.h"
#include "views/overlay.h"

namespace {

constexpr int kSpitfireSet = 1;

int Brightness(uint32_t rgb) {
  return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

class GaugesOffscreen : public testsupport::Lib3DGlTest {
 protected:
  GaugesOffscreen() {
    width_ = 640;
    height_ = 480;
  }
  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    testsupport::Lib3DGlTest::SetUp();
    platform::os::SetDataRoot(std::string(data) + "/");
    platform::os::SetInstallRoot(dir_.path() + "/");
    // The file manager names the gauge textures' files, as the program's wiring has it.
    FileManHooks files = GetFileManHooks();
    files.gaugeTextureCount = &GaugeTextureNames::Count;
    files.gaugeTextureName = &GaugeTextureNames::Name;
    SetFileManHooks(files);
    File_Man.ResetForTests();
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
    OverLay::SetScreen(lib_, nullptr);
    OverLay::RefreshScreenSize();
    gauges::ReadGaugeFiles();
    frame.lib = lib_;
  }
  void TearDown() override {
    OverLay::SetScreen(nullptr, nullptr);
    Draw_3d.renderer = nullptr;
    Land_Scape.ResetForTests();
    Image_Map_Table.ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  // The sample gauge of a kind.
  const Gauge2D* Find(SLong kind) {
    const gauges::GaugeSet& set = gauges::Set(kSpitfireSet);
    for (int i = 0; i < set.count; ++i) {
      if (set.records[static_cast<size_t>(i)].kind == kind)
        return &set.records[static_cast<size_t>(i)];
    }
    return nullptr;
  }
  void Draw(const Gauge2D& g, float v1, float v2) {
    lib_->BeginScene(RenderTarget{});
    lib_->ClearTarget(0);
    for (SLong stack = 0; stack < 3; ++stack) lib_->LoadIdentity(&stack);
    SLong mode = 11;
    lib_->SetRenderMode(&mode);
    gauges::DrawGauge(g, v1, v2, frame);
    lib_->EndScene();
  }
  // The brightest pixel along a ray from (cx, cy) at degrees clockwise from up, from r0 to r1.
  int RayBrightness(float cx, float cy, float degrees, int r0, int r1) {
    const double a = degrees * 3.14159265358979 / 180.0;
    int best = 0;
    for (int r = r0; r <= r1; ++r) {
      const int x = static_cast<int>(std::lround(cx + r * std::sin(a)));
      const int y = static_cast<int>(std::lround(cy - r * std::cos(a)));
      best = std::max(best, Brightness(Pixel(x, y)));
    }
    return best;
  }

  gauges::GaugeFrame frame;
};

TEST_F(GaugesOffscreen, SampleFilesReadWithoutMessages) {
  EXPECT_TRUE(gauges::Messages().empty()) << gauges::Messages().front();
  // Both files name the same ten textures, each stored once.
  EXPECT_EQ(GaugeTextureNames::Count(), 10);
  EXPECT_EQ(gauges::Set(kSpitfireSet).count, 8);
  EXPECT_EQ(gauges::Set(3).count, 8);
  EXPECT_EQ(gauges::GlobalAlpha(), 255);  // the Bf 109's file is read last
}

TEST_F(GaugesOffscreen, DialNeedleLiesOnTheAngleOfItsValue) {
  const Gauge2D* rpm = Find(4);
  ASSERT_NE(rpm, nullptr);
  // The sample's face (a dark disc) and needle (white on transparent) are two textures: the
  // needle shows over the face whatever order the render lists keep.
  const Gauge2D& dial = *rpm;
  ASSERT_NE(dial.GaugeFaceBitmapNumber(), dial.Needle1BitmapNumber());
  const float cx = dial.ScreenPosition_X + dial.GaugeWidth / 2.0f;
  const float cy = dial.ScreenPosition_Y + dial.GaugeHeight / 2.0f;
  // 0.1 x rpm - 150 degrees: 2400 rpm points right, 3000 (the limit) down and to the right,
  // 600 left, 1500 up.
  struct Case {
    float value, angle;
  };
  for (const Case& c :
       {Case{2400.0f, 90.0f}, Case{3000.0f, 150.0f}, Case{600.0f, -90.0f}, Case{1500.0f, 0.0f}}) {
    SCOPED_TRACE(c.value);
    Draw(dial, c.value, 0);
    EXPECT_GT(RayBrightness(cx, cy, c.angle, 8, 30), 400);
    // Away from the needle: the face's dark disc, drawn.
    for (float away : {c.angle + 60.0f, c.angle - 60.0f, c.angle + 180.0f}) {
      const int lit = RayBrightness(cx, cy, away, 8, 30);
      EXPECT_LT(lit, 150) << away;
      EXPECT_GT(lit, 40) << away;
    }
  }
}

TEST_F(GaugesOffscreen, DigitalReadOutPrintsOverItsFace) {
  const Gauge2D* speed = Find(3);
  ASSERT_NE(speed, nullptr);
  Draw(*speed, 888, 0);
  // The face is grey; the digits are printed in the display colour (green) over it.
  int face = 0;
  int digits = 0;
  for (int y = speed->ScreenPosition_Y; y < speed->ScreenPosition_Y + speed->GaugeHeight; ++y) {
    for (int x = speed->ScreenPosition_X; x < speed->ScreenPosition_X + speed->GaugeWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      const int red = static_cast<int>((p >> 16) & 0xFF);
      const int green = static_cast<int>((p >> 8) & 0xFF);
      if (green > red + 60) {
        ++digits;
      } else if (red > 0x30) {
        ++face;
      }
    }
  }
  EXPECT_GT(face, speed->GaugeWidth * speed->GaugeHeight / 2);
  EXPECT_GT(digits, 10);
}

TEST_F(GaugesOffscreen, SwitchClickPressesItsKeyCommand) {
  const Gauge2D* gear = Find(31);
  ASSERT_NE(gear, nullptr);
  frame.mouseX = gear->ScreenPosition_X + 5;
  frame.mouseY = gear->ScreenPosition_Y + 5;
  frame.clicked = true;
  Draw(*gear, 0, 154);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(154)));
  // The switch's up picture (grey) fills its rectangle.
  const uint32_t centre = Pixel(gear->ScreenPosition_X + gear->GaugeWidth / 2,
                                gear->ScreenPosition_Y + gear->GaugeHeight / 2);
  EXPECT_NEAR(Brightness(centre), 3 * 0x80, 30);
  frame.clicked = false;
  Draw(*gear, 1, 154);
  EXPECT_FALSE(Key_Tests.KeyPressed(KeyBit(154)));
}

}  // namespace
