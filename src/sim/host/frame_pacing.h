#pragma once
// Frame pacing of the draw loop: a smoothed frame time that rises slowly (20% of the gap) and
// falls faster (40%) towards a target taken from the last frame, bounded below by a floor
// that follows the 64-frame average at most once per 2 s and above by a soft ceiling. After
// each frame the loop sleeps what the frame left of the smoothed time, less a small margin,
// so that frames come at an even rate. All times are milliseconds of the frame clock.
//
//   FramePacer pacer(settings, clock.NowMs());
//   start = clock.NowMs(); draw(); sleep(pacer.AfterFrame(start, clock.NowMs(), frameCount));

#include <array>

#include "core/types.h"

struct PacingSettings {
  ULong ceiling = 70;
  ULong sleepMargin = 2;
  ULong framesBeforeAveraging = 20;
  float riseFactor = 0.2f;
  float fallFactor = 0.4f;
  // SMOOTHEN_FRAMERATE_MODE 3: the smoothed time never goes below kLimitMs.
  bool limit = false;

  static constexpr float kLimitMs = 60.0f;
};

class FramePacer {
 public:
  static constexpr int kRingSize = 64;
  static constexpr ULong kStartMs = 40;
  static constexpr ULong kFloorIntervalMs = 2000;
  static constexpr ULong kFloorTolerance = 5;

  FramePacer(const PacingSettings& settings, ULong nowMs);

  // After a frame that started at frameStartMs: updates the smoothed time, the average and
  // the floor, and returns how long to sleep (0 for none). drawnFrames is the frame drawer's
  // count; the average takes frames only after the first framesBeforeAveraging.
  ULong AfterFrame(ULong frameStartMs, ULong nowMs, ULong drawnFrames);

  // The target of a frame of b ms: at least the floor, above the ceiling only half the excess,
  // never beyond twice the ceiling.
  static ULong Target(ULong frameMs, ULong floorMs, ULong ceilingMs);
  // The floor that an average gives: above 100 ms only half the excess, at most 200 ms.
  static ULong FloorFromAverage(ULong averageMs);

  float SmoothFrameTime() const { return smoothFrameTime_; }
  ULong Floor() const { return frameFloor_; }
  ULong Average() const { return average_; }

 private:
  PacingSettings settings_;
  float smoothFrameTime_ = static_cast<float>(kStartMs);
  ULong frameFloor_ = kStartMs;
  ULong average_ = kStartMs;
  std::array<ULong, kRingSize> ring_;
  ULong ringSum_ = kStartMs * kRingSize;
  int ringIndex_ = 0;
  ULong lastFloorUpdate_;
};
