/*
 * Flies a free camera whose position and angles persist in the ViewPoint's roving fields, and uses
 * it for path recording, path playback and a timed speed test. SetupRoving picks the start and
 * arms the test; after that RovingCamera runs once a frame: test step, reset key, turning, range,
 * movement, limits, recording, then the viewer. PlaceExternalCamera is borrowed only to zoom the
 * range and find its limits, since the range's distance from their middle sets the speed. Playback
 * overrides the viewer but not the roving fields, so the camera returns to where it was flown. The
 * file-wide g_state carries the frame count, test timings and centring flag between calls.
 */
#include "views/roving_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/debug_log.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/object_adds.h"
#include "engine3d/speed_test.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "platform/os/clock.h"
#include "platform/os/install_root.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/host/view_3d.h"
#include "views/camera_path.h"
#include "views/view_keys.h"
#include "world/landscape_hooks.h"

namespace roving_camera {
namespace {

constexpr const char* kSource = "VIEWS\\rovingcamera";

struct TestPosition {
  SLong x, y, z;
  float heading, pitch;
  // Written as a column heading between semicolons, so a semicolon inside a label would shift the
  // columns of the results.
  const char* label;
};

// The timed positions of the speed test's mode 2.
constexpr TestPosition kTestPositions[kPositions] = {
    {29720991, 10498, 31817902, 178.6448f, 33.87978f, "Ground, low"},
    {28458722, 365988, 33850337, -95.62841f, 9.289617f, "1 Hurri"},
    {28455853, 367307, 33852032, -111.47541f, 27.978142f, "3 Hurri"},
    {28455853, 367307, 33852032, -121.63935f, 84.69945f, "Ground, city"},
    {28459785, 365862, 33852365, 169.70491f, 0.546448f, "~9 Hurri"},
    {28922584, 373711, 33783381, -95.95628f, 1.092896f, "bom.+esc."},
    {29042407, 358590, 33752248, -86.666664f, -2.95082f, "n He111"},
    {29049824, 359494, 33754731, -72.78688f, -14.09836f, "He111"},
    {29119165, 399689, 33754086, -129.81421f, -1.420765f, "?"},
    {29650160, 365771, 32185590, -165.26776f, -6.338798f, "Ju88"},
    {29661705, 327533, 32117051, -164.72131f, 11.693989f, "horizon"},
};

// Mode 1's start and its later, higher position.
constexpr SLong kMode1X = 41078517, kMode1Y = 18675, kMode1Z = 30365865;
constexpr SLong kMode1LaterY = 22675;
constexpr UWord kMode1Heading = 183, kMode1Pitch = 3641;
constexpr ULong kMode1MoveFrame = 100;
constexpr SLong kMode2X = 28455853, kMode2Y = 367307, kMode2Z = 33852032;
// Negative here and cast to UWord when used: -20399 becomes 45137, the same direction.
constexpr SWord kMode2Heading = -20399;
constexpr UWord kMode2Pitch = 5119;
constexpr ULong kTestStartDelay = 50;

struct State {
  // Counts RovingCamera calls. SetupRoving does not reset it, which is why testStart is stored
  // relative to it.
  ULong frame = 0;
  // The speed test: its mode while it runs (0: none) and the frame it starts at.
  SLong testMode = 0;
  ULong testStart = 0;
  // Frame times of the position being timed, at slot (frames since the start) % kRingFrames; each
  // position overwrites the one before.
  SLong ring[kRingFrames] = {};
  double means[kPositions] = {};
  double deviations[kPositions] = {};
  // The record used when no mode's record is current.
  CameraRecord ownRecord{};
  // The range stands at the middle of the limits (still) since the last set-up or reset.
  bool centred = false;
};

State g_state;

ULong MasterClock() {
  return Master_3d.Clock().NowMs();
}
Clock g_clock = &MasterClock;

// Goes through a signed integer because converting a negative float straight to an unsigned type
// is undefined. -95.62841 degrees gives -17500, which wraps to 48036.
UWord DegreesToUnits(float degrees) {
  return static_cast<UWord>(static_cast<SLong>(std::lround(degrees * kUnitsPerDegree)));
}

SLong GroundFloor(SLong x, SLong y, SLong z) {
  return GetLandscapeHooks().groundLevelAt(Coords3D{x, y, z}) + kGroundClearance;
}

// The record back to its defaults; its range goes to the middle of the limits at the next
// placement, when the limits of the item in view are known.
void CentreRange(ViewPoint& v) {
  if (v.current == nullptr) v.current = &g_state.ownRecord;
  v.ResetCameraRecord();
  g_state.centred = false;
}

void WriteResults() {
  std::string text;
  char piece[96];
  for (int i = 0; i < kPositions; ++i) {
    text += kTestPositions[i].label;
    text += i + 1 < kPositions ? ";" : "\n";
  }
  text += "\nAverage Frametimes / Framerates:\n";
  for (int i = 0; i < kPositions; ++i) {
    std::snprintf(piece, sizeof piece, i + 1 < kPositions ? "%f;" : "%f;ms\n", g_state.means[i]);
    text += piece;
  }
  // A spreadsheet formula for each column: 1000 over the cell one row up, so an average of 20 ms
  // shows as 50 frames a second. The averages must stay on the line directly above.
  for (int i = 0; i < kPositions; ++i) text += "=1000/R[-1];";
  text += "\nDeviation (\"Stutter\"), the less the better:\n";
  for (double d : g_state.deviations) {
    std::snprintf(piece, sizeof piece, "%f;", d);
    text += piece;
  }
  text += "\n\n";
  text += "fps; 12 of 12 optimisations active: .\n";
  text += "\n\n Speed Test was successfull !!!\n";
  speed_test::WriteBoth(text.c_str());
  speed_test::Close();
}

// Step 1 of the camera: the speed test's positions and timings.
void SpeedTestStep(ViewPoint& v) {
  const State& s = g_state;
  if (s.testMode == 0 || s.frame < s.testStart) return;
  const ULong since = s.frame - s.testStart;
  // Mode 1 has no end of its own: one move at frame 100 after the start, then the camera stands
  // there with testMode still 1 until the next set-up.
  if (s.testMode == 1) {
    if (since == kMode1MoveFrame) {
      v.rovingX = kMode1X;
      v.rovingY = kMode1LaterY;
      v.rovingZ = kMode1Z;
      v.rovingHeading = kMode1Heading;
      v.rovingPitch = kMode1Pitch;
    }
    return;
  }
  // Stored before the boundary check, so at a boundary slot 0 already holds the new frame. The
  // statistics are unaffected because they begin at slot kFirstSample.
  g_state.ring[since % kRingFrames] = static_cast<SLong>(v.frameMilliseconds);
  if (since % kRingFrames != 0) return;
  // Boundary g closes position g - 2 and shows position g - 1. At frame 256 (g = 1) the first
  // position appears; at 512 its statistics are taken and the second appears; at 3072 (g = 12) the
  // eleventh is closed and the results are written.
  const ULong g = since / kRingFrames;
  // g is unsigned, so g >= 2 must be tested before the subtraction, which would otherwise wrap.
  if (g >= 2 && g - 2 < kPositions) {
    RingStatistics(g_state.ring, g_state.means[g - 2], g_state.deviations[g - 2]);
  }
  if (g >= 1 && g <= kPositions) {
    const TestPosition& p = kTestPositions[g - 1];
    v.rovingX = p.x;
    v.rovingY = p.y;
    v.rovingZ = p.z;
    v.rovingHeading = DegreesToUnits(p.heading);
    v.rovingPitch = DegreesToUnits(p.pitch);
    std::string label = "\n";
    label += p.label;
    speed_test::WriteBoth(label.c_str());
  }
  if (g == kPositions + 1) {
    WriteResults();
    g_state.testMode = 0;
  }
}

// A view without an owner counts as not paused, so it records no keys.
bool Paused(const ViewPoint& v) {
  return v.owner != nullptr && Inst3d::IsPaused(v.owner->instance);
}

}  // namespace

std::string CameraPathFile() {
  // The name is joined without a separator, so the install root has to end in one.
  return platform::os::InstallRoot() + "CameraPath.txt";
}

std::string LoadCameraPath() {
  return camera_path::ThePath().Load(CameraPathFile());
}

void SaveCameraPath() {
  camera_path::ThePath().Save(CameraPathFile());
}

// nowMs must come from the same clock as g_clock, because RovingCamera subtracts it from that
// clock's reading to get the path time.
void StartPlayback(ULong nowMs) {
  CameraPathPlaying = true;
  CameraPathStartMs = nowMs;
}

bool RecordKey(ViewPoint& v) {
  CameraKey key;
  key.x = static_cast<float>(v.rovingX);
  key.y = static_cast<float>(v.rovingY);
  key.z = static_cast<float>(v.rovingZ);
  // The SWord cast makes the angle signed before the division: 48036 is stored as about -95.6
  // degrees, not 262.5. DegreesToUnits reverses this with the same factor on playback.
  key.heading = static_cast<float>(static_cast<SWord>(v.rovingHeading)) / kUnitsPerDegree;
  key.pitch = static_cast<float>(static_cast<SWord>(v.rovingPitch)) / kUnitsPerDegree;
  key.roll = 0.0f;
  if (!camera_path::ThePath().Append(key)) return false;
  const std::string coords = platform::os::InstallRoot() + "coords.txt";
  // The text file is only an extra: if it cannot be opened, the key is still in the path and still
  // counted.
  if (std::FILE* f = std::fopen(coords.c_str(), "a")) {
    std::fprintf(f, "(%i)\n", static_cast<int>(v.rovingKeys));
    std::fprintf(f, "X\t%i,\n", static_cast<int>(v.rovingX));
    std::fprintf(f, "Z\t%i\n", static_cast<int>(v.rovingZ));
    std::fprintf(f, "additionally: y=%i, heading (degrees) = %f, pitch (degrees) = %f\n",
                 static_cast<int>(v.rovingY), static_cast<double>(key.heading),
                 static_cast<double>(key.pitch));
    std::fclose(f);
  }
  ++v.rovingKeys;
  return true;
}

// The speed doubles for about every 10 per cent off the middle, with a linear addition above 80.
// With a middle of 2000, a range of 3000 is 50 per cent, power 5, speed 32; a range of 4000 is 100
// per cent, 1024 + 256 = 1280. A range below the middle gives a negative speed, which flies
// backwards.
SLong SpeedFromRange(SLong range, SLong middle) {
  if (middle <= 0) return 0;
  const double s = (static_cast<double>(range) - middle) / middle * 100.0;
  const double size = std::fabs(s);
  if (size < 0.6) return 0;
  // The cap of 30 keeps the shift inside a signed 32-bit value.
  const int power = std::min(30, static_cast<int>(size * 0.1 + 0.51));
  SLong speed = SLong{1} << power;
  if (size > 80.0) speed += static_cast<SLong>((size - 80.0) * speed / 80.0);
  return s < 0 ? -speed : speed;
}

// Slots below kFirstSample are left out, so the frames just after the camera jumps to a new
// position do not count. The deviation is the sample one, from the running sums: 216 samples of 20
// give 216 * 86400 - 4320 * 4320 = 0.
void RingStatistics(const SLong* ring, double& mean, double& deviation) {
  constexpr double kCount = kRingFrames - kFirstSample;
  double sum = 0, squares = 0;
  for (int i = kFirstSample; i < kRingFrames; ++i) {
    sum += ring[i];
    squares += static_cast<double>(ring[i]) * ring[i];
  }
  mean = sum / kCount;
  // n (n - 1) with n = 216.
  const double spread = (kCount * squares - sum * sum) / (kCount * (kCount - 1));
  // Rounding can leave the spread of nearly equal samples slightly below zero, and its square root
  // would then be NaN.
  deviation = std::sqrt(std::max(0.0, spread));
}

void SetClock(Clock clock) {
  g_clock = clock != nullptr ? clock : &MasterClock;
}

void ResetForTests() {
  g_state = State{};
  g_clock = &MasterClock;
  TrackPlaneRovingCam = false;
  CameraPathPlaying = false;
  CameraPathStartMs = 0;
}

}  // namespace roving_camera

