#pragma once
// The head tracker: whether one is present and delivering data, and the pilot's head pose it
// last reported (the translation each axis within plus or minus the tracker's range). The
// tracker object (HeadTracker) fills it in each frame; the cockpit eye and the views read it.
//
//   HeadTracker tracker(window, TLX_Values.TRACKIR, std::move(client));   // Start runs here
//   tracker.Update(elapsedMs);       // each frame of a flight, on the draw thread
//   tracker.Exit();                  // or its destruction

#include <memory>

#include "core/types.h"

namespace platform::headtrack {
class Client;
}  // namespace platform::headtrack

namespace head_tracker {

// The largest translation the tracker reports on an axis.
constexpr float DEFAULT_RANGE = 16383.0f;

struct Translation {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // sideways, up, forward
};

// The head's turn as the tracker reports it: 16384 units per 180 degrees.
struct Rotation {
  float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
};

// The tracker's client: the tracker delivers data (or has stopped), its latest translation.
void SetActive(bool active);
void SetTranslation(const Translation& translation);
void SetRotation(const Rotation& rotation);
// The range of the tracker's axes; a range that is not positive leaves the default.
void SetRange(float range);

bool Active();
// Each axis clamped to plus or minus the range.
Translation GetTranslation();
Rotation GetRotation();
float Range();

// No tracker, no translation, the default range (tests).
void ResetForTests();

}  // namespace head_tracker

// The status message the tracker sends the overlay: kind 18, value 0 tracking is back, 1 lost.
struct HeadTrackerHooks {
  void (*statusMessage)(SLong kind, SLong value) = [](SLong, SLong) {};
};
void SetHeadTrackerHooks(const HeadTrackerHooks& hooks);
const HeadTrackerHooks& GetHeadTrackerHooks();

class HeadTracker {
 public:
  static constexpr SLong STATUS_MESSAGE = 18;
  static constexpr SLong STATUS_TRACKING = 0;
  static constexpr SLong STATUS_LOST = 1;
  static constexpr float CLAMP_LIMIT = 8192.0f;
  static constexpr ULong LOST_TIMEOUT = 1000;

  // Starts the client at once; enabled when it starts and the player's setting is on.
  HeadTracker(void* window, bool enableSetting,
              std::unique_ptr<platform::headtrack::Client> client);
  ~HeadTracker();
  HeadTracker(const HeadTracker&) = delete;
  HeadTracker& operator=(const HeadTracker&) = delete;

  void Start(void* window);
  // Once a frame while the 3D input flag is set; elapsed milliseconds since the last.
  void Update(ULong elapsed);
  void Exit();

  float Roll() const { return roll_; }
  float Pitch() const { return pitch_; }
  float Yaw() const { return yaw_; }
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  bool Tracking() const { return tracking_ != 0; }
  bool Enabled() const { return enabled_ != 0; }
  bool Active() const { return active_ != 0; }
  SLong VersionMajor() const { return versionMajor_; }
  SLong VersionMinor() const { return versionMinor_; }
  ULong LostTime() const { return lostTime_; }

 private:
  void Lost();
  void Publish() const;

  float roll_ = 0, pitch_ = 0, yaw_ = 0;
  float x_ = 0, y_ = 0, z_ = 0;
  float clampLimit_ = CLAMP_LIMIT;
  ULong lostTime_ = 0;
  ULong lostTimeout_ = LOST_TIMEOUT;
  UWord lastSignature_ = 0;
  SLong versionMajor_ = -1, versionMinor_ = -1;
  UByte active_ = 0;
  UByte enabled_ = 0;
  UByte tracking_ = 0;
  std::unique_ptr<platform::headtrack::Client> client_;
};

namespace head_tracker {
// The program's tracker (made at start-up), null when there is none.
void SetTracker(HeadTracker* tracker);
HeadTracker* Tracker();
}  // namespace head_tracker
