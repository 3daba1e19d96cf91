// The frame variants: which one a view draws, the normal frame's steps in their order with the
// instance lock held exactly where the simulation is read, the time-deceleration key and the
// flat map's menu border.

#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "core/tlx_values.h"
#include "input/analogue.h"
#include "input/key_state.h"
#include "landscape/sky.h"
#include "platform/input/input_reset.h"
#include "platform/input/virtual_devices.h"
#include "support/recording_lib3d.h"
#include "views/cockpit_controls.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"

namespace {

using frametest::FrameTest;

constexpr int kToggleDecel = 330;

class FrameDrawerTest : public FrameTest {
 protected:
  // Runs one whole frame through the fixture's renderer and view; tests set up the view, clock and
  // keys beforehand and read the results from Draw_3d and the trace.
  void Draw() { Draw_3d.DrawFrame(&lib_, &view_, nullptr); }
};

// The view's mode word and the label expected as the first step of the trace.
struct VariantCase {
  SLong mode;
  const char* frame;
};

// The variant is recognised by the first trace step, and all of them must end by resetting the
// renderer.
TEST_F(FrameDrawerTest, ModeWordChoosesTheFrameVariant) {
  // Bit 1 (a view made during replay playback) wins over the map bit.
  const VariantCase cases[] = {
      {0, "normal frame"}, {1, "map frame"}, {2, "replay frame"}, {3, "replay frame"}};
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.mode);
    view_.mapFlags = c.mode;
    // Switched on again for each case, because front() below has to name this case's variant.
    frame::SetTraceOn(true);
    Draw();
    const std::vector<std::string> steps = Steps();
    // Fatal on failure, because front() and back() of an empty vector are undefined.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), c.frame);
    EXPECT_EQ(steps.back(), "lib ResetRenderer");
    // Every variant lets go of the lock as often as it takes it.
    EXPECT_EQ(frametest::Instance().locks, frametest::Instance().unlocks);
    // Equal counts alone do not show that the lock is free at the end, so the state is asked for
    // as well.
    EXPECT_FALSE(frame::ViewLocked());
  }
}

// Mode 3 is left out because it draws the same replay frame as mode 2.
TEST_F(FrameDrawerTest, OnlyTheNormalFrameKeepsACockpitGrab) {
  for (const SLong mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    // A throttle held by the mouse.
    Cockpit_Controls.SetMouse(100, 100, 400, 400);
    Cockpit_Controls.HoverOrClick(3, true);
    // Proves that the grab began; otherwise the map and replay cases would pass with nothing to
    // drop.
    ASSERT_TRUE(Cockpit_Controls.Active());
    view_.mapFlags = mode;
    Draw();
    EXPECT_EQ(Cockpit_Controls.Active(), mode == 0);
    // The normal frame leaves the grab in place, so the button is let go here before the next mode
    // starts its own.
    Cockpit_Controls.MouseButton(false);
  }
}