void ViewPoint::SetupRoving() {
  // The viewed item wins over the tracked one. With neither, the camera starts from the position
  // the roving fields already hold.
  const item* shown = viewedItem != nullptr ? viewedItem : trackedItem;
  if (shown != nullptr) {
    rovingX = shown->World.X;
    rovingY = shown->World.Y;
    rovingZ = shown->World.Z;
  }
  rovingHeading = 0;
  rovingPitch = 0;
  // Entering the mode drops a test under way; the setting below arms it again from its beginning.
  roving_camera::g_state.testMode = 0;
  const SLong test = TLX_Values.PERFORMANCE_TEST_MODE;
  if (test == 1 || test == 2) {
    if (test == 1) {
      rovingX = roving_camera::kMode1X;
      rovingY = roving_camera::kMode1Y;
      rovingZ = roving_camera::kMode1Z;
      rovingHeading = roving_camera::kMode1Heading;
      rovingPitch = roving_camera::kMode1Pitch;
    } else {
      rovingX = roving_camera::kMode2X;
      rovingY = roving_camera::kMode2Y;
      rovingZ = roving_camera::kMode2Z;
      rovingHeading = static_cast<UWord>(roving_camera::kMode2Heading);
      rovingPitch = roving_camera::kMode2Pitch;
    }
    roving_camera::g_state.testMode = test;
    roving_camera::g_state.testStart =
        roving_camera::g_state.frame + roving_camera::kTestStartDelay;
    DebugLog::Write("fopen", roving_camera::kSource, __LINE__);
    speed_test::Start(speed_test::Current().frameCount);
    DebugLog::Write("end InitRovingCamera", roving_camera::kSource, __LINE__);
  }
  // Comes after the start has been chosen, so item and test positions alike are lifted to the
  // clearance above ground.
  rovingY = std::max(rovingY, roving_camera::GroundFloor(rovingX, rovingY, rovingZ));
  roving_camera::CentreRange(*this);
  cameraRoutine = &ViewPoint::RovingCamera;
  inCockpit = 0;
  mapFlags = 0;
  mapShown = 0;
}

