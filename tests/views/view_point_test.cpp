// The view point: its camera records, the reset of its parameters, the view state and its
// checks, the frame timing, the camera step's return from outside the world and letting go of
// items that go.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_headers.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "sim/host/instance_3d.h"
#include "sim/host/view_3d.h"
#include "views/frame_capture.h"
#include "views/view_keys.h"
#include "views/views_hooks_install.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/views_hooks.h"

namespace {

// Height that the replaced landscape hook returns for every position, so camera steps in these
// tests depend on no terrain data. The aircraft heights used below, 50000 and 100000, lie well
// above it.
constexpr SLong kGround = 3000;

// Shared setting for the tests: one player aircraft published through Persons2::PlayerSeenAC, flat
// ground and a cleared error reporter. The view point itself is not a member, because many tests
// check what its construction or destruction does and so build their own.
class ViewPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Error.ResetForTests();
    // A copy of the whole settings block is kept because tests write single settings, such as
    // TRACKVIEWRANGE, straight into the global. TearDown puts the block back.
    savedSettings_ = TLX_Values;
    // Flat ground at a fixed height.
    LandscapeHooks landscape = GetLandscapeHooks();
    // The hook set is fetched, changed in one member and stored again, so the other landscape
    // hooks stay as they were.
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
    // X and Z lie well inside the world. The tests of a camera outside the world depend on this,
    // since the player's aircraft is where the view falls back to.
    player_.World = {0x2000000, 100000, 0x2000000};
    Persons2::PlayerSeenAC = &player_;
  }
  void TearDown() override {
    // The global points at a member of this fixture, so it must be cleared before the fixture is
    // destroyed.
    Persons2::PlayerSeenAC = nullptr;
    TLX_Values = savedSettings_;
    _Error.ResetForTests();
  }

  AirStruc player_;
  TLXValues savedSettings_;
};

// Expected contents of one camera record. Range and default range are separate columns because
// they can differ, as in the outside record with 256 and 512. Heading and pitch have one column
// each, which is compared with both the working value and its default.
struct RecordCase {
  const char* name;
  // Pointer to member: the loop applies it to the shared records, so a single loop body can check
  // each named record.
  CameraRecord ViewCameraRecords::*record;
  SLong range;
  UWord heading;
  UWord pitch;
  SLong defaultRange;
};

TEST_F(ViewPointTest, TheFirstViewPointBuildsTheCameraRecords) {
  // Set before the view point is constructed, because the track row expects both its range and its
  // default range to equal this setting.
  TLX_Values.TRACKVIEWRANGE = 700;
  ViewPoint view(nullptr, nullptr);
  const ViewCameraRecords& r = ViewPoint::Records();
  const RecordCase cases[] = {
      {"cockpit", &ViewCameraRecords::cockpit, 256, 0, 0, 256},
      {"padlock", &ViewCameraRecords::padlock, 256, 0, 0, 256},
      {"outside", &ViewCameraRecords::outsideTarget, 256, 0, 1820, 512},
      {"track", &ViewCameraRecords::track, 700, 0, 1820, 700},
      {"reverse", &ViewCameraRecords::reversePadlock, 256, 0, 1820, 256},
      {"satellite", &ViewCameraRecords::satellite, 4096, 0, 16384, 4096},
      {"near satellite", &ViewCameraRecords::nearSatellite, 256, 0, 16384, 256},
      {"fly-by", &ViewCameraRecords::flyBy, 256, 0, 1820, 256},
      {"chase", &ViewCameraRecords::chase, 256, 0, 1820, 256},
      {"no cockpit", &ViewCameraRecords::noCockpit, 256, 0, 0, 256},
      {"map", &ViewCameraRecords::map, 0, 0, 16384, 0},
      {"object", &ViewCameraRecords::objectView, 1500, 0, 0, 1500},
      {"impact", &ViewCameraRecords::impact, 10240, 40960, 8192, 10240},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CameraRecord& rec = r.*c.record;
    EXPECT_EQ(rec.range, c.range);
    EXPECT_EQ(rec.heading, c.heading);
    EXPECT_EQ(rec.pitch, c.pitch);
    EXPECT_EQ(rec.roll, 0);
    EXPECT_EQ(rec.defaultRange, c.defaultRange);
    EXPECT_EQ(rec.defaultHeading, c.heading);
    EXPECT_EQ(rec.defaultPitch, c.pitch);
    EXPECT_EQ(rec.fieldOfView, 0x2aab);
  }
  // Event records by kind (0 stands for any other kind, as kind 3).
  const struct {
    // Used directly as the index into the events array, so the rows cover indexes 0 to 6.
    int kind;
    SLong range;
    UWord pitch;
  } events[] = {{0, 2000, 8192},   {1, 10000, 8192}, {2, 1000, 16384}, {3, 2000, 8192},
                {4, 10000, 57344}, {5, 10000, 8192}, {6, 10000, 8192}};
  for (const auto& e : events) {
    SCOPED_TRACE(e.kind);
    EXPECT_EQ(r.events[e.kind].range, e.range);
    EXPECT_EQ(r.events[e.kind].defaultRange, e.range);
    EXPECT_EQ(r.events[e.kind].pitch, e.pitch);
    EXPECT_EQ(r.events[e.kind].heading, 0);
    EXPECT_EQ(r.events[e.kind].fieldOfView, 0x2aab);
  }
  EXPECT_EQ(ViewPoint::Current(), &view);
}