// Compares the whole trace, so a step that is added, dropped or moved fails the test. A deliberate
// change to the frame must update this list and, if the step runs under the lock, the second list
// too.
TEST_F(FrameDrawerTest, NormalFrameRunsItsStepsInOrderLockedOnlyWhereItReadsTheSimulation) {
  frame::SetTraceOn(true);
  Draw();
  // Field of view, projection and pacing come before the lock, and the landscape and the draw list
  // come after the unlock, so the simulation is not held up by them.
  const std::vector<std::string> expected = {"normal frame",
                                             "screen",
                                             "decel",
                                             "UpdateFieldOfView",
                                             "SetProjection",
                                             "pacing",
                                             "lock",
                                             "EndFrameTiming",
                                             "UpdateView",
                                             "DeveloperKeys",
                                             "SetScreen",
                                             "SetViewContext",
                                             "SaveFarTiles",
                                             "camera",
                                             "SetUpVisibleCones",
                                             "lib BeginScene",
                                             "BeginScene",
                                             "forward",
                                             "listener",
                                             "SetViewer",
                                             "SetCamera",
                                             "UpdateTimeOfDay",
                                             "items",
                                             "TargetingStep",
                                             "unlock",
                                             "FrameUpdate",
                                             "DrawLandscape",
                                             "obscure",
                                             "FrameStep",
                                             "lib EndAndBeginScene",
                                             "DrawDrawList",
                                             "cockpit",
                                             "FlushRenderLists",
                                             "DrawHud",
                                             "keys",
                                             "MusicPlayerKeys",
                                             "DrawOverlay",
                                             "lib EndScene",
                                             "EndScene",
                                             "DrawSubViews",
                                             "lib ResetRenderer"};
  EXPECT_EQ(Steps(), expected);
  // Two locked stretches in one list: from the lock to the targeting step, then from DrawHud to
  // DrawOverlay. The second leaves no lock step in the trace; the counts below reveal it.
  const std::vector<std::string> locked = {"lock",
                                           "EndFrameTiming",
                                           "UpdateView",
                                           "DeveloperKeys",
                                           "SetScreen",
                                           "SetViewContext",
                                           "SaveFarTiles",
                                           "camera",
                                           "SetUpVisibleCones",
                                           "lib BeginScene",
                                           "BeginScene",
                                           "forward",
                                           "listener",
                                           "SetViewer",
                                           "SetCamera",
                                           "UpdateTimeOfDay",
                                           "items",
                                           "TargetingStep",
                                           "DrawHud",
                                           "keys",
                                           "MusicPlayerKeys",
                                           "DrawOverlay"};
  EXPECT_EQ(LockedSteps(), locked);
  // One pair for each of the two stretches.
  EXPECT_EQ(frametest::Instance().locks, 2);
  EXPECT_EQ(frametest::Instance().unlocks, 2);
  EXPECT_TRUE(Draw_3d.drawing);
  // The weather's horizon colour of this frame clears it, opaque.
  EXPECT_EQ(Draw_3d.clearColour, sky_model::PackArgb(WeatherClass::HorizonColour));
}

TEST_F(FrameDrawerTest, FrameCaptureHoldsEachFrameToEightyMilliseconds) {
  // Sets the point the frame is measured from, so exactly 30 ms have passed when Draw begins.
  Draw_3d.frameStart = clock_.NowMs();
  clock_.AdvanceMs(30);
  TLX_Values.KAV_SCREENSHOT_MODE = 1;
  Draw();
  // A global setting, put back at once so that the second frame and later tests run without
  // capture.
  TLX_Values.KAV_SCREENSHOT_MODE = 0;
  // 30 ms had passed, so the frame waited the other 50 on the test clock.
  EXPECT_EQ(Draw_3d.frameTime, 80);
  // Without a capture nothing waits.
  clock_.AdvanceMs(30);
  Draw();
  // Measured from the end of the held frame, so the earlier 50 ms wait is not counted again.
  EXPECT_EQ(Draw_3d.frameTime, 30);
}

// A request lasts for one frame; whoever wants a mirror must ask again before the next.
TEST_F(FrameDrawerTest, FrameClearsTheMirrorRequest) {
  const SLong position[3] = {1, 2, 3};
  Draw_3d.RequestMirror(0x2000, position, 1, 2, 3, 4);
  Draw();
  EXPECT_FALSE(Draw_3d.mirrorRequest.flag);
}

TEST_F(FrameDrawerTest, FramePollsTheEnteredInputObject) {
  Analogue input(nullptr);
  ASSERT_TRUE(input.Initialise());
  // Ties the sideways view action to the axis that the mouse motion pushed below moves.
  input.Mappings()[AU_VIEW_X] = input.AxisSlot(input.FindAxisSlot(1, 0));
  input.Enter3d(true);
  // The frame finds the input through this global, which points at a local object and so must be
  // cleared before the test ends.
  pInput = &input;
  platform::input::PushMouseMotion(7, 0);
  Draw();
  // Sensitivity 20 times this frame's movement, read under the instance lock.
  EXPECT_EQ(input.ReadPosition(AU_VIEW_X), 140);
  // A plain normal frame takes the lock twice; polling the input adds a third pair.
  EXPECT_EQ(frametest::Instance().locks, 3);
  EXPECT_EQ(frametest::Instance().unlocks, 3);
  // Out of the flight the devices are not read.
  input.Exit3d();
  // Any reading of this motion would change the stored position, so an unchanged 140 shows that
  // the device was left alone.
  platform::input::PushMouseMotion(5, 0);
  Draw();
  EXPECT_EQ(input.ReadPosition(AU_VIEW_X), 140);
  pInput = nullptr;
  input.Shutdown();
  // Discards the motion that was pushed but not read, so it cannot reach a later test.
  platform::input::ResetForTests();
}

