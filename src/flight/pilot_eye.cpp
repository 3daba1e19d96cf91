// The pilot's eye: its limits from the type, the eye keys, the target that follows it.

#include "flight/pilot_eye.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/tlx_values.h"
#include "input/head_tracker.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

using pilot_eye::EyeBounds;

// The resting eye's displacement at which the gunsight's image moves by its own size.
constexpr float SIGHT_SHIFT_SCALE = 8000.0f;
// The sight's zoom: 50000 / (f (45000 - z)) while the eye is short of 40000, else 10 / f.
constexpr float SIGHT_ZOOM_NEAR = 50000.0f;
constexpr float SIGHT_ZOOM_EYE = 45000.0f;
constexpr float SIGHT_ZOOM_LIMIT = 40000.0f;
constexpr float SIGHT_ZOOM_FAR = 10.0f;

SLong LargerMagnitude(SLong a, SLong b) {
  return std::max(std::labs(a), std::labs(b));
}

// A value kept within [lo, hi], all in 64 bits, and brought back within 32.
SLong ClampWide(SQuad v, SQuad lo, SQuad hi) {
  const SQuad kept = std::clamp<SQuad>(v, lo, std::max(lo, hi));
  return static_cast<SLong>(std::clamp<SQuad>(kept, INT32_MIN, INT32_MAX));
}

// An axis of the eye within the type's limits about the resting eye: sideways within plus or
// minus the sideways limit, up and fore-aft between their minimum and maximum. Taken in 64
// bits, so that a step of any size cannot wrap the eye round.
SLong ClampAxis(const Model& model, int axis, SQuad v) {
  const SQuad rest = model.EyeRest[axis];
  if (axis == 0) return ClampWide(v, rest - model.EyeLimits[0], rest + model.EyeLimits[0]);
  return ClampWide(v, rest + model.EyeRange[2 * axis], rest + model.EyeRange[2 * axis + 1]);
}

void ClampToLimits(const Model& model, std::array<SLong, 3>& eye) {
  for (int axis = 0; axis < 3; ++axis) eye[axis] = ClampAxis(model, axis, eye[axis]);
}

// A setting's or the type file's float as view units; a value that is not a number counts as 0.
SLong SettingUnits(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<SLong>(std::lround(std::clamp(v, -1.0e9f, 1.0e9f)));
}

// The type's head room about the resting eye. Sideways the eye goes as far as the wider of
// the open and closed canopy allows, either way; up and down, fore and aft, each limit is a
// distance from the resting eye whichever sign the type file gave it.
EyeBounds TypeEyeBounds(const SimplePlaneInit& plane) {
  const SLong side = LargerMagnitude(SettingUnits(plane.MaxHeadLeftRightOpen()),
                                     SettingUnits(plane.MaxHeadLeftRightClosed()));
  const SLong up = std::labs(SettingUnits(plane.MaxHeadUp()));
  const SLong down = std::labs(SettingUnits(plane.MaxHeadDown()));
  const SLong forward = std::labs(SettingUnits(plane.MaxHeadForward()));
  const SLong backward = std::labs(SettingUnits(plane.MaxHeadBackward()));
  return {-side, side, -down, up, -backward, forward};
}

void SetGunsight(const Model& model) {
  const ViewsHooks& views = GetViewsHooks();
  if (!views.gunSightWanted()) return;
  float f = views.viewFactor();
  if (!std::isfinite(f) || f <= 0.0f) f = 1.0f;
  const float dx = static_cast<float>(model.EyeTarget[0] - model.EyeRest[0]);
  const float dy = static_cast<float>(model.EyeTarget[1] - model.EyeRest[1]);
  const float z = static_cast<float>(model.EyeTarget[2]);
  const float zoom =
      z < SIGHT_ZOOM_LIMIT ? SIGHT_ZOOM_NEAR / (f * (SIGHT_ZOOM_EYE - z)) : SIGHT_ZOOM_FAR / f;
  views.setGunSightValues(dx / -SIGHT_SHIFT_SCALE + 1.0f, dy / SIGHT_SHIFT_SCALE + 1.0f, zoom,
                          zoom);
}

// The head tracker's translation on the eye: each axis scaled by the limit over the tracker's
// range, kept in the limits, about the resting eye.
void TrackedTarget(Model& model) {
  const head_tracker::Translation t = head_tracker::GetTranslation();
  const float range = head_tracker::Range();
  const float scale[3] = {
      static_cast<float>(model.EyeLimits[0]),
      static_cast<float>(LargerMagnitude(model.EyeRange[2], model.EyeRange[3])),
      static_cast<float>(model.EyeLimits[1]),
  };
  const float along[3] = {t.x, t.y, t.z};
  const bool foreAft = TLX_Values.TRACKIR_Z_AXIS_MODE != pilot_eye::TRACKER_Z_AXIS_FOV_MODE;
  for (int axis = 0; axis < 3; ++axis) {
    const SQuad shift = axis == 2 && !foreAft ? 0 : std::llround(along[axis] * scale[axis] / range);
    model.EyeTarget[axis] = ClampAxis(model, axis, model.EyeRest[axis] + shift);
  }
}

}  // namespace

