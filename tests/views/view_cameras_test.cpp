// The view cameras over flat ground: the outside placement and its range limits, the chase
// camera's return to its defaults, the smoothing and folding of the camera angles, the cockpit
// head view's limits and both padlocks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/shape_headers.h"
#include "engine3d/view_point.h"
#include "input/head_tracker.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"

namespace view_cameras_test {
namespace {

// Runs the view point's camera routines on a player's aircraft and a second aircraft over flat
// ground, and checks where the viewer ends up and which way it looks. A test places the aircraft,
// sets options, calls Start to choose the viewed item, target, mode and frame time, then overrides
// single fields of the view and calls CameraStep once a frame. Overrides of the view come after
// Start, just before the step. Ground height, game options and the sound reset reach the engine
// through hooks that SetUp replaces. Angles are 16-bit, 0x4000 being a quarter turn, with X east,
// Y up and Z north.
constexpr SLong kGround = 3000;
constexpr double kPi = 3.14159265358979323846;

// The preferences the game settings give.
ULong g_options = 0;
// Counts calls of the sound reset hook. It stands outside the fixture because the hook lambdas
// capture nothing; SetUp sets it back to 0.
int g_soundResets = 0;

// Reads a binary angle as a turn to either side, so 0xf000 becomes -4096. Differences across zero
// can then be compared as plain numbers.
SLong Signed(UWord a) {
  return static_cast<SWord>(a);
}

// Binary angle of degrees, as the views count them (183 a degree).
UWord Deg(double degrees) {
  // Goes through a signed integer because converting a negative double straight to an unsigned
  // type is undefined. Deg(-10) is -1830, which wraps to 63706. At 183 a degree the result runs
  // slightly above the true angle (360 degrees would be 65880, not 65536), so comparisons with
  // angles computed from positions need a tolerance.
  return static_cast<UWord>(static_cast<SLong>(std::lround(degrees * 183)));
}

class ViewCamerasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Error.ResetForTests();
    // The settings are global and several tests change them, so TearDown puts this copy back.
    savedSettings_ = TLX_Values;
    // The hook table is copied, one entry is replaced and the table is set again, which leaves the
    // other hooks as they were. The campaign and sound hooks below are handled the same way.
    LandscapeHooks landscape = GetLandscapeHooks();
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
    g_options = 0;
    CampaignHooks campaign = GetCampaignHooks();
    campaign.gameSettings = [] {
      GameSettingsWords w;
      w.options = g_options;
      return w;
    };
    SetCampaignHooks(campaign);
    g_soundResets = 0;
    SoundHooks sound = GetSoundHooks();
    sound.resetSoundState = [] { ++g_soundResets; };
    SetSoundHooks(sound);

    player_.World = {0x2000000, 100000, 0x2000000};
    player_.SetNationality(0);
    bandit_.SetNationality(1);
    // The bandit starts at the player's own position; tests that need a direction to it must call
    // PlaceBandit.
    bandit_.World = player_.World;
    Persons2::PlayerSeenAC = &player_;
  }
  void TearDown() override {
    // The global pointer must not outlive the fixture that owns the aircraft.
    Persons2::PlayerSeenAC = nullptr;
    TLX_Values = savedSettings_;
    _Error.ResetForTests();
  }

  // A view point on the player's aircraft in a mode, the frames 40 ms long.
  void Start(ViewPoint& view, SLong mode, item* target = nullptr) {
    view.SetViewedItem(&player_, false);
    // The target as the target keys would have chosen it.
    view.target = target;
    view.SetViewState(VIEWTARG_NONE, mode, 0, 50, 1);
    // Eight equal calls leave no trace of earlier frame times, so the time used is exactly 40 ms.
    // Tests that want another length repeat the eight calls after Start.
    for (int i = 0; i < 8; ++i) view.SetFrameTime(40);
  }

  // Puts the bandit at a bearing and elevation from the player's aircraft (flying north, level).
  void PlaceBandit(double bearingDegrees, double elevationDegrees, double range = 100000) {
    const double b = bearingDegrees * kPi / 180;
    const double e = elevationDegrees * kPi / 180;
    // The bearing runs clockwise from north and the elevation upwards. Bearing 180 and elevation
    // 70 at range 100000 give about 34202 south and 93969 up. The offsets are fixed in world axes,
    // so they match the aircraft's own frame only while it is level and heading north.
    bandit_.World.X =
        player_.World.X + static_cast<SLong>(std::lround(range * std::cos(e) * std::sin(b)));
    bandit_.World.Y = player_.World.Y + static_cast<SLong>(std::lround(range * std::sin(e)));
    bandit_.World.Z =
        player_.World.Z + static_cast<SLong>(std::lround(range * std::cos(e) * std::cos(b)));
  }