TEST_F(FrameDrawerTest, ToggleDecelAlternatesTheTimeStepAndSlowedFramesCountAQuarter) {
  // Starting from a step of 4, the first press slows time to 1, the second restores 4 and the
  // third slows it again.
  SetFrameTime(4);
  Draw();  // the first frame measures from the session start
  struct Step {
    // Values expected after the frame. With a step of 1 the 40 ms frame counts as 10 and the 20 ms
    // since the tick as 5; with a step of 4 both count in full.
    SLong timeStep;
    SLong frameTime;
    SLong sinceTick;
  };
  // Each frame: 40 ms since the previous frame, the last tick 20 ms ago, the key pressed.
  const Step steps[] = {{1, 10, 5}, {4, 40, 20}, {1, 10, 5}};
  for (const Step& s : steps) {
    clock_.AdvanceMs(40);
    // Stamped after the clock moves, so the tick lies 20 ms back whatever the earlier frames did.
    view_.tickStamp = static_cast<ULong>(clock_.NowMs()) - 20;
    // Pressed anew for each frame, since one press gives one change of step.
    Key_Tests.SetKeyState(KeyBit(kToggleDecel), false, true);
    Draw();
    EXPECT_EQ(FrameTime(), s.timeStep);
    EXPECT_EQ(Draw_3d.frameTime, s.frameTime);
    EXPECT_EQ(Draw_3d.TimeSinceTick, s.sinceTick);
    // The factor is built from the scaled time: 5 gives 0.00005 in a slowed frame, where 20 gives
    // 0.0002.
    EXPECT_DOUBLE_EQ(Draw_3d.InterpolationFactor, s.sinceTick / 100000.0);
  }
  // Without the key the step stays.
  Draw();
  // The third press left the step at 1, so a press carried over into this frame would show as 4.
  EXPECT_EQ(FrameTime(), 1);
}

struct MapCase {
  ULong x;
  ULong z;
  bool closes;
};

// A cell is 1 << 17 units wide, so the cell number is the coordinate shifted right by 17: 0x1FFFFF
// falls in cell 15 and 0x200000 in cell 16. Either axis outside the range is enough to close the
// menus.
TEST_F(FrameDrawerTest, FlatMapClosesTheMenusOutsideCells16To495) {
  // The coordinate 0x1000000 is cell 128, well inside the border, so each case tests one axis at a
  // time.
  const MapCase cases[] = {
      {0x1FFFFF, 0x1000000, true},                 // cell 15
      {0x200000, 0x1000000, false},                // cell 16
      {(495u << 17) | 0x1FFFF, 0x1000000, false},  // the last cell that keeps them
      {496u << 17, 0x1000000, true},
      {0x1000000, 0x1FFFFF, true},  // the other axis too
      {0x1000000, 0x200000, false},
  };
  view_.mapFlags = 1;
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.x);
    SCOPED_TRACE(c.z);
    view_.viewer.World.X = static_cast<SLong>(c.x);
    view_.viewer.World.Z = static_cast<SLong>(c.z);
    frame::SetTraceOn(true);
    Draw();
    const std::vector<std::string> steps = Steps();
    // Counts the step instead of searching for it, so closing the menus twice in a frame fails
    // too.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "CloseMenus"), c.closes ? 1 : 0);
  }
}

TEST_F(FrameDrawerTest, FlatMapSeesNinetyDegreesAndGiveTheViewItsFieldOfViewBack) {
  class FovLib : public frametest::TracingLib3D {
   public:
    // Stores the value behind the pointer, not the pointer, because the view's own field of view
    // is back in place by the time the test looks.
    SLong SetViewer(const UWord* fov, const float*, const float*, SLong) override {
      seen.push_back(*fov);
      return kOk;
    }
    std::vector<UWord> seen;
  } lib;
  view_.mapFlags = 1;
  // Differs from the map's 0x4000, so both a missing override and a missing restore would be seen.
  view_.frameCopy.fieldOfView = 0x1234;
  Draw_3d.DrawFrame(&lib, &view_, nullptr);
  EXPECT_EQ(view_.frameCopy.fieldOfView, 0x1234);
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(lib.seen.empty());
  // Angles divide a full turn into 65536 parts, so 0x4000 is 90 degrees.
  for (const UWord fov : lib.seen) EXPECT_EQ(fov, 0x4000);
  EXPECT_EQ(view_.viewer.World.Y, 65 << 17);
}

