// The crashes on the ground: once a dying or damaged aircraft has hit the ground or water, one of
// these handlers moves the wreck every frame until it lies still. Each is a small state machine
// over the step (bits 0-4 of ai.ManStep) that slides, slews, rolls and tips the wreck against the
// contact points of its shape (208 right and 209 left main wheel, 210 the nose underside, 211
// and 216 the fuselage points of the tumble, 212 nose, 213 tail, 214 left and 215 right wing
// tip), breaks its parts, throws up dirt, spray and bubbles and stops it.
//
// Every frame of every handler runs the death timer (on the ground) and marks the flight model
// crashed. Damage bytes the crash "destroys" go through the shape's damage stream
// (Engine3dHooks::updateDamageState); bytes it merely sets or raises are written directly.

#include <algorithm>
#include <cstdlib>

#include "core/math_lib.h"
#include "input/analogue.h"
#include "sim/common/anim_block.h"
#include "sim/damage/death_sequences.h"
#include "sim/transients/effect_launchers.h"
#include "sim/movement/manoeuvre_step.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_shared.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/surface_kind.h"

namespace {

using namespace aircraft_anim;
using manoeuvre_step::SetStep;
using manoeuvre_step::Step;
using sim_items::AsAircraft;
using sim_shared::GroundAt;
using sim_shared::kSprayAge;
using sim_shared::kSprayHeight;
using sim_shared::kTenDegrees;

// Contact points of the aircraft shapes.
enum ContactPoint : SLong {
  RIGHT_WHEEL = 208,
  LEFT_WHEEL = 209,
  NOSE_UNDER = 210,
  BELLY = 211,
  NOSE = 212,
  TAIL_END = 213,
  LEFT_TIP = 214,
  RIGHT_TIP = 215,
  TOP = 216,
};

// Flag byte 142: bit 6 marks a sliding wreck. Byte 115: the collapsed wheel is the left one.
constexpr int kFlags142 = 142;
constexpr UByte kSliding = 0x40;
constexpr int kLeftCollapse = 115;
// Head byte bit 6: the wreck lies under water.
constexpr UByte kSunk = 0x40;
// The prologue takes the ground under the point this far below the aircraft.
constexpr SLong kGroundProbe = 5000;
// The crash spray: above this speed, a puff 500 above the wreck, shape 387, life and age 450
// (kSprayHeight and kSprayAge of sim_shared.h).
constexpr SLong kSprayFrom = 50000;
constexpr ShapeNum kSprayShape = 387;
// Trails of a stopped wreck fade over 5 seconds.
constexpr SLong kTrailFade = 500;
// Rates per 100 cs: 10 (kTenDegrees of sim_shared.h) and 30 degrees, 45 degrees.
constexpr SLong kThirtyDegrees = 5461;
constexpr SLong kFortyFiveDegrees = 8192;
// Levels of the damage bytes.
constexpr UByte kBroken = 170;
constexpr UByte kGone = 255;
constexpr UByte kFrontCrushed = 254;
// Kind of the damage stream's walk for crash damage.
constexpr SLong kDamageKind = 4;

// ---- Skid ----
constexpr SLong kSkidBrake = 2500;
constexpr SLong kSkidRoll = 909;
constexpr SLong kSkidHeight = 100;
constexpr SLong kSinkStep = 10;
constexpr UWord kSinkTime = 1000;
constexpr SLong kBubbleSpread = 1000;
// ---- Roll ----
constexpr SLong kRollRate = 364;
constexpr int kLandShift = 4, kWaterShift = 10;
constexpr SLong kRollSpeedScale = 500000;
constexpr SLong kSettleRate = 183;
constexpr SLong kInvertedRoll = 30948;
constexpr UWord kInvertedPitch = 30948;
constexpr SLong kCameraCrashLanding = 3;
constexpr SLong kLandingStateCrashed = 7;
// ---- One wheel ----
constexpr SLong kOneWheelBrake = -1000;
constexpr SLong kSlewBrake = -5000;
constexpr UWord kSlewTime = 500;
constexpr SLong kSlewHeading = 0x6000;
// ---- Nose ----
constexpr UWord kNoseTime = 256;
constexpr SLong kPropellerScale = 128, kPropellerDiv = 200;
// ---- Flip ----
constexpr SLong kFlipPitchRate = 128;  // per centisecond
constexpr SLong kFlipBrake = -10000;
constexpr UWord kFlipSlideTime = 255;
// ---- Tumble ----
constexpr SLong kLiftScale = 5000;
constexpr SLong kMaxLift = 100000;
constexpr double kGravity = 980.6;
constexpr double kDragFactor = 4e-7;
constexpr double kTumbleRate = 0.0025;
constexpr SLong kSettleBrake = -5000;
constexpr UWord kSettleTime = 500;
constexpr SLong kMinSine = 1638;
// Force-feedback slot of an impact, and its directions (hundredths of a degree).
constexpr int kImpactEffect = 5;

// An angle as a signed 16-bit value.
SLong AsSignedAngle(SLong angle) {
  return static_cast<SWord>(static_cast<UWord>(angle));
}
Angles Angle(SLong value) {
  return ANGLES(value);
}

// Moves a signed angle by at most step toward the target.
Angles Toward(Angles from, SLong target, SLong step) {
  const SLong now = AsSignedAngle(from);
  if (now < target) return Angle(std::min(now + step, target));
  if (now > target) return Angle(std::max(now - step, target));
  return from;
}

// A rate per 100 cs for one frame.
SLong PerFrame(SLong per100) {
  return per100 * FrameTime() / 100;
}

bool OneIn64() {
  return Math_Lib.rnd(64) == 0;
}

bool OnWater(const Coords3D& point) {
  SLong surface = 0;
  GetLandscapeHooks().groundLevelWithSurface(point, surface);
  return surface_kind::IsWater(surface & surface_kind::TYPE_BITS);
}

// The world position of a contact point; the item's position when its shape has none.
Coords3D ContactPosition(AirStruc& a, SLong point) {
  Coords3D at = a.World;
  GetEngine3dHooks().findLauncher(&a, point, at);
  return at;
}

// The lowest of the points (the first of equals).
SLong Lowest(const SLong* points, const Coords3D* at, int n, Coords3D& lowest) {
  int best = 0;
  for (int i = 1; i < n; ++i) {
    if (at[i].Y < at[best].Y) best = i;
  }
  lowest = at[best];
  return points[best];
}

// Moves the wreck up or down so that the point rests on the ground.
void RestOn(AirStruc& a, const Coords3D& point, SLong ground) {
  a.World.Y += ground - point.Y;
}

void Damage(AirStruc& a, int part, UByte level) {
  if (UByte* byte = anim_block::ByteAt(a, part)) {
    GetEngine3dHooks().updateDamageState(&a, &a, byte, level, kDamageKind, 0);
  }
}
void Raise(AirStruc& a, int part, UByte level) {
  if (Byte(a, part) < level) SetByte(a, part, level);
}
void SetFlag142(AirStruc& a, bool on) {
  const UByte b = Byte(a, kFlags142);
  SetByte(a, kFlags142, static_cast<UByte>(on ? (b | kSliding) : (b & ~kSliding)));
}

void ZeroVelocity(AirStruc& a) {
  a.vel_ = 0;
  a.vel_x = 0;
  a.vel_y = 0;
  a.vel_z = 0;
}

// Slows the wreck; a wreck never brakes into reverse.
void Brake(AirStruc& a, SLong acceleration) {
  a.Accelerate(acceleration);
  if (a.vel_ < 0) a.vel_ = 0;
}

// Velocity along a direction (level), then the move.
void MoveAlong(AirStruc& a, SLong direction) {
  double s, c;
  Math_Lib.SinCos(Angle(direction), s, c);
  a.vel_x = static_cast<SLong>(a.vel_ * s);
  a.vel_y = 0;
  a.vel_z = static_cast<SLong>(a.vel_ * c);
  MoveByVelocity(a);
}

// The horizontal velocity follows a new speed; the wreck moves over the ground only.
void RescaleAndSlide(AirStruc& a, SLong before) {
  if (before > 0) {
    const double k = static_cast<double>(a.vel_) / before;
    a.vel_x = static_cast<SLong>(a.vel_x * k);
    a.vel_z = static_cast<SLong>(a.vel_z * k);
  } else {
    a.vel_x = 0;
    a.vel_z = 0;
  }
  const SQuad ft = FrameTime();
  a.World.X += static_cast<SLong>(a.vel_x * ft / 10000);
  a.World.Z += static_cast<SLong>(a.vel_z * ft / 10000);
  a.uniqueID.loadflag = 1;
}

void CrashSpray(AirStruc& a, World& world) {
  if (a.vel_ > kSprayFrom)
    LaunchExplodePuff(&a, world, kSprayHeight, kSprayShape, kSprayAge, kSprayAge);
}

void HalveEngines(AirStruc& a) {
  a.fly.enginespeed = static_cast<SWord>(a.fly.enginespeed / 2);
  a.fly.enginespeed2 = static_cast<SWord>(a.fly.enginespeed2 / 2);
}

void FeedEngineSound(AirStruc& a) {
  if (&a != Persons2::PlayerSeenAC) return;
  const SLong top = a.classtype != nullptr ? a.classtype->MaxRPM() : 0;
  const SLong rate = a.fly.enginespeed;
  const SLong scaled = top > 0 ? std::clamp<SLong>(rate * 255 / top, 0, 255) : 0;
  GetSoundHooks().updateEngineSound(&a, scaled, rate, a.vel_);
}

// The prologue of the one-wheel, nose, flip and tumble crashes: the ground under the point 5000
// below the wreck (the probe held at sea level for a wreck lower than that: the ground there is
// still the ground under it, and taking 0 instead would sink a wreck on low land to sea level),
// the engines running down.
SLong Prologue(AirStruc& a) {
  const SLong probe = std::max<SLong>(a.World.Y - kGroundProbe, 0);
  const SLong ground = GroundAt({a.World.X, probe, a.World.Z});
  HalveEngines(a);
  FeedEngineSound(a);
  return ground;
}

// What every frame of a crash ends with.
void Epilogue(AirStruc& a) {
  if (a.fly.pModel != nullptr) a.fly.pModel->crashed = 1;
  DeathTimer(a, false);
}

// The countdown left after this frame, never below 0.
SLong CountDown(AirStruc& a) {
  return std::max<SLong>(ManoeuvreTimeLeft(a), 0);
}

// ---- Skid ----

void SkidMotion(AirStruc& a, World& world) {
  a.vel_ -= kSkidBrake;
  const SLong roll = AsSignedAngle(a.roll);
  a.roll = Toward(a.roll, roll >= 0 ? kSkidRoll : -kSkidRoll, 1);
  a.pitch =
      Angle(AsSignedAngle(a.pitch) > 0 ? AsSignedAngle(a.pitch) - 1 : AsSignedAngle(a.pitch) + 1);
  // A wing down slews the wreck: a negative roll, read unsigned, turns it about 64 a frame.
  a.hdg = Angle(a.hdg + static_cast<UWord>(a.roll) / 1000);
  a.CalcVelXYZ();
  MoveByVelocity(a);
  SLong surface = 0;
  a.World.Y = GetLandscapeHooks().groundLevelWithSurface(a.World, surface) + kSkidHeight;
  surface &= surface_kind::TYPE_BITS;
  if (a.vel_ > 0) return;
  // Stopped: nothing is left of the speed.
  ZeroVelocity(a);
  if (surface_kind::IsWater(surface)) {
    SetStep(a, 2);
    LaunchBubbles(&a, world, kBubbleSpread);
    a.SetTimer(kSinkTime);
  } else {
    SetStep(a, 3);
  }
}

void SkidStop(AirStruc& a) {
  GetEngine3dHooks().stopItemTrails(&a, kTrailFade, false);
  a.SetMoveCode(AUTO_NOPPILOT);
}

// ---- Roll ----

// The roll over the broken wing once the wreck has stopped: the death time drives it.
void RollOver(AirStruc& a, World& world) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  if (&a == Manual_Pilot.ControlledAC2) {
    if (Transient_Manager.GetViewPoint() != nullptr) {
      GetViewsHooks().eventCameraCut(kCameraCrashLanding);
    }
    GetSoundHooks().stopEngineSounds(&a);
  }
  engine.stopItemTrails(&a, kTrailFade, false);
  SetFlag142(a, false);
  // The step grows with the death time; it stops at the resting roll, for a step past it (late
  // in a death, or once the timer is done at 0x8000) would wrap the roll round and leave the
  // wreck turning over and over.
  const SLong t = a.fly.pModel != nullptr ? a.fly.pModel->deathtimer : 0;
  const SLong step = t * kSettleRate;
  const SLong roll = AsSignedAngle(a.roll);
  bool arrived;
  if (Byte(a, RIGHTWINGIN) == kGone && roll < 0x2000) {
    arrived = roll <= 0;
    if (!arrived) a.roll = Toward(a.roll, 0, step);
  } else if (Byte(a, LEFTWINGIN) == kGone && roll > -0x2000) {
    arrived = roll >= 0;
    if (!arrived) a.roll = Toward(a.roll, 0, step);
  } else {
    arrived = roll <= -kInvertedRoll;
    if (!arrived) a.roll = Toward(a.roll, -kInvertedRoll, step);
  }
  if (arrived && static_cast<UWord>(a.pitch) >= kInvertedPitch) {
    LaunchDirtMedium(&a, world);
    a.SetMoveCode(AUTO_NOPPILOT);
    if (&a == Manual_Pilot.ControlledAC2) PlayerLandingState = kLandingStateCrashed;
  }
}