// The inner block ends the view point's lifetime before the last checks. Its destruction has to
// clear two separate pointers, the current view point and the one the frame drawer holds; either
// would otherwise refer to a destroyed local.
TEST_F(ViewPointTest, TheCurrentViewPointGoesWithItsDestruction) {
  {
    ViewPoint view(nullptr, nullptr);
    EXPECT_EQ(ViewPoint::Current(), &view);
    // The frame drawer drew its last frame with it.
    Draw_3d.SetView(&view);
  }
  EXPECT_EQ(ViewPoint::Current(), nullptr);
  EXPECT_EQ(Draw_3d.view, nullptr);
}

// Fields are first moved away from their defaults, so the expected values can only come from the
// reset and not from construction. The impact and object records must still hold the 25000 and 7
// written here.
TEST_F(ViewPointTest, ResetPutsTheModeAndEventRecordsBackButKeepsImpactMapAndObject) {
  ViewPoint view(nullptr, nullptr);
  ViewCameraRecords& r = ViewPoint::Records();
  r.track.range = 99999;
  r.satellite.pitch = 5;
  r.events[4].heading = 1234;
  r.impact.range = 25000;
  r.objectView.range = 7;
  view.minRange = 1;
  view.maxRange = 2;
  view.state.smoothing = 0;
  view.state.wobble = 3;
  view.impactCountdown = 300;
  MobileItem other;
  // The five remembered slots share one item, which is enough because the reset has to empty the
  // slots and does not need to tell the items apart.
  view.lastEnemy = view.lastFriend = view.lastGroundTarget = &other;
  view.lastMessageSubject = view.lastWaypoint = &other;
  view.ResetViewParameters();
  // Compared with the record's own default and not with a number, because that default follows the
  // TRACKVIEWRANGE setting, which this test leaves alone.
  EXPECT_EQ(r.track.range, r.track.defaultRange);
  EXPECT_EQ(r.satellite.pitch, 16384);
  EXPECT_EQ(r.events[4].heading, 0);
  EXPECT_EQ(r.impact.range, 25000);
  EXPECT_EQ(r.objectView.range, 7);
  EXPECT_EQ(view.minRange, 160);
  EXPECT_EQ(view.maxRange, 1920000);
  EXPECT_EQ(view.state.smoothing, 1);
  EXPECT_EQ(view.state.wobble, 50);
  EXPECT_EQ(view.impactCountdown, 0);
  for (item* slot : {view.lastEnemy, view.lastFriend, view.lastGroundTarget,
                     view.lastMessageSubject, view.lastWaypoint}) {
    EXPECT_EQ(slot, nullptr);
  }
}

