// The frame's key handlers: the field of view from the head tracker, the zoom axis and the keys;
// the developer modes; the music player's remote control and its fade-out at the session's end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_interp.h"
#include "frame/frame_keys.h"
#include "frame_test_support.h"
#include "input/analogue.h"
#include "input/head_tracker.h"
#include "input/input_reset.h"
#include "input/key_state.h"
#include "platform/music/music_player.h"
#include "render/render_camera.h"
#include "render/render_math.h"
#include "views/overlay_frame.h"
#include "world/campaign_hooks.h"
#include "world/landscape_hooks.h"
#include "world/shell_hooks.h"

namespace {

// Sets the pressed flag and leaves the held flag off, as a tap does. The handler uses the flag up
// when it acts on it, so each further action needs another Press.
void Press(int command) {
  Key_Tests.SetKeyState(KeyBit(command), false, true);
}
// The counterpart of Press: the held flag stays set from frame to frame until Hold(command, false)
// clears it. The pressed flag stays off, so only code that polls held keys reacts.
void Hold(int command, bool on = true) {
  Key_Tests.SetKeyState(KeyBit(command), on, false);
}

class FrameKeysTest : public frametest::FrameTest {
 protected:
  // The base fixture is set up first. The input and object-add state is then cleared so that
  // nothing carries over from an earlier test, and the drawing object is pointed at this fixture's
  // view and renderer.
  void SetUp() override {
    FrameTest::SetUp();
    input::ResetForTests();
    object_adds::ResetForTests();
    Draw_3d.SetView(&view_);
    Draw_3d.renderer = &lib_;
  }
  // Undoes SetUp in the opposite order, with the base fixture last.
  void TearDown() override {
    object_adds::ResetForTests();
    input::ResetForTests();
    FrameTest::TearDown();
  }
  // Returns a reference, so tests can both read the angle and plant a starting value. It picks the
  // current object's field when there is one and the frame's own copy otherwise.
  UWord& Fov() {
    return view_.current != nullptr ? view_.current->fieldOfView : view_.frameCopy.fieldOfView;
  }
  // Runs one frame's update and reads the result back. The wider SLong return keeps comparisons
  // and differences with the settings signed.
  SLong FovAfterFrame() {
    Draw_3d.UpdateFieldOfView();
    return Fov();
  }
};

// --- field of view ---------------------------------------------------------------------------

TEST_F(FrameKeysTest, TheHeadTrackersZDrivesTheFieldOfViewAroundTheInitialValue) {
  // Three conditions must hold together for the tracker to drive the angle: the six-axis setting,
  // Z mode 1 and an active tracker. The next test breaks them one at a time.
  TLX_Values.TRACKIR6DOF = true;
  TLX_Values.TRACKIR_Z_AXIS_MODE = 1;
  head_tracker::SetActive(true);
  // The reach is the larger side of the range: 10923 - 3277 = 7646 below the initial value.
  struct Case {
    float z;
    SLong fov;
  };
  // The shift is z / 16383 of the reach: 4000 / 16383 * 7646 = 1866.8, rounded to 1867. Full
  // positive travel would give 10923 + 7646 = 18569, which is cut to the maximum 14564; full
  // negative travel lands exactly on 3277.
  for (const Case& c :
       {Case{0.0f, 10923}, Case{4000.0f, 10923 + 1867}, Case{-4000.0f, 10923 - 1867},
        Case{16383.0f, 14564}, Case{-16383.0f, 3277}}) {
    head_tracker::SetTranslation({0.0f, 0.0f, c.z});
    EXPECT_EQ(FovAfterFrame(), c.fov) << c.z;
  }
  // The keys have no say while the tracker drives.
  head_tracker::SetTranslation({});
  // With z back at zero the tracker asks for 10923. A key press that got through would show up as
  // the small setting instead.
  Press(FOV_SMALL);
  EXPECT_EQ(FovAfterFrame(), 10923);
}

TEST_F(FrameKeysTest, TheTrackerLeavesTheFieldOfViewInAnotherModeOrWhenSilent) {
  TLX_Values.TRACKIR6DOF = true;
  // Full travel is set on purpose: if the tracker were heeded in one of the three cases below, the
  // angle would jump to 14564 instead of staying at 0x2AAB, which is 10923.
  head_tracker::SetTranslation({0.0f, 0.0f, 16383.0f});
  TLX_Values.TRACKIR_Z_AXIS_MODE = 0;
  head_tracker::SetActive(true);
  EXPECT_EQ(FovAfterFrame(), 0x2AAB);
  TLX_Values.TRACKIR_Z_AXIS_MODE = 1;
  head_tracker::SetActive(false);
  EXPECT_EQ(FovAfterFrame(), 0x2AAB);
  TLX_Values.TRACKIR6DOF = false;
  head_tracker::SetActive(true);
  EXPECT_EQ(FovAfterFrame(), 0x2AAB);
}

TEST_F(FrameKeysTest, TheZoomAxisSpansTheRangeAndItsNoneValueLeavesTheKeysInCharge) {
  pInput = new Analogue(nullptr);
  struct Case {
    SLong axis;
    SLong fov;
  };
  // (0 + 32767) / 65534 of 14564 - 3277 = 5643.5, rounded away from zero.
  for (const Case& c : {Case{-32767, 3277}, Case{32767, 14564}, Case{0, 3277 + 5644}}) {
    pInput->SetZoomAxis(c.axis);
    EXPECT_EQ(FovAfterFrame(), c.fov) << c.axis;
  }
  // The sentinel means that there is no axis to read, so control passes back to the keys and the
  // press below takes effect.
  pInput->SetZoomAxis(Analogue::ZOOM_AXIS_NONE);
  Press(FOV_SMALL);
  EXPECT_EQ(FovAfterFrame(), TLX_Values.FOV_SMALL);
}

TEST_F(FrameKeysTest, TheSizeKeysTakeTheirSettings) {
  // The three values differ from one another and from the starting angle, so each expectation can
  // be met only by its own key.
  TLX_Values.FOV_SMALL = ANGLES(5000);
  TLX_Values.FOV_MEDIUM = ANGLES(9000);
  TLX_Values.FOV_LARGE = ANGLES(13000);
  Press(FOV_LARGE);
  EXPECT_EQ(FovAfterFrame(), 13000);
  Press(FOV_SMALL);
  EXPECT_EQ(FovAfterFrame(), 5000);
  Press(FOV_MEDIUM);
  EXPECT_EQ(FovAfterFrame(), 9000);
  // A press acts once.
  Fov() = 7000;
  // The last press asked for 9000. Had it still been pending, this frame would have overwritten
  // the planted 7000.
  EXPECT_EQ(FovAfterFrame(), 7000);
}

TEST_F(FrameKeysTest, TheToggleTakesTheFartherToggleValueAndTwiceReturns) {
  const SLong small = TLX_Values.FOV_TOGGLE_SMALL, large = TLX_Values.FOV_TOGGLE_LARGE;
  // Starting exactly on one toggle value makes the other one the farther, which is why two presses
  // come back to the start.
  Fov() = static_cast<UWord>(small);
  Press(FOV_TOGGLE);
  EXPECT_EQ(FovAfterFrame(), large);
  Press(FOV_TOGGLE);
  EXPECT_EQ(FovAfterFrame(), small);
  // From between them: the farther one (9000 lies nearer the small value 6372).
  Fov() = 9000;
  Press(FOV_TOGGLE);
  EXPECT_EQ(FovAfterFrame(), large);
  // 11000 lies on the other side of the midpoint, nearer the large value, so the same rule now
  // picks the small one.
  Fov() = 11000;
  Press(FOV_TOGGLE);
  EXPECT_EQ(FovAfterFrame(), small);
}

TEST_F(FrameKeysTest, TheSweepMovesTwoDegreesAFrameAndTurnsAtBothLimits) {
  // The hook below is a lambda without captures, so it counts in statics. They are cleared here
  // because statics outlive the test body and would carry over if the test were repeated in one
  // process.
  static int widenings = 0;
  static SLong advanced = 0;
  widenings = 0;
  advanced = 0;
  // The current hooks are copied and only one is replaced, so the others keep working when the set
  // is put back.
  CampaignHooks campaign = GetCampaignHooks();
  campaign.advanceJibAngle = [](UWord step) {
    ++widenings;
    advanced += step;
  };
  SetCampaignHooks(campaign);
  const SLong low = TLX_Values.FOV_MINIMAL, high = TLX_Values.FOV_MAXIMAL;
  Hold(FOV_JIB01);
  // The first entry is the angle before any frame, so seen[n] is the angle after n frames. With a
  // range of 3277 to 14564 and a start of 10923, the minimum comes at frame 22 and the maximum at
  // frame 54, well within 80.
  std::vector<SLong> seen{Fov()};
  for (int frame = 0; frame < 80; ++frame) seen.push_back(FovAfterFrame());

  // Narrowing first, down to the minimum, then widening to the maximum, then narrowing again.
  size_t i = 1;
  for (; seen[i] != low; ++i) {
    // Stops the test before the index can run off the vector if the limit is never reached. It
    // must be an ASSERT, since an EXPECT would let the loop go on.
    ASSERT_LT(i, seen.size() - 1);
    EXPECT_EQ(seen[i], seen[i - 1] - 364) << i;
  }
  // The last narrowing step is cut short: 10923 - 21 * 364 = 3279, and a further 364 would pass
  // 3277. The sweep must land on the limit itself, and only because a full step would reach or
  // pass it.
  EXPECT_GT(seen[i - 1], low);
  EXPECT_LE(seen[i - 1] - 364, low);
  const size_t lowAt = i;
  for (++i; seen[i] != high; ++i) {
    ASSERT_LT(i, seen.size() - 1);
    EXPECT_EQ(seen[i], seen[i - 1] + 364) << i;
  }
  const size_t highAt = i;
  // The frame right after the maximum already narrows by a full step; the sweep does not rest at
  // the limit.
  EXPECT_EQ(seen[i + 1], high - 364);
  // The overlay's angle moved with every widening frame, and only then.
  EXPECT_EQ(widenings, static_cast<int>(highAt - lowAt));
  // The hook receives the full 364 even on the widening frame that the maximum cuts short. From
  // 3277, 31 steps reach 14561, so the 32nd moves the angle by 3 and still reports 364.
  EXPECT_EQ(advanced, 364 * widenings);

  // Released, the sweep stops where it was.
  Hold(FOV_JIB01, false);
  // The sweep needs the key held on each frame; with the key up the angle keeps its value and does
  // not spring back to where it began.
  const SLong at = Fov();
  EXPECT_EQ(FovAfterFrame(), at);
}

TEST_F(FrameKeysTest, TheHeldShapeKeysWidenAndNarrowUnlessTheFieldOfViewIsFixed) {
  // Starts well inside the limits so that whole steps of 364 show: 8000, 8364, 8728, then back to
  // 8364 with the other key.
  Fov() = 8000;
  Hold(NEXTSHAPEDN);
  EXPECT_EQ(FovAfterFrame(), 8364);
  EXPECT_EQ(FovAfterFrame(), 8728);
  Hold(NEXTSHAPEDN, false);
  Hold(NEXTSHAPEUP);
  EXPECT_EQ(FovAfterFrame(), 8364);
  // The narrowing key is still held here, so an unchanged angle is due to the flag alone.
  Draw_3d.fieldOfViewFixed = true;
  EXPECT_EQ(FovAfterFrame(), 8364);
  // Held at the limit: it stays there.
  Draw_3d.fieldOfViewFixed = false;
  Fov() = static_cast<UWord>(TLX_Values.FOV_MINIMAL);
  EXPECT_EQ(FovAfterFrame(), TLX_Values.FOV_MINIMAL);
}

// One row of limits as a user might set them, with the values the first frame must leave in the
// settings.
struct LimitCase {
  SLong minimal, maximal;
  bool ultra;
  SLong wantMinimal, wantMaximal;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.minimal << ".." << c.maximal << (c.ultra ? " ultra" : "");
}

class FovLimitTest : public FrameKeysTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FovLimitTest, OutOfRangeLimitsAreMendedInTheSettingsAtTheFirstFrame) {
  const LimitCase& c = GetParam();
  TLX_Values.FOV_MINIMAL = ANGLES(c.minimal);
  TLX_Values.FOV_MAXIMAL = ANGLES(c.maximal);
  TLX_Values.ALLOW_ULTRA_HIGH_FOVS = c.ultra;
  // The limits are corrected in the settings themselves, not just applied to the angle. Starting
  // above and then at zero shows that the corrected values are also the ones the angle is held to.
  Fov() = 0xFFFF;  // far above every limit
  const SLong fov = FovAfterFrame();
  EXPECT_EQ(TLX_Values.FOV_MINIMAL, c.wantMinimal);
  EXPECT_EQ(TLX_Values.FOV_MAXIMAL, c.wantMaximal);
  EXPECT_EQ(fov, c.wantMaximal);
  Fov() = 0;
  EXPECT_EQ(FovAfterFrame(), c.wantMinimal);
}