// ---- One wheel ----

struct Side {
  SLong wheel;
  SLong tip;
  int wheelByte;
  int wingByte;
  SLong sign;  // of the roll toward this side and of the slew
};

// The side of the collapsed wheel.
Side CollapsedSide(const AirStruc& a) {
  if (Byte(a, kLeftCollapse) != 0) return {LEFT_WHEEL, LEFT_TIP, LEFTWHEEL, LEFTWINGOUT, -1};
  return {RIGHT_WHEEL, RIGHT_TIP, RIGHTWHEEL, RIGHTWINGOUT, 1};
}

SLong AircraftDeckAngle(const AirStruc& a) {
  Angles deck = ANGLES_0Deg;
  if (a.classtype != nullptr) a.classtype->DeckAngle(deck);
  return AsSignedAngle(deck);
}

void PitchToDeck(AirStruc& a) {
  a.pitch = Toward(a.pitch, AircraftDeckAngle(a), PerFrame(kTenDegrees));
}

void OneWheelSlew(AirStruc& a, World& world, const Side& side, SLong ground) {
  PitchToDeck(a);
  Brake(a, kSlewBrake);
  RestOn(a, ContactPosition(a, side.wheel), ground);
  const SLong rollStep = PerFrame(kTenDegrees);
  if (ContactPosition(a, side.tip).Y > ground) {
    a.roll = Angle(a.roll + side.sign * rollStep);
  } else {
    a.roll = Angle(a.roll - side.sign * rollStep);
    SetByte(a, side.wheelByte, kGone);
    Raise(a, side.wingByte, kBroken);
    if (side.sign > 0 && OneIn64()) {
      LaunchHitGrass(&a, world, GroundAt(ContactPosition(a, side.wheel)));
    }
  }
  const SLong left = CountDown(a);
  const SLong k = kSlewTime - left;
  a.hdg = Angle(a.ai.crashheading + side.sign * (k * kSlewHeading / kSlewTime));
  const SLong direction = a.ai.crashheading + side.sign * (k * kFortyFiveDegrees / kSlewTime);
  a.vel_ = static_cast<SLong>(SQuad{left} * a.ai.crashspeed / kSlewTime);
  MoveAlong(a, direction);
  if (left <= 0) {
    SetStep(a, 3);
    SetFlag142(a, false);
  }
}