  SLong DistanceFromPlayer(const ViewPoint& view) const {
    // Works in doubles because the squares do not fit in 32 bits: a distance of 500000 already
    // squares to 2.5e11.
    const double dx = static_cast<double>(view.viewer.World.X) - player_.World.X;
    const double dy = static_cast<double>(view.viewer.World.Y) - player_.World.Y;
    const double dz = static_cast<double>(view.viewer.World.Z) - player_.World.Z;
    return static_cast<SLong>(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
  }

  AirStruc player_;
  AirStruc bandit_;
  TLXValues savedSettings_;
};

TEST_F(ViewCamerasTest, TheTrackCameraStandsBehindAndAboveLookingAtTheItem) {
  ViewPoint view(nullptr, nullptr);
  player_.hdg = static_cast<Angles>(0x4000);  // east
  Start(view, VIEWMODE_TRACK);
  // Without smoothing the camera reaches its goal in a single step. With it, one step would cover
  // only part of the way and the exact angles below would fail.
  view.state.smoothing = 0;
  view.CameraStep();
  EXPECT_LT(view.viewer.World.X, player_.World.X);
  EXPECT_GT(view.viewer.World.Y, player_.World.Y);
  EXPECT_NEAR(view.viewer.World.Z, player_.World.Z, 2);
  // Looking east and 10 degrees down, at the item.
  EXPECT_EQ(view.viewer.hdg, 0x4000);
  // Ten degrees at 182 units a degree, negative for looking down.
  EXPECT_EQ(view.viewer.pitch, static_cast<UWord>(-1820));
  EXPECT_NEAR(DistanceFromPlayer(view), view.current->range, 2);
  EXPECT_EQ(view.inCockpit, 0);
}

TEST_F(ViewCamerasTest, OutsideCamerasNeverGoBelowTheGroundAndClearance) {
  const SLong modes[] = {VIEWMODE_TRACK, VIEWMODE_CHASE, VIEWMODE_SATELLITE,
                         VIEWMODE_OUTSIDE_TARGET, VIEWMODE_PADLOCK};
  for (SLong mode : modes) {
    SCOPED_TRACE(mode);
    ViewPoint view(nullptr, nullptr);
    // Climbing steeply just over the ground: the camera behind falls below it.
    player_.World.Y = kGround + 20;
    player_.pitch = static_cast<Angles>(Deg(60));
    // For the padlock: straight astern and a little up in the aircraft's own frame.
    PlaceBandit(180, -55);
    // Bit 8 is the option that lets the padlock go to an outside camera. Without it the padlock
    // stays in the cockpit and the check of inCockpit below could not hold. The aircraft is
    // pitched up 60 degrees, so a target 55 degrees below the horizon behind it lies 5 degrees
    // above its tail line.
    g_options = mode == VIEWMODE_PADLOCK ? 1u << 8 : 0;
    Start(view, mode, &bandit_);
    view.state.smoothing = 0;
    // Zooming out moves the camera further from the item, and for the cameras behind the climbing
    // aircraft further down, so the ground limit has to act.
    view.axisZoom = 100000;
    view.CameraStep();
    EXPECT_GE(view.viewer.World.Y, kGround + ViewPoint::kGroundClearance);
    EXPECT_EQ(view.inCockpit, 0);
  }
}

TEST_F(ViewCamerasTest, TheRangeStaysBetweenItsLimitsAndTheMaximumUsedIsCapped) {
  const SLong size = shape_headers::GetShapeData(player_.shape)->size;
  // Repeats the engine's rule for the nearest range: the shape's size x 16 x the starting distance
  // setting, cut to an integer. The farthest range is this minimum times the zoom distance
  // setting.
  const SLong minimum = static_cast<SLong>(size * 16 * 3.1f);
  ASSERT_GT(minimum, 0);
  const struct {
    const char* name;
    float zoomDistance;
    SLong zoom;
    SLong range;
  } cases[] = {
      {"within", 50.0f, minimum * 2, minimum * 3},
      {"below the minimum", 50.0f, -10000000, minimum},
      {"past the maximum", 50.0f, 100000000, static_cast<SLong>(minimum * 50.0f)},
      {"past the cap", 100000.0f, 100000000, 500000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLX_Values.External_View_Starting_Distance = 3.1f;
    TLX_Values.External_View_Zoom_Distance = c.zoomDistance;
    ViewPoint view(nullptr, nullptr);
    Start(view, VIEWMODE_TRACK);
    // Starting at the minimum makes the results easy to follow: a zoom of twice the minimum gives
    // three times the minimum, and -10000000 is stopped at the minimum itself.
    view.current->range = minimum;
    view.state.smoothing = 0;
    view.axisZoom = c.zoom;
    view.CameraStep();
    EXPECT_EQ(view.current->range, c.range);
    // The copy kept for the frame must carry the limited range too, not the one the zoom axis
    // asked for.
    EXPECT_EQ(view.frameCopy.range, c.range);
    EXPECT_NEAR(DistanceFromPlayer(view), c.range, 2);
    EXPECT_EQ(view.minRange, minimum);
    // The stored maximum is not capped.
    EXPECT_EQ(view.maxRange, static_cast<SLong>(minimum * c.zoomDistance));
  }
}

TEST_F(ViewCamerasTest, TheShapelessDummyHasFixedRangeLimits) {
  ViewPoint view(nullptr, nullptr);
  // This shape number takes its limits from fixed values, 5000 and 250000, and not from the size
  // of a shape.
  player_.shape = 513;
  Start(view, VIEWMODE_SATELLITE);
  view.state.smoothing = 0;
  view.axisZoom = 100000000;
  view.CameraStep();
  EXPECT_EQ(view.minRange, 5000);
  EXPECT_EQ(view.maxRange, 250000);
  EXPECT_EQ(view.current->range, 250000);
  // The satellite looks straight down from above.
  EXPECT_EQ(view.viewer.World.Y, player_.World.Y + 250000);
  EXPECT_EQ(view.viewer.pitch, static_cast<UWord>(-0x4000));
}

TEST_F(ViewCamerasTest, TheChaseRecordReturnsToItsDefaultsOverTheCountdown) {
  ViewPoint view(nullptr, nullptr);
  // Flying north, so the camera is given the same speed along its own heading.
  player_.vel_z = 1000000;
  player_.vel_ = 1000000;
  Start(view, VIEWMODE_CHASE);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::ChaseCamera);
  EXPECT_EQ(view.viewer.vel_, 1000000);
  CameraRecord& rec = *view.current;
  rec.heading = 0x2000;
  rec.pitch = static_cast<UWord>(rec.defaultPitch + 0x1000);
  // The countdown is in milliseconds: 2000 with frames of 100 ms takes 20 steps, and the record
  // covers an equal share of the way in each.
  view.viewCountdown = 2000;
  for (int i = 0; i < 8; ++i) view.SetFrameTime(100);
  for (int frame = 1; frame <= 20; ++frame) {
    view.CameraStep();
    if (frame == 10) {
      // Half the time, half the way.
      EXPECT_NEAR(rec.heading, 0x1000, 40);
      EXPECT_NEAR(rec.pitch, rec.defaultPitch + 0x800, 40);
      EXPECT_EQ(view.viewCountdown, 1000);
      EXPECT_EQ(g_soundResets, 0);
    }
  }
  EXPECT_EQ(rec.heading, rec.defaultHeading);
  EXPECT_EQ(rec.pitch, rec.defaultPitch);
  EXPECT_EQ(view.viewCountdown, 0);
  // The sound state is reset once, when the countdown ends: not yet at the half-way check and not
  // again on later steps.
  EXPECT_EQ(g_soundResets, 1);
  // Afterwards the record stays where the keys put it.
  rec.heading = 0x300;
  view.CameraStep();
  EXPECT_EQ(rec.heading, 0x300);
  EXPECT_EQ(g_soundResets, 1);
}

TEST_F(ViewCamerasTest, TheChaseCameraFollowsTheFlightPathAboveTheGround) {
  const struct {
    const char* name;
    SLong height;
    // In the air the camera takes the direction of motion, east at 0x4000. Near the ground, 100
    // above it, it takes the nose direction, north at 0, though the aircraft still moves east.
    UWord heading;
  } cases[] = {{"flying", 100000, 0x4000}, {"on the ground", kGround + 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    // Nose north, drifting east.
    player_.World.Y = c.height;
    player_.vel_x = 500000;
    player_.vel_ = 500000;
    // Turned east before Start, since the viewer's velocity is laid out along the viewer's own
    // heading: the speed of 500000 goes wholly into x.
    view.viewer.hdg = static_cast<Angles>(0x4000);
    Start(view, VIEWMODE_CHASE);
    // The camera is given the item's speed along its own heading.
    EXPECT_EQ(view.viewer.vel_x, 500000);
    EXPECT_EQ(view.viewer.vel_z, 0);
    EXPECT_EQ(view.viewer.vel_, 500000);
    view.state.smoothing = 0;
    view.CameraStep();
    EXPECT_EQ(view.viewer.hdg, c.heading);
  }
}

TEST_F(ViewCamerasTest, SmoothingStepsScaleNearTheGoalAndDoubleFarFromIt) {
  ViewPoint view(nullptr, nullptr);
  for (int i = 0; i < 8; ++i) view.SetFrameTime(10);
  // Step = min(10, 2 x 10) x 32 = 320.
  const struct {
    const char* name;
    bool target;
    // The angle still to go, signed. Within reach of the goal and without a target the step is
    // halved at 2048; with a target it is the full 320, but a difference of 100 moves only 100. At
    // 0x5000 the step doubles to 640, and its sign follows the difference.
    SWord difference;
    SLong moved;
  } cases[] = {
      {"near goal, no target", false, 2048, 160},
      {"near goal, target", true, 2048, 320},
      {"never past the goal", true, 100, 100},
      {"far", false, 0x3000, 320},
      {"beyond 0x4000", false, 0x5000, 640},
      {"beyond 0x4000 the other way", false, -0x5000, -640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.target = c.target ? &bandit_ : nullptr;
    // The second argument is the present angle and the result the new one, so taking 1000 off
    // leaves the step.
    EXPECT_EQ(Signed(view.SmoothAngle(c.difference, 1000)) - 1000, c.moved);
  }
}

TEST_F(ViewCamerasTest, APitchPastTheVerticalFolds) {
  const struct {
    // Past the vertical the pitch becomes 0x8000 minus itself, while heading and roll each turn by
    // half a turn. A pitch of 0x5000 gives 0x3000, with heading 0x1000 becoming 0x9000 and roll
    // 0x100 becoming 0x8100. The direction looked in stays the same. Exactly 0x4000 and 0xc000 are
    // still within the limit and are not folded.
    UWord pitch;
    UWord heading, roll;
    UWord foldedPitch, foldedHeading, foldedRoll;
  } cases[] = {
      {0x4000, 0x1000, 0x100, 0x4000, 0x1000, 0x100},
      {0x5000, 0x1000, 0x100, 0x3000, 0x9000, 0x8100},
      {0xb000, 0x1000, 0x100, 0xd000, 0x9000, 0x8100},
      {0xc000, 0x1000, 0x100, 0xc000, 0x1000, 0x100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    ViewPoint view(nullptr, nullptr);
    view.state.smoothing = 0;
    view.cameraHeading = c.heading;
    view.cameraPitch = c.pitch;
    view.cameraRoll = c.roll;
    view.ApplyCameraAngles();
    // The viewer looks the opposite way to the camera angles.
    EXPECT_EQ(view.viewer.pitch, static_cast<UWord>(-c.foldedPitch));
    EXPECT_EQ(view.viewer.hdg, static_cast<UWord>(-c.foldedHeading));
    EXPECT_EQ(view.viewer.roll, static_cast<UWord>(-c.foldedRoll));
  }
}

TEST_F(ViewCamerasTest, TheCockpitHeadStaysWithinItsLimits) {
  const struct {
    const char* name;
    // The head's position before the step; pan and tilt are added to it and the sum is then
    // limited. From 0x2800 a pan of 0x1000 would give 0x3800 and stops at 0x3000. The pitch limits
    // are uneven: 0x3000 up but only 0x1000 down, which reads as 0xf000.
    UWord heading, pitch;
    SLong pan, tilt;
    UWord wantHeading, wantPitch;
  } cases[] = {
      {"within", 0, 0, 0x1000, 0x800, 0x1000, 0x800},
      {"past the right", 0x2800, 0, 0x1000, 0, 0x3000, 0},
      {"past the left", static_cast<UWord>(-0x2800), 0, -0x1000, 0, static_cast<UWord>(-0x3000), 0},
      {"up", 0, 0x2800, 0, 0x1000, 0, 0x3000},
      {"down", 0, static_cast<UWord>(-0x800), 0, -0x1000, 0, 0xf000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    Start(view, VIEWMODE_COCKPIT);
    EXPECT_EQ(view.inCockpit, 1);
    // Set after Start so that the test's own pan limit is the one in force at the step.
    view.maxPanHeading = 0x3000;
    view.current->heading = c.heading;
    view.current->pitch = c.pitch;
    view.axisPan = c.pan;
    view.axisPitch = c.tilt;
    view.CameraStep();
    EXPECT_EQ(view.current->heading, c.wantHeading);
    EXPECT_EQ(view.current->pitch, c.wantPitch);
    // The eye sits at the aircraft, looking where the head turned.
    EXPECT_EQ(view.viewer.World.X, player_.World.X);
    // The aircraft is level and heading north, so the head's heading is also the world heading.
    EXPECT_NEAR(view.viewer.hdg, c.wantHeading, 2);
  }
}

TEST_F(ViewCamerasTest, TheHeadFactorWidensThePanLimitToNinetyDegrees) {
  const struct {
    // Up to the narrowing of 0.5 the limit stays at 0x3000. Above it the limit grows evenly to
    // 0x4000 at factor 1: 0.75 is half way, which adds 0x800.
    float factor;
    UWord limit;
  } cases[] = {{0.0f, 0x3000}, {0.5f, 0x3000}, {0.75f, 0x3800}, {1.0f, 0x4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    ViewPoint view(nullptr, nullptr);
    Start(view, VIEWMODE_COCKPIT);
    view.maxPanHeading = 0x3000;
    view.narrowing = 0.5f;
    view.headFactor = c.factor;
    // Larger than the widest limit, so the heading after the step is the limit itself.
    view.axisPan = 0x7000;
    view.CameraStep();
    EXPECT_EQ(view.current->heading, c.limit);
  }
}

TEST_F(ViewCamerasTest, ThePlainPadlockHoldsTheEyeFifteenDegreesDownOrBreaks) {
  const struct {
    const char* name;
    double elevation;
    bool whenVisible;
    bool breaks;
  } cases[] = {
      {"16 below", -16, false, false},
      {"16 below, when visible", -16, true, false},
      {"40 below", -40, false, false},
      {"40 below, when visible", -40, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    PlaceBandit(0, c.elevation);
    // Bit 1 is the option that holds the padlock only while the target can be seen. Without it the
    // padlock stays on, even for a target 40 degrees below.
    g_options = c.whenVisible ? 1u << 1 : 0;
    Start(view, VIEWMODE_PADLOCK, &bandit_);
    ASSERT_EQ(view.cameraRoutine, &ViewPoint::PadlockCamera);
    // A value other than 0, so that the check after a break shows it was cleared.
    view.lastEyeHeading = 0x100;
    // A long frame time lets the eye arrive in one step, so the rate of turn plays no part here.
    for (int i = 0; i < 8; ++i) view.SetFrameTime(1000);
    view.CameraStep();
    if (c.breaks) {
      EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
      EXPECT_EQ(view.cameraRoutine, &ViewPoint::CockpitCamera);
      EXPECT_EQ(view.lastEyeHeading, 0);
    } else {
      EXPECT_EQ(view.state.mode, VIEWMODE_PADLOCK);
      // This is -2731 as a signed angle, 15 degrees down: the eye stops there although the target
      // is 16 or 40 degrees below.
      EXPECT_EQ(view.eyePitch, 62805);
      EXPECT_EQ(view.eyeHeading, 0);
      EXPECT_EQ(view.inCockpit, 1);
      EXPECT_EQ(view.readouts.padlockItem, &bandit_);
      EXPECT_EQ(view.readouts.padlockRange, 100000);
      EXPECT_LT(view.readouts.padlockHeight, 0);
    }
  }
}

TEST_F(ViewCamerasTest, ThePlainPadlockTurnsTheEyeAtItsRate) {
  ViewPoint view(nullptr, nullptr);
  PlaceBandit(45, 10);
  Start(view, VIEWMODE_PADLOCK, &bandit_);
  // Wider than the bearing of 45 degrees (0x2000), so the pan limit does not stop the eye.
  view.maxPanHeading = 0x6000;
  for (int i = 0; i < 8; ++i) view.SetFrameTime(10);
  view.CameraStep();
  // The eye turns 16 units a millisecond, 160 in a frame of 10 ms, in heading and pitch alike.
  EXPECT_EQ(view.eyeHeading, 160);
  EXPECT_EQ(view.eyePitch, 160);
  // The heading needs 8192 / 160, so 52 frames, and the pitch about 12; sixty more are enough for
  // both to settle.
  for (int frame = 0; frame < 60; ++frame) view.CameraStep();
  EXPECT_NEAR(view.eyeHeading, 0x2000, 2);
  // Deg counts 183 a degree while the eye angle counts about 182, so the expected 1830 is scaled
  // to 1820.
  EXPECT_NEAR(view.eyePitch, Deg(10) * 182 / 183, 4);
  // The viewer looks at the bandit.
  EXPECT_NEAR(view.viewer.hdg, 0x2000, 4);
  EXPECT_NEAR(view.viewer.pitch, view.eyePitch, 4);
  EXPECT_EQ(view.lastEyeHeading, view.eyeHeading);
}

TEST_F(ViewCamerasTest, ThePlainPadlockReachesBehindAndHighOverTheTopAndLimitsThePan) {
  ViewPoint view(nullptr, nullptr);
  PlaceBandit(180, 70);
  Start(view, VIEWMODE_PADLOCK, &bandit_);
  for (int i = 0; i < 8; ++i) view.SetFrameTime(2000);
  view.CameraStep();
  // A target behind and high is reached by tilting the head back over the top, not by turning
  // round: the heading stays 0 and the pitch is 180 - 70 = 110 degrees.
  EXPECT_EQ(view.eyeHeading, 0);
  // 70 degrees up behind: 20 degrees past the vertical.
  EXPECT_NEAR(view.eyePitch, 0x8000 - 12743, 4);

  const struct {
    double bearing;
    UWord eye;
  } sides[] = {{80, 0x3000}, {-80, static_cast<UWord>(65354 - 0x3000)}};
  for (const auto& s : sides) {
    SCOPED_TRACE(s.bearing);
    ViewPoint side(nullptr, nullptr);
    // At 80 degrees to the side the target lies beyond the pan limit of 0x3000 (67.5 degrees), so
    // the eye waits at the limit.
    PlaceBandit(s.bearing, 0);
    Start(side, VIEWMODE_PADLOCK, &bandit_);
    side.maxPanHeading = 0x3000;
    for (int i = 0; i < 8; ++i) side.SetFrameTime(2000);
    side.CameraStep();
    EXPECT_EQ(side.eyeHeading, s.eye);
  }
}

TEST_F(ViewCamerasTest, AutoExternalGoesOutsideForTargetsOutOfReachAndComesBack) {
  const struct {
    const char* name;
    double bearing, elevation;
    // Whether the view was already outside on the frame before. The answer depends on it: from the
    // cockpit the view leaves for targets astern or far round and low, while from outside it
    // returns only once the target is close to the nose.
    SLong outsideBefore;
    bool outside;
  } cases[] = {
      {"astern", 175, 5, 0, true},
      {"beyond 135 and below", 150, -10, 0, true},
      {"beyond 135 and above", 150, 30, 0, false},
      {"ahead", 20, 10, 0, false},
      {"outside: within 30 of the nose", 20, -20, 1, false},
      {"outside: 40 off the nose", 40, 0, 1, true},
      {"outside: 40 up", 0, 40, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    PlaceBandit(c.bearing, c.elevation);
    g_options = 1u << 8;
    Start(view, VIEWMODE_PADLOCK, &bandit_);
    view.outsideState = c.outsideBefore;
    view.CameraStep();
    EXPECT_EQ(view.outsideState, c.outside ? 1 : 0);
    EXPECT_EQ(view.inCockpit, c.outside ? 0 : 1);
    // The change of camera does not change the mode; outsideState alone tells the two apart, so
    // the padlock can come back by itself.
    EXPECT_EQ(view.state.mode, VIEWMODE_PADLOCK);
    if (c.outside) {
      EXPECT_GT(DistanceFromPlayer(view), 0);
    } else {
      EXPECT_EQ(DistanceFromPlayer(view), 0);
    }
  }
}

TEST_F(ViewCamerasTest, AutoExternalHoldsTheGoalAtItsLimits) {
  const struct {
    const char* name;
    double bearing, elevation;
    // The goal's limits are 135 degrees to either side (0x6000 and 0xa000), 70 degrees up (12743)
    // and 10 degrees down (63716, or -1820). A target at 150 degrees is therefore held at 135.
    UWord heading, pitch;
  } cases[] = {
      {"right round", 150, 30, 0x6000, Deg(30)},
      {"left round", -150, 30, 0xa000, Deg(30)},
      {"high", 0, 80, 0, 12743},
      {"low", 0, -20, 0, 63716},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    PlaceBandit(c.bearing, c.elevation);
    g_options = 1u << 8;
    Start(view, VIEWMODE_PADLOCK, &bandit_);
    view.CameraStep();
    EXPECT_EQ(view.eyeHeading, c.heading);
    // The tolerance covers the difference between 183 and 182 units a degree: Deg(30) is 5490
    // where the true angle is 5461. Signed keeps the low case from being compared across the wrap
    // at 0.
    EXPECT_NEAR(Signed(view.eyePitch), Signed(c.pitch), 60);
  }
}

TEST_F(ViewCamerasTest, AutoExternalWhenVisibleBreaksForATargetFarFromTheView) {
  ViewPoint view(nullptr, nullptr);
  PlaceBandit(60, 0);
  g_options = (1u << 8) | (1u << 1);
  Start(view, VIEWMODE_PADLOCK, &bandit_);
  // The eye is 30 degrees from the target here, near enough to keep the lock, and it goes to 60
  // degrees (0x2aab) in this step. With the eye back at 0 the gap is 60 degrees and the padlock
  // breaks to the cockpit.
  view.eyeHeading = Deg(30);
  view.CameraStep();
  EXPECT_EQ(view.state.mode, VIEWMODE_PADLOCK);
  EXPECT_NEAR(view.eyeHeading, 0x2aab, 2);
  view.eyeHeading = 0;
  view.CameraStep();
  EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::CockpitCamera);
}

TEST_F(ViewCamerasTest, ModesWithoutTheirTargetFallBack) {
  const struct {
    const char* name;
    SLong mode;
    bool target;
    // The padlock without a target keeps its mode and only runs the cockpit routine, while the
    // other modes change to track for good.
    SLong after;
    ViewPoint::Routine routine;
  } cases[] = {
      {"padlock", VIEWMODE_PADLOCK, false, VIEWMODE_PADLOCK, &ViewPoint::CockpitCamera},
      {"outside", VIEWMODE_OUTSIDE_TARGET, false, VIEWMODE_TRACK, &ViewPoint::TrackCamera},
      {"reverse", VIEWMODE_REVERSE_PADLOCK, false, VIEWMODE_TRACK, &ViewPoint::TrackCamera},
      {"reverse on a ground item", VIEWMODE_REVERSE_PADLOCK, true, VIEWMODE_TRACK,
       &ViewPoint::TrackCamera},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewPoint view(nullptr, nullptr);
    // A mobile item that is not an aircraft: the reversed padlock has a target here but still
    // cannot use it.
    MobileItem lorry;
    lorry.World = player_.World;
    lorry.World.Z += 50000;
    Start(view, c.mode, c.target ? &lorry : nullptr);
    view.CameraStep();
    EXPECT_EQ(view.state.mode, c.after);
    EXPECT_EQ(view.cameraRoutine, c.routine);
    // A missing or unsuitable target is an ordinary situation and must not raise a fatal error.
    EXPECT_FALSE(_Error.FatalFlag());
  }
}

TEST_F(ViewCamerasTest, TheReversedCameraStandsBehindTheTargetFacingTheItem) {
  ViewPoint view(nullptr, nullptr);
  PlaceBandit(0, 0, 200000);
  Start(view, VIEWMODE_REVERSE_PADLOCK, &bandit_);
  view.state.smoothing = 0;
  view.CameraStep();
  EXPECT_EQ(view.state.mode, VIEWMODE_REVERSE_PADLOCK);
  // Beyond the bandit, looking south at the player's aircraft.
  EXPECT_GT(view.viewer.World.Z, bandit_.World.Z);
  EXPECT_EQ(view.viewer.hdg, 0x8000);
}

TEST_F(ViewCamerasTest, TheOutsideTargetCameraKeepsTheTargetInViewBeyondTheItem) {
  ViewPoint view(nullptr, nullptr);
  PlaceBandit(90, 0, 200000);
  Start(view, VIEWMODE_OUTSIDE_TARGET, &bandit_);
  view.state.smoothing = 0;
  view.CameraStep();
  EXPECT_EQ(view.state.mode, VIEWMODE_OUTSIDE_TARGET);
  EXPECT_EQ(view.viewer.hdg, 0x4000);
  // The camera, the item and the target lie on one line: with the target to the east the camera
  // stands to the west, looking east past the item.
  EXPECT_LT(view.viewer.World.X, player_.World.X);
  EXPECT_EQ(view.readouts.padlockBearing, 0x4000);
  EXPECT_EQ(view.readouts.padlockRange, 200000);
}

TEST_F(ViewCamerasTest, TheViewerPanelCeilingOfNoneLeavesTheCameraWhereItIs) {
  // The panel settings are static and apply to each view point, so this reference view takes its
  // step before they are changed.
  ViewPoint plain(nullptr, nullptr);
  Start(plain, VIEWMODE_TRACK);
  plain.state.smoothing = 0;
  plain.CameraStep();

  ViewPoint::viewerPanelShown = true;
  // A ceiling of 0 means no ceiling, not a ceiling at height 0, which would pull the camera down.
  ViewPoint::viewerPanelCeiling = 0;
  ViewPoint view(nullptr, nullptr);
  Start(view, VIEWMODE_TRACK);
  view.state.smoothing = 0;
  view.CameraStep();
  EXPECT_EQ(view.viewer.World.Y, plain.viewer.World.Y);
  EXPECT_GT(view.viewer.World.Y, player_.World.Y);

  // A ceiling just above the item pulls the camera down along the line to it.
  ViewPoint::viewerPanelCeiling = player_.World.Y + 10;
  // Starts again from the reference range, so the ceiling is what shortens it.
  view.current->range = plain.current->range;
  view.CameraStep();
  EXPECT_EQ(view.viewer.World.Y, player_.World.Y + 10);
  // The pulled-in distance is written back to the record less 1000, so the range no longer equals
  // the camera's real distance.
  EXPECT_EQ(view.current->range, DistanceFromPlayer(view) - 1000);
}

TEST_F(ViewCamerasTest, TheStartingRoutineReportsAnInvalidDrawRoutine) {
  ViewPoint view(nullptr, nullptr);
  // Start is left out on purpose: no mode has been chosen, so the view still has its starting
  // routine, and the step gets an item directly.
  view.trackedItem = &player_;
  view.CameraStep();
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Invalid view draw routine"), std::string::npos);
}

// With the head tracker on, the reversed padlock gives way to the track camera unless the padlock
// overrides the tracker: the player's setting says whether it does, the override key flips it.
TEST_F(ViewCamerasTest, ThePadlockOverridesTheHeadTrackerByTheSettingFlippedByTheKey) {
  const struct {
    bool setting, key;
    SLong after;
  } cases[] = {
      {false, false, VIEWMODE_TRACK},
      {true, false, VIEWMODE_REVERSE_PADLOCK},
      {false, true, VIEWMODE_REVERSE_PADLOCK},
      {true, true, VIEWMODE_TRACK},
  };
  head_tracker::SetActive(true);
  // The bandit is an aircraft and so a valid target for this mode; a fall back to track can then
  // only come from the head tracker.
  PlaceBandit(0, 0, 200000);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " key " << c.key);
    // The padlock wins when exactly one of setting and key is true; with both true they cancel and
    // the tracker wins again.
    TLX_Values.PADLOCK_OVERRIDES_TRACKIR = c.setting;
    ViewPoint view(nullptr, nullptr);
    Start(view, VIEWMODE_REVERSE_PADLOCK, &bandit_);
    view.padlockOverride = c.key;
    view.CameraStep();
    EXPECT_EQ(view.state.mode, c.after);
  }
}

}  // namespace
}  // namespace view_cameras_test
