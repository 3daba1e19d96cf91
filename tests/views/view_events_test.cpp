// The event cameras and the impact view: one cut until the viewed item changes, the fresh start
// of the first cut, the cut after the object tools let go, kind 4's heading, and the impact
// view's arming, run, return and pause.

#include <gtest/gtest.h>

#include <memory>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"

namespace {

// The landscape hook below returns this level for every point, so the camera code has a ground
// without a landscape being loaded.
constexpr SLong kEventsGround = 3000;
// Lives at namespace scope so that the captureless isPlayback lambda can read it; a test switches
// playback on and off by writing here.
bool g_playback = false;

// Builds a view on a player aircraft high above a flat ground. Settings and net hooks are global,
// so they are saved before each test and put back after it. Items, model and view belong to the
// fixture, and the pointers between them do not own anything.
class ViewEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Error.ResetForTests();
    savedSettings_ = TLX_Values;
    savedNet_ = GetNetHooks();
    g_playback = false;
    // Starts from a copy of the installed hooks, so only the playback answer changes and the other
    // hooks keep working.
    NetHooks net = savedNet_;
    net.isPlayback = [] { return g_playback; };
    SetNetHooks(net);
    LandscapeHooks landscape = GetLandscapeHooks();
    landscape.groundLevelAt = [](const Coords3D&) { return kEventsGround; };
    SetLandscapeHooks(landscape);
    player_.World = {0x2000000, 100000, 0x2000000};
    player_.fly.pModel = &model_;
    Persons2::PlayerSeenAC = &player_;
    view_ = std::make_unique<ViewPoint>(nullptr, nullptr);
    // Puts the view in its starting state: no event kind, no lock, divisor 0, cockpit camera.
    view_->SetViewedItem(&player_, false);
  }
  void TearDown() override {
    // The view goes first, while the aircraft, its model and the global player pointer are still
    // in place.
    view_.reset();
    player_.fly.pModel = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    SetNetHooks(savedNet_);
    TLX_Values = savedSettings_;
    _Error.ResetForTests();
  }

  Model model_;
  AirStruc player_;
  MobileItem other_;
  std::unique_ptr<ViewPoint> view_;
  TLXValues savedSettings_;
  NetHooks savedNet_;
};

TEST_F(ViewEventsTest, TheFirstCutStartsAfreshAndASecondIsIgnored) {
  ViewCameraRecords& r = ViewPoint::Records();
  // This heading and the enemy below are markers: a fresh start must turn them into 0 and null.
  r.events[1].heading = 777;
  view_->lastEnemy = &other_;
  view_->EventCameraCut(1, 0, &other_);
  EXPECT_EQ(view_->eventKind, 1);
  EXPECT_TRUE(view_->eventLock);
  EXPECT_EQ(view_->eventItem, &other_);
  EXPECT_EQ(view_->eventDivisor, 4);
  EXPECT_EQ(view_->current, &r.events[1]);
  EXPECT_EQ(r.events[1].heading, 0) << "the parameters were reset";
  EXPECT_EQ(view_->lastEnemy, nullptr);
  EXPECT_EQ(view_->state.mode, VIEWMODE_TRACK);
  EXPECT_EQ(view_->inCockpit, 0);
  EXPECT_EQ(view_->state.smoothing, 1) << "the snap lasts for the cut only";

  // Kind and item both differ from the first cut, so any part of this call that got through would
  // show in the checks.
  view_->EventCameraCut(3, 0, nullptr);
  EXPECT_EQ(view_->eventKind, 1);
  EXPECT_EQ(view_->eventItem, &other_);
  EXPECT_EQ(view_->current, &r.events[1]);

  // A new viewed item ends the event camera; the next cut starts afresh again.
  view_->SetViewedItem(&player_, false);
  EXPECT_EQ(view_->eventKind, 0);
  EXPECT_EQ(view_->eventDivisor, 0);
  view_->EventCameraCut(2, 0, nullptr);
  EXPECT_EQ(view_->eventKind, 2);
  EXPECT_EQ(view_->current, &r.events[2]);
}

// The kind is stored as given, here 9, and only the choice of record falls back to events[3], so
// an unknown kind does not index the records.
TEST_F(ViewEventsTest, UnknownKindsTakeTheRecordOfKind3) {
  view_->EventCameraCut(9, 0, nullptr);
  EXPECT_EQ(view_->eventKind, 9);
  EXPECT_EQ(view_->current, &ViewPoint::Records().events[3]);
}