// ---- Nose and flip ----

// Puts the lower of the two main wheels on the ground and rolls toward it (down when the left
// is the lower).
void NoseWheels(AirStruc& a, SLong ground) {
  const Coords3D right = ContactPosition(a, RIGHT_WHEEL);
  const Coords3D left = ContactPosition(a, LEFT_WHEEL);
  const bool leftLower = left.Y < right.Y;
  RestOn(a, leftLower ? left : right, ground);
  const SLong step = PerFrame(kThirtyDegrees);
  a.roll = Angle(a.roll + (leftLower ? -step : step));
}

void RestLowest(AirStruc& a, const SLong* points, int n, SLong ground) {
  Coords3D at[4];
  for (int i = 0; i < n; ++i) at[i] = ContactPosition(a, points[i]);
  Coords3D lowest;
  Lowest(points, at, n, lowest);
  RestOn(a, lowest, ground);
}

// Tilts one angle of the wreck by the step toward the pose in which the two points lie equally
// low (by +step when the first is the lower, else by -step). A step that leaves the points
// further apart than they were is not taken: the wreck comes to rest at that pose instead of
// rocking across it every frame.
void TiltToLevel(AirStruc& a, Angles& angle, SLong first, SLong second, SLong step) {
  const SLong before = ContactPosition(a, first).Y - ContactPosition(a, second).Y;
  if (before == 0) return;
  const Angles was = angle;
  angle = Angle(angle + (before < 0 ? step : -step));
  const SLong after = ContactPosition(a, first).Y - ContactPosition(a, second).Y;
  if (std::abs(after) > std::abs(before)) angle = was;
}