// The minimum is raised to at least 364. The maximum is cut to 20025, or to 24576 when ultra-high
// angles are allowed, so 22000 becomes 20025 in one case and stays in the other. 363 and 20026 sit
// one unit outside the bounds, and the last row is in range and must come through untouched.
INSTANTIATE_TEST_SUITE_P(Limits, FovLimitTest,
                         ::testing::Values(LimitCase{100, 30000, false, 364, 20025},
                                           LimitCase{100, 30000, true, 364, 24576},
                                           LimitCase{363, 20026, false, 364, 20025},
                                           LimitCase{364, 22000, false, 364, 20025},
                                           LimitCase{364, 22000, true, 364, 22000},
                                           LimitCase{3277, 14564, false, 3277, 14564}));

// --- developer keys ---------------------------------------------------------------------------

TEST_F(FrameKeysTest, VideoModeMovesTheNearPlaneByItsStepAndStopsAtOne) {
  TLX_Values.VIDEO_MAKING_MODE = true;
  ASSERT_FLOAT_EQ(NearPlane, 200.0f);
  // The step starts at 50, so one press lowers the plane from 200 to 150 and RPM_60 raises it
  // again.
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlane, 150.0f);
  Press(RPM_60);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlane, 200.0f);
  // RPM_70 quarters the step, 50 to 12.5, and RPM_80 quadruples it, 12.5 to 50 to 200.
  Press(RPM_70);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlaneStep, 12.5f);
  Press(RPM_80);
  Draw_3d.DeveloperKeys();
  Press(RPM_80);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlaneStep, 200.0f);
  // 200 - 200 would put the near plane at zero, where a perspective projection breaks down, so it
  // stops at 1. The second press, from 1, must stay there too.
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlane, 1.0f);
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlane, 1.0f);
}

