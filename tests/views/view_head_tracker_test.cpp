// The head tracker in the view update: read each frame while the flight takes input, its pose
// turned into the view axes' angles, and its lost and regained messages on the overlay.

#include <gtest/gtest.h>

#include <memory>

#include "engine3d/view_point.h"
#include "input/head_tracker.h"
#include "input/key_state.h"
#include "platform/headtrack/head_track_client.h"
#include "views/overlay.h"
#include "views/overlay_hooks.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"

namespace ht = platform::headtrack;

namespace {

class ViewHeadTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Persons2::PlayerSeenAC = &player_;
    tracker_ =
        std::make_unique<HeadTracker>(nullptr, true, std::make_unique<ht::FakeClient>(&state_));
    head_tracker::SetTracker(tracker_.get());
    Set3dInputFlag(true);
  }
  void TearDown() override {
    Set3dInputFlag(false);
    tracker_.reset();
    Persons2::PlayerSeenAC = nullptr;
  }
  void Pose(float yaw, float pitch, float roll) {
    ++state_.pose.frameSignature;
    state_.pose.yaw = yaw;
    state_.pose.pitch = pitch;
    state_.pose.roll = roll;
  }

  AirStruc player_;
  ht::FakeState state_;
  std::unique_ptr<HeadTracker> tracker_;
};

TEST_F(ViewHeadTrackerTest, ThePoseTurnsTheViewAxesWhileTheFlightTakesInput) {
  ViewPoint view(nullptr, nullptr);
  view.SetViewedItem(&player_, false);
  Pose(4096.0f, -2048.0f, 1000.0f);  // 45 degrees left, ...
  view.SetFrameTime(16);
  view.UpdateView();
  EXPECT_EQ(view.axisPan, -8192);
  EXPECT_EQ(view.axisPitch, 4096);
  EXPECT_EQ(view.axisRoll, 2000);

  // Past a half turn the angle stays at the half turn.
  Pose(-30000.0f, 0.0f, 0.0f);
  view.SetFrameTime(16);
  view.UpdateView();
  EXPECT_EQ(view.axisPan, 32767);

  // No input to the flight: the tracker is not read.
  Set3dInputFlag(false);
  Pose(0.0f, 0.0f, 0.0f);
  view.SetFrameTime(16);
  view.UpdateView();
  EXPECT_EQ(view.axisPan, 32767);
  Set3dInputFlag(true);

  // Lost: the head comes back to the front.
  state_.getDataResult = ht::kNoDevice;
  view.SetFrameTime(16);
  view.UpdateView();
  EXPECT_FALSE(tracker_->Tracking());
  EXPECT_EQ(view.axisPan, 0);
  EXPECT_EQ(view.axisPitch, 0);
}

TEST_F(ViewHeadTrackerTest, TheOverlayShowsTrackingLostAndBack) {
  overlay_hooks::Install();
  OverLay::ResetStatusMessagesForTests();
  state_.getDataResult = ht::kNoDevice;
  tracker_->Update(16);
  EXPECT_EQ(OverLay::LastStatusMessage().message, 18);
  EXPECT_EQ(OverLay::LastStatusMessage().value, 1);
  state_.getDataResult = ht::kOk;
  Pose(0.0f, 0.0f, 0.0f);
  tracker_->Update(16);
  EXPECT_EQ(OverLay::LastStatusMessage().message, 18);
  EXPECT_EQ(OverLay::LastStatusMessage().value, 0);
  EXPECT_EQ(OverLay::StatusMessageCount(), 2u);
}

}  // namespace
