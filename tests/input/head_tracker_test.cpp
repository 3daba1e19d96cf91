/*
 * Runs HeadTracker over a fake client whose result codes and pose the test sets and whose calls it
 * reads back. Constructing the tracker registers with the client and starts the data; Update then
 * takes a frame and the elapsed milliseconds, and Exit or destruction shuts it down. Status
 * messages and debug lines are caught by hooks and kept in two lists that SetUp empties. The free
 * head_tracker functions are checked beside the object, as they report the same state without
 * being given it.
 */
#include "input/head_tracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/debug_log.h"
#include "platform/headtrack/head_track_client.h"

namespace ht = platform::headtrack;

namespace {

// Kept in a function so that the hook can reach the list without capturing anything. In these
// tests kind 18 carries 1 when tracking is lost and 0 when it is regained.
std::vector<std::pair<SLong, SLong>>& Messages() {
  static std::vector<std::pair<SLong, SLong>> messages;
  return messages;
}

std::vector<std::string>& Traces() {
  static std::vector<std::string> traces;
  return traces;
}

// The fake client holds the address of state_, so trackers are local to the test bodies and end
// before the fixture does. Tests reset state_ by assigning to it, which keeps that address good
// for trackers still alive.
class HeadTrackerObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages().clear();
    Traces().clear();
    HeadTrackerHooks hooks;
    hooks.statusMessage = [](SLong kind, SLong value) { Messages().push_back({kind, value}); };
    SetHeadTrackerHooks(hooks);
    DebugLogHooks log;
    log.sink = [](const char* line) { Traces().push_back(line); };
    SetDebugLogHooks(log);
  }
  // Empty hooks go back in, so that debug lines of later tests do not land in Traces.
  void TearDown() override { SetDebugLogHooks(DebugLogHooks{}); }

  std::unique_ptr<HeadTracker> Make(bool setting = true) {
    return std::make_unique<HeadTracker>(nullptr, setting,
                                         std::make_unique<ht::FakeClient>(&state_));
  }
  // A new frame with the pose's values.
  void Frame(float x, float y, float z) {
    // The signature is what marks a frame as new. The same position with a new signature counts as
    // fresh data, while a changed position alone would not. The angles are left as the test set
    // them.
    ++state_.pose.frameSignature;
    state_.pose.x = x;
    state_.pose.y = y;
    state_.pose.z = z;
  }
  size_t GetDataCalls() const {
    size_t n = 0;
    for (const std::string& c : state_.calls) n += c == "GetData" ? 1 : 0;
    return n;
  }

  ht::FakeState state_;
};

TEST_F(HeadTrackerObjectTest, StartRegistersAsksForSixAxesAndStartsTransmission) {
  auto tracker = Make();
  // The whole sequence happens in the constructor, before any Update, with the window registered
  // first and transmission started last.
  EXPECT_EQ(state_.calls,
            (std::vector<std::string>{"RegisterWindowHandle", "RegisterProgramProfileID 7001",
                                      "QueryVersion", "RequestData 119", "StopCursor",
                                      "StartDataTransmission"}));
  EXPECT_TRUE(tracker->Active());
  EXPECT_TRUE(tracker->Enabled());
  EXPECT_TRUE(tracker->Tracking());
  EXPECT_EQ(tracker->VersionMajor(), 2);
  EXPECT_EQ(tracker->VersionMinor(), 5);
  EXPECT_TRUE(Traces().empty());
}

TEST_F(HeadTrackerObjectTest, StartFailuresLeaveItInactiveOrUntracked) {
  // A refused registration ends the start at once: one client call, one trace line and an inactive
  // tracker.
  state_.registerResult = ht::kNoDevice;
  auto refused = Make();
  EXPECT_FALSE(refused->Active());
  EXPECT_FALSE(refused->Enabled());
  EXPECT_EQ(Traces(), (std::vector<std::string>{"TrackIR GUI was not started\n"}));
  EXPECT_EQ(state_.calls.size(), 1u);

  state_ = ht::FakeState{};
  Traces().clear();
  // Neither of these failures stops the start. The profile failure is traced, while the version
  // failure shows only as -1.
  state_.profileResult = ht::kNoDevice;
  state_.versionResult = ht::kNoDevice;
  auto noProfile = Make();
  EXPECT_TRUE(noProfile->Active());
  EXPECT_EQ(noProfile->VersionMajor(), -1);
  EXPECT_EQ(Traces(), (std::vector<std::string>{"TrackIR: RegisterProgramProfileID failed\n"}));

  state_ = ht::FakeState{};
  // Without transmission there is nothing to track, so this failure does leave the tracker
  // inactive, although registration succeeded.
  state_.startResult = ht::kNoDevice;
  auto noData = Make();
  EXPECT_FALSE(noData->Active());
  EXPECT_FALSE(noData->Tracking());

  Traces().clear();
  // With the null client the start also fails, but without the trace line that a refused
  // registration leaves, and Update on the inactive tracker is harmless.
  HeadTracker none(nullptr, true, std::make_unique<ht::NullClient>());
  EXPECT_FALSE(none.Active());
  none.Update(16);
  EXPECT_TRUE(Traces().empty());
}