TEST_F(ViewPointTest, ResetCameraRecordRestoresTheDefaultsAndTheFrameCopysRange) {
  ViewPoint view(nullptr, nullptr);
  // The pointer refers to the shared satellite record itself, so the writes below change that
  // record. The reset has to take the values back from the default fields stored beside them.
  view.current = &ViewPoint::Records().satellite;
  view.current->range = 9;
  view.current->heading = 100;
  view.current->pitch = 200;
  view.current->roll = 300;
  view.ResetCameraRecord();
  EXPECT_EQ(view.current->range, 4096);
  EXPECT_EQ(view.current->heading, 0);
  EXPECT_EQ(view.current->pitch, 16384);
  EXPECT_EQ(view.current->roll, 0);
  // The frame copy is a separate record. Its range has to be brought into line too, or it would
  // keep a range that the current record no longer has.
  EXPECT_EQ(view.frameCopy.range, 4096);
}

TEST_F(ViewPointTest, IllegalModesAreReportedAndThePreviousRoutineStays) {
  // One number in the gap between the legal modes 11 and 13, one just past 13 and one below zero,
  // so both ends and the hole in the numbering are tried.
  for (SLong mode : {12, 14, -1}) {
    SCOPED_TRACE(mode);
    // The fatal flag stays set once raised, so it is cleared in each round. Otherwise the check
    // after the legal mode would see the error of the round before.
    _Error.ResetForTests();
    ViewPoint view(nullptr, nullptr);
    // A legal mode comes first to give the routine pointer a known value. The illegal call must
    // then raise the error and leave that pointer at the track set-up.
    view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 0, 50, 1);
    EXPECT_FALSE(_Error.FatalFlag());
    EXPECT_TRUE(view.modeRoutine == &ViewPoint::SetupTrack);
    view.SetViewState(VIEWTARG_NONE, mode, 0, 50, 1);
    EXPECT_TRUE(_Error.FatalFlag());
    EXPECT_NE(_Error.CollectedText().find("Illegal ViewMode number"), std::string::npos);
    EXPECT_TRUE(view.modeRoutine == &ViewPoint::SetupTrack);
  }
}

TEST_F(ViewPointTest, EveryLegalModeInstallsItsSetUp) {
  // Modes 10 and 11 share the map set-up, and 12 has no row because it is illegal. A new mode
  // needs a row here with the routine it should install.
  const struct {
    SLong mode;
    ViewPoint::Routine setup;
  } modes[] = {{0, &ViewPoint::SetupPadlock},        {1, &ViewPoint::SetupCockpit},
               {2, &ViewPoint::SetupOutsideTarget},  {3, &ViewPoint::SetupTrack},
               {4, &ViewPoint::SetupReversePadlock}, {5, &ViewPoint::SetupSatellite},
               {6, &ViewPoint::SetupNearSatellite},  {7, &ViewPoint::SetupFlyBy},
               {8, &ViewPoint::SetupChase},          {9, &ViewPoint::SetupNoCockpit},
               {10, &ViewPoint::SetupMap},           {11, &ViewPoint::SetupMap},
               {13, &ViewPoint::SetupRoving}};
  // One view point goes through the modes in turn, so each installation must replace the routine
  // left by the one before. The error flag accumulates, which is why a single check after the loop
  // covers every row.
  ViewPoint view(nullptr, nullptr);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    EXPECT_TRUE(view.InstallViewMode(m.mode));
    EXPECT_TRUE(view.modeRoutine == m.setup);
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(ViewPointTest, AnIllegalTargetIsReported) {
  ViewPoint view(nullptr, nullptr);
  // The mode is a legal one, so the reported error can only come from the target number 8.
  view.SetViewState(8, VIEWMODE_TRACK, 0, 50, 1);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Illegal ViewTarg number"), std::string::npos);
}

TEST_F(ViewPointTest, SetViewStateKeepsTheValuesAndTurnsTheRecordBackToItsDefaultAngles) {
  ViewPoint view(nullptr, nullptr);
  view.trackedItem = &player_;
  view.current = &ViewPoint::Records().track;
  // The arguments are target, mode, flags, wobble and smoothing, in that order. The last three
  // differ from the usual 0, 50 and 1, so a value that was ignored or swapped would show.
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 1, 20, 2);
  EXPECT_EQ(view.state.target, 0);
  EXPECT_EQ(view.state.mode, 3);
  EXPECT_EQ(view.state.flags, 1);
  EXPECT_EQ(view.state.wobble, 20);
  EXPECT_EQ(view.state.smoothing, 2);
  ASSERT_NE(view.current, nullptr);
  // These writes stand for a camera the user has turned. Setting the same mode again must still
  // bring the angles back, even though the mode does not change.
  view.current->heading = 777;
  view.current->pitch = 888;
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 0, 50, 1);
  EXPECT_EQ(view.current->heading, view.current->defaultHeading);
  EXPECT_EQ(view.current->pitch, view.current->defaultPitch);
  // The range is the running maximum of the tracked shapes' radius x 32; it never shrinks.
  const SLong before = view.rangeMaximum;
  // With nothing tracked there is no radius to compare, so the maximum reached by the earlier
  // calls stands and is given to the record again.
  view.trackedItem = nullptr;
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 0, 50, 1);
  EXPECT_EQ(view.rangeMaximum, before);
  EXPECT_EQ(view.current->range, before);
}

