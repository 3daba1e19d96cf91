/*
 * Works out how long the draw loop should sleep after a frame. AfterFrame bounds the frame time
 * with Target, moves the smoothed time towards it, feeds the 64-frame average, and at intervals
 * takes a new floor from that average. A new floor therefore first counts in the next frame's
 * target.
 */
#include "sim/host/frame_pacing.h"

#include <algorithm>

FramePacer::FramePacer(const PacingSettings& settings, ULong nowMs)
    : settings_(settings), lastFloorUpdate_(nowMs) {
  // Must match the starting ringSum_ of 64 x 40, or the average would drift.
  ring_.fill(kStartMs);
}

ULong FramePacer::Target(ULong frameMs, ULong floorMs, ULong ceilingMs) {
  ULong target = std::max(frameMs, floorMs);
  if (target > ceilingMs) {
    // With a ceiling of 70, 100 becomes 85 and 250 becomes 140.
    target = target > 3 * ceilingMs
                 ? 2 * ceilingMs
                 : static_cast<ULong>((target - ceilingMs) * 0.5 + static_cast<double>(ceilingMs));
  }
  return target;
}

ULong FramePacer::FloorFromAverage(ULong averageMs) {
  if (averageMs <= 100) return averageMs;
  // An average of 200 gives 150, and 400 gives 200.
  return averageMs > 300 ? 200 : static_cast<ULong>((averageMs - 100) * 0.5 + 100.0);
}

ULong FramePacer::AfterFrame(ULong frameStartMs, ULong nowMs, ULong drawnFrames) {
  const ULong frameMs = nowMs - frameStartMs;  // the frame clock wraps; unsigned difference
  const float target = static_cast<float>(Target(frameMs, frameFloor_, settings_.ceiling));
  if (smoothFrameTime_ < target) {
    smoothFrameTime_ += settings_.riseFactor * (target - smoothFrameTime_);
  } else {
    smoothFrameTime_ -= settings_.fallFactor * (smoothFrameTime_ - target);
  }
  if (settings_.limit && smoothFrameTime_ < PacingSettings::kLimitMs) {
    smoothFrameTime_ = PacingSettings::kLimitMs;
  }

  if (drawnFrames > settings_.framesBeforeAveraging) {
    // Swaps the oldest frame for the newest, so the sum needs no recount.
    ringSum_ = ringSum_ - ring_[ringIndex_] + frameMs;
    ring_[ringIndex_] = frameMs;
    ringIndex_ = (ringIndex_ + 1) % kRingSize;
    average_ = ringSum_ >> 6;
  }

  // Larger minus smaller, since an unsigned difference would wrap.
  const ULong gap = average_ > frameFloor_ ? average_ - frameFloor_ : frameFloor_ - average_;
  if (nowMs - lastFloorUpdate_ > kFloorIntervalMs && gap > kFloorTolerance) {
    frameFloor_ = FloorFromAverage(average_);
    lastFloorUpdate_ = nowMs;
  }

  const float spare = smoothFrameTime_ - static_cast<float>(settings_.sleepMargin);
  // Smoothed 40, margin 2 and a 10 ms frame give a sleep of 28.
  if (spare > static_cast<float>(frameMs)) {
    return static_cast<ULong>(static_cast<double>(smoothFrameTime_) -
                              static_cast<double>(settings_.sleepMargin) -
                              static_cast<double>(frameMs));
  }
  return 0;
}