// ---- Tumble ----

// The tumble's points: a wing tip of a lost outer wing counts halfway to the top point.
void TumblePoint(AirStruc& a, SLong point, const Coords3D& top, Coords3D& at) {
  at = ContactPosition(a, point);
  const bool lostLeft = point == LEFT_TIP && Byte(a, LEFTWINGOUT) == kGone;
  const bool lostRight = point == RIGHT_TIP && Byte(a, RIGHTWINGOUT) == kGone;
  if (lostLeft || lostRight) {
    at = {(at.X + top.X) / 2, (at.Y + top.Y) / 2, (at.Z + top.Z) / 2};
  }
}

void ImpactFeedback(AirStruc& a, SLong point) {
  if (&a != Persons2::PlayerSeenAC || pInput == nullptr || !pInput->ForceFeedbackOn()) return;
  SLong direction = 0;
  switch (point) {
    case LEFT_TIP:
      direction = 9000;
      break;
    case RIGHT_TIP:
      direction = 27000;
      break;
    case NOSE:
      direction = 18000;
      break;
    default:
      direction = 0;
      break;
  }
  pInput->SetEffectDirection(kImpactEffect, direction);
  pInput->StartEffect(kImpactEffect);
}

void ImpactDamage(AirStruc& a, SLong point) {
  switch (point) {
    case LEFT_TIP:
      Damage(a, Byte(a, LEFTWINGOUT) == kGone ? LEFTWINGIN : LEFTWINGOUT, kGone);
      SetByte(a, LEFTWHEEL, kGone);
      break;
    case RIGHT_TIP:
      Damage(a, Byte(a, RIGHTWINGOUT) == kGone ? RIGHTWINGIN : RIGHTWINGOUT, kGone);
      SetByte(a, RIGHTWHEEL, kGone);
      break;
    case NOSE:
      Raise(a, FRONT, kBroken);
      break;
    case TAIL_END:
      SetByte(a, TAIL, kGone);
      break;
    default:
      break;
  }
}