TEST_F(FrameKeysTest, VideoModeStartsTheCameraPathAtTheTickCount) {
  TLX_Values.VIDEO_MAKING_MODE = true;
  // Moves the clock off zero so that a start time that was never written cannot pass for the right
  // one.
  clock_.AdvanceMs(4321);
  Press(RPM_90);
  Draw_3d.DeveloperKeys();
  EXPECT_TRUE(CameraPathPlaying);
  EXPECT_EQ(CameraPathStartMs, frame::NowMs());
  EXPECT_NE(CameraPathStartMs, 0u);
}

// Records the values passed to three renderer switches in the order they arrive, so a test can
// check the sequence and not just the final state.
class SwitchLib : public frametest::TracingLib3D {
 public:
  void SetStaticCullClockwise(SLong value) override { cull.push_back(value); }
  void EnableModelEffects(SLong value) override { effects.push_back(value); }
  void SetClockAnimation(SLong value) override { clock.push_back(value); }
  std::vector<SLong> cull, effects, clock;
};

TEST_F(FrameKeysTest, ModellerModeTogglesTheRendererSwitchesAndStepsTheForcedLevel) {
  TLX_Values.MODELLER_MODE_3D = true;
  SwitchLib lib;
  Draw_3d.renderer = &lib;
  // Each key flips its own switch, so two rounds must send 1 and then 0. All three are pressed in
  // one frame, which shows that the handler does not stop after the first key it finds.
  for (int i = 0; i < 2; ++i) {
    Press(RPM_40);
    Press(RPM_70);
    Press(RPM_80);
    Draw_3d.DeveloperKeys();
  }
  EXPECT_EQ(lib.cull, (std::vector<SLong>{1, 0}));
  EXPECT_EQ(lib.effects, (std::vector<SLong>{1, 0}));
  EXPECT_EQ(lib.clock, (std::vector<SLong>{1, 0}));

  // This is a reference into the draw registers, so the later checks see the handler's changes
  // without fetching it again. The value before any key is -1.
  SLong& level = Common_3d.DrawRegisters().forcedLevel;
  ASSERT_EQ(level, -1);
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  // The lowering key takes -1 up to 0, so it does not step further below zero.
  EXPECT_EQ(level, 0);
  Press(RPM_60);
  Draw_3d.DeveloperKeys();
  Press(RPM_60);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(level, 2);
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(level, 1);
}

