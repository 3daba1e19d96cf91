// The session's start and end, the landscape's normal table, the mirror and the frame's hooks.

#include <gtest/gtest.h>

#include <cmath>

#include "frame/frame_hooks_install.h"
#include "frame_test_support.h"
#include "landscape/landscape_frame.h"
#include "views/cockpit_controls.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"

namespace {

using frametest::FrameTest;

// Entry 0 is the zenith, (0, 1, 0), and the other 255 lie in rings around it. Ring k stands pi x
// (0.019444 + k x 0.034444) from the zenith, so ring 0 is 3.5 degrees down and ring 10 about 65.5,
// where y is still about 0.41.
TEST_F(FrameTest, NormalTableHoldsTwoHundredFiftySixUnitVectorsOverTheUpperHemisphere) {
  Draw_3d.BuildNormalTable();
  ASSERT_EQ(Draw_3d.normalCount, Draw3d::NORMALS);
  const auto& first = Draw_3d.normals[0];
  EXPECT_FLOAT_EQ(first[0], 0.0f);
  EXPECT_FLOAT_EQ(first[1], 1.0f);
  EXPECT_FLOAT_EQ(first[2], 0.0f);
  float lowest = 1.0f;
  for (int i = 0; i < Draw3d::NORMALS; ++i) {
    const auto& n = Draw_3d.normals[i];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << i;
    EXPECT_GE(n[1], 0.0f) << i;
    lowest = std::min(lowest, n[1]);
  }
  // The first ring: 7 directions at the first ring angle from the zenith, spread evenly.
  const float ringY = static_cast<float>(std::cos(3.14159265358979 * 0.019444));
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(Draw_3d.normals[i][1], ringY, 1e-5f);
  // Seven directions in a full turn are 2 pi / 7 apart, so pi / 7 puts entry 1 half a step round
  // from the x axis, not on it.
  EXPECT_NEAR(std::atan2(Draw_3d.normals[1][2], Draw_3d.normals[1][0]), 3.14159265 / 7, 1e-4);
  // 256 entries end with ring 10, the lowest, at its angle.
  const float lastRingY =
      static_cast<float>(std::cos(3.14159265358979 * (0.019444 + 10 * 0.034444)));
  EXPECT_NEAR(lowest, lastRingY, 1e-5f);
  EXPECT_NEAR(Draw_3d.normals[255][1], lastRingY, 1e-5f);
}

// The hooks below are lambdas without captures, so what they answer has to live in globals. They
// read these at each call, which lets a test change a setting after installing them.
GameSettingsWords g_settings;
bool g_options[32] = {};

// Starts from the hooks already set and replaces two of them, so the others keep working.
void InstallSettings() {
  CampaignHooks campaign = GetCampaignHooks();
  campaign.gameSettings = [] { return g_settings; };
  // A bit outside 0 to 31 reads as off instead of reaching past the array.
  campaign.optionBit = [](int bit) { return bit >= 0 && bit < 32 && g_options[bit]; };
  SetCampaignHooks(campaign);
}

struct ReportCase {
  bool bit3;
  bool bit4;
  bool aircraft;
  bool all;
};

// Option bit 3 asks for all reports and brings the aircraft reports with it; bit 4 asks for the
// aircraft reports alone. The four rows are all the combinations of the two bits.
TEST_F(FrameTest, SessionStartSetsTheReportFlagsFromTheOptions) {
  InstallSettings();
  const ReportCase cases[] = {{false, false, false, false},
                              {false, true, true, false},
                              {true, false, true, true},
                              {true, true, true, true}};
  for (const ReportCase& c : cases) {
    g_options[3] = c.bit3;
    g_options[4] = c.bit4;
    Draw_3d.StartSession(&lib_, &view_);
    EXPECT_EQ(Draw_3d.reportAircraft, c.aircraft);
    EXPECT_EQ(Draw_3d.reportAll, c.all);
  }
  // The options are shared by the tests of this program, so they go back to off.
  g_options[3] = g_options[4] = false;
}

TEST_F(FrameTest, SessionStartStampsTheClockAndSetsUpTheFrame) {
  // Moves the clock off its starting value, so that a stamp the session start failed to write
  // would show.
  clock_.AdvanceMs(12345);
  // The fixture already sets 0x2AAB, which is the 10923 expected below. Another value has to stand
  // here first, or the check would pass without the session start writing it.
  view_.frameCopy.fieldOfView = 0x1000;
  Draw_3d.MinuteOfDay = 7;
  Draw_3d.StartSession(&lib_, &view_);
  EXPECT_EQ(view_.tickStamp, clock_.NowMs());
  EXPECT_EQ(Draw_3d.frameStart, clock_.NowMs());
  EXPECT_EQ(view_.frameCopy.fieldOfView, 10923);
  // Forgotten, then blended again for the session's clock.
  EXPECT_EQ(Draw_3d.MinuteOfDay, view_.GetInstanceClock() / 6000);
  EXPECT_TRUE(Draw_3d.inFrontBypass);
  EXPECT_FALSE(Draw_3d.mirrorActive);
  EXPECT_EQ(Draw_3d.normalCount, Draw3d::NORMALS);
  EXPECT_EQ(Draw_3d.view, &view_);
  EXPECT_EQ(Draw_3d.renderer, &lib_);
}

// Cockpit_Controls is global and outlives a session, so a control still grabbed at the end of one
// would follow the mouse in the next.
TEST_F(FrameTest, SessionStartLetsGoOfACockpitGrab) {
  // A throttle grabbed when the last session ended.
  Cockpit_Controls.SetMouse(100, 100, 400, 400);
  Cockpit_Controls.HoverOrClick(3, true);
  ASSERT_TRUE(Cockpit_Controls.Active());
  Draw_3d.StartSession(&lib_, &view_);
  EXPECT_FALSE(Cockpit_Controls.Active());
  // The button still down moves nothing: the drag starts again only with a new press.
  Cockpit_Controls.SetMouse(100, 0, 400, 400);
  Cockpit_Controls.MouseButton(true);
  EXPECT_EQ(Cockpit_Controls.ReadProportional(3), 0);
}

// The far grid is placed around the viewer at the session start, before the first frame draws
// it; a view set-up made the grids before.
TEST_F(FrameTest, SessionStartPlacesTheFarGridAroundTheViewer) {
  Land_Scape.NewInitTileManager();
  ASSERT_EQ(Land_Scape.FarOriginColumn(), LandScape::kNoRecentre);
  // A tile is 0x20000 units wide. The 5 and the 7 put the viewer just inside tile 100, 120, and
  // the division to whole tiles drops them.
  view_.viewer.World.X = 100 * 0x20000 + 5;
  view_.viewer.World.Z = 120 * 0x20000 + 7;
  Draw_3d.StartSession(&lib_, &view_);
  // The viewer's tile is the middle one, so the origin lies half a grid before it: a width of 33,
  // for example, would give half = 16 and a first column of 84.
  const SLong half = (Land_Scape.FarGridWidth() - 1) / 2;
  EXPECT_EQ(Land_Scape.FarOriginColumn(), 100 - half);
  EXPECT_EQ(Land_Scape.FarOriginRow(), 120 - half);
  // Land_Scape is global, unlike the fixture's own members, so the grids made here are reset by
  // hand.
  Land_Scape.ResetForTests();
}

TEST_F(FrameTest, ShallowDepthBufferTakesTheHorizonSettingToZeroUnlessNegative) {
  struct Case {
    SLong bits;
    SLong before;
    SLong after;
  };
  // With 24 bits the setting is left alone; with 16 a positive 5 drops to 0, while a negative -3
  // stays as it is.
  const Case cases[] = {{24, 5, 5}, {16, 5, 0}, {16, -3, -3}};
  for (const Case& c : cases) {
    lib_.depthBits = c.bits;
    WeatherClass::HorizonDistanceSetting() = c.before;
    Draw_3d.StartSession(&lib_, &view_);
    EXPECT_EQ(Draw_3d.bufferDepth, c.bits);
    EXPECT_EQ(WeatherClass::HorizonDistanceSetting(), c.after);
  }
  WeatherClass::HorizonDistanceSetting() = 0;
}

TEST_F(FrameTest, Done3DEndsTheDrawingAndFreesTheNormalTable) {
  Draw_3d.StartSession(&lib_, &view_);
  // Set by hand, as no frame is drawn here; the normal table comes from the session start above.
  Draw_3d.drawing = true;
  Done3D();
  EXPECT_FALSE(Draw_3d.drawing);
  EXPECT_EQ(Draw_3d.normals, nullptr);
}

// Sets the renderer and the view directly instead of starting a session, so the mirror flags
// change only through the requests and draws of each test. Bit 16 of the graphics options turns
// the mirror on.
class MirrorTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallSettings();
    g_settings.graphicsOptions = 1u << 16;
    Draw_3d.renderer = &lib_;
    Draw_3d.view = &view_;
    Draw_3d.clearColour = 0xFF123456u;
  }
  void TearDown() override {
    g_settings = GameSettingsWords{};
    FrameTest::TearDown();
  }
  void Request() {
    // The zoom 0x1800 and the value 9 are the arguments the tests look for again, in the library's
    // viewer target and in the pending request.
    const SLong position[3] = {10, 20, 30};
    Draw_3d.RequestMirror(0x1800, position, 1, 2, 3, 9);
  }
};