TEST_F(HeadTrackerObjectTest, SidewaysAndUpAreClampedAndForwardIsNot) {
  auto tracker = Make();
  // One input goes to all three axes. The second value is expected of both X and Y, which stop at
  // 8192 either way, and the third of Z, which passes through: 9000 gives 8192, 8192 and 9000.
  struct Case {
    float in, x, z;
  };
  for (Case c : {Case{9000.0f, 8192.0f, 9000.0f}, Case{-9000.0f, -8192.0f, -9000.0f},
                 Case{100.5f, 100.5f, 100.5f}, Case{8192.0f, 8192.0f, 8192.0f}}) {
    Frame(c.in, c.in, c.in);
    tracker->Update(16);
    EXPECT_EQ(tracker->X(), c.x) << c.in;
    EXPECT_EQ(tracker->Y(), c.x) << c.in;
    EXPECT_EQ(tracker->Z(), c.z) << c.in;
  }
  state_.pose.yaw = 4096.0f;
  state_.pose.pitch = -2048.0f;
  state_.pose.roll = 10.0f;
  // The new signature makes the tracker take the angles set above, which reach GetRotation
  // unscaled.
  Frame(0, 0, 0);
  tracker->Update(16);
  EXPECT_TRUE(head_tracker::Active());
  const head_tracker::Rotation r = head_tracker::GetRotation();
  EXPECT_EQ(r.yaw, 4096.0f);
  EXPECT_EQ(r.pitch, -2048.0f);
  EXPECT_EQ(r.roll, 10.0f);
}

TEST_F(HeadTrackerObjectTest, OneFrameForMoreThanASecondIsLostOnceAndANewFrameRegainsIt) {
  auto tracker = Make();
  Frame(1, 2, 3);
  tracker->Update(16);
  // The frame taken above starts the count at zero. Two updates of 500 reach exactly 1000, which
  // is still allowed, and one millisecond more passes the limit.
  tracker->Update(500);
  tracker->Update(500);  // 1000 in all: not yet
  EXPECT_TRUE(tracker->Tracking());
  EXPECT_TRUE(Messages().empty());
  tracker->Update(1);
  EXPECT_FALSE(tracker->Tracking());
  EXPECT_FALSE(head_tracker::Active());
  // Still without a frame, but the loss was already reported, so no second message may follow.
  tracker->Update(500);
  EXPECT_EQ(Messages(), (std::vector<std::pair<SLong, SLong>>{{18, 1}}));
  // The same position as before: the new signature alone is enough to regain tracking and clear
  // the lost time.
  Frame(1, 2, 3);
  tracker->Update(16);
  EXPECT_TRUE(tracker->Tracking());
  EXPECT_EQ(tracker->LostTime(), 0u);
  EXPECT_EQ(Messages(), (std::vector<std::pair<SLong, SLong>>{{18, 1}, {18, 0}}));
}

TEST_F(HeadTrackerObjectTest, NoDeviceIsLostAtOnceAndOtherErrorsAfterTheTimeout) {
  auto tracker = Make();
  // A missing device is not given the second's grace; an update of one millisecond is enough to
  // lose it.
  state_.getDataResult = ht::kNoDevice;
  tracker->Update(1);
  EXPECT_FALSE(tracker->Tracking());
  EXPECT_EQ(Messages(), (std::vector<std::pair<SLong, SLong>>{{18, 1}}));

  Messages().clear();
  state_.getDataResult = ht::kOk;
  Frame(0, 0, 0);
  tracker->Update(1);
  ASSERT_TRUE(tracker->Tracking());
  // Any code other than success or no device will do here. It counts like a stale frame: 1000 is
  // tolerated and 1001 is a loss.
  state_.getDataResult = 7;
  tracker->Update(1000);
  EXPECT_TRUE(tracker->Tracking());
  tracker->Update(1);
  EXPECT_FALSE(tracker->Tracking());
  EXPECT_EQ(Messages(), (std::vector<std::pair<SLong, SLong>>{{18, 0}, {18, 1}}));
}

TEST_F(HeadTrackerObjectTest, WithTheSettingOffUpdateDoesNothing) {
  auto tracker = Make(false);
  EXPECT_TRUE(tracker->Active());
  EXPECT_FALSE(tracker->Enabled());
  Frame(9000, 0, 0);
  // Five seconds would be far past the timeout, yet nothing is reported, because the client is not
  // even asked for data.
  tracker->Update(5000);
  EXPECT_EQ(GetDataCalls(), 0u);
  EXPECT_EQ(tracker->X(), 0.0f);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(head_tracker::Active());
}

TEST_F(HeadTrackerObjectTest, ExitStopsDataGivesTheCursorBackAndUnregisters) {
  auto tracker = Make();
  // Drops the calls of the start, so that the shutdown order, roughly the start in reverse, can be
  // compared by itself.
  state_.calls.clear();
  tracker->Exit();
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"StopDataTransmission", "StartCursor",
                                                    "UnregisterWindowHandle"}));
  EXPECT_FALSE(tracker->Active());
  EXPECT_FALSE(tracker->Tracking());
  tracker->Update(16);
  tracker.reset();  // a second exit does nothing
  EXPECT_EQ(state_.calls.size(), 3u);
}

// The tracker over the loopback client: nothing sent, the device is not there.
TEST_F(HeadTrackerObjectTest, OverTheUdpClientNoSenderMeansNoDevice) {
  auto client = ht::UdpClient::Create(0);
  HeadTracker tracker(nullptr, true, std::move(client));
  ASSERT_TRUE(tracker.Active());
  EXPECT_EQ(tracker.VersionMajor(), 1);
  EXPECT_EQ(tracker.VersionMinor(), 0);
  // The start succeeds without a sender, so its absence first shows here, and after 16
  // milliseconds rather than a second, since it is reported as a missing device.
  tracker.Update(16);
  EXPECT_FALSE(tracker.Tracking());
  EXPECT_EQ(Messages(), (std::vector<std::pair<SLong, SLong>>{{18, 1}}));
}

}  // namespace