TEST_F(FrameKeysTest, OnlyTheFirstModeThatIsOnActs) {
  TLX_Values.VIDEO_MAKING_MODE = true;
  TLX_Values.MODELLER_MODE_3D = true;
  TLX_Values.OBJECT_PLACEMENT_MODE = true;
  Press(RPM_50);
  Press(RPM_60);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(Common_3d.DrawRegisters().forcedLevel, -1);
  // Each mode reads these keys differently, so the three readings below tell them apart: the near
  // plane for video, the forced level for modelling and the placement step for placement.
  EXPECT_FLOAT_EQ(NearPlane, 200.0f);  // lowered, then raised: both in video mode
  TLX_Values.VIDEO_MAKING_MODE = false;
  // With video mode off, modelling is next in line: RPM_60 raises the level from -1 to 0. In
  // placement mode the same key would have quartered the step, which stays at its initial value.
  Press(RPM_60);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(Common_3d.DrawRegisters().forcedLevel, 0);
  EXPECT_EQ(frame_keys::PlacementStep(), frame_keys::kInitialPlacementStep);
  // With no mode on the keys do nothing.
  TLX_Values.MODELLER_MODE_3D = false;
  TLX_Values.OBJECT_PLACEMENT_MODE = false;
  Press(RPM_50);
  Draw_3d.DeveloperKeys();
  EXPECT_FLOAT_EQ(NearPlane, 200.0f);
  EXPECT_EQ(Common_3d.DrawRegisters().forcedLevel, 0);
}