TEST_F(ViewPointTest, FrameTimingAveragesEightFramesAndStopsWithTheClock) {
  ViewPoint view(nullptr, nullptr);
  // Centiseconds: t / 10, at least 1 while the clock runs.
  const struct {
    ULong ms;
    ULong cs;
  } frames[] = {{40, 4}, {5, 1}, {0, 1}, {123, 12}};
  // Running total of the expected values. Division drops the remainder, so 123 ms gives 12, and 5
  // ms and 0 ms are raised from 0 to 1. The sum is 4 + 1 + 1 + 12 = 18.
  ULong sum = 0;
  for (const auto& f : frames) {
    view.SetFrameTime(f.ms);
    EXPECT_EQ(view.frameMilliseconds, f.ms);
    EXPECT_EQ(view.runningMilliseconds, f.ms);
    EXPECT_EQ(view.centiseconds, f.cs);
    sum += f.cs;
  }
  EXPECT_EQ(view.centisecondSum, sum);
  // Eight frames of 20 ms in all: the average comes on the eighth.
  ViewPoint steady(nullptr, nullptr);
  // Seven frames leave the average at its initial 0. The eighth completes the group: 8 x 20 = 160
  // ms, divided by 8 gives 20 ms, and 1000 / 20 gives 50 frames per second.
  for (int i = 0; i < 7; ++i) steady.SetFrameTime(20);
  EXPECT_EQ(steady.averageMilliseconds, 0u);
  steady.SetFrameTime(20);
  EXPECT_EQ(steady.averageMilliseconds, 20u);
  EXPECT_EQ(steady.framesPerSecond, 50u);
  // A finished average is itself counted and summed for a second stage, so after one group the
  // count is 1 and the sum is 20.
  EXPECT_EQ(steady.averageCount, 1);
  EXPECT_EQ(steady.averageSum, 20u);
}

TEST_F(ViewPointTest, NoCentisecondsPassWhileTheViewsClockStands) {
  auto* instance = new Inst3d;
  auto* owner = new View3d(instance, nullptr, nullptr, false);
  {
    // The view point gets its clock from this owner, so it lives in an inner block and is gone
    // before the owner and the instance are deleted.
    ViewPoint view(nullptr, owner);
    instance->SetPaused(true);
    view.SetFrameTime(40);
    // The minimum of 1 centisecond holds only while the clock runs; a paused frame must count as
    // 0. The raw frame time is still recorded as 40.
    EXPECT_EQ(view.centiseconds, 0u);
    EXPECT_EQ(view.runningMilliseconds, 0u);
    EXPECT_EQ(view.frameMilliseconds, 40u);
    instance->SetPaused(false);
    view.SetFrameTime(40);
    EXPECT_EQ(view.centiseconds, 4u);
    // The sum is 4 and not 8, which shows that the paused frame added nothing to it.
    EXPECT_EQ(view.centisecondSum, 4u);
  }
  delete owner;
  delete instance;
}