// A request is good for one draw: DrawMirror renders it and takes the flag down, so the mirror has
// to be requested again for each new picture.
TEST_F(MirrorTest, RequestedMirrorIsDrawnIntoTheRenderTexture) {
  Request();
  EXPECT_TRUE(Draw_3d.mirrorRequest.flag);
  EXPECT_EQ(Draw_3d.mirrorRequest.value, 9);
  frame::SetTraceOn(true);
  Draw_3d.DrawMirror();
  EXPECT_EQ(Steps(), (std::vector<std::string>{"lib BeginScene texture", "lib SetViewerTarget",
                                               "lib EndScene"}));
  EXPECT_EQ(lib_.viewerTargetZoom, 0x1800);
  EXPECT_TRUE(Draw_3d.mirrorActive);
  EXPECT_TRUE(Draw_3d.inFrontBypass);
  EXPECT_FALSE(Draw_3d.mirrorRequest.flag);
}

// The first draw uses up the request and clears nothing. The second finds none, clears the old
// picture and drops both flags. The third finds the mirror already inactive and leaves the texture
// alone, so the count stays at one.
TEST_F(MirrorTest, WithoutARequestTheLastPictureIsClearedOnce) {
  Request();
  Draw_3d.DrawMirror();
  Draw_3d.DrawMirror();
  EXPECT_EQ(lib_.cleared, (std::vector<ULong>{0xFF123456u}));
  EXPECT_FALSE(Draw_3d.mirrorActive);
  EXPECT_FALSE(Draw_3d.inFrontBypass);
  Draw_3d.DrawMirror();
  EXPECT_EQ(lib_.cleared.size(), 1u);
}