TEST_F(ViewEventsTest, NoCutDuringPlaybackAfterTheBailOutOrWhileLocked) {
  const struct {
    const char* name;
    bool playback;
    SLong viewMode;
    bool locked;
  } cases[] = {
      {"playback", true, 0, false},
      {"bailed out", false, 2, false},
      {"locked", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, the lock included. It has to come before the lock is set
    // below, or it would undo that case.
    view_->SetViewedItem(&player_, false);
    g_playback = c.playback;
    view_->playerViewMode = c.viewMode;
    view_->eventLock = c.locked;
    view_->EventCameraCut(1, 0, &other_);
    EXPECT_EQ(view_->eventKind, 0);
    EXPECT_EQ(view_->eventItem, nullptr);
    EXPECT_EQ(view_->eventDivisor, 0);
    // Lifts this case's block before the next SetViewedItem, so that each case tests one reason
    // alone.
    g_playback = false;
    view_->playerViewMode = 0;
  }
}

// The model's death timer has not been started here. The cut takes the lock but stops before it
// chooses a kind or sets the divisor.
TEST_F(ViewEventsTest, WithoutSpinningDeathACutBeforeTheDeathSequenceOnlyLocks) {
  TLX_Values.No_Spinning_Death = true;
  view_->EventCameraCut(1, 0, nullptr);
  EXPECT_EQ(view_->eventKind, 0);
  EXPECT_TRUE(view_->eventLock);
  EXPECT_EQ(view_->eventDivisor, 0);
}

TEST_F(ViewEventsTest, ACutAfterTheObjectToolsLetGoKeepsTheParameters) {
  TLX_Values.No_Spinning_Death = true;
  // A running timer lets the cut through although spinning death is switched off.
  model_.deathtimer = 40;  // the death sequence runs
  view_->EventCameraCut(1, 0, nullptr);
  ASSERT_EQ(view_->eventKind, 1);
  // The frame drawer's object tools clear the lock.
  view_->SelectViewedObject(nullptr);
  EXPECT_FALSE(view_->eventLock);
  ViewCameraRecords& r = ViewPoint::Records();
  // Unlike the first cut's markers, these must survive: the viewed item is still the same, so the
  // new cut changes kind and record without resetting the parameters.
  r.events[3].heading = 4321;
  view_->lastEnemy = &other_;
  view_->EventCameraCut(3, 0, nullptr);
  EXPECT_EQ(view_->eventKind, 3);
  EXPECT_EQ(view_->eventDivisor, 4);
  EXPECT_EQ(view_->current, &r.events[3]);
  EXPECT_EQ(r.events[3].heading, 4321);
  EXPECT_EQ(view_->lastEnemy, &other_);
}

TEST_F(ViewEventsTest, Kind4LooksFromTheItemsHeadingPlusAnEighthTurn) {
  const struct {
    UWord heading;
    // An eighth turn is 0x2000 of the 0x10000 in a full turn. 0x7000 gives 0x9000, while 0xF000
    // gives 0x11000, which wraps in 16 bits to 0x1000.
    UWord expected;
  } cases[] = {{0x7000, 0x9000}, {0xF000, 0x1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    // Releases the lock of the previous case; without this the second cut would be ignored and the
    // first heading would remain.
    view_->SetViewedItem(&player_, false);
    player_.hdg = static_cast<Angles>(c.heading);
    view_->EventCameraCut(4, 0, nullptr);
    EXPECT_EQ(ViewPoint::Records().events[4].heading, c.expected);
    // The pitch does not follow the item. As a signed 16-bit angle 57344 is -8192, an eighth turn
    // below zero.
    EXPECT_EQ(ViewPoint::Records().events[4].pitch, 57344);
  }
}

TEST_F(ViewEventsTest, TheImpactViewIsArmedOnceAtThePoint) {
  const Coords3D point{0x2001000, 5000, 0x2002000};
  ViewPoint::Records().impact.heading = 7;
  view_->StartImpactView(point);
  // Counted in centiseconds, so the view lasts five seconds of running time.
  EXPECT_EQ(view_->impactCountdown, 500);
  // The camera's target is an item inside the view itself, so arming needs no real object at the
  // point.
  EXPECT_EQ(view_->impact, &view_->impactDummy);
  EXPECT_EQ(view_->impactDummy.World.X, point.X);
  EXPECT_EQ(view_->impactDummy.World.Z, point.Z);
  EXPECT_EQ(view_->impactDummy.shape, 513);
  const CameraRecord& rec = ViewPoint::Records().impact;
  EXPECT_EQ(rec.range, 25000);
  // With 65536 units to a turn this is 225 degrees, and the pitch below is 45 degrees. The old
  // heading of 7 is overwritten.
  EXPECT_EQ(rec.heading, 40960);
  EXPECT_EQ(rec.pitch, 8192);
  // Ignored while armed.
  view_->StartImpactView(Coords3D{1, 2, 3});
  EXPECT_EQ(view_->impactDummy.World.X, point.X);
}

TEST_F(ViewEventsTest, TheImpactViewRunsOnlyWhenEnabledHoldsWhilePausedAndReturns) {
  view_->StartImpactView(Coords3D{0x2001000, 5000, 0x2002000});
  view_->centiseconds = 4;
  // Bit 0 of the flags is still clear, so the armed impact waits: no time is taken off and the
  // tracked item stays.
  view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 500) << "the impact view is off";
  EXPECT_EQ(view_->trackedItem, &player_);

  view_->state.flags = 1;
  // Mode and wobble get values that tracking would not leave by chance, so the checks at the end
  // show that the saved state came back.
  view_->state.mode = VIEWMODE_COCKPIT;
  view_->state.wobble = 30;
  view_->RunImpactView();
  EXPECT_EQ(view_->trackedItem, &view_->impactDummy);
  EXPECT_EQ(view_->current, &ViewPoint::Records().impact);
  EXPECT_EQ(view_->state.mode, VIEWMODE_TRACK);
  EXPECT_EQ(view_->inCockpit, 0);
  // The frame that switches to the impact camera already counts: 500 - 4 = 496.
  EXPECT_EQ(view_->impactCountdown, 496);

  // Paused: the view's clock gives no centiseconds.
  view_->centiseconds = 0;
  for (int i = 0; i < 3; ++i) view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 496);
  EXPECT_EQ(view_->trackedItem, &view_->impactDummy);

  view_->centiseconds = 100;
  // Four frames of 100 take 496 down to 96, which still holds the view.
  for (int i = 0; i < 4; ++i) view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 96);
  // 96 - 100 would be negative; the countdown stops at 0, the target is dropped and the saved
  // state returns.
  view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 0);
  EXPECT_EQ(view_->impact, nullptr);
  EXPECT_EQ(view_->state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view_->state.flags, 1);
  EXPECT_EQ(view_->state.wobble, 30);
  EXPECT_EQ(view_->trackedItem, &player_);
}