TEST_F(FrameKeysTest, ThePlacementStepIsQuarteredNotBelowOneAndQuadrupledNotPastTheMap) {
  TLX_Values.OBJECT_PLACEMENT_MODE = true;
  // Presses a key, runs one frame and returns the resulting step, so each expectation below is one
  // key stroke and they build on each other.
  const auto stepAfter = [](int key) {
    Press(key);
    Draw_3d.DeveloperKeys();
    return frame_keys::PlacementStep();
  };
  // Integer division drops the remainder: 900, 225, 56, 14, 3. 3 / 4 would be 0, from which
  // multiplying could never recover, so the step stops at 1.
  EXPECT_EQ(stepAfter(RPM_60), 225);
  EXPECT_EQ(stepAfter(RPM_60), 56);
  EXPECT_EQ(stepAfter(RPM_60), 14);
  EXPECT_EQ(stepAfter(RPM_60), 3);
  EXPECT_EQ(stepAfter(RPM_60), 1);
  EXPECT_EQ(stepAfter(RPM_60), 1);
  EXPECT_EQ(stepAfter(RPM_70), 4);
  SLong step = 4;
  // Twenty quadruplings from 4 go far beyond any map size, so the result shows the upper bound and
  // not a product.
  for (int i = 0; i < 20; ++i) step = stepAfter(RPM_70);
  EXPECT_EQ(step, frame_keys::kMaxPlacementStep);
}

// The placement editor over objects placed in this session. Objects come from the object-add
// grid; where it adds none, the edits cannot be seen and the test says so.
class PlacementTest : public FrameKeysTest {
 protected:
  void SetUp() override {
    FrameKeysTest::SetUp();
    TLX_Values.OBJECT_PLACEMENT_MODE = true;
  }
  // Adds an unselected object, which becomes the current one. The result can be null, so callers
  // check it before they use it.
  ObjectAdd* Place(ULong x, ULong z) {
    return AddObjectAdd(x, z, 0.0f, 40, nullptr, object_adds::ORIGIN_NEW, false);
  }
  static void Frame(int key) {
    Press(key);
    Draw_3d.DeveloperKeys();
  }
};

// 2 to the power 17 is 131072 units. Being unsigned, it makes products such as 100 * kCell
// unsigned as well, and they fit in 32 bits.
constexpr ULong kCell = 1u << 17;

TEST_F(PlacementTest, TheMoveKeysMoveTheCurrentObjectByTheStep) {
  ObjectAdd* object = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(CurrentObjectAdd(), object);
  const ULong x = object->x, z = object->z;
  Frame(RPM_20);
  EXPECT_EQ(object->x, x + 900);
  Frame(RPM_30);
  Frame(RPM_30);
  EXPECT_EQ(object->x, x - 900);
  Frame(RPM_40);
  EXPECT_EQ(object->z, z + 900);
  Frame(RPM_60);  // step 225
  Frame(RPM_50);
  // 900 forward and then 225 back leaves 675, so the new step applies from the next frame on.
  EXPECT_EQ(object->z, z + 675);
  EXPECT_EQ(object->x, x - 900);
}

TEST_F(PlacementTest, TheTurnKeysTurnByATwentiethOfTheStepInDegrees) {
  ObjectAdd* object = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(object, nullptr);
  const ULong x = object->x, z = object->z;
  // 900 / 20 = 45 degrees. The check accepts either direction, because only the size of the turn
  // is fixed here; RPM_80 must then undo it.
  Frame(RPM_90);
  const float turned = std::fmod(object->heading + 360.0f, 360.0f);
  EXPECT_TRUE(std::fabs(turned - 45.0f) < 0.01f || std::fabs(turned - 315.0f) < 0.01f) << turned;
  // Turning about itself leaves it where it stands.
  EXPECT_EQ(object->x, x);
  EXPECT_EQ(object->z, z);
  Frame(RPM_80);
  EXPECT_NEAR(std::fmod(object->heading + 360.0f, 360.0f), 0.0f, 0.01f);
}

TEST_F(PlacementTest, RemovalMarksTheCurrentObject) {
  ObjectAdd* object = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(object, nullptr);
  Frame(RUDDER_RIGHT);
  // Removal only changes the origin mark. The object stays in memory, so the pointer can still be
  // read here.
  EXPECT_EQ(object->origin, object_adds::ORIGIN_DELETED);
}