// The lowest of the points meets the ground (lifted onto it, bounced, its part broken) or the
// wreck falls.
void BounceOrFall(AirStruc& a, World& world, const SLong* points, const Coords3D* at, int n,
                  SLong ground) {
  Coords3D lowest;
  const SLong point = Lowest(points, at, n, lowest);
  const SLong ft = FrameTime();
  if (lowest.Y < ground) {
    if (OneIn64()) LaunchHitGrass(&a, world, ground);
    CrashSpray(a, world);
    const SLong lift = ground - lowest.Y;
    a.World.Y += lift;
    a.vel_y = static_cast<SLong>(std::min<SQuad>(SQuad{lift} * kLiftScale / ft, kMaxLift));
    ImpactFeedback(a, point);
    ImpactDamage(a, point);
  } else {
    a.vel_y = static_cast<SLong>(a.vel_y - kGravity * ft);
    a.World.Y += static_cast<SLong>(SQuad{a.vel_y} * ft / 10000);
  }
}

void TumbleDrag(AirStruc& a) {
  const SLong before = a.vel_;
  const double v = a.vel_;
  a.Accelerate(static_cast<SLong>(-(v * v * kDragFactor)));
  if (a.vel_ < 0) a.vel_ = 0;
  RescaleAndSlide(a, before);
}

