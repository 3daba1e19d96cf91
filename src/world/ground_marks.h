#pragma once
// The landscape's ground marks: 48 slots of scorch and impact marks left where explosions and
// crashes meet the ground. The movement code adds them (the landscape's LandScape::AddMarkPoint
// hook lands here unless the landscape installs its own), the transient walk ages them once a
// tick, and the landscape draws the marks in use.
//
// Units: centimetres, centiseconds.

#include <array>

#include "core/types.h"
#include "world/item.h"

struct GroundMark {
  SLong intensity = -1;  // the slot word: -1 free
  UWord fade = 0;        // rises by 61 a tick while the mark is in use
  SLong age = 0;         // centiseconds since the mark was made
  UByte kept = 0;        // a mark that reached the merge threshold lasts its long life
  Coords3D point;
  std::array<UByte, 32> payload{};
};

class GroundMarkTable {
 public:
  static constexpr int SLOTS = 48;
  // A kept mark is freed once its age passes the first, any other once it passes the second.
  static constexpr SLong KEPT_LIFE = 60000;
  static constexpr SLong SHORT_LIFE = 600;
  // What a tick adds to the fade word of a mark in use.
  static constexpr UWord FADE_STEP = 61;

  // Adds a mark of an intensity at the point (tickLength: the tick in centiseconds, normally
  // 4): a used mark within 1 m takes it (moving to the middle while it stays light, kept once it
  // is heavy, its intensity then capped at 0x4000); else the last free slot, or with none the
  // oldest above 600 cs, takes a new mark; with neither nothing is stored. Returns the mark's
  // intensity (the one given when nothing was stored).
  SLong AddMarkPoint(const Coords3D& point, SLong intensity, SLong tickLength);
  // One tick of dt centiseconds: every mark in use fades and ages; one past its life is freed.
  void Age(SLong dt);
  // Every slot free.
  void Clear();
  // A slot (0-47) set as a replay's mark record gives it: fresh, kept, at the point and age.
  void Restore(int slot, const Coords3D& point, SLong age, SLong intensity);

  const GroundMark& At(int slot) const { return marks_[static_cast<size_t>(slot)]; }
  int InUse() const;

 private:
  std::array<GroundMark, SLOTS> marks_{};
};

extern GroundMarkTable Ground_Marks;

// A mark of an intensity at the point, into Ground_Marks at this tick's length.
void AddGroundMark(const Coords3D& point, SLong intensity);

namespace ground_marks {
void ResetForTests();
}  // namespace ground_marks