TEST_F(ViewPointTest, TheRangeIsTheLargestTrackedRadiusSoFar) {
  // The expected range is worked out from the shape data: size x 16 is the radius, and x 32 gives
  // the range. Reading the size here keeps the test valid if a shape's size changes.
  const SLong bomber = shape_headers::GetShapeData(builtin_shapes::BOMBER_SHAPE)->size * 16 * 32;
  const SLong fighter = shape_headers::GetShapeData(builtin_shapes::BF109_SHAPE)->size * 16 * 32;
  // The test needs two different sizes above zero. With equal sizes, the step back to the smaller
  // shape could not show that the range is kept.
  ASSERT_GT(bomber, fighter);
  ASSERT_GT(fighter, 0);
  ViewPoint view(nullptr, nullptr);
  MobileItem tracked;
  view.trackedItem = &tracked;
  tracked.shape = builtin_shapes::BF109_SHAPE;
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 0, 50, 1);
  ASSERT_NE(view.current, nullptr);
  EXPECT_EQ(view.current->range, fighter);
  tracked.shape = builtin_shapes::BOMBER_SHAPE;
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_TRACK, 0, 50, 1);
  EXPECT_EQ(view.current->range, bomber);
  // Back to the smaller shape and in another mode as well. The bomber's range must still apply,
  // because the maximum belongs to the view point and not to one camera record.
  tracked.shape = builtin_shapes::BF109_SHAPE;
  view.SetViewState(VIEWTARG_NONE, VIEWMODE_SATELLITE, 0, 50, 1);
  EXPECT_EQ(view.current->range, bomber);
}

TEST_F(ViewPointTest, ANewViewedItemStartsInTheCockpitWithNoEventCamera) {
  ViewPoint view(nullptr, nullptr);
  MobileItem other;
  view.eventKind = 3;
  view.eventItem = &other;
  view.eventDivisor = 4;
  view.eventLock = true;
  view.target = &other;
  view.axisPan = 100;
  // Target, mode and flags start different from what is expected afterwards, so each of them has
  // to be set by the change of viewed item.
  view.state = ViewState{VIEWTARG_ENEMY, VIEWMODE_SATELLITE, 1, 50, 1};
  view.SetViewedItem(&player_, false);
  EXPECT_EQ(view.eventKind, 0);
  EXPECT_EQ(view.eventItem, nullptr);
  EXPECT_EQ(view.eventDivisor, 0);
  EXPECT_FALSE(view.eventLock);
  EXPECT_EQ(view.target, nullptr);
  EXPECT_EQ(view.axisPan, 0);
  EXPECT_EQ(view.viewedItem, &player_);
  EXPECT_EQ(view.state.target, VIEWTARG_NONE);
  EXPECT_EQ(view.state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view.state.flags, 0);
  EXPECT_TRUE(view.IsInsideView());
  EXPECT_TRUE(view.modeRoutine == &ViewPoint::SetupCockpit);
}

TEST_F(ViewPointTest, PlaybackStartsInTheNoCockpitViewAndFollowsNothing) {
  NetHooks net = GetNetHooks();
  // Installed before the viewed item is set, because that call chooses between the cockpit and the
  // no-cockpit view by asking this hook.
  net.isPlayback = [] { return true; };
  SetNetHooks(net);
  ViewPoint view(nullptr, nullptr);
  view.SetViewedItem(&player_, false);
  EXPECT_EQ(view.state.mode, VIEWMODE_NO_COCKPIT);
  EXPECT_EQ(view.current, &ViewPoint::Records().noCockpit);
  view.MarkReplaySession();
  EXPECT_EQ(view.mapFlags, 2);
  MobileItem pilot;
  // During playback the request is refused: the result is false and the viewed item stays the
  // player's aircraft. Outside playback the same call succeeds, as the next test shows.
  EXPECT_FALSE(view.FollowItem(&pilot));
  EXPECT_EQ(view.viewedItem, &player_);
}

TEST_F(ViewPointTest, FollowingAnItemDropsTheEventCamera) {
  ViewPoint view(nullptr, nullptr);
  view.SetViewedItem(&player_, false);
  view.eventKind = 3;
  view.eventLock = true;
  view.eventDivisor = 4;
  MobileItem pilot;
  EXPECT_TRUE(view.FollowItem(&pilot));
  EXPECT_EQ(view.eventKind, 0);
  EXPECT_FALSE(view.eventLock);
  EXPECT_EQ(view.eventDivisor, 0);
  EXPECT_EQ(view.viewedItem, &pilot);
  EXPECT_EQ(view.trackedItem, &pilot);
  EXPECT_EQ(view.state.mode, VIEWMODE_TRACK);
  // The pilot goes (his transient is freed): the view returns to the player's aircraft.
  view.ForgetItem(&pilot);
  view.UpdateView();
  EXPECT_EQ(view.viewedItem, &player_);
  EXPECT_EQ(view.trackedItem, &player_);
}

