/*
 * Keeps one atomic value per control axis, indexed by the enum. Each position stands alone, so
 * readers get no common snapshot across axes.
 */
#include "input/control_axes.h"

#include <algorithm>

ControlAxes Control_Axes;

namespace {
constexpr SLong kAxisLimit = 32767;
}  // namespace

SLong ControlAxes::Get(ControlAxis axis) const {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kCount) return AXIS_ABSENT;
  return values_[static_cast<size_t>(i)].load();
}

void ControlAxes::Set(ControlAxis axis, SLong value) {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kCount) return;
  // The absent marker is one below the clamp range; clamped, an undriven axis would read as full
  // deflection.
  if (value != AXIS_ABSENT) value = std::clamp(value, -kAxisLimit, kAxisLimit);
  values_[static_cast<size_t>(i)].store(value);
}

void ControlAxes::Clear() {
  for (auto& value : values_) value.store(AXIS_ABSENT);
}

namespace control_axes {
void ResetForTests() {
  Control_Axes.Clear();
}
}  // namespace control_axes