TEST_F(FrameDrawerTest, CockpitGivesEveryMatrixStackBackAsItFoundIt) {
  RecordingLib3D lib;
  AirStruc player;
  // The cockpit draws for this aircraft. It and the renderer are locals behind global pointers, so
  // both pointers are cleared at the end.
  frame::SetPlayerAircraft(&player);
  Draw_3d.renderer = &lib;
  // The frame's viewer matrix lies under the cockpit's.
  const SLong stack1 = 1;
  // Starts stack 1 one level deep: a pop too many in the cockpit would leave 0, a missing pop 2.
  lib.PushMatrix(&stack1);
  Draw_3d.DrawCockpit(&view_, 0x100, 0x200, 0x300);
  EXPECT_EQ(lib.StackTop(0), 0);
  EXPECT_EQ(lib.StackTop(1), 1);
  EXPECT_EQ(lib.StackTop(2), 0);
  Draw_3d.renderer = nullptr;
  frame::SetPlayerAircraft(nullptr);
}

}  // namespace

namespace {

// Angles are 16-bit fractions of a turn, so 0xC000 is 270 degrees and a pitch of 0xE000 is 45
// degrees down.
struct LookCase {
  UWord heading, pitch;
  float x, y, z;  // the line of sight in world axes (x east, y up, z north)
};

// GoogleTest finds this by argument lookup and prints the angles of a failing case instead of its
// raw bytes; it must stay in the same namespace as LookCase.
void PrintTo(const LookCase& c, std::ostream* os) {
  *os << "heading " << c.heading << " pitch " << c.pitch;
}

class ViewRotationTest : public ::testing::TestWithParam<LookCase> {};

// The view's line of sight lies along its heading and pitch as the world measures them (heading
// clockwise from north towards east, pitch up positive): on the viewer stack (the third column of
// its matrix, the frame's camera forward vector) and in the frame camera alike.
TEST_P(ViewRotationTest, TheLineOfSightFollowsTheViewsAngles) {
  const LookCase& c = GetParam();
  RecordingLib3D lib;
  const SLong stack = CLib3D::kViewerStack;
  // Starts from the identity so that the matrix read back holds the view's rotations alone.
  lib.LoadIdentity(&stack);
  frame::ViewRotations(&lib, stack, c.heading, c.pitch, 0);
  float m[16] = {};
  lib.GetMatrix(&stack, m);
  // Elements 2, 6 and 10 are the third column of the row-by-row 4x4 matrix.
  EXPECT_NEAR(m[2], c.x, 1e-3f);
  EXPECT_NEAR(m[6], c.y, 1e-3f);
  EXPECT_NEAR(m[10], c.z, 1e-3f);
  RenderCamera camera;
  // Builds the camera from the same angles by the second route; if the two disagreed in sign or
  // order, the stack checks or these would fail.
  frame::CameraFromAngles(camera, c.heading, c.pitch, 0, gfx::D3DVECTOR{0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(camera.forward.x, c.x, 1e-3f);
  EXPECT_NEAR(camera.forward.y, c.y, 1e-3f);
  EXPECT_NEAR(camera.forward.z, c.z, 1e-3f);
}

// The level cases fix the heading's direction and the pitched ones its combination with pitch:
// heading 0x4000 with 45 degrees down gives cos 45 = 0.70711 east and -0.70711 up.
INSTANTIATE_TEST_SUITE_P(Views, ViewRotationTest,
                         ::testing::Values(LookCase{0, 0, 0.0f, 0.0f, 1.0f},
                                           LookCase{0x4000, 0, 1.0f, 0.0f, 0.0f},
                                           LookCase{0xC000, 0, -1.0f, 0.0f, 0.0f},
                                           LookCase{0, 0x2000, 0.0f, 0.70711f, 0.70711f},
                                           LookCase{0x4000, 0xE000, 0.70711f, -0.70711f, 0.0f}));

}  // namespace