TEST_F(PlacementTest, TheAccelerationKeysEditTheNextAndThePreviousObject) {
  ObjectAdd* a = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(a, nullptr);
  ObjectAdd* b = Place(101 * kCell, 100 * kCell);
  ObjectAdd* c = Place(102 * kCell, 100 * kCell);
  ASSERT_EQ(CurrentObjectAdd(), c);
  // Adding c made it current. Stepping on from the last object wraps round to the first.
  Frame(ACCELKEY);  // past the last: the first
  EXPECT_EQ(CurrentObjectAdd(), a);
  Frame(ACCELKEY);
  EXPECT_EQ(CurrentObjectAdd(), b);
  Frame(ACCELKEY2);
  EXPECT_EQ(CurrentObjectAdd(), a);
  // The edits follow the newly chosen object.
  const ULong x = a->x;
  Frame(RPM_20);
  EXPECT_EQ(a->x, x + 900);
  // Fire ends the edit: the keys then move nothing.
  Frame(SHOOT);
  EXPECT_EQ(CurrentObjectAdd(), nullptr);
  Frame(RPM_20);
  EXPECT_EQ(a->x, x + 900);
}

TEST_F(PlacementTest, ASelectedGroupFollowsTheCurrentObjectUntilFireDeselectsIt) {
  // A group read at the view point: every object selected, the last one current.
  ObjectAdd* a =
      AddObjectAdd(100 * kCell, 100 * kCell, 0.0f, 40, nullptr, object_adds::ORIGIN_NEW, true);
  ASSERT_NE(a, nullptr);
  ObjectAdd* b = AddObjectAdd(100 * kCell + 1000, 100 * kCell, 0.0f, 40, nullptr,
                              object_adds::ORIGIN_NEW, true);
  ASSERT_EQ(CurrentObjectAdd(), b);
  Frame(RPM_40);
  EXPECT_EQ(a->z, 100 * kCell + 900);
  EXPECT_EQ(b->z, 100 * kCell + 900);
  // A half turn about the current object swings the other one round it.
  Frame(RPM_70);  // step 3600: 180 degrees
  Frame(RPM_90);
  // 3600 / 20 = 180 degrees. The other object stood 1000 units west of the current one and ends
  // 1000 east of it, at +2000. The tolerance of 2 leaves room for floating-point rounding in the
  // turn.
  EXPECT_NEAR(static_cast<double>(a->x), 100.0 * kCell + 2000, 2.0);
  EXPECT_EQ(b->x, 100 * kCell + 1000);

  Frame(SHOOT);
  EXPECT_FALSE(a->Selected());
  EXPECT_FALSE(b->Selected());
  Frame(ACCELKEY2);  // before nothing current: the last object
  ObjectAdd* current = CurrentObjectAdd();
  ASSERT_NE(current, nullptr);
  // The test does not depend on which of the two comes last; it needs only one current object and
  // one other.
  ObjectAdd* other = current == a ? b : a;
  const ULong otherX = other->x, currentX = current->x;
  // Quarters 3600 back to 900. With the group dissolved, the move must reach the current object
  // alone.
  Frame(RPM_60);  // step 900 again
  Frame(RPM_20);
  EXPECT_EQ(current->x, currentX + 900);
  EXPECT_EQ(other->x, otherX);
}

TEST_F(PlacementTest, ANewObjectEndsTheEditAndBecomesTheOneEdited) {
  ObjectAdd* old = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(old, nullptr);
  // Looking down at the ground from 100 m.
  view_.viewer.World.X = 100 * kCell;
  view_.viewer.World.Y = 10000;
  view_.viewer.World.Z = 100 * kCell;
  view_.viewer.pitch = ANGLES(-0x1000);
  // The player cancels the prompt: the edit has ended all the same, nothing is added.
  Frame(RPM_10);
  EXPECT_EQ(CurrentObjectAdd(), nullptr);
  ShellHooks shell = GetShellHooks();
  // Stands in for the player typing 41 and confirming. The text is the shape number, the size
  // argument bounds the write and the true result means accepted.
  shell.promptText = [](const char*, char* text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s", "41");
    return true;
  };
  SetShellHooks(shell);
  Frame(RPM_10);
  ObjectAdd* added = CurrentObjectAdd();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, old);
  EXPECT_EQ(added->shape, 41u);
  const ULong x = added->x;
  Frame(RPM_20);
  EXPECT_EQ(added->x, x + 900);
  EXPECT_EQ(old->x, 100 * kCell);
}