void Tumbling(AirStruc& a) {
  const SLong a16 = AsSignedAngle(a.hdg - a.ai.crashheading);
  const double rate = a.vel_ * kTumbleRate * FrameTime();
  double s, c;
  Math_Lib.SinCos(Angle(a16), s, c);
  a.roll = Angle(AsSignedAngle(a.roll) - static_cast<SLong>(rate * s));
  SLong pitch = AsSignedAngle(a.pitch) - static_cast<SLong>(rate * c);
  bool over = false;
  if (pitch > 0x4000) {
    pitch = 0x7fff - pitch;
    over = true;
  } else if (pitch < -0x4000) {
    pitch = -pitch - 0x7fff;
    over = true;
  }
  a.pitch = Angle(pitch);
  if (over) {
    a.hdg = Angle(a.hdg + 0x8000);
    a.roll = Angle(a.roll + 0x8000);
  }
}

// One settling step of an angle: f times its sine (held at 1638 or more), up or down.
SLong SettleStep(Angles angle) {
  SWord s, c;
  Math_Lib.SinCosQ15(angle, s, c);
  const SLong sine = std::max<SLong>(std::abs(SLong{s}), kMinSine);
  return static_cast<SLong>(SQuad{FrameTime()} * 10923 * sine / 3276800);
}

void Settle(AirStruc& a, World& world, SLong ground) {
  Coords3D top;
  top = ContactPosition(a, TOP);
  const bool upright = std::abs(AsSignedAngle(a.roll)) < 0x4001;
  // Fore and aft points, then the tips.
  const SLong points[4] = {upright ? NOSE : TOP, upright ? BELLY : TAIL_END, LEFT_TIP, RIGHT_TIP};
  Coords3D at[4];
  for (int i = 0; i < 4; ++i) TumblePoint(a, points[i], top, at[i]);
  // Pitching up raises the fore point against the aft one.
  if (at[0].Y != at[1].Y) {
    const SLong step = SettleStep(a.pitch);
    a.pitch = Angle(a.pitch + (at[0].Y < at[1].Y ? step : -step));
  }
  // Rolling right lowers the right tip while the wreck is upright, raises it on its back.
  if (at[2].Y != at[3].Y) {
    const SLong step = SettleStep(a.roll);
    const bool lowerRight = at[2].Y < at[3].Y;
    a.roll = Angle(a.roll + (lowerRight == upright ? step : -step));
  }
  for (int i = 0; i < 4; ++i) TumblePoint(a, points[i], top, at[i]);
  BounceOrFall(a, world, points, at, 4, ground);
  const SLong before = a.vel_;
  Brake(a, kSettleBrake);
  RescaleAndSlide(a, before);
  if (CountDown(a) <= 0) {
    SetStep(a, 3);
    SetFlag142(a, false);
  }
}

}  // namespace

void AutoCrashSkid(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  switch (Step(*a)) {
    case 0:
      a->fly.enginespeed = 0;
      a->fly.enginespeed2 = 0;
      a->fly.thrustpercent = 0;
      SetWord(*a, ANIM_PROPELLER_A, 0);
      SetWord(*a, ANIM_PROPELLER_B, 0);
      Damage(*a, FRONT, kFrontCrushed);
      SetStep(*a, 1);
      SkidMotion(*a, world);
      break;
    case 1:
      SkidMotion(*a, world);
      break;
    case 2:
      a->World.Y -= kSinkStep;
      if (ManoeuvreTimeLeft(*a) <= 0) {
        SetStep(*a, 3);
        SkidStop(*a);
      }
      break;
    default:
      SkidStop(*a);
      break;
  }
  Epilogue(*a);
}