namespace pilot_eye {

SLong GunsightSideOffset(SLong cockpitKind) {
  return cockpitKind == 3 ? 3000 : cockpitKind == 5 ? 3750 : 0;
}

}  // namespace pilot_eye

void SetupEye(Model& model, const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  const SimplePlaneInit* plane =
      type != nullptr && type->IsPlane() ? static_cast<const SimplePlaneInit*>(type) : nullptr;
  const SLong cockpit = plane != nullptr ? plane->Cockpit() : 0;
  const EyeBounds b = plane != nullptr ? TypeEyeBounds(*plane) : EyeBounds{};
  model.EyeRange = {b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax};
  model.EyeLimits = {LargerMagnitude(b.xMin, b.xMax), LargerMagnitude(b.zMin, b.zMax)};
  model.EyeRest = {};
  if (plane != nullptr) {
    model.EyeRest = {plane->EyePosXOffset(), plane->EyePosYOffset(), plane->EyePosZOffset()};
  }
  model.EyeGunsightX = pilot_eye::GunsightSideOffset(cockpit);
  model.EyeAlwaysGunsight = type != nullptr && type->QavetFlagValue(QAVET_AlwaysGunSight) ==
                                                   pilot_eye::ALWAYS_GUNSIGHT_CODE
                                ? 1
                                : 0;
  model.EyeFollowRate = 0.0f;
  ResetEye(model);
  ClampToLimits(model, model.EyeOffset);
  model.EyeTarget = model.EyeOffset;
}

void ResetEye(Model& model) {
  const float settings[3] = {TLX_Values.EYE_X_POS, TLX_Values.EYE_Y_POS, TLX_Values.EYE_Z_POS};
  for (int axis = 0; axis < 3; ++axis) {
    model.EyeOffset[axis] =
        ClampWide(SQuad{SettingUnits(settings[axis])} + model.EyeRest[axis], INT32_MIN, INT32_MAX);
  }
}

void AdjustEye(Model& model, SLong command) {
  using namespace pilot_eye;
  const SQuad step = TLX_Values.CPTVIEWPOINTTRAVELINC;
  std::array<SQuad, 3> eye = {model.EyeOffset[0], model.EyeOffset[1], model.EyeOffset[2]};
  const auto reset = [&] {
    ResetEye(model);
    eye = {model.EyeOffset[0], model.EyeOffset[1], model.EyeOffset[2]};
  };
  switch (command) {
    case HEAD_FORWARD:
      eye[2] += step;
      break;
    case HEAD_BACKWARD:
      eye[2] -= step;
      break;
    case HEAD_UP:
      eye[1] += step;
      break;
    case HEAD_DOWN:
      eye[1] -= step;
      break;
    case HEAD_LEFT:
      eye[0] -= step;
      break;
    case HEAD_RIGHT:
      eye[0] += step;
      break;
    case TRACKED_HEAD:
      reset();
      model.CustomHead = 1;
      break;
    case DEFAULT_VIEW:
    case FLOOR_VIEW:
      reset();
      if (TLX_Values.ALWAYS_BEHIND_GUNSIGHT && model.EyeAlwaysGunsight != 0) {
        eye[0] = model.EyeGunsightX;
      }
      break;
    case HEAD_OUT_LEFT:
    case HEAD_OUT_RIGHT:
      reset();
      eye[0] = static_cast<SQuad>(model.EyeLimits[0]) * 1024 * (command == HEAD_OUT_LEFT ? -1 : 1);
      break;
    case BEHIND_GUNSIGHT:
      reset();
      eye[0] = model.EyeGunsightX;
      break;
    case GUNSIGHT_VIEW:
      reset();
      model.CustomHead = 0;
      eye[0] = model.EyeGunsightX;
      break;
    default:
      break;
  }
  for (int axis = 0; axis < 3; ++axis) model.EyeOffset[axis] = ClampAxis(model, axis, eye[axis]);
}

float UpdateEyeTarget(Model& model, float dt) {
  if (head_tracker::Active()) {
    if (model.CustomHead != 0) {
      TrackedTarget(model);
    } else {
      model.EyeTarget = model.EyeOffset;
    }
  } else {
    if (model.EyeFollowRate == 0.0f) {
      const float rate = TLX_Values.CPTVIEWPOINTTRAVELRATE;
      model.EyeFollowRate = std::isfinite(rate) && rate > 0.0f ? rate : 1.0f;
    }
    const float time = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    const SQuad most = std::llround(std::min(model.EyeFollowRate * time, 1.0e9f));
    for (int axis = 0; axis < 3; ++axis) {
      const SQuad gap = static_cast<SQuad>(model.EyeOffset[axis]) - model.EyeTarget[axis];
      model.EyeTarget[axis] =
          static_cast<SLong>(model.EyeTarget[axis] + std::clamp<SQuad>(gap, -most, most));
    }
    ClampToLimits(model, model.EyeTarget);
  }
  SetGunsight(model);
  if (!GetViewsHooks().cockpitViewDrawn() || model.EyeLimits[0] == 0) return 0.0f;
  return static_cast<float>(model.EyeTarget[0] - model.EyeRest[0]) /
         static_cast<float>(model.EyeLimits[0]);
}