void ViewPoint::RovingCamera() {
  ++roving_camera::g_state.frame;
  // Read before the test step, so the frame on which the test finishes still holds the test's
  // angles and does not move.
  const bool testing = roving_camera::g_state.testMode != 0;
  roving_camera::SpeedTestStep(*this);
  if (Key_Tests.KeyPressed(KeyBit(view_keys::RCAMRESET))) {
    rovingHeading = 0;
    rovingPitch = 0;
    roving_camera::CentreRange(*this);
  }
  if (current == nullptr) roving_camera::CentreRange(*this);

  // Adds the view axes to the record's angles. It has to precede the tracking below, which
  // replaces them, and the copy into the roving angles.
  ReversedHeadOffsets();
  if (roving_camera::TrackPlaneRovingCam && viewedItem != nullptr) {
    // The bearing from the item to the camera, reversed: the camera looks at the item.
    const double dx = static_cast<double>(rovingX) - viewedItem->World.X;
    const double dy = static_cast<double>(viewedItem->World.Y) - rovingY;
    const double dz = static_cast<double>(rovingZ) - viewedItem->World.Z;
    const double toAngle = 32768.0 / 3.14159265358979323846;
    const auto bearing = static_cast<UWord>(std::lround(std::atan2(dx, dz) * toAngle));
    const auto pitch =
        static_cast<UWord>(std::lround(std::atan2(dy, std::hypot(dx, dz)) * toAngle));
    // Only the heading needs the half turn, as dy already runs from camera to item. A camera 1000
    // north of the item and 1000 above it has bearing 0, so it heads 0x8000 (south) with pitch
    // -8192, 45 degrees down.
    current->heading = static_cast<UWord>(bearing + 0x8000);
    current->pitch = pitch;
  }
  if (!testing) {
    rovingHeading = current->heading;
    rovingPitch = current->pitch;
  }

  // Only the range the placement leaves lasts: the viewer is placed below.
  SyncFrameCopy();
  PlaceExternalCamera();
  // Has to wait for PlaceExternalCamera, which sets minRange and maxRange. The same integer middle
  // is computed below, so a centred range gives a speed of exactly 0.
  if (!roving_camera::g_state.centred) {
    current->range = (minRange + maxRange) / 2;
    frameCopy.range = current->range;
    roving_camera::g_state.centred = true;
  }

  const SLong middle = (minRange + maxRange) / 2;
  const SLong speed = testing ? 0 : roving_camera::SpeedFromRange(current->range, middle);
  if (speed != 0) {
    SWord sinH = 0, cosH = 0, sinP = 0, cosP = 0;
    Math_Lib.SinCosQ15(rovingHeading, sinH, cosH);
    Math_Lib.SinCosQ15(rovingPitch, sinP, cosP);
    // The sines are fractions of 32768. Speed 32 at heading 0 and 45 degrees up moves about 23 in
    // Z and 23 in Y. The step is per call and is not scaled by the frame time.
    const double horizontal = static_cast<double>(speed) * cosP / 32768.0;
    rovingX += static_cast<SLong>(std::lround(horizontal * sinH / 32768.0));
    rovingZ += static_cast<SLong>(std::lround(horizontal * cosH / 32768.0));
    rovingY += static_cast<SLong>(std::lround(static_cast<double>(speed) * sinP / 32768.0));
  }
  rovingY = std::max(rovingY, roving_camera::GroundFloor(rovingX, rovingY, rovingZ));
  rovingX = std::clamp(rovingX, kWorldLow, kWorldHigh);
  rovingZ = std::clamp(rovingZ, kWorldLow, kWorldHigh);

  if (roving_camera::Paused(*this) && CurrentObjectAdd() == nullptr &&
      Key_Tests.KeyPressed(KeyBit(SHOOT))) {
    roving_camera::RecordKey(*this);
  }
  // Outside a test the roving heading already equals the record's, so this changes something only
  // while a test runs.
  if (TLX_Values.KAV_SCREENSHOT_MODE == 2 && turntable != 0) rovingHeading = current->heading;

  // Replaces the position PlaceExternalCamera left, which was set back from the viewer by the
  // range.
  viewer.World = Coords3D{rovingX, rovingY, rovingZ};
  CameraKey key;
  const camera_path::PlayStep step =
      CameraPathPlaying
          ? camera_path::PlaybackKey(
                camera_path::ThePath(),
                static_cast<double>(roving_camera::g_clock() - CameraPathStartMs), key)
          : camera_path::PlayStep::kIdle;
  if (step == camera_path::PlayStep::kPlaying) {
    viewer.World =
        Coords3D{static_cast<SLong>(std::lround(key.x)), static_cast<SLong>(std::lround(key.y)),
                 static_cast<SLong>(std::lround(key.z))};
    viewer.hdg = static_cast<Angles>(roving_camera::DegreesToUnits(key.heading));
    viewer.pitch = static_cast<Angles>(roving_camera::DegreesToUnits(key.pitch));
    viewer.roll = static_cast<Angles>(roving_camera::DegreesToUnits(key.roll));
    return;
  }
  // A path that has run, or one whose time is 0 or less, stops playback.
  if (step == camera_path::PlayStep::kOver ||
      (CameraPathPlaying && camera_path::ThePath().Count() >= 2)) {
    // With fewer than two keys and an idle step the flag stays set, and playback is tried again
    // next frame.
    CameraPathPlaying = false;
  }
  viewer.hdg = static_cast<Angles>(rovingHeading);
  viewer.pitch = static_cast<Angles>(rovingPitch);
  viewer.roll = static_cast<Angles>(0);
}
