/*
 * Keeps a fixed table of marks in which a negative intensity means a free slot. Adding tries to
 * merge with a near mark, then takes a free slot, then replaces an old one. Ageing frees marks by
 * age, later for those that merging has made kept.
 */
#include "world/ground_marks.h"

#include "world/aircraft_helpers.h"

GroundMarkTable Ground_Marks;

namespace {

// Marks within this horizontal distance (squared) of a new one merge with it.
constexpr double kMergeReachSquared = 100.0 * 100.0;
// A merged mark lighter than this (divided by the tick length) moves to the middle; a heavier
// one is kept.
constexpr SLong kMergeThreshold = 500;
constexpr SLong kKeptIntensityCap = 0x4000;

void ResetMark(GroundMark& mark) {
  mark = GroundMark{};
}

}  // namespace

SLong GroundMarkTable::AddMarkPoint(const Coords3D& point, SLong intensity, SLong tickLength) {
  // A tick of 4 gives 125; a tick of zero or less counts as 1 and gives 500.
  const SLong threshold = kMergeThreshold / (tickLength > 0 ? tickLength : 1);
  for (GroundMark& mark : marks_) {
    if (mark.intensity < 0) continue;
    const double dx = static_cast<double>(mark.point.X) - point.X;
    const double dz = static_cast<double>(mark.point.Z) - point.Z;
    // Height is ignored, and the first mark in slot order within reach takes the point, even if a
    // later one is nearer.
    if (dx * dx + dz * dz > kMergeReachSquared) continue;
    // Summed in 64 bits so that it cannot wrap; the clamp at 0 keeps a negative intensity from
    // freeing the slot.
    const SQuad sum = SQuad{mark.intensity} + intensity;
    mark.intensity = static_cast<SLong>(sum > 0x7fffffff ? 0x7fffffff : sum < 0 ? 0 : sum);
    if (mark.intensity < threshold) {
      mark.point.X = static_cast<SLong>((SQuad{mark.point.X} + point.X) / 2);
      mark.point.Y = static_cast<SLong>((SQuad{mark.point.Y} + point.Y) / 2);
      mark.point.Z = static_cast<SLong>((SQuad{mark.point.Z} + point.Z) / 2);
    } else if (mark.kept != 0) {
      if (mark.intensity > kKeptIntensityCap) mark.intensity = kKeptIntensityCap;
    } else {
      mark.kept = 1;
    }
    // The age is left as it was, so merging lengthens a mark's life only by making it kept.
    return mark.intensity;
  }
  GroundMark* slot = nullptr;
  for (int i = SLOTS - 1; i >= 0 && slot == nullptr; --i) {
    if (marks_[static_cast<size_t>(i)].intensity < 0) slot = &marks_[static_cast<size_t>(i)];
  }
  if (slot == nullptr) {
    // After an ageing pass only kept marks can be older than SHORT_LIFE, so one of those is
    // replaced.
    for (GroundMark& mark : marks_) {
      if (mark.age > SHORT_LIFE && (slot == nullptr || mark.age > slot->age)) slot = &mark;
    }
  }
  if (slot == nullptr) return intensity;
  ResetMark(*slot);
  slot->point = point;
  slot->intensity = intensity < 0 ? 0 : intensity;
  return slot->intensity;
}

void GroundMarkTable::Age(SLong dt) {
  for (GroundMark& mark : marks_) {
    if (mark.intensity < 0) continue;
    mark.fade = static_cast<UWord>(mark.fade + FADE_STEP);
    mark.age += dt;
    if (mark.age > KEPT_LIFE || (mark.age > SHORT_LIFE && mark.kept == 0)) {
      mark.intensity = -1;
      mark.kept = 0;
    }
  }
}

void GroundMarkTable::Restore(int slot, const Coords3D& point, SLong age, SLong intensity) {
  if (slot < 0 || slot >= SLOTS) return;
  GroundMark& mark = marks_[static_cast<size_t>(slot)];
  ResetMark(mark);
  mark.point = point;
  mark.age = age;
  mark.intensity = intensity;
  // Without this, a mark restored at an age above 600 would be freed by the next Age call.
  mark.kept = 1;
}

void GroundMarkTable::Clear() {
  for (GroundMark& mark : marks_) ResetMark(mark);
}

int GroundMarkTable::InUse() const {
  int n = 0;
  for (const GroundMark& mark : marks_) n += mark.intensity >= 0 ? 1 : 0;
  return n;
}

void AddGroundMark(const Coords3D& point, SLong intensity) {
  Ground_Marks.AddMarkPoint(point, intensity, FrameTime());
}

namespace ground_marks {
void ResetForTests() {
  Ground_Marks.Clear();
}
}  // namespace ground_marks