// A paused frame leaves the countdown at 500, so a full countdown does not prove that the view has
// yet to start. The second call must not save again, or the tracking mode would replace the
// cockpit mode to return to.
TEST_F(ViewEventsTest, ThePausedFirstFrameKeepsTheStateSavedBeforeIt) {
  view_->StartImpactView(Coords3D{0x2001000, 5000, 0x2002000});
  view_->state.flags = 1;
  view_->state.mode = VIEWMODE_COCKPIT;
  view_->centiseconds = 0;
  view_->RunImpactView();
  view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 500);
  EXPECT_EQ(view_->savedImpactState.mode, VIEWMODE_COCKPIT);
  // More than the whole countdown, so this single call ends the view and restores the state.
  view_->centiseconds = 600;
  view_->RunImpactView();
  EXPECT_EQ(view_->state.mode, VIEWMODE_COCKPIT);
  EXPECT_EQ(view_->trackedItem, &player_);
}

// View mode 2 is the bailed-out state. One call sets the enable bit and drops the armed impact,
// and the player stays the tracked item.
TEST_F(ViewEventsTest, DeadAndBailedOutEnablesTheViewAndCancelsTheArmedImpact) {
  view_->StartImpactView(Coords3D{0x2001000, 5000, 0x2002000});
  player_.Status.deaded = 1;
  view_->playerViewMode = 2;
  view_->centiseconds = 4;
  view_->RunImpactView();
  EXPECT_EQ(view_->impactCountdown, 0);
  EXPECT_EQ(view_->impact, nullptr);
  EXPECT_EQ(view_->state.flags & 1, 1);
  EXPECT_EQ(view_->trackedItem, &player_);
}

// Each switch flips bit 0 of the flags and reports it in the readouts: status 4 for on, 5 for off.
TEST_F(ViewEventsTest, ToggleImpactView) {
  view_->ToggleImpactView();
  EXPECT_EQ(view_->state.flags & 1, 1);
  EXPECT_EQ(view_->readouts.statusKind, 4);
  view_->ToggleImpactView();
  EXPECT_EQ(view_->state.flags & 1, 0);
  EXPECT_EQ(view_->readouts.statusKind, 5);
  // Not for a dead aircraft.
  player_.Status.deaded = 1;
  // Neither of the two status values, so finding it unchanged shows that the refused toggle
  // reported nothing.
  view_->readouts.statusKind = -1;
  view_->ToggleImpactView();
  EXPECT_EQ(view_->state.flags & 1, 0);
  EXPECT_EQ(view_->readouts.statusKind, -1);
}

}  // namespace

TEST_F(ViewEventsTest, WhileAnEventCameraHoldsTheViewTheViewsAtTheEyeAreNotSetUp) {
  view_->EventCameraCut(3, 0, nullptr);
  ASSERT_TRUE(view_->eventLock);
  // The record of event kind 3; each request for a view at the eye must leave the view on it.
  CameraRecord* const held = view_->current;
  for (const SLong mode : {VIEWMODE_COCKPIT, VIEWMODE_PADLOCK, VIEWMODE_NO_COCKPIT}) {
    SCOPED_TRACE(mode);
    view_->SetViewState(VIEWTARG_NONE, mode, 0, 50, 1);
    EXPECT_EQ(view_->current, held);
    EXPECT_EQ(view_->inCockpit, 0);
  }
  // The outside views still can.
  view_->SetViewState(VIEWTARG_NONE, VIEWMODE_SATELLITE, 0, 50, 1);
  // The lock is still set at this point, so it holds back only the views at the eye.
  EXPECT_EQ(view_->current, &ViewPoint::Records().satellite);
  // A new viewed item lets go of the lock and starts in the cockpit.
  view_->SetViewedItem(&player_, false);
  EXPECT_EQ(view_->current, &ViewPoint::Records().cockpit);
  EXPECT_EQ(view_->inCockpit, 1);
}