TEST_F(MirrorTest, MirrorOptionOffDrawsNothing) {
  g_settings.graphicsOptions = 0;
  Request();
  // Raised by hand so that the check below sees DrawMirror lower it even when the option is off.
  Draw_3d.inFrontBypass = true;
  frame::SetTraceOn(true);
  Draw_3d.DrawMirror();
  EXPECT_TRUE(Steps().empty());
  EXPECT_FALSE(Draw_3d.mirrorActive);
  EXPECT_FALSE(Draw_3d.inFrontBypass);
}

TEST_F(FrameTest, HooksReachTheFrameDrawer) {
  Engine3dHooks hooks;
  frame::FillFrameHooks(hooks);
  SetEngine3dHooks(hooks);
  const Engine3dHooks& engine = GetEngine3dHooks();
  engine.startSession(&lib_, &view_);
  EXPECT_EQ(Draw_3d.view, &view_);
  // The counter is global and runs on from earlier tests, so only its difference is checked.
  const ULong before = engine.frameCount();
  frame::SetTraceOn(true);
  engine.drawFrame(&lib_, &view_, nullptr);
  EXPECT_EQ(engine.frameCount(), before + 1);
  EXPECT_EQ(Steps().front(), "normal frame");
  frametest::Instance().moveCycleTime = 0;
  EXPECT_TRUE(engine.noTickThisFrame());
  // Comes after the calls that need the view, since it takes the view away from the drawer.
  engine.resetViewStates();
  EXPECT_EQ(Draw_3d.view, nullptr);
  engine.delayFrameTiming();
  EXPECT_EQ(InputEnableMark, FrameCounter + 5);
}

}  // namespace