// A new object lands on the frame camera's line of sight: the ground point, seen through the
// camera the frame builds from the same view angles, lies at the middle of the picture.
TEST_F(PlacementTest, ANewObjectLandsWhereTheFramesCameraLooks) {
  LandscapeHooks land = GetLandscapeHooks();
  // Flat ground at height zero makes the landing point plain geometry from the eye's height and
  // the view angles.
  land.groundLevelAt = [](const Coords3D&) { return SLong{0}; };
  SetLandscapeHooks(land);
  ShellHooks shell = GetShellHooks();
  shell.promptText = [](const char*, char* text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s", "41");
    return true;
  };
  SetShellHooks(shell);
  struct Case {
    SLong heading, pitch;
  };
  for (const Case& c :
       {Case{0, -0x2000}, Case{0x4000, -0x2000}, Case{0x2000, -0x1000}, Case{0xA000, -0x3000}}) {
    SCOPED_TRACE(c.heading);
    // Clears the objects of the case before, so the current object can only be the one added in
    // this round.
    object_adds::ResetForTests();
    view_.viewer.World.X = 100 * kCell;
    view_.viewer.World.Y = 10000;
    view_.viewer.World.Z = 100 * kCell;
    view_.viewer.hdg = ANGLES(c.heading);
    view_.viewer.pitch = ANGLES(c.pitch);
    Frame(RPM_10);
    ObjectAdd* added = CurrentObjectAdd();
    ASSERT_NE(added, nullptr);
    RenderCamera camera;
    // Relative to the eye, so that floats keep the metres.
    frame::CameraFromAngles(camera, static_cast<UWord>(c.heading), static_cast<UWord>(c.pitch), 0,
                            gfx::D3DVECTOR{0.0f, 10000.0f, 0.0f});
    const gfx::D3DVECTOR seen = render::TransformCoord(
        gfx::D3DVECTOR{static_cast<float>(static_cast<double>(added->x) - 100.0 * kCell), 0.0f,
                       static_cast<float>(static_cast<double>(added->z) - 100.0 * kCell)},
        camera.view);
    // In view space the camera looks along z, so a point on the line of sight has positive z and
    // no sideways or upward offset. Dividing by z makes the tolerance one of angle, the same for
    // near and far points.
    EXPECT_GT(seen.z, 0.0f);
    EXPECT_NEAR(seen.x / seen.z, 0.0, 1e-3);
    EXPECT_NEAR(seen.y / seen.z, 0.0, 1e-3);
  }
  // Along heading 90 and 45 degrees down, the point lies the camera's height east.
  object_adds::ResetForTests();
  view_.viewer.hdg = ANGLES(0x4000);
  view_.viewer.pitch = ANGLES(-0x2000);
  Frame(RPM_10);
  ASSERT_NE(CurrentObjectAdd(), nullptr);
  // At 45 degrees down the horizontal distance equals the height, so 10000 units up gives 10000
  // units along x and none along z.
  EXPECT_NEAR(static_cast<double>(CurrentObjectAdd()->x), 100.0 * kCell + 10000.0, 2.0);
  EXPECT_NEAR(static_cast<double>(CurrentObjectAdd()->z), 100.0 * kCell, 2.0);
}

TEST_F(PlacementTest, ThePointerMovesTheObjectTurnedByTheViewHeading) {
  ObjectAdd* object = Place(100 * kCell, 100 * kCell);
  ASSERT_NE(object, nullptr);
  const ULong x = object->x, z = object->z;
  // 0x640000 pointer units move by one placement step.
  frame_keys::SetPlacementMouseMove(0x640000, 0);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(object->x, x + 900);
  EXPECT_EQ(object->z, z);
  // Taken once.
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(object->x, x + 900);
  // Facing east (heading 90, x = sin), the screen's right is south and ahead is east.
  view_.viewer.hdg = ANGLES(0x4000);
  // The first argument is movement to the screen's right, the second movement ahead. At heading 90
  // the right is -z and ahead is +x, so each call changes a different axis.
  frame_keys::SetPlacementMouseMove(0x640000, 0);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(object->x, x + 900);
  EXPECT_EQ(object->z, z - 900);
  frame_keys::SetPlacementMouseMove(0, 0x640000);
  Draw_3d.DeveloperKeys();
  EXPECT_EQ(object->x, x + 1800);
  EXPECT_EQ(object->z, z - 900);
}

// --- music player -----------------------------------------------------------------------------

struct FakePlayer {
  bool present = true;
  std::vector<uint32_t> commands;
};
// Global because the backend's lambdas capture nothing; its address also serves as the player's
// handle.
FakePlayer g_player;