TEST_F(ViewPointTest, FramesOfNoTimeLeaveAnAverageOfAtLeastOne) {
  ViewPoint view(nullptr, nullptr);
  // Three full groups of eight frames, each adding up to 0 ms. The frame rate is 1000 divided by
  // the average, so the average is held at 1 or more, which keeps the divisor from being zero and
  // gives 1000.
  for (int i = 0; i < 24; ++i) view.SetFrameTime(0);
  EXPECT_EQ(view.averageMilliseconds, 1u);
  EXPECT_EQ(view.framesPerSecond, 1000u);
}

TEST_F(ViewPointTest, ACameraOutsideTheWorldReturnsToThePlayersAircraft) {
  const struct {
    SLong mode;
    // The modes that are accepted after the step. Padlock may end in either of two outside views,
    // the two cockpit modes end in the track view, and satellite stays as it is.
    std::vector<SLong> after;
  } cases[] = {{VIEWMODE_PADLOCK, {VIEWMODE_OUTSIDE_TARGET, VIEWMODE_TRACK}},
               {VIEWMODE_COCKPIT, {VIEWMODE_TRACK}},
               {VIEWMODE_NO_COCKPIT, {VIEWMODE_TRACK}},
               {VIEWMODE_SATELLITE, {VIEWMODE_SATELLITE}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewPoint view(nullptr, nullptr);
    MobileItem far;
    // Only X is outside, just past the high edge, while Z is in the middle. One axis outside must
    // be enough to cause the return.
    far.World = {0x3f00001, 50000, 0x2000000};
    MobileItem other;
    view.viewedItem = &far;
    view.trackedItem = &far;
    view.target = &other;
    // The state is written directly, without SetViewState, so no set-up routine runs and the
    // camera step alone accounts for the result.
    view.state.mode = c.mode;
    view.viewer.World = far.World;
    view.CameraStep();
    EXPECT_EQ(view.target, nullptr);
    EXPECT_EQ(view.viewedItem, &player_);
    EXPECT_NE(std::find(c.after.begin(), c.after.end(), view.state.mode), c.after.end());
    EXPECT_GE(view.viewer.World.X, ViewPoint::kWorldLow);
    EXPECT_LE(view.viewer.World.X, ViewPoint::kWorldHigh);
    EXPECT_GE(view.viewer.World.Z, ViewPoint::kWorldLow);
    EXPECT_LE(view.viewer.World.Z, ViewPoint::kWorldHigh);
  }
}

TEST_F(ViewPointTest, APlayerOutsideTheWorldLeavesTheCameraClampedAtItsEdge) {
  ViewPoint view(nullptr, nullptr);
  // X is past the high edge and Z below the low edge, so one step must clamp both axes, each to
  // its own side. The player's aircraft is itself outside here, so going back to it cannot bring
  // the camera in.
  player_.World = {0x3f00001, 50000, 0x0fffff};
  view.viewedItem = &player_;
  view.trackedItem = &player_;
  view.state.mode = VIEWMODE_COCKPIT;
  view.viewer.World = player_.World;
  view.CameraStep();
  EXPECT_EQ(view.viewer.World.X, ViewPoint::kWorldHigh);
  EXPECT_EQ(view.viewer.World.Z, ViewPoint::kWorldLow);
  EXPECT_EQ(view.state.mode, VIEWMODE_TRACK);
}

TEST_F(ViewPointTest, ForgetItemClearsEverySlotThatHoldsTheItem) {
  ViewPoint view(nullptr, nullptr);
  MobileItem going;
  MobileItem staying;
  // Addresses of the slots, so that one loop can fill them and another can check them. A new slot
  // that can hold an item belongs in this list too, or this test would not notice it being left
  // behind.
  item** slots[] = {&view.viewedItem,
                    &view.trackedItem,
                    &view.target,
                    &view.lastEnemy,
                    &view.lastFriend,
                    &view.lastGroundTarget,
                    &view.lastMessageSubject,
                    &view.lastWaypoint,
                    &view.eventItem,
                    &view.impact,
                    &view.readouts.padlockItem};
  for (item** slot : slots) *slot = &going;
  // One slot is changed to another item, to show that forgetting compares each slot with the item
  // and does not simply empty them.
  view.lastFriend = &staying;
  view.ForgetItem(&going);
  for (item** slot : slots) {
    if (slot == &view.lastFriend) {
      EXPECT_EQ(*slot, &staying);
    } else {
      EXPECT_EQ(*slot, nullptr);
    }
  }
}

TEST_F(ViewPointTest, AnItemDeletedLetsGoOfTheViewThroughTheHooks) {
  // The hooks must be in place first, because nothing here calls ForgetItem: deleting the item is
  // what has to reach the view point. Afterwards the slots are only compared with null, and the
  // deleted item is not touched.
  views_hooks::Install();
  ViewPoint* view = GetViewsHooks().createViewPoint(nullptr, nullptr);
  ASSERT_NE(view, nullptr);
  auto* going = new MobileItem;
  view->target = going;
  view->lastEnemy = going;
  view->trackedItem = going;
  view->eventItem = going;
  delete going;
  EXPECT_EQ(view->target, nullptr);
  EXPECT_EQ(view->lastEnemy, nullptr);
  EXPECT_EQ(view->trackedItem, nullptr);
  EXPECT_EQ(view->eventItem, nullptr);
  GetViewsHooks().destroyViewPoint(view);
}

TEST_F(ViewPointTest, TheWorldsCallsReachTheCurrentViewPoint) {
  views_hooks::Install();
  const ViewsHooks& hooks = GetViewsHooks();
  // Before a view point exists, the hooks must cope with having none: the position is null and the
  // mode is 0. The position is null again once the view point has been destroyed.
  EXPECT_EQ(hooks.viewerPosition(), nullptr);
  EXPECT_EQ(hooks.playerViewMode(), 0);
  ViewPoint* view = hooks.createViewPoint(nullptr, nullptr);
  // The address itself is compared: the hook gives out the view point's own position and not a
  // copy, so the pointer is valid only as long as that view point exists.
  EXPECT_EQ(hooks.viewerPosition(), &view->viewer.World);
  hooks.setPlayerViewMode(2);
  EXPECT_EQ(hooks.playerViewMode(), 2);
  hooks.addViewPointTime(view, 40);
  hooks.addViewPointTime(view, 40);
  EXPECT_EQ(view->millisecondClock, 80);
  // This view point was created without an owner, so it has no instance clock to read and the
  // answer is 0, the same as for a null view point.
  EXPECT_EQ(hooks.instanceClock(view), 0);
  EXPECT_EQ(hooks.instanceClock(nullptr), 0);
  MobileItem other;
  view->target = &other;
  hooks.withdrawExit(view);
  EXPECT_EQ(view->target, nullptr);
  hooks.destroyViewPoint(view);
  EXPECT_EQ(hooks.viewerPosition(), nullptr);
}

TEST_F(ViewPointTest, TheTurntableStepOfTheKeysIsTheFrameCapturesStep) {
  views_hooks::Install();
  // The action is called through a pointer, so the test must stop here if the installation did not
  // set it.
  ASSERT_NE(view_keys::Actions().cameraTurnStep, nullptr);
  const struct {
    SLong mode;
    SLong step;
  } cases[] = {{0, 0}, {1, 0}, {2, -10}, {3, 0}};
  // The step is read again after each setup, so the action has to follow the current capture mode.
  // Of these modes only 2 turns the camera, by -10; the 0 for mode 3 shows that the step does not
  // linger.
  for (const auto& c : cases) {
    frame_capture::Setup(c.mode);
    EXPECT_EQ(view_keys::Actions().cameraTurnStep(), c.step) << "mode " << c.mode;
  }
}

TEST_F(ViewPointTest, MenuSelectFiresInTheCockpitAndTheNoCockpitView) {
  ViewPoint view(nullptr, nullptr);
  const struct {
    SLong mode;
    bool menuSelect;
    bool takes;
  } cases[] = {
      {1, false, true}, {9, false, true}, {3, false, false}, {3, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    view.state.mode = c.mode;
    view.menuSelect = c.menuSelect;
    EXPECT_EQ(view.TakesMenuSelect(), c.takes) << c.mode;
  }
}

}  // namespace
