/*
 * Turns the tracking client's pose records into a shared head pose. The tracker object starts the
 * client, takes one record per update, watches for lost data and publishes its state into module
 * variables that others read through getters. Those variables are plain and unlocked, so writers
 * and readers belong on one thread. The tracker pointer is only borrowed, and the status hook is
 * called when tracking is lost or returns.
 */
#include "input/head_tracker.h"

#include <algorithm>
#include <cmath>

#include "core/debug_log.h"
#include "platform/headtrack/head_track_client.h"

namespace {
HeadTrackerHooks g_headTrackerHooks;

void TrackerTrace(const char* line) {
  GetDebugLogHooks().sink(line);
}
}  // namespace

namespace head_tracker {
namespace {

bool active = false;
Translation translation;
Rotation rotation;
float range = DEFAULT_RANGE;
HeadTracker* tracker = nullptr;

// Applied on reading rather than storing, so a changed range also affects the pose already held.
// With the default range 20000 reads as 16383, and a non-finite value as 0.
float Bounded(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -range, range);
}

float Finite(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void SetActive(bool on) {
  active = on;
}

void SetTranslation(const Translation& t) {
  translation = t;
}

void SetRotation(const Rotation& r) {
  rotation = r;
}

void SetRange(float newRange) {
  if (std::isfinite(newRange) && newRange > 0.0f) range = newRange;
}

bool Active() {
  return active;
}

Translation GetTranslation() {
  return {Bounded(translation.x), Bounded(translation.y), Bounded(translation.z)};
}

Rotation GetRotation() {
  return {Finite(rotation.yaw), Finite(rotation.pitch), Finite(rotation.roll)};
}

float Range() {
  return range;
}

void SetTracker(HeadTracker* t) {
  tracker = t;
}

HeadTracker* Tracker() {
  return tracker;
}

void ResetForTests() {
  active = false;
  translation = {};
  rotation = {};
  range = DEFAULT_RANGE;
  tracker = nullptr;
  g_headTrackerHooks = HeadTrackerHooks{};
}

}  // namespace head_tracker

void SetHeadTrackerHooks(const HeadTrackerHooks& hooks) {
  g_headTrackerHooks = hooks;
}

const HeadTrackerHooks& GetHeadTrackerHooks() {
  return g_headTrackerHooks;
}

namespace ht = platform::headtrack;

HeadTracker::HeadTracker(void* window, bool enableSetting, std::unique_ptr<ht::Client> client)
    : client_(std::move(client)) {
  Start(window);
  // Needs the result of Start, so it must follow it. A tracker that failed to start stays disabled
  // whatever the setting.
  enabled_ = enableSetting && active_ != 0 ? 1 : 0;
  clampLimit_ = CLAMP_LIMIT;
  Publish();
}

HeadTracker::~HeadTracker() {
  Exit();
  // Another tracker may have been registered since; only this object's own pointer is cleared, so
  // none is left dangling.
  if (head_tracker::Tracker() == this) head_tracker::SetTracker(nullptr);
}

void HeadTracker::Start(void* window) {
  if (client_ == nullptr) return;
  const int registered = client_->RegisterWindowHandle(window);
  // No client library at all: inactive without a word, as when it cannot be loaded.
  if (registered == ht::kNoLibrary) return;
  if (registered != ht::kOk) {
    TrackerTrace("TrackIR GUI was not started\n");
    return;
  }
  // A refused profile is only traced; the start goes on.
  if (client_->RegisterProgramProfileID(ht::kProgramProfileId) != ht::kOk) {
    TrackerTrace("TrackIR: RegisterProgramProfileID failed\n");
  }
  UWord version = 0;
  if (client_->QueryVersion(version) == ht::kOk) {
    // The high byte is the major number: 0x0502 gives 5 and 2. Both stay -1 if the query fails.
    versionMajor_ = version >> 8;
    versionMinor_ = version & 0xff;
  }
  // The calls run in this order and stop at the first failure; only when all succeed does the
  // tracker become active.
  if (client_->RequestData(ht::kDataMask) == ht::kOk && client_->StopCursor() == ht::kOk &&
      client_->StartDataTransmission() == ht::kOk) {
    active_ = 1;
    tracking_ = 1;
  }
}

void HeadTracker::Lost() {
  g_headTrackerHooks.statusMessage(STATUS_MESSAGE, STATUS_LOST);
  tracking_ = 0;
}

void HeadTracker::Update(ULong elapsed) {
  if (active_ == 0 || enabled_ == 0) return;
  ht::PoseRecord pose;
  // The client can't be null here, because active_ is set only after Start has checked it.
  const int result = client_->GetData(pose);
  // An unchanged signature means the same pose again, so it counts as silence.
  if (result == ht::kOk && pose.frameSignature != lastSignature_) {
    // A pose the client could not make sense of is no new frame.
    roll_ = std::isfinite(pose.roll) ? pose.roll : roll_;
    pitch_ = std::isfinite(pose.pitch) ? pose.pitch : pitch_;
    yaw_ = std::isfinite(pose.yaw) ? pose.yaw : yaw_;
    z_ = std::isfinite(pose.z) ? pose.z : z_;
    // Sideways and up are held to the tighter limit of 8192; z is bounded only by the range when
    // read.
    x_ = std::isfinite(pose.x) ? std::clamp(pose.x, -clampLimit_, clampLimit_) : x_;
    y_ = std::isfinite(pose.y) ? std::clamp(pose.y, -clampLimit_, clampLimit_) : y_;
    lostTime_ = 0;
    if (tracking_ == 0) {
      g_headTrackerHooks.statusMessage(STATUS_MESSAGE, STATUS_TRACKING);
      tracking_ = 1;
    }
    lastSignature_ = pose.frameSignature;
  } else if (result == ht::kOk) {
    lostTime_ += elapsed;
    // The limit must be exceeded: at 16 ms a frame, 62 silent frames make 992 and the 63rd, at
    // 1008, reports the loss. The tracking test keeps the message to one per loss.
    if (lostTime_ > lostTimeout_ && tracking_ != 0) Lost();
  } else if (result == ht::kNoDevice) {
    // A missing device is reported at once, without waiting for the timeout.
    if (tracking_ != 0) Lost();
  } else if (tracking_ != 0) {
    lostTime_ += elapsed;
    if (lostTime_ > lostTimeout_) Lost();
  }
  Publish();
}

void HeadTracker::Exit() {
  // The destructor calls this again after an explicit Exit; the flag keeps the client from being
  // shut down twice.
  if (active_ != 0) {
    client_->StopDataTransmission();
    client_->StartCursor();
    client_->UnregisterWindowHandle();
  }
  active_ = 0;
  tracking_ = 0;
  Publish();
}

void HeadTracker::Publish() const {
  // All three flags are needed, so readers see the tracker as inactive during a loss, though the
  // last pose is still published.
  head_tracker::SetActive(active_ != 0 && enabled_ != 0 && tracking_ != 0);
  head_tracker::SetTranslation({x_, y_, z_});
  head_tracker::SetRotation({yaw_, pitch_, roll_});
}
