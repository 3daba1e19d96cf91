#pragma once
// The head tracker: whether one is present and delivering data, and the pilot's head
// translation it last reported, each axis within plus or minus the tracker's range. The
// tracker's client fills it in; the cockpit eye reads it.

#include "core/types.h"

namespace head_tracker {

// The largest translation the tracker reports on an axis.
constexpr float DEFAULT_RANGE = 16383.0f;

struct Translation {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // sideways, up, forward
};

// The tracker's client: the tracker delivers data (or has stopped), its latest translation.
void SetActive(bool active);
void SetTranslation(const Translation& translation);
// The range of the tracker's axes; a range that is not positive leaves the default.
void SetRange(float range);

bool Active();
// Each axis clamped to plus or minus the range.
Translation GetTranslation();
float Range();

// No tracker, no translation, the default range (tests).
void ResetForTests();

}  // namespace head_tracker