void AutoCrashRoll(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  SLong r = FrameTime() * kRollRate;
  GetEngine3dHooks().groundContact(a);
  if (a->fly.pModel != nullptr) a->World.Y = a->fly.pModel->GroundLevelCache;
  const int shift = OnWater(a->World) ? kWaterShift : kLandShift;
  HalveEngines(*a);
  FeedEngineSound(*a);
  if (a->vel_ > 0) {
    a->vel_ -= (FrameTime() << shift) * 1000;
    // The slide stops; it does not run backwards.
    if (a->vel_ < 0) a->vel_ = 0;
    r += static_cast<SLong>(SQuad{r} * a->vel_ / kRollSpeedScale);
    SLong heading = a->hdg;
    if (Byte(*a, RIGHTWINGIN) >= PART_GONE) {
      heading = a->hdg + 0x2000;
      a->roll = Angle(a->roll + r);
      if (AsSignedAngle(a->roll) < -0x4000) SetByte(*a, LEFTWINGOUT, kGone);
    } else if (Byte(*a, LEFTWINGIN) >= PART_GONE) {
      heading = a->hdg - 0x2000;
      a->roll = Angle(a->roll - r);
      if (AsSignedAngle(a->roll) > 0x4000) SetByte(*a, RIGHTWINGOUT, kGone);
    }
    double sp, cp, sh, ch;
    Math_Lib.SinCos(a->pitch, sp, cp);
    Math_Lib.SinCos(Angle(heading), sh, ch);
    const double horizontal = a->vel_ * cp;
    a->vel_y = static_cast<SLong>(a->vel_ * sp);
    a->vel_x = static_cast<SLong>(horizontal * sh);
    a->vel_z = static_cast<SLong>(horizontal * ch);
    MoveByVelocity(*a);
  } else {
    ZeroVelocity(*a);
    RollOver(*a, world);
  }
  Epilogue(*a);
}

void AutoCrashOneWheel(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  const SLong ground = Prologue(*a);
  const Side side = CollapsedSide(*a);
  switch (Step(*a)) {
    case 0: {
      if (a->vel_ > 0) Brake(*a, kOneWheelBrake);
      MoveAlong(*a, a->hdg);
      PitchToDeck(*a);
      RestOn(*a, ContactPosition(*a, side.wheel), ground);
      a->roll = Angle(a->roll + side.sign * PerFrame(kTenDegrees));
      if (ContactPosition(*a, side.tip).Y < ground) SetStep(*a, 1);
      AutoThrottle(*a, true);
      break;
    }
    case 1:
      a->SetTimer(kSlewTime);
      SetStep(*a, 2);
      a->ai.crashheading = a->hdg;
      a->ai.crashspeed = a->vel_;
      SetFlag142(*a, true);
      CrashSpray(*a, world);
      OneWheelSlew(*a, world, side, ground);
      AutoThrottle(*a, true);
      break;
    case 2:
      OneWheelSlew(*a, world, side, ground);
      AutoThrottle(*a, true);
      break;
    default:
      ZeroVelocity(*a);
      break;
  }
  Epilogue(*a);
}

void AutoCrashNose(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  const SLong ground = Prologue(*a);
  const SLong pitchStep = PerFrame(kTenDegrees);
  switch (Step(*a)) {
    case 0:
      MoveAlong(*a, a->hdg);
      a->pitch = Angle(a->pitch - pitchStep);
      NoseWheels(*a, ground);
      if (ContactPosition(*a, NOSE_UNDER).Y < ground) {
        SetStep(*a, 1);
        a->SetTimer(kNoseTime);
        if (OneIn64()) LaunchHitGrass(a, world, ground);
      }
      AutoThrottle(*a, true);
      break;
    case 1: {
      MoveAlong(*a, a->hdg);
      CrashSpray(*a, world);
      if (ContactPosition(*a, NOSE).Y > ground) a->pitch = Angle(a->pitch - pitchStep);
      NoseWheels(*a, ground);
      const SLong left = CountDown(*a);
      if (left > 0) {
        Raise(*a, FRONT, kBroken);
        SetWord(*a, ANIM_PROPELLER_A, static_cast<UWord>(left * kPropellerScale / kPropellerDiv));
        a->vel_ -= static_cast<SLong>(SQuad{a->vel_} * FrameTime() / left);
      } else {
        ZeroVelocity(*a);
        SetWord(*a, ANIM_PROPELLER_A, 0);
        SetWord(*a, ANIM_PROPELLER_B, 0);
        SetStep(*a, 2);
      }
      AutoThrottle(*a, true);
      break;
    }
    default:
      ZeroVelocity(*a);
      break;
  }
  Epilogue(*a);
}

