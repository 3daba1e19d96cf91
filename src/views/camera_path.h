#pragma once
// The camera path: key frames of the roving camera (position in world centimetres, heading,
// pitch and roll in degrees), kept in "CameraPath.txt" between runs and flown back as a
// Catmull-Rom spline, once (open) or round and round (looping).
//
// CameraPath.txt is outside input: lines are read up to 1023 characters, the loops word is
// bounded, numbers that are not finite are refused, and a path holds at most 998 keys open or
// 1000 looping (the spline's work arrays); loading and recording stop there with a message.

#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

struct CameraKey {
  float x = 0, y = 0, z = 0;
  float heading = 0, pitch = 0, roll = 0;
};

class CameraPath {
 public:
  // Values per channel in the spline's work arrays.
  static constexpr int kWorkValues = 1000;
  // Keys an open path can hold (its ends are doubled in the work array) and a looping one.
  static constexpr int kMaxOpenKeys = kWorkValues - 2;
  static constexpr int kMaxLoopingKeys = kWorkValues;
  static constexpr size_t kLineLimit = 1023;
  static constexpr float kDefaultTime = 15.0f;

  // Load errors, as returned.
  static constexpr const char* kPrematureEnd = "premature end of file";
  static constexpr const char* kBrokenTime = "The 'time' line is broken or does not exist";
  static constexpr const char* kBrokenLoops = "The 'loops' line is broken or does not exist";
  static constexpr const char* kBrokenLoopsValue = "The 'loops' value is broken";
  // The message told when the path is full.
  static constexpr const char* kPathFull = "The camera path is full: no more keys are taken";

  // Reads a path file, its keys appended to those there; "" on success (no file is a success
  // that changes nothing), else the reason. Keys read before an error stay.
  std::string Load(const std::string& fileName);
  // Writes the path; nothing (no file) when it has no keys. False when the file cannot be
  // written (a message box says so).
  bool Save(const std::string& fileName) const;
  // Appends a key; false (the path unchanged, a message told once) when the path is full.
  bool Append(const CameraKey& key);

  // The most keys the path may hold as it loops now.
  int Capacity() const { return loops ? kMaxLoopingKeys : kMaxOpenKeys; }
  int Count() const { return static_cast<int>(keys.size()); }

  static void EvaluateOpen(const CameraPath& path, float u, CameraKey& out);
  static void EvaluateLooping(const CameraPath& path, float u, CameraKey& out);

  std::vector<std::unique_ptr<CameraKey>> keys;
  float time = kDefaultTime;
  UByte loops = 0;
  // The full message is told once per path.
  bool fullTold = false;
};

namespace camera_path {

// The one path of the program.
CameraPath& ThePath();

float CatmullRom(float p0, float p1, float p2, float p3, float t);
float SplineValue(const float* values, int n, float u);
// Unwraps the angles in place first.
float SplineAngle(float* values, int n, float u);
// Each step between neighbours brought within 180 degrees by whole turns (later values follow).
void UnwrapAngles(float* values, int n);

// Parses one key line ("x=%f, y=%f, z=%f, heading=%f, pitch=%f, roll=%f"); false when a value
// is missing or not finite.
bool ParseKeyLine(const char* line, CameraKey& key);

// Where playback is at `elapsedMs` after its start: kIdle when the path does not play (fewer
// than two keys, more than it can hold, a path time of 0 or less or not finite), kOver past three
// path times, else kPlaying with the key to show.
enum class PlayStep { kPlaying, kIdle, kOver };
PlayStep PlaybackKey(const CameraPath& path, double elapsedMs, CameraKey& out);

void ResetForTests();

}  // namespace camera_path
