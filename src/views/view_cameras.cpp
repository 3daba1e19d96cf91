// The camera routines of the view modes and the steps they share.
//
// The routines work on the camera angles (cameraHeading, cameraPitch, cameraRoll) in the sense
// the camera records use: the negation of the direction the camera looks. A track camera takes
// its item's angles negated and adds its record's offsets, so a record pitch of +10 degrees looks
// 10 degrees down on the item. ApplyCameraAngles gives the viewer item the look direction itself
// (heading clockwise from north, pitch up), which is what the frame drawer and the outside
// placement use.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/shape_headers.h"
#include "engine3d/view_point.h"
#include "input/head_tracker.h"
#include "sim/host/view_3d.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"

namespace {
namespace cam {

constexpr const char* kSource = "VIEWS\\viewpoint.cpp";

constexpr double kPi = 3.14159265358979323846;
constexpr double kToRadians = kPi / 32768.0;
constexpr double kToAngle = 32768.0 / kPi;

// Track placement: 20 degrees up; 20 degrees down while an event item is kept.
constexpr UWord kTrackPitch = 3641;
constexpr UWord kTrackEventPitch = 61895;
// The shape that stands for no shape (the impact dummy): fixed external range limits.
constexpr ShapeNum kNoShape = 513;
constexpr SLong kNoShapeMinRange = 5000;
constexpr SLong kNoShapeMaxRange = 250000;
constexpr SLong kMaxRangeUsed = 500000;
constexpr SLong kMapHeight = 609600;
// Closer than these the outside cameras take the item's own angles.
constexpr SLong kTargetNear = 500;
constexpr SLong kReverseNear = 1000;

// Preference bits of the game settings.
constexpr ULong kPadlockWhenVisible = 1u << 1;
constexpr ULong kAutoExternal = 1u << 8;

UWord Neg(UWord a) {
  return static_cast<UWord>(-a);
}

SLong Signed(UWord a) {
  return static_cast<SWord>(a);
}

UWord ToAngle(double radians) {
  return static_cast<UWord>(static_cast<SLong>(std::lround(radians * kToAngle)));
}

bool Preference(ULong bit) {
  return (GetCampaignHooks().gameSettings().options & bit) != 0;
}

// The head tracker turns the head while it tracks and the player has it on.
bool HeadTrackerActive() {
  return head_tracker::Active();
}
// The padlock takes the view from the head tracker when the player's setting says so; the
// override key flips that for the flight.
bool HeadTrackerPadlockOverride(bool keyToggled) {
  return TLX_Values.PADLOCK_OVERRIDES_TRACKIR != keyToggled;
}

struct Vec {
  double x = 0, y = 0, z = 0;
};

Vec operator*(double k, const Vec& v) {
  return {k * v.x, k * v.y, k * v.z};
}
Vec operator+(const Vec& a, const Vec& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double Dot(const Vec& a, const Vec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// An orientation as its forward, right and up axes (x east, y up, z north; heading clockwise
// from north, pitch up, roll right wing down).
struct Axes {
  Vec forward, right, up;
};

Axes MakeAxes(UWord heading, UWord pitch, UWord roll) {
  const double h = heading * kToRadians;
  const double p = Signed(pitch) * kToRadians;
  const double r = Signed(roll) * kToRadians;
  const Vec forward{std::sin(h) * std::cos(p), std::sin(p), std::cos(h) * std::cos(p)};
  const Vec right0{std::cos(h), 0, -std::sin(h)};
  const Vec up0{-std::sin(h) * std::sin(p), std::cos(p), -std::cos(h) * std::sin(p)};
  return {forward, std::cos(r) * right0 + (-std::sin(r)) * up0,
          std::cos(r) * up0 + std::sin(r) * right0};
}

// The world angles of a direction given relative to an orientation (bearing to the right,
// elevation up, no roll of its own).
void Combine(UWord heading, UWord pitch, UWord roll, UWord bearing, UWord elevation,
             UWord& outHeading, UWord& outPitch, UWord& outRoll) {
  const Axes body = MakeAxes(heading, pitch, roll);
  const Axes head = MakeAxes(bearing, elevation, 0);
  const auto toWorld = [&](const Vec& v) {
    return v.x * body.right + v.y * body.up + v.z * body.forward;
  };
  // The head's axes in the body frame: x right, y up, z forward.
  const Vec look = toWorld(head.forward);
  const Vec up = toWorld(head.up);
  outHeading = ToAngle(std::atan2(look.x, look.z));
  outPitch = ToAngle(std::atan2(look.y, std::hypot(look.x, look.z)));
  const Axes level = MakeAxes(outHeading, outPitch, 0);
  outRoll = ToAngle(std::atan2(Dot(up, level.right), Dot(up, level.up)));
}

// The angles of an item that its level carries: level 3 a heading, 4 and 9 heading and pitch,
// the others from 5 up heading, pitch and roll.
void LevelAngles(const item* it, UWord& heading, UWord& pitch, UWord& roll) {
  heading = pitch = roll = 0;
  const unsigned level = it->Status.size;
  if (level >= HEADINGSIZE) heading = static_cast<const HeadingItem*>(it)->hdg;
  if (level >= HPSIZE) pitch = static_cast<const HeadingPitchItem*>(it)->pitch;
  if (level >= ROTATEDSIZE && level != VIEWPOINTSIZE) {
    roll = static_cast<const OrientedItem*>(it)->roll;
  }
}

// The heading and pitch of the line from one point to another.
void LookAngles(const Coords3D& from, const Coords3D& to, UWord& heading, UWord& pitch) {
  const double dx = static_cast<double>(to.X) - from.X;
  const double dy = static_cast<double>(to.Y) - from.Y;
  const double dz = static_cast<double>(to.Z) - from.Z;
  heading = ToAngle(std::atan2(dx, dz));
  pitch = ToAngle(std::atan2(dy, std::hypot(dx, dz)));
}

SLong Distance(const Coords3D& a, const Coords3D& b) {
  const double dx = static_cast<double>(b.X) - a.X;
  const double dy = static_cast<double>(b.Y) - a.Y;
  const double dz = static_cast<double>(b.Z) - a.Z;
  return static_cast<SLong>(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

// An angle turned towards a goal by at most the step.
UWord TurnTowards(UWord angle, UWord goal, SLong step) {
  const SLong diff = Signed(static_cast<UWord>(goal - angle));
  const SLong move = std::clamp(diff, -step, step);
  return static_cast<UWord>(angle + move);
}

// The pan limit of the cockpit head view for the head factor s: the cockpit's maximum pan
// heading H below its narrowing factor F, widening linearly to 90 degrees at s = 1.
SLong HeadingLimit(UWord maxPan, float narrowing, float s) {
  if (s < narrowing || narrowing >= 1.0f) return maxPan;
  const double k = (static_cast<double>(maxPan) - 0x4000) / (1.0 - narrowing);
  return static_cast<SLong>(std::fabs((k + 0x4000) - k * s));
}

}  // namespace cam
}  // namespace

// --- shared steps -------------------------------------------------------------------------------

void ViewPoint::PlaceAtItem() {
  if (trackedItem == nullptr) return;
  viewer.World = trackedItem->World;
  const unsigned level = trackedItem->Status.size;
  if (level >= HEADINGSIZE) cameraHeading = 0;
  if (level >= HPSIZE) cameraPitch = 0;
  if (level >= ROTATEDSIZE && level != VIEWPOINTSIZE) cameraRoll = 0;
}

void ViewPoint::PlaceAtItemWithAngles() {
  if (trackedItem == nullptr) return;
  viewer.World = trackedItem->World;
  // The movement code keeps no angles of the previous move tick yet, so the angles are taken as
  // the last tick left them (no extrapolation to the frame).
  cam::LevelAngles(trackedItem, cameraHeading, cameraPitch, cameraRoll);
}

void ViewPoint::TrackPlacement() {
  if (trackedItem == nullptr) return;
  cameraHeading = 0;
  cameraPitch = cam::kTrackPitch;
  cameraRoll = 0;
  const unsigned level = trackedItem->Status.size;
  if (level >= HEADINGSIZE) cameraHeading = static_cast<const HeadingItem*>(trackedItem)->hdg;
  if (level >= HPSIZE) {
    cameraPitch =
        eventItem != nullptr
            ? cam::kTrackEventPitch
            : static_cast<UWord>(static_cast<const HeadingPitchItem*>(trackedItem)->pitch);
  }
  viewer.World = trackedItem->World;
}

void ViewPoint::ChasePlacement() {
  PlaceAtItemWithAngles();
  if (trackedItem == nullptr || trackedItem->Status.size < MOVINGSIZE) return;
  const auto* moving = static_cast<const MovingItem*>(trackedItem);
  if (moving->World.Y - GetLandscapeHooks().groundLevelAt(moving->World) <= kGroundClearance) {
    return;
  }
  if (moving->vel_x == 0 && moving->vel_y == 0 && moving->vel_z == 0) return;
  const double horizontal = std::hypot(static_cast<double>(moving->vel_x), moving->vel_z);
  cameraHeading = cam::ToAngle(std::atan2(static_cast<double>(moving->vel_x), moving->vel_z));
  cameraPitch = cam::ToAngle(std::atan2(static_cast<double>(moving->vel_y), horizontal));
}

void ViewPoint::SyncFrameCopy() {
  if (current == nullptr) return;
  frameCopy.range = current->range;
  frameCopy.heading = current->heading;
  frameCopy.pitch = current->pitch;
  frameCopy.roll = current->roll;
}

void ViewPoint::ApplyHeadOffsets() {
  if (turntable != 0 || current == nullptr) return;
  if (cam::HeadTrackerActive() && !TLX_Values.NO_OUTSIDE_TRACKIR) {
    cameraHeading = static_cast<UWord>(cameraHeading + headDeltaHeading + axisPan);
    cameraPitch = static_cast<UWord>(cameraPitch + headDeltaPitch + axisPitch);
    cameraRoll = static_cast<UWord>(cameraRoll + axisRoll);
  } else {
    // The axes turn the outside camera.
    current->heading = static_cast<UWord>(current->heading - (headDeltaHeading + axisPan));
    current->pitch = static_cast<UWord>(current->pitch - (headDeltaPitch + axisPitch));
    frameCopy.heading = current->heading;
    frameCopy.pitch = current->pitch;
  }
  cameraHeading = static_cast<UWord>(cameraHeading + frameCopy.heading);
  cameraPitch = static_cast<UWord>(cameraPitch + frameCopy.pitch);
  cameraRoll = static_cast<UWord>(cameraRoll + frameCopy.roll);
}

void ViewPoint::ReversedHeadOffsets() {
  if (turntable != 0 || current == nullptr) return;
  current->heading = static_cast<UWord>(current->heading - (headDeltaHeading + axisPan));
  current->pitch = static_cast<UWord>(current->pitch + (headDeltaPitch + axisPitch));
  frameCopy.heading = current->heading;
  frameCopy.pitch = current->pitch;
  cameraHeading = static_cast<UWord>(cameraHeading - frameCopy.heading);
  cameraPitch = static_cast<UWord>(cameraPitch - frameCopy.pitch);
  cameraRoll = static_cast<UWord>(cameraRoll - frameCopy.roll);
}

void ViewPoint::PlaceExternalCamera() {
  if (trackedItem == nullptr || current == nullptr) return;
  if (trackedItem->shape == cam::kNoShape) {
    minRange = cam::kNoShapeMinRange;
    maxRange = cam::kNoShapeMaxRange;
  } else {
    // The header keeps the radius in units of 16.
    const double radius =
        static_cast<double>(shape_headers::GetShapeData(trackedItem->shape)->size);
    minRange = static_cast<SLong>(radius * 16 * TLX_Values.External_View_Starting_Distance);
    maxRange = static_cast<SLong>(minRange * TLX_Values.External_View_Zoom_Distance);
  }
  const SLong maxUsed = std::min(maxRange, cam::kMaxRangeUsed);
  const SLong range = std::clamp(frameCopy.range + axisZoom, minRange, std::max(minRange, maxUsed));
  current->range = range;
  frameCopy.range = range;

  // Back from the item along the look direction.
  const cam::Axes look = cam::MakeAxes(viewer.hdg, viewer.pitch, 0);
  const Coords3D at = viewer.World;
  viewer.World.X = at.X - static_cast<SLong>(std::lround(range * look.forward.x));
  viewer.World.Y = at.Y - static_cast<SLong>(std::lround(range * look.forward.y));
  viewer.World.Z = at.Z - static_cast<SLong>(std::lround(range * look.forward.z));

  // Below the light viewer's ceiling while its panel shows; a ceiling of 0 is none (nothing sets
  // it yet, and taking 0 as a height would pull every camera down to sea level).
  if (viewerPanelShown && viewerPanelCeiling != 0 && viewer.World.Y > viewerPanelCeiling) {
    const double dy = static_cast<double>(viewer.World.Y) - at.Y;
    if (dy > 0) {
      const double f = (static_cast<double>(viewerPanelCeiling) - at.Y) / dy;
      viewer.World.X = at.X + static_cast<SLong>(std::lround((viewer.World.X - at.X) * f));
      viewer.World.Y = viewerPanelCeiling;
      viewer.World.Z = at.Z + static_cast<SLong>(std::lround((viewer.World.Z - at.Z) * f));
      current->range = cam::Distance(viewer.World, at) - 1000;
    }
  }
  const SLong floor = GetLandscapeHooks().groundLevelAt(viewer.World) + kGroundClearance;
  viewer.World.Y = std::max(viewer.World.Y, floor);
}

UWord ViewPoint::SmoothAngle(SWord difference, UWord angle) const {
  const SLong average = averageMilliseconds != 0 ? static_cast<SLong>(averageMilliseconds) * 2
                                                 : static_cast<SLong>(frameMilliseconds);
  SLong step = std::min(static_cast<SLong>(frameMilliseconds), average) * 32;
  const SLong size = std::abs(static_cast<SLong>(difference));
  // The window comes from "ExternalView.cfg": any positive size, so no integer product.
  const double near = std::max<double>(1.0, static_cast<double>(mouseDelay)) * 4096.0;
  if (target == nullptr && size < near) {
    step = static_cast<SLong>(std::lround(static_cast<double>(step) * size / near));
  }
  if (size > 0x4000) step *= 2;
  step = std::min(step, size);
  return static_cast<UWord>(angle + (difference < 0 ? -step : step));
}

void ViewPoint::ApplyCameraAngles() {
  if (state.smoothing == 0) {
    smoothHeading = cameraHeading;
    smoothPitch = cameraPitch;
  } else {
    smoothHeading = SmoothAngle(static_cast<SWord>(cameraHeading - smoothHeading), smoothHeading);
    smoothPitch = SmoothAngle(static_cast<SWord>(cameraPitch - smoothPitch), smoothPitch);
  }
  smoothRoll = cameraRoll;
  UWord heading = smoothHeading;
  UWord pitch = smoothPitch;
  UWord roll = smoothRoll;
  const SLong p = cam::Signed(pitch);
  if (p > 0x4000 || p < -0x4000) {
    pitch = static_cast<UWord>(0x8000 - pitch);
    heading = static_cast<UWord>(heading + 0x8000);
    roll = static_cast<UWord>(roll + 0x8000);
  }
  viewer.hdg = static_cast<Angles>(cam::Neg(heading));
  viewer.pitch = static_cast<Angles>(cam::Neg(pitch));
  viewer.roll = static_cast<Angles>(cam::Neg(roll));
}

void ViewPoint::CockpitHeadView() {
  if (turntable != 0 || current == nullptr) return;
  CameraRecord& rec = *current;
  // No gunner station is manned from the cockpit view yet, so the gun-locked view of
  // LOCK_GUNNER_VIEW_TO_GUN does not arise.
  const SLong limit = cam::HeadingLimit(maxPanHeading, narrowing, headFactor);
  const SLong up = cam::Signed(maxPitchUp);
  const SLong down = cam::Signed(maxPitchDown);
  if (cam::HeadTrackerActive() && savedStickyRoutine == nullptr) {
    rec.heading =
        static_cast<UWord>(std::clamp(cam::Signed(static_cast<UWord>(axisPan)), -limit, limit));
    rec.pitch =
        static_cast<UWord>(std::clamp(cam::Signed(static_cast<UWord>(axisPitch)), down, up));
    rec.roll = static_cast<UWord>(axisRoll);
  } else {
    const SLong heading = cam::Signed(static_cast<UWord>(rec.heading + axisPan));
    if (heading >= -limit && heading <= limit) {
      rec.heading = static_cast<UWord>(heading);
    } else {
      rec.heading = static_cast<UWord>(heading < 0 ? -limit : limit);
    }
    rec.pitch = static_cast<UWord>(
        std::clamp(cam::Signed(static_cast<UWord>(rec.pitch + axisPitch)), down, up));
  }
  // The head turned with the aircraft.
  UWord h = 0, p = 0, r = 0;
  if (trackedItem != nullptr) cam::LevelAngles(trackedItem, h, p, r);
  UWord lookH = 0, lookP = 0, lookR = 0;
  cam::Combine(h, p, r, rec.heading, rec.pitch, lookH, lookP, lookR);
  cameraHeading = cam::Neg(lookH);
  cameraPitch = cam::Neg(lookP);
  cameraRoll = cam::Neg(static_cast<UWord>(lookR + rec.roll));
}

void ViewPoint::TargetBearing(UWord& bearing, UWord& elevation) const {
  bearing = elevation = 0;
  if (trackedItem == nullptr || target == nullptr) return;
  UWord h = 0, p = 0, r = 0;
  cam::LevelAngles(trackedItem, h, p, r);
  const cam::Axes body = cam::MakeAxes(h, p, r);
  const cam::Vec d{static_cast<double>(target->World.X) - trackedItem->World.X,
                   static_cast<double>(target->World.Y) - trackedItem->World.Y,
                   static_cast<double>(target->World.Z) - trackedItem->World.Z};
  const double x = cam::Dot(d, body.right);
  const double y = cam::Dot(d, body.up);
  const double z = cam::Dot(d, body.forward);
  bearing = cam::ToAngle(std::atan2(x, z));
  elevation = cam::ToAngle(std::atan2(y, std::hypot(x, z)));
}

void ViewPoint::BreakPadlock() {
  lastEyeHeading = 0;
  lastEyePitch = 0;
  state.mode = VIEWMODE_COCKPIT;
  SetupCockpit();
  CockpitCamera();
}

// --- set-ups
// --------------------------------------------------------------------------------------

void ViewPoint::SetupPadlock() {
  // An event camera holds the view: the views at the pilot's eye wait until it lets go.
  if (eventLock) return;
  outsideState = 0;
  inCockpit = 1;
  if (target != nullptr && !TargetLost()) {
    current = &Records().padlock;
    cameraRoutine = &ViewPoint::PadlockCamera;
  } else {
    current = &Records().cockpit;
    cameraRoutine = &ViewPoint::CockpitCamera;
  }
}

void ViewPoint::SetupCockpit() {
  if (eventLock) return;
  if (GetNetHooks().isPlayback()) {
    state.mode = VIEWMODE_NO_COCKPIT;
    SetupNoCockpit();
    return;
  }
  HandBackAutopilot();
  current = &Records().cockpit;
  cameraRoutine = &ViewPoint::CockpitCamera;
  inCockpit = 1;
}

void ViewPoint::SetupOutsideTarget() {
  if (target == nullptr || TargetLost()) {
    state.mode = VIEWMODE_TRACK;
    SetupTrack();
    return;
  }
  current = &Records().outsideTarget;
  cameraRoutine = &ViewPoint::OutsideTargetCamera;
  inCockpit = 0;
}

void ViewPoint::SetupTrack() {
  current = &Records().track;
  cameraRoutine = &ViewPoint::TrackCamera;
  inCockpit = 0;
}

void ViewPoint::SetupReversePadlock() {
  current = &Records().reversePadlock;
  cameraRoutine = &ViewPoint::ReversePadlockCamera;
  inCockpit = 0;
}

void ViewPoint::SetupSatellite() {
  current = &Records().satellite;
  cameraRoutine = &ViewPoint::SatelliteCamera;
  inCockpit = 0;
}

void ViewPoint::SetupNearSatellite() {
  current = &Records().nearSatellite;
  cameraRoutine = &ViewPoint::SatelliteCamera;
  inCockpit = 0;
}

void ViewPoint::SetupChase() {
  current = &Records().chase;
  cameraRoutine = &ViewPoint::ChaseCamera;
  trackedItem = viewedItem;
  mapFlags &= ~1;
  mapShown = 0;
  savedStickyRoutine = nullptr;
  inCockpit = 0;
  // The camera flies on at the item's speed along its own heading and pitch.
  SLong speed = 0;
  if (viewedItem != nullptr && viewedItem->Status.size >= MOVINGSIZE) {
    speed = static_cast<const MovingItem*>(viewedItem)->vel_;
  }
  double sinH = 0, cosH = 0, sinP = 0, cosP = 0;
  Math_Lib.SinCosF(viewer.hdg, sinH, cosH);
  Math_Lib.SinCosF(static_cast<SWord>(viewer.pitch), sinP, cosP);
  const double horizontal = speed * cosP;
  viewer.vel_y = static_cast<SLong>(speed * sinP);
  viewer.vel_x = static_cast<SLong>(horizontal * sinH);
  viewer.vel_z = static_cast<SLong>(horizontal * cosH);
  viewer.vel_ = speed;
}

void ViewPoint::SetupNoCockpit() {
  if (eventLock) return;
  HandBackAutopilot();
  current = &Records().noCockpit;
  cameraRoutine = &ViewPoint::NoCockpitCamera;
  inCockpit = 0;
}

void ViewPoint::SetupMap() {
  current = &Records().map;
  cameraRoutine = &ViewPoint::MapCamera;
  mapFlags |= 1;
  inCockpit = 0;
}

// --- camera routines
// ------------------------------------------------------------------------------

void ViewPoint::TrackCamera() {
  TrackPlacement();
  cameraHeading = cam::Neg(cameraHeading);
  cameraPitch = cam::Neg(cameraPitch);
  cameraRoll = cam::Neg(cameraRoll);
  SyncFrameCopy();
  ApplyHeadOffsets();
  ApplyCameraAngles();
  PlaceExternalCamera();
  Wobble();
}

void ViewPoint::SatelliteCamera() {
  PlaceAtItem();
  SyncFrameCopy();
  ApplyHeadOffsets();
  ApplyCameraAngles();
  PlaceExternalCamera();
}

void ViewPoint::NoCockpitCamera() {
  PlaceAtItemWithAngles();
  cameraHeading = cam::Neg(cameraHeading);
  cameraPitch = cam::Neg(cameraPitch);
  cameraRoll = cam::Neg(cameraRoll);
  const SLong smoothing = state.smoothing;
  state.smoothing = 0;
  ApplyCameraAngles();
  state.smoothing = smoothing;
}

void ViewPoint::MapCamera() {
  PlaceAtItem();
  viewer.World.Y = cam::kMapHeight;
  SyncFrameCopy();
  ApplyHeadOffsets();
  const SLong smoothing = state.smoothing;
  state.smoothing = 0;
  ApplyCameraAngles();
  state.smoothing = smoothing;
}

void ViewPoint::ChaseCamera() {
  ChasePlacement();
  if (viewCountdown > 0 && current != nullptr) {
    CameraRecord& rec = *current;
    const SLong ms = static_cast<SLong>(frameMilliseconds);
    const SQuad countdown = viewCountdown;
    // The range: at least the frame milliseconds a frame, never past its default.
    const SLong rangeLeft = rec.defaultRange - rec.range;
    SLong rangeStep = static_cast<SLong>(ms * static_cast<SQuad>(rangeLeft) / countdown);
    if (std::abs(rangeStep) < ms) rangeStep = rangeLeft < 0 ? -ms : ms;
    if (std::abs(rangeStep) > std::abs(rangeLeft)) rangeStep = rangeLeft;
    rec.range += rangeStep;
    const SLong headingLeft = cam::Signed(static_cast<UWord>(rec.defaultHeading - rec.heading));
    rec.heading =
        static_cast<UWord>(rec.heading + ms * static_cast<SQuad>(headingLeft) / countdown);
    const SLong pitchLeft = cam::Signed(static_cast<UWord>(rec.defaultPitch - rec.pitch));
    rec.pitch = static_cast<UWord>(rec.pitch + ms * static_cast<SQuad>(pitchLeft) / countdown);
    viewCountdown -= ms;
    if (viewCountdown <= 0) {
      viewCountdown = 0;
      GetSoundHooks().resetSoundState();
    }
  }
  cameraHeading = cam::Neg(cameraHeading);
  cameraPitch = cam::Neg(cameraPitch);
  cameraRoll = cam::Neg(cameraRoll);
  SyncFrameCopy();
  ApplyHeadOffsets();
  ApplyCameraAngles();
  PlaceExternalCamera();
  Wobble();
}

void ViewPoint::OutsideTargetCamera() {
  if (eventLock && current == &Records().objectView) ResetCameraRecord();
  if (trackedItem == nullptr) return;
  if (target == nullptr || TargetLost()) {
    state.mode = VIEWMODE_TRACK;
    SetupTrack();
    readouts.padlockItem = nullptr;
    TrackCamera();
    return;
  }
  if (cam::HeadTrackerActive() && !cam::HeadTrackerPadlockOverride(padlockOverride)) {
    TrackCamera();
    return;
  }
  UWord heading = 0, pitch = 0, roll = 0;
  const SLong range = cam::Distance(trackedItem->World, target->World);
  if (range < cam::kTargetNear) {
    cam::LevelAngles(trackedItem, heading, pitch, roll);
  } else {
    cam::LookAngles(trackedItem->World, target->World, heading, pitch);
  }
  cameraHeading = cam::Neg(heading);
  cameraPitch = cam::Neg(pitch);
  cameraRoll = 0;
  viewer.World = trackedItem->World;
  SyncFrameCopy();
  ApplyHeadOffsets();
  ApplyCameraAngles();
  PlaceExternalCamera();
  // The read-out: range, bearing from the item's heading, height difference.
  UWord itemHeading = 0, itemPitch = 0, itemRoll = 0;
  cam::LevelAngles(trackedItem, itemHeading, itemPitch, itemRoll);
  UWord bearing = 0, elevation = 0;
  cam::LookAngles(trackedItem->World, target->World, bearing, elevation);
  readouts.padlockItem = target;
  readouts.padlockRange = range;
  readouts.padlockBearing = static_cast<UWord>(bearing - itemHeading);
  readouts.padlockElevation = elevation;
  readouts.padlockHeight = target->World.Y - trackedItem->World.Y;
}

void ViewPoint::ReversePadlockCamera() {
  if (trackedItem == nullptr) return;
  if (target == nullptr || TargetLost() ||
      (cam::HeadTrackerActive() && !cam::HeadTrackerPadlockOverride(padlockOverride)) ||
      target->Status.size != AIRSTRUCSIZE) {
    state.mode = VIEWMODE_TRACK;
    SetupTrack();
    TrackCamera();
    return;
  }
  UWord heading = 0, pitch = 0, roll = 0;
  if (cam::Distance(target->World, trackedItem->World) < cam::kReverseNear) {
    cam::LevelAngles(target, heading, pitch, roll);
  } else {
    cam::LookAngles(target->World, trackedItem->World, heading, pitch);
  }
  cameraHeading = cam::Neg(heading);
  cameraPitch = cam::Neg(pitch);
  cameraRoll = 0;
  viewer.World = target->World;
  SyncFrameCopy();
  ApplyHeadOffsets();
  ApplyCameraAngles();
  PlaceExternalCamera();
}

void ViewPoint::CockpitCamera() {
  PlaceAtItemWithAngles();
  // The eye point of the manned position: the shapes carry no eye points yet, so the eye is at
  // the item's own position.
  cameraHeading = cam::Neg(cameraHeading);
  cameraPitch = cam::Neg(cameraPitch);
  cameraRoll = cam::Neg(cameraRoll);
  SyncFrameCopy();
  CockpitHeadView();
  if (restorePending && current != nullptr) {
    current->heading = lastEyeHeading;
    current->pitch = lastEyePitch;
  }
  const SLong smoothing = state.smoothing;
  state.smoothing = 0;
  ApplyCameraAngles();
  state.smoothing = smoothing;
  if (current != nullptr) {
    lastEyeHeading = current->heading;
    lastEyePitch = current->pitch;
  }
}

void ViewPoint::PadlockCamera() {
  inCockpit = 1;
  if (trackedItem == nullptr) return;
  if (target == nullptr || TargetLost()) {
    state.mode = VIEWMODE_COCKPIT;
    SetupCockpit();
    readouts.padlockItem = nullptr;
    CockpitCamera();
    return;
  }
  PlaceAtItemWithAngles();
  UWord bearing = 0, elevation = 0;
  TargetBearing(bearing, elevation);
  readouts.padlockItem = target;
  readouts.padlockRange = cam::Distance(trackedItem->World, target->World);
  readouts.padlockBearing = bearing;
  readouts.padlockElevation = elevation;
  readouts.padlockHeight = target->World.Y - trackedItem->World.Y;
  if (cam::HeadTrackerActive() && !cam::HeadTrackerPadlockOverride(padlockOverride)) {
    CockpitCamera();
  } else if (cam::Preference(cam::kAutoExternal)) {
    AutoExternalPadlock();
  } else {
    PlainPadlock();
  }
}

namespace {
namespace cam {

// The eye angles turned with the aircraft and given to the viewer with smoothing off; the roll
// is the combined one with KAV_PADLOCKFIX, the aircraft's own otherwise.
void ApplyEyeAngles(ViewPoint& v) {
  UWord h = 0, p = 0, r = 0;
  LevelAngles(v.trackedItem, h, p, r);
  UWord lookH = 0, lookP = 0, lookR = 0;
  Combine(h, p, r, v.eyeHeading, v.eyePitch, lookH, lookP, lookR);
  v.cameraHeading = Neg(lookH);
  v.cameraPitch = Neg(lookP);
  v.cameraRoll = Neg(TLX_Values.KAV_PADLOCKFIX ? lookR : r);
  const SLong smoothing = v.state.smoothing;
  v.state.smoothing = 0;
  v.ApplyCameraAngles();
  v.state.smoothing = smoothing;
  v.lastEyeHeading = v.eyeHeading;
  v.lastEyePitch = v.eyePitch;
}

}  // namespace cam
}  // namespace

void ViewPoint::PlainPadlock() {
  UWord h = 0, e = 0;
  TargetBearing(h, e);
  if (e >= 0x4001 && e <= 62804) {
    // More than 15 degrees below the aircraft's plane.
    if (cam::Preference(cam::kPadlockWhenVisible) && e < 60075) {
      BreakPadlock();
      return;
    }
    e = 62805;
  } else if (h >= 0x4001 && h <= 0xbfff && e >= 11834 && e <= 0x3fff) {
    // Behind and high: over the top.
    SWord sin = 0, cos = 0;
    Math_Lib.SinCosLookup(h, sin, cos);
    e = static_cast<UWord>(0x4000 - ((((0x4000 - e) * cos) + 0x4000) >> 15));
    h = 0;
  } else if (h < 32769) {
    h = std::min(h, maxPanHeading);
  } else {
    h = std::max<UWord>(h, static_cast<UWord>(65354 - maxPanHeading));
  }
  if (restorePending) {
    eyeHeading = lastEyeHeading;
    eyePitch = lastEyePitch;
    restorePending = false;
  }
  const SLong ms = static_cast<SLong>(frameMilliseconds);
  const SLong headingLeft = std::abs(cam::Signed(static_cast<UWord>(h - eyeHeading)));
  eyeHeading = cam::TurnTowards(eyeHeading, h, ms * (headingLeft > 0x4000 ? 32 : 16));
  eyePitch = cam::TurnTowards(eyePitch, e, ms * 16);
  cam::ApplyEyeAngles(*this);
}

void ViewPoint::AutoExternalPadlock() {
  UWord h = 0, e = 0;
  TargetBearing(h, e);
  const SLong se = cam::Signed(e);
  bool reach = false;
  UWord goalHeading = h;
  UWord goalPitch = e;
  if (h >= 30948 && h <= 34588) {
    // Within 10 degrees of straight behind: only straight up reaches it.
    if (e == 0) {
      reach = true;
      goalHeading = static_cast<UWord>(h + 0x8000);
      goalPitch = 0x4000;
    }
  } else if (outsideState == 0) {
    const bool farRound = h > 0x6000 && h < 0xa000;
    reach = !farRound || (se >= 0 && se <= 12743);
    if (farRound) goalHeading = h < 0x8000 ? 0x6000 : 0xa000;
    if (se > 12743) goalPitch = 12743;
    if (se < -1820) goalPitch = 63716;
  } else {
    reach = std::abs(cam::Signed(h)) <= 5461 && std::abs(se) <= 5461;
    if (se < -1820) goalPitch = 63716;
  }
  if (cam::Preference(cam::kPadlockWhenVisible) &&
      (std::abs(cam::Signed(static_cast<UWord>(h - eyeHeading))) > 6372 ||
       std::abs(cam::Signed(static_cast<UWord>(e - eyePitch))) > 5461)) {
    BreakPadlock();
    return;
  }
  if (!reach) {
    outsideState = 1;
    inCockpit = 0;
    OutsideTargetCamera();
    return;
  }
  outsideState = 0;
  eyeHeading = goalHeading;
  eyePitch = goalPitch;
  cam::ApplyEyeAngles(*this);
}

void ViewPoint::InvalidCamera() {
  _Error.SetErrorLocation(cam::kSource, __LINE__).FatalError("Invalid view draw routine");
}