void AutoCrashFlip(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  const SLong ground = Prologue(*a);
  CrashSpray(*a, world);
  UByte step = Step(*a);
  if (step == 0) {
    a->SetTimer(static_cast<UWord>((AsSignedAngle(a->pitch) / 16384 + 1) * 128));
    SetStep(*a, 1);
    SetFlag142(*a, true);
    SetWord(*a, ANIM_PROPELLER_A, 0);
    SetWord(*a, ANIM_PROPELLER_B, 0);
    Raise(*a, FRONT, kBroken);
    step = 1;
  }
  if (step == 1) {
    MoveAlong(*a, a->hdg);
    a->pitch = Angle(a->pitch - kFlipPitchRate * FrameTime());
    const SLong points[3] = {RIGHT_WHEEL, LEFT_WHEEL, NOSE};
    RestLowest(*a, points, 3, ground);
    if (a->vel_ > 0) {
      Brake(*a, kFlipBrake);
    } else {
      ZeroVelocity(*a);
    }
    if (CountDown(*a) <= 0) {
      SetStep(*a, 2);
      a->SetTimer(kFlipSlideTime);
      a->hdg = Angle(a->hdg + 0x8000);
      a->roll = Angle(a->roll + 0x8000);
    }
    AutoThrottle(*a, true);
  } else if (step == 2) {
    // On its back facing the other way, it keeps sliding the old way.
    MoveAlong(*a, a->hdg + 0x8000);
    const SLong points[4] = {LEFT_TIP, RIGHT_TIP, NOSE, TAIL_END};
    RestLowest(*a, points, 4, ground);
    const SLong rate = PerFrame(kFortyFiveDegrees);
    const Coords3D left = ContactPosition(*a, LEFT_TIP);
    const Coords3D right = ContactPosition(*a, RIGHT_TIP);
    TiltToLevel(*a, a->pitch, NOSE, TAIL_END, rate);
    TiltToLevel(*a, a->roll, LEFT_TIP, RIGHT_TIP, -rate);
    const bool stopped = CountDown(*a) <= 0;
    if (a->vel_ > 0) {
      a->hdg = Angle(a->hdg + (left.Y < right.Y ? 1 : -1) * PerFrame(kTenDegrees));
      Brake(*a, kFlipBrake);
    } else {
      ZeroVelocity(*a);
      if (stopped) {
        SetStep(*a, 3);
        SetFlag142(*a, false);
      }
    }
    AutoThrottle(*a, true);
  } else {
    ZeroVelocity(*a);
  }
  Epilogue(*a);
}

void AutoCrashTumble(MobileItem& it, World& world) {
  AirStruc* a = AsAircraft(&it);
  if (a == nullptr) return;
  const SLong ground = Prologue(*a);
  const bool water = OnWater(a->World);
  UByte step = Step(*a);
  if (step == 0) {
    Raise(*a, FRONT, kBroken);
    a->vel_y = 0;
    SetFlag142(*a, true);
    SetStep(*a, 1);
    a->ai.crashheading = a->hdg;
    if (!water) CrashSpray(*a, world);
    step = 1;
  }
  if (step == 1) {
    const SLong points[5] = {NOSE, TAIL_END, LEFT_TIP, RIGHT_TIP, TOP};
    const Coords3D top = ContactPosition(*a, TOP);
    Coords3D at[5];
    for (int i = 0; i < 5; ++i) TumblePoint(*a, points[i], top, at[i]);
    BounceOrFall(*a, world, points, at, 5, ground);
    TumbleDrag(*a);
    const SLong landing = a->classtype != nullptr ? a->classtype->LandingSpeed() : 0;
    if (a->vel_ < landing / 8) {
      SetStep(*a, 2);
      a->SetTimer(kSettleTime);
    }
    Tumbling(*a);
    AutoThrottle(*a, true);
  } else if (step == 2) {
    Settle(*a, world, ground);
    AutoThrottle(*a, true);
  } else {
    if (water) SetByte(*a, ANIM_HEAD, static_cast<UByte>(Byte(*a, ANIM_HEAD) | kSunk));
    ZeroVelocity(*a);
  }
  Epilogue(*a);
}
