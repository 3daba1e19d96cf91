#pragma once
// The pilot's eye inside the cockpit: the resting eye and its limits from the type, the eye
// keys, and the eye target that follows the eye or the head tracker.

#include "world/flight_model_record.h"

class AirStruc;
class VehicleInit;

namespace pilot_eye {

// The eye commands (the view's head positions and head keys).
enum Command : SLong {
  DEFAULT_VIEW = 0,
  HEAD_OUT_LEFT = 48,
  HEAD_OUT_RIGHT = 64,
  BEHIND_GUNSIGHT = 69,
  GUNSIGHT_VIEW = 80,
  FLOOR_VIEW = 128,
  HEAD_FORWARD = 145,
  HEAD_BACKWARD = 146,
  HEAD_UP = 147,
  HEAD_DOWN = 148,
  HEAD_LEFT = 149,
  HEAD_RIGHT = 150,
  TRACKED_HEAD = 151,
};

// How far from the resting eye a cockpit lets the eye go (view units): each axis's minimum
// and maximum, from the type's head limits.
struct EyeBounds {
  SLong xMin, xMax, yMin, yMax, zMin, zMax;
};
// The sideways eye position behind the gunsight: 3000 for the Bf109, 3750 for the Ju87, else 0.
SLong GunsightSideOffset(SLong cockpitKind);
// The plane-type flag value of types whose view sits behind the gunsight.
constexpr SLong ALWAYS_GUNSIGHT_CODE = 23;
// The head tracker's fore-aft axis works the field of view in this mode, not the eye.
constexpr SLong TRACKER_Z_AXIS_FOV_MODE = 1;

}  // namespace pilot_eye

// The eye keys and head positions: move or reset the eye offset, then keep it in the limits.
void AdjustEye(Model& model, SLong command);
// The eye's limits and resting place from the aircraft's type (InitModel, the player's
// cockpit), the eye reset and its target put on it.
void SetupEye(Model& model, const AirStruc& aircraft);
// Eye offset = the default eye offset of the settings + the type's resting eye.
void ResetEye(Model& model);
// The eye target follows the eye offset (at the follow rate, frame time dt in centiseconds)
// or the head tracker; the gunsight values while the sight is wanted. Returns the eye's
// sideways displacement as a fraction of the sideways limit while the cockpit view is drawn,
// else 0.
float UpdateEyeTarget(Model& model, float dt);
