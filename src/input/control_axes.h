#pragma once
// The game's control axes as the player's aircraft reads them: the stick, the rudder pedals, the
// throttles, the propeller pitch and the three trim wheels. The input polling (on the draw
// thread) writes each position; the move cycle reads them, so every value is atomic. An axis
// that no device drives reads AXIS_ABSENT.
//
//   const SLong stick = Control_Axes.Get(ControlAxis::AILERON);
//   if (stick != AXIS_ABSENT) ...

#include <array>
#include <atomic>

#include "core/types.h"

enum class ControlAxis : int {
  AILERON,
  ELEVATOR,
  RUDDER,
  THROTTLE,
  THROTTLE2,
  PROPPITCH,
  ELEVATOR_TRIM,
  AILERON_TRIM,
  RUDDER_TRIM,
  COUNT
};

// The position of an axis that no device drives.
constexpr SLong AXIS_ABSENT = -32768;

class ControlAxes {
 public:
  // The axis position, -32767 to 32767, or AXIS_ABSENT.
  SLong Get(ControlAxis axis) const;
  // The polling's new position, clamped to -32767..32767 (AXIS_ABSENT stays absent).
  void Set(ControlAxis axis, SLong value);
  // Every axis absent.
  void Clear();

 private:
  static constexpr int kCount = static_cast<int>(ControlAxis::COUNT);
  std::array<std::atomic<SLong>, kCount> values_{AXIS_ABSENT, AXIS_ABSENT, AXIS_ABSENT,
                                                 AXIS_ABSENT, AXIS_ABSENT, AXIS_ABSENT,
                                                 AXIS_ABSENT, AXIS_ABSENT, AXIS_ABSENT};
};

extern ControlAxes Control_Axes;

namespace control_axes {
// Every axis absent.
void ResetForTests();
}  // namespace control_axes