// Starts from a fresh player, so commands from an earlier case are gone. The lambdas read g_player
// when called, so a test can change its presence later without installing the backend again.
void InstallFakePlayer(bool present) {
  g_player = FakePlayer{};
  g_player.present = present;
  platform::music::Backend backend;
  backend.find = [] {
    return g_player.present ? static_cast<platform::music::PlayerHandle>(&g_player) : nullptr;
  };
  backend.send = [](platform::music::PlayerHandle player, uint32_t command) {
    // Counts only commands sent to the handle that find gave out, so a stale or wrong handle shows
    // up as a missing command.
    if (player == &g_player) g_player.commands.push_back(command);
  };
  platform::music::SetBackend(backend);
}

TEST_F(FrameKeysTest, WithoutAPlayerOnlyStartSaysSo) {
  // No fake is installed, so the search comes up empty. Five of the keys then stay silent, and
  // only start reports it, with value 7 where the player's own messages use 1 to 6.
  Draw_3d.FindMusicPlayer();
  for (int key : {MEDIA_PREV, MEDIA_STOP, MEDIA_NEXT, MEDIA_VOLUP, MEDIA_VOLDOWN}) {
    Press(key);
    Draw_3d.MusicPlayerKeys();
  }
  EXPECT_EQ(OverLay::StatusMessageCount(), 0u);
  Press(MEDIA_START);
  Draw_3d.MusicPlayerKeys();
  EXPECT_EQ(OverLay::StatusMessageCount(), 1u);
  EXPECT_EQ(OverLay::LastStatusMessage().message, 7);
  EXPECT_EQ(OverLay::LastStatusMessage().value, 7);
}

TEST_F(FrameKeysTest, EachPlayerKeySendsItsCommandAndShowsItsMessage) {
  InstallFakePlayer(true);
  Draw_3d.FindMusicPlayer();
  struct Case {
    int key;
    uint32_t command;
    SLong value;
  };
  for (const Case& c :
       {Case{MEDIA_PREV, 40044, 1}, Case{MEDIA_START, 40045, 2}, Case{MEDIA_STOP, 40047, 3},
        Case{MEDIA_NEXT, 40048, 4}, Case{MEDIA_VOLUP, 40058, 5}, Case{MEDIA_VOLDOWN, 40059, 6}}) {
    g_player.commands.clear();
    Press(c.key);
    Draw_3d.MusicPlayerKeys();
    EXPECT_EQ(g_player.commands, std::vector<uint32_t>{c.command}) << c.key;
    EXPECT_EQ(OverLay::LastStatusMessage().message, 7);
    EXPECT_EQ(OverLay::LastStatusMessage().value, c.value);
  }
  // One key a frame: the first pressed; the other waits for the next frame.
  g_player.commands.clear();
  // NEXT is pressed before PREV, yet PREV is sent first: the choice follows the handler's own
  // order of keys, not the order of pressing. NEXT stays pending and goes out on the following
  // frame.
  Press(MEDIA_NEXT);
  Press(MEDIA_PREV);
  Draw_3d.MusicPlayerKeys();
  EXPECT_EQ(g_player.commands, std::vector<uint32_t>{40044});
  Draw_3d.MusicPlayerKeys();
  EXPECT_EQ(g_player.commands, (std::vector<uint32_t>{40044, 40048}));
}

TEST_F(FrameKeysTest, TheSessionsEndFadesThePlayerOutWhenTheSettingsAsk) {
  struct Case {
    bool present, fades;
    std::vector<uint32_t> sent;
  };
  // The fade command goes out only when a player was found and the setting asks for it; the other
  // two rows each lack one of these.
  for (const Case& c : {Case{true, true, {40147}}, Case{true, false, {}}, Case{false, true, {}}}) {
    InstallFakePlayer(c.present);
    TLX_Values.WINAMP_FADES_OUT = c.fades;
    Draw_3d.FindMusicPlayer();
    Done3D();
    EXPECT_EQ(g_player.commands, c.sent) << c.present << c.fades;
  }
}

TEST_F(FrameKeysTest, ThePlayerIsLookedForAgainAtEachSessionStart) {
  InstallFakePlayer(true);
  Draw_3d.StartSession(&lib_, &view_);
  Press(MEDIA_STOP);
  Draw_3d.MusicPlayerKeys();
  EXPECT_EQ(g_player.commands, std::vector<uint32_t>{40047});
  // The player has gone by the next session.
  g_player.present = false;
  Draw_3d.StartSession(&lib_, &view_);
  Press(MEDIA_START);
  Draw_3d.MusicPlayerKeys();
  EXPECT_EQ(g_player.commands, std::vector<uint32_t>{40047});
  EXPECT_EQ(OverLay::LastStatusMessage().value, 7);
}

}  // namespace
