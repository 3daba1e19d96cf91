#pragma once
// The roving camera (view mode 13): a free camera flown with the view axes and the zoom (the
// range off the middle of the external limits is its speed), which records its position as
// keys of the camera path (SHOOT while paused) and flies the path back. With
// PERFORMANCE_TEST_MODE set it runs the built-in speed test's camera.
//
// ViewPoint::SetupRoving and ViewPoint::RovingCamera live in roving_camera.cpp; the functions
// here are what the view keys, the application and the tests call.

#include <string>

#include "core/types.h"

class ViewPoint;
struct CameraKey;

namespace roving_camera {

constexpr SLong kGroundClearance = 150;
// View units to the degree.
constexpr float kUnitsPerDegree = 183.0f;
// Frames of one timed position of the speed test (mode 2) and the samples averaged of each.
constexpr int kRingFrames = 256;
constexpr int kFirstSample = 40;
constexpr int kPositions = 11;

// Set: the roving camera keeps turning towards the viewed item.
inline bool TrackPlaneRovingCam = false;

// The camera path file's name (the install root's).
std::string CameraPathFile();
// Start-up and exit: the path read from / written to CameraPathFile(). The load's failure text
// is returned (the caller may ignore it).
std::string LoadCameraPath();
void SaveCameraPath();

// The video-making key: playback of the camera path starts now.
void StartPlayback(ULong nowMs);
// The SHOOT key while paused: the roving position appended to the path and to "coords.txt";
// false when the path is full.
bool RecordKey(ViewPoint& view);

// The speed from the zoom: s per cent of the half range off the middle; 0 below 0.6 per cent.
SLong SpeedFromRange(SLong range, SLong middle);
// The mean and the deviation of samples [kFirstSample, kRingFrames) of a ring.
void RingStatistics(const SLong* ring, double& mean, double& deviation);

// The milliseconds clock the path is played by (the 3D master's; tests may replace it).
using Clock = ULong (*)();
void SetClock(Clock clock);

void ResetForTests();

}  // namespace roving_camera
