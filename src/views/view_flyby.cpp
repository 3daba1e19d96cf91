// The fly-by camera (view mode 7): the camera waits ahead of the aircraft and a little to its
// right, the aircraft flies past it, then the view turns into the chase view. Also the camera
// shake that the outside cameras add after they have placed the camera.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "sim/host/view_3d.h"
#include "views/view_keys.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"

namespace {
namespace flyby {

// The fly-by camera stays this far above the ground; the shaken camera this far.
constexpr SLong kFlyByClearance = 150;
constexpr SLong kWobbleClearance = 175;
// Below this height the shake starts no new wave.
constexpr SLong kWobbleLowHeight = 1500;
// The chase view that follows the fly-by closes in over this many milliseconds.
constexpr SLong kChaseCountdown = 2000;
constexpr SLong kChaseRange = 50000;
// The move-out phase's duration when the file gives 0.
constexpr SLong kDefaultSetupDuration = 300;
// The fly-by sound: played once when the aircraft comes this close.
constexpr double kSoundRange = 25000;
constexpr SLong kSoundSide1 = 29594;
constexpr SLong kSoundOther = 29595;
constexpr SLong kStandardVolume = 128;

constexpr SLong kStatusWobble = 12;

// The fly-by phases.
constexpr SLong kMainPhase = 0;
constexpr SLong kSetupPhase = 1;
constexpr SLong kMoveOutPhase = 2;

void Angles3(const item* it, UWord& h, UWord& p) {
  h = p = 0;
  if (it == nullptr) return;
  if (it->Status.size >= HEADINGSIZE) h = static_cast<const HeadingItem*>(it)->hdg;
  if (it->Status.size >= HPSIZE) p = static_cast<const HeadingPitchItem*>(it)->pitch;
}

SLong RoundQ15(SLong a, SLong b, SLong d) {
  // (a x b x d) / 2^30 with a and b Q15, rounded to nearest.
  const double v = static_cast<double>(a) * b * d / (1073741824.0);
  return static_cast<SLong>(std::lround(v));
}

// The heading and pitch of the line from one point to another; far-apart points are brought
// into the arctangent's range first.
void Direction(const Coords3D& from, const Coords3D& to, UWord& heading, UWord& pitch) {
  SQuad dx = static_cast<SQuad>(to.X) - from.X;
  SQuad dy = static_cast<SQuad>(to.Y) - from.Y;
  SQuad dz = static_cast<SQuad>(to.Z) - from.Z;
  constexpr SQuad kLimit = 0x3fffffff;
  while (std::abs(dx) > kLimit || std::abs(dy) > kLimit || std::abs(dz) > kLimit) {
    dx /= 2;
    dy /= 2;
    dz /= 2;
  }
  heading = static_cast<UWord>(Math_Lib.ArcTan2(static_cast<SLong>(dx), static_cast<SLong>(dz)));
  const double horizontal = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz);
  pitch =
      static_cast<UWord>(Math_Lib.ArcTan2(static_cast<SLong>(dy), static_cast<SLong>(horizontal)));
}

// A coordinate from the file's offsets, which may be anything finite: kept in the world's type.
SLong ToCoordinate(double v) {
  return static_cast<SLong>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

double Distance(const Coords3D& a, const Coords3D& b) {
  const double dx = static_cast<double>(b.X) - a.X;
  const double dy = static_cast<double>(b.Y) - a.Y;
  const double dz = static_cast<double>(b.Z) - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The shake's own random numbers (xorshift): the shared generator must see the same draws on
// every machine, and the draw thread's frame rate differs between them.
UWord NextRandom(ULong& state) {
  ULong x = state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return static_cast<UWord>(x >> 16);
}

}  // namespace flyby
}  // namespace

void ViewPoint::FlyByPlacement(SLong d) {
  if (trackedItem == nullptr || current == nullptr) return;
  const Coords3D anchor = trackedItem->World;
  ReversedHeadOffsets();
  UWord itemHeading = 0, itemPitch = 0;
  flyby::Angles3(trackedItem, itemHeading, itemPitch);
  // -d of the file's most negative distance is out of range; its neighbour points the same way.
  const SLong back =
      d == std::numeric_limits<SLong>::min() ? std::numeric_limits<SLong>::max() : -d;
  const UWord h = static_cast<UWord>(
      static_cast<UWord>(Math_Lib.ArcTan2(externalView.LateralDisplacement, back)) - itemHeading);
  const SLong vertical = flyby::ToCoordinate(externalView.VerticalDisplacement);
  const UWord p = static_cast<UWord>(static_cast<UWord>(Math_Lib.ArcTan2(vertical, d)) + itemPitch);
  current->heading = h;
  current->pitch = p;
  SyncFrameCopy();
  viewer.World = anchor;
  viewer.hdg = static_cast<Angles>(h);
  viewer.pitch = static_cast<Angles>(p);
  PlaceExternalCamera();
  SWord sinH = 0, cosH = 0, sinP = 0, cosP = 0;
  Math_Lib.SinCosQ15(h, sinH, cosH);
  Math_Lib.SinCosQ15(p, sinP, cosP);
  // In doubles: the distance and offsets come from the file.
  double x = anchor.X + static_cast<double>(flyby::RoundQ15(sinH, cosP, d));
  double y = anchor.Y + std::round(static_cast<double>(sinP) * d / 32768.0);
  double z = anchor.Z - static_cast<double>(flyby::RoundQ15(cosH, cosP, d));
  Coords3D at{flyby::ToCoordinate(x), flyby::ToCoordinate(y), flyby::ToCoordinate(z)};
  y = std::max(y,
               static_cast<double>(GetLandscapeHooks().groundLevelAt(at)) + flyby::kFlyByClearance);
  x += externalView.WorldDeltaX;
  y += externalView.VerticalDisplacement;
  z += externalView.WorldDeltaZ;
  at = {flyby::ToCoordinate(x), flyby::ToCoordinate(y), flyby::ToCoordinate(z)};
  viewer.World = at;
  viewer.hdg = static_cast<Angles>(h);
  viewer.pitch = static_cast<Angles>(p);
  viewer.roll = static_cast<Angles>(0);
}

void ViewPoint::SetupFlyBy() {
  mapFlags &= ~1;
  mapShown = 0;
  trackedItem = viewedItem;
  current = &Records().flyBy;
  flyBySavedFov = current->fieldOfView;
  UWord itemHeading = 0, itemPitch = 0;
  flyby::Angles3(trackedItem, itemHeading, itemPitch);
  current->pitch = itemPitch;
  current->roll = 0;
  cameraRoutine = &ViewPoint::FlyByCamera;
  inCockpit = 0;
  if (externalView.DoInitialZoomOut != 0) {
    externalView.SetupForwardDivisor = std::max<SLong>(1, externalView.SetupForwardDivisor);
    flyByDistance = externalView.ForwardDisplacement / externalView.SetupForwardDivisor;
    viewCountdown = externalView.InitialPauseDuration;
    flyByPhase = flyby::kSetupPhase;
  } else {
    flyByDistance = externalView.ForwardDisplacement;
    viewCountdown = externalView.FlyByDuration;
    flyByPhase = flyby::kMainPhase;
  }
  FlyByPlacement(flyByDistance);
  CameraRecord& chase = Records().chase;
  chase.range = flyby::kChaseRange;
  chase.heading = chase.pitch = chase.roll = 0;
  flyBySoundPlayed = false;
}

void ViewPoint::FlyByCamera() {
  if (current == nullptr) return;
  // 1. The field of view drifts by the file's step; the record looks from the item to the camera.
  current->fieldOfView = static_cast<UWord>(current->fieldOfView + externalView.AdjustFOV);
  trackedItem = viewedItem;
  if (trackedItem == nullptr) return;
  UWord heading = 0, pitch = 0;
  flyby::Direction(trackedItem->World, viewer.World, heading, pitch);
  current->heading = heading;
  current->pitch = pitch;
  const double distance = flyby::Distance(trackedItem->World, viewer.World);

  // 2. The countdown; at its end the chase view takes over.
  const SLong ms = static_cast<SLong>(frameMilliseconds);
  if (viewCountdown > 0) viewCountdown -= ms;
  if (viewCountdown <= 0 && flyByPhase == flyby::kMainPhase) {
    GetSoundHooks().resetSoundState();
    current->fieldOfView = flyBySavedFov;
    target = nullptr;
    state.mode = VIEWMODE_CHASE;
    SetupChase();
    viewCountdown = flyby::kChaseCountdown;
    return;
  }

  // 3. Set-up: the camera travels with the aircraft at the initial distance.
  if (flyByPhase == flyby::kSetupPhase) {
    FlyByPlacement(flyByDistance);
    if (viewCountdown < 1) {
      flyByPhase = flyby::kMoveOutPhase;
      viewCountdown = externalView.FlyBySetupDuration;
    }
    return;
  }

  // 4. Move-out: the distance grows towards the full one.
  if (flyByPhase == flyby::kMoveOutPhase) {
    const SLong duration = externalView.FlyBySetupDuration != 0 ? externalView.FlyBySetupDuration
                                                                : flyby::kDefaultSetupDuration;
    const SLong full = externalView.ForwardDisplacement;
    // A frame longer than the move-out arrives; it never carries the camera past the distance.
    const SQuad left = static_cast<SQuad>(full) - flyByDistance;
    SQuad step = left * ms / duration;
    if (std::abs(step) > std::abs(left) || (step != 0 && (step < 0) != (left < 0))) step = left;
    flyByDistance = static_cast<SLong>(flyByDistance + step);
    FlyByPlacement(flyByDistance);
    if (viewCountdown < 0 || std::abs(static_cast<SQuad>(full) - flyByDistance) <= 10) {
      viewCountdown = externalView.FlyByDuration;
      flyByPhase = flyby::kMainPhase;
    }
    return;
  }

  // 5. Main phase: the camera stands; the aircraft flies past.
  if (externalView.TrackPlaneFlyby != 0) {
    // The engines are quiet until the aircraft's pass is heard.
    if (!flyBySoundPlayed) GetSoundHooks().stopEngineSounds(Persons2::PlayerSeenAC);
    ReversedHeadOffsets();
    UWord bearing = 0, elevation = 0;
    flyby::Direction(viewer.World, trackedItem->World, bearing, elevation);
    current->heading = static_cast<UWord>(-bearing - 0x8000);
    SyncFrameCopy();
    viewer.hdg = static_cast<Angles>(static_cast<UWord>(-current->heading - 0x8000));
    viewer.pitch = static_cast<Angles>(elevation);
    viewer.roll = static_cast<Angles>(0);
  }
  if (trackedItem->Status.size == AIRSTRUCSIZE && distance < flyby::kSoundRange &&
      !flyBySoundPlayed) {
    flyBySoundPlayed = true;
    const auto* aircraft = static_cast<const MobileItem*>(trackedItem);
    const SLong sample = aircraft->Nationality() == 1 ? flyby::kSoundSide1 : flyby::kSoundOther;
    GetSoundHooks().requestSound(sample, trackedItem, flyby::kStandardVolume, 0, 0, 0);
  }
}

void ViewPoint::Wobble() {
  if (Key_Tests.KeyPressed(view_keys::Bit(view_keys::TOGGLEWOBBLEVIEW))) {
    bool& on = view_keys::WobbleOn();
    on = !on;
    readouts.statusKind = flyby::kStatusWobble;
    readouts.statusValue = on ? 1 : 2;
  }
  if (!view_keys::WobbleOn()) return;
  SLong amplitude = wobbleAmplitude * static_cast<SLong>(frameMilliseconds) / 200;
  if (amplitude == 0) amplitude = 183;
  const SLong ground = GetLandscapeHooks().groundLevelAt(viewer.World);
  const bool running = !View3d::IsPaused(owner);
  SLong offsets[3] = {};
  for (int i = 0; i < 3; ++i) {
    WobbleGenerator& g = wobbleGenerators[i];
    if (g.angle < 0) {
      const SLong r1 = flyby::NextRandom(wobbleRandom);
      const SLong r2 = flyby::NextRandom(wobbleRandom);
      const SLong r3 = flyby::NextRandom(wobbleRandom);
      const SLong r4 = flyby::NextRandom(wobbleRandom);
      g.amplitude = (r1 ^ r2) * 60 / 0x8000;
      if (g.direction >= 0) {
        g.amplitude = -g.amplitude;
        g.direction = -1;
      } else {
        g.direction = 1;
      }
      g.step = ((r3 ^ r4) & 3) + 1;
      g.angle = 0;
      if (viewer.World.Y - ground < flyby::kWobbleLowHeight) g.amplitude = 0;
    }
    SWord sin = 0, cos = 0;
    Math_Lib.SinCosLookup(static_cast<UWord>(g.angle - 0x4000), sin, cos);
    offsets[i] = ((static_cast<SLong>(sin) + 0x7fff) * g.amplitude) >> 15;
    if (running) {
      g.angle = static_cast<SWord>(g.angle + std::max<SLong>((g.step * amplitude) >> 2, 1));
    }
  }
  viewer.World.X += offsets[0];
  viewer.World.Y += offsets[1];
  viewer.World.Z += offsets[2];
  viewer.World.Y = std::max(viewer.World.Y, ground + flyby::kWobbleClearance);
}
