// The wheels of the player's realistic model: the ground start, the suspension and friction
// step with its forces, and the clamp that keeps the legs above the ground.
//
// A main wheel's side is where it sits: the left wheel is the one at negative body x, whatever
// its gear line calls it. The brakes and the wheels' damage bytes follow that side, so a shape
// whose "port" launcher lies on the right still brakes the wheel under the left brake key.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/device_aero.h"
#include "flight/flight_model.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "flight/wheel_ground.h"
#include "input/key_state.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/surface_kind.h"
#include "world/views_hooks.h"

namespace {

using namespace wheel_ground;

constexpr float GROUND_START_HEIGHT = 1200.0f;    // cm above the ground
constexpr float WHEELS_OFF_HEIGHT = 1200.0f;      // cm above the cached ground
constexpr double WHEELS_OFF_ALTITUDE = 100000.0;  // cm
constexpr float REST_COMPRESSION = 0.333f;
constexpr float REST_CLEARANCE = 3.0f;  // cm put under the wheels at a ground start
constexpr SWord BRAKE_ON = 0x4000;
constexpr float SLOW_SPEED = 50.0f;  // m/s: below it the ground under a wheel is smoothed
constexpr float RAISED_CRASH_SPEED = 50.0f;
constexpr float TOUCH_DOWN_SOUND_SPEED = 13.4112f;  // 30 mph in m/s
constexpr float VERTICAL_IMPULSE_SPEED = 26.8224f;  // 60 mph in m/s
constexpr float SMALL_STEP = 30.0f;  // cm: a rise of the ground that a slow wheel rolls over
constexpr float DIFFERENTIAL_STEER = 0.0875f;
constexpr UByte WHEEL_SHOT_AWAY = 255;
constexpr UByte WHEEL_WEAK = 170;  // a bottomed wheel this damaged breaks
constexpr float BROKEN = 2.0f;
constexpr float BROKEN_TIMER = 1000.0f;
constexpr float TOUCH_VOLUME = 128.0f;
// The rolling sound's volume per m/s of the fastest rolling wheel.
constexpr float ROLL_VOLUME_PER_SPEED = 8.0f;

constexpr SLong SOUND_TOUCH_HARD = 29680;
constexpr SLong SOUND_TOUCH_FIRM = 29679;
constexpr SLong SOUND_TOUCH_SOFT[3] = {29678, 29682, 29683};
constexpr SLong SOUND_BOTTOMED = 29634;
constexpr SLong SOUND_WHEEL_BREAKS = 29549;
constexpr SLong SOUND_ROLLING = 29681;

float FrameDt() {
  const SLong dt = FrameTime();
  return dt > 0 ? static_cast<float>(dt) : 0.0f;
}

void Unload(ContactPoint& c) {
  c.loaded = 0;
  c.compression = 0.0f;
  c.force = c.moment = FVec3{};
}

// The point of the body frame in world coordinates.
DVec3 WorldPoint(const Model& model, const FVec3& body) {
  FVec3 w;
  ToWorld(body, w, model.Orient);
  return {model.Pos.x + w.x, model.Pos.y + w.y, model.Pos.z + w.z};
}

// The world velocity of a body point: the model's velocity plus its turn about the reference
// point (the point x RotVel, as the moments are force x point).
FVec3 PointVelocity(const Model& model, const FVec3& body) {
  FVec3 turn, w;
  Vec3Cross(body, model.RotVel, turn);
  ToWorld(turn, w, model.Orient);
  return {model.Vel.x + w.x, model.Vel.y + w.y, model.Vel.z + w.z};
}

bool IsMainWheel(const ContactPoint& c) {
  return c.kind == ContactPoint::LEFT || c.kind == ContactPoint::RIGHT;
}

bool BrakeOn(const Model& model, const ContactPoint& c) {
  if (!IsMainWheel(c)) return false;
  return OnLeftSide(c) ? model.LeftBrake != 0 : model.RightBrake != 0;
}

void BreakWheel(ContactPoint& c) {
  if (c.frictionState == BROKEN) return;
  c.frictionState = BROKEN;
  c.brokenTimer = BROKEN_TIMER;
  GetSoundHooks().playOnce2(SOUND_WHEEL_BREAKS, static_cast<SLong>(TOUCH_VOLUME));
}

// The ground start: the model put at rest on its wheels with both brakes on.
void GroundStart(Model& model, AirStruc& aircraft) {
  SLong surface = 0;
  const SLong ground = GroundUnder(aircraft.World.X, aircraft.World.Y, aircraft.World.Z, surface);
  model.GroundLevelCache = ground;
  model.LeftBrake = model.RightBrake = BRAKE_ON;
  model.GroundBrakesHeld = 1;
  const ContactPoint* tail = nullptr;
  float mainY = 0.0f, mainZ = 0.0f;
  int mains = 0;
  for (ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    c->loaded = 0;
    c->compression = c->prevCompression = c->restCompression = REST_COMPRESSION;
    c->force = c->moment = FVec3{};
    c->groundHeight = c->prevGroundHeight = static_cast<float>(ground);
    // Two thirds of the way down the leg: where it stands at rest.
    const float y = (2.0f * c->groundPoint.y + c->attach.y) / 3.0f;
    const float z = (2.0f * c->groundPoint.z + c->attach.z) / 3.0f;
    if (c->kind == ContactPoint::TAIL || c->kind == ContactPoint::NOSE) {
      if (tail == nullptr) tail = c;
    } else {
      mainY += y;
      mainZ += z;
      ++mains;
    }
  }
  float pitch = 0.0f;
  float restY = 0.0f, restZ = 0.0f;
  if (mains > 0) {
    restY = mainY / static_cast<float>(mains);
    restZ = mainZ / static_cast<float>(mains);
  }
  if (tail != nullptr && mains > 0) {
    const float ty = (2.0f * tail->groundPoint.y + tail->attach.y) / 3.0f;
    const float tz = (2.0f * tail->groundPoint.z + tail->attach.z) / 3.0f;
    // The pitch that puts the tail's and the main wheels' rest points level. A nose wheel lies
    // ahead of the main wheels: the line is taken from it backwards, so that the pitch stays
    // within a quarter turn and the aircraft upright.
    float dz = restZ - tz, dy = restY - ty;
    if (dz < 0.0f) {
      dz = -dz;
      dy = -dy;
    }
    if (dz != 0.0f || dy != 0.0f) {
      pitch = Atan2Full(dz, -dy);
      if (pitch > fm_units::PI) pitch -= static_cast<float>(fm_units::TWO_PI);
    }
  } else if (tail != nullptr) {
    restY = (2.0f * tail->groundPoint.y + tail->attach.y) / 3.0f;
    restZ = (2.0f * tail->groundPoint.z + tail->attach.z) / 3.0f;
  }
  aircraft.pitch = static_cast<Angles>(static_cast<UWord>(RadiansToAngle(pitch) & 0xffff));
  aircraft.roll = ANGLES_0Deg;
  ResyncFromItem(model, aircraft);
  // Rolling along the ground, not climbing the resting pitch.
  model.Vel.y = 0.0f;
  model.RotVel = FVec3{};
  // The rest point's height below the reference point at that pitch.
  const FVec3 rest{0.0f, restY, restZ};
  FVec3 w;
  ToWorld(rest, w, model.Orient);
  model.Pos.y = static_cast<double>(ground) - w.y + REST_CLEARANCE;
  if (flight_model::ParkedAtPen()) WriteBackToItem(model, aircraft);
}

void PlayTouchDown(const Model& model, float c) {
  if (model.AirSpeed <= TOUCH_DOWN_SOUND_SPEED) return;
  SLong sound;
  if (c > TLX_Values.GEAR_IMPACT_THRESHOLD_2) {
    sound = SOUND_TOUCH_HARD;
  } else if (c > TLX_Values.GEAR_IMPACT_THRESHOLD_1) {
    sound = SOUND_TOUCH_FIRM;
  } else {
    sound = SOUND_TOUCH_SOFT[std::clamp<SLong>(Math_Lib.rnd(3), 0, 2)];
  }
  GetSoundHooks().playOnce2(sound, static_cast<SLong>(TOUCH_VOLUME));
}

void CrashOnRaisedGround(Model& model, AirStruc& aircraft, SLong texture) {
  if (TLX_Values.Maneuvre_Testing != 0) {
    if (std::FILE* log = std::fopen("test7.txt", "a")) {
      std::fprintf(log, "(pModel->Speed= %.2f IsRaised(*Texture)= %x *Texture= %x\n",
                   static_cast<double>(model.Speed), 1u, static_cast<unsigned>(texture));
      std::fclose(log);
    }
  }
  if (model.GroundCrashKind == surface_kind::CRASH_TUMBLE) return;
  model.GroundCrashKind = surface_kind::CRASH_TUMBLE;
  GetSimHooks().crashAircraft(aircraft, surface_kind::CRASH_TUMBLE);
}

// The bottomed wheel's leg stops the point's fall at once: an impulse along the world
// vertical, through the mass (only when fast) and the inertia.
void BottomingImpulse(Model& model, const ContactPoint& c) {
  const FVec3 v = PointVelocity(model, c.attach);
  if (!(v.y < 0.0f)) return;
  const FVec3 upWorld{0.0f, 1.0f, 0.0f};
  FVec3 up;
  ToBody(upWorld, up, model.Orient);
  // The turn a unit impulse gives, per axis: (up x point) / inertia.
  FVec3 arm;
  Vec3Cross(up, c.attach, arm);
  const float mass = SafeMass(model);
  const bool moveBody = model.Speed > VERTICAL_IMPULSE_SPEED;
  FVec3 inv;
  for (int i = 0; i < 3; ++i) {
    const float inertia = model.Inertia[i] >= 1.0f ? model.Inertia[i] : 1.0f;
    inv[i] = arm[i] / inertia;
  }
  // The point's rise per unit impulse.
  FVec3 turn, rise;
  Vec3Cross(c.attach, inv, turn);
  ToWorld(turn, rise, model.Orient);
  const float perImpulse = (moveBody ? 1.0f / mass : 0.0f) + rise.y;
  if (!(perImpulse > 0.0f)) return;
  const float impulse = -v.y / perImpulse;
  if (moveBody) model.Vel.y += impulse / mass;
  for (int i = 0; i < 3; ++i) model.RotVel[i] += inv[i] * impulse;
}

// The suspension of one contact: its compression, spring and damper force, bottoming.
void Suspension(Model& model, AirStruc& aircraft, ContactPoint& c, float dt) {
  if (IsMainWheel(c) && WheelDamage(aircraft, c) == WHEEL_SHOT_AWAY) {
    Unload(c);
    c.prevCompression = 0.0f;
    return;
  }
  const DVec3 a = WorldPoint(model, c.attach);
  const DVec3 g = WorldPoint(model, c.groundPoint);
  SLong surface = 0, ignored = 0;
  float groundG = static_cast<float>(GroundUnder(g.x, g.y, g.z, surface));
  const float groundA = static_cast<float>(GroundUnder(a.x, a.y, a.z, ignored));
  surface &= surface_kind::TYPE_BITS;
  // A slow wheel rolls over a small rise of the ground without catching on it.
  if (model.Speed < SLOW_SPEED && c.groundHeight != 0.0f && groundG > g.y &&
      groundG > c.groundHeight && groundG - c.groundHeight <= SMALL_STEP) {
    c.prevGroundHeight = c.groundHeight;
    c.groundHeight = groundG;
    groundG = c.prevGroundHeight;
  } else {
    c.prevGroundHeight = c.groundHeight;
    c.groundHeight = groundG;
  }
  const bool wasLoaded = c.loaded != 0;
  const bool wasBottomed = c.compression >= 1.0f && wasLoaded;
  // The fraction of the leg below the ground, the ground taken as running straight from under
  // the wheel to under the leg's top. A leg of no height has no contact.
  const float span = static_cast<float>(a.y - g.y) - (groundA - groundG);
  if (c.strutLength <= 0.0f || !(span > 0.0f) || surface_kind::GivesNoWheelContact(surface)) {
    Unload(c);
    c.prevCompression = 0.0f;
    return;
  }
  float comp = (groundG - static_cast<float>(g.y)) / span;
  if (!(comp > 0.0f)) {
    Unload(c);
    c.prevCompression = 0.0f;
    return;
  }
  if (surface_kind::IsRaised(surface) && GroundCollisionsOn() && model.Speed > RAISED_CRASH_SPEED) {
    CrashOnRaisedGround(model, aircraft, surface);
  }
  const float prev = c.prevCompression;
  const float dtSafe = dt > 0.0f ? dt : 1.0f;
  const bool bottomed = comp >= 1.0f && !wasBottomed;
  if (!wasLoaded) PlayTouchDown(model, comp);
  comp = std::min(comp, 1.0f);
  float f = (comp - prev) * c.damping / dtSafe + comp * c.stiffness;
  if (!bottomed && f < 0.0f) {
    // The leg extends faster than the ground follows: the wheel leaves it.
    const float denominator = c.damping + c.stiffness * dtSafe;
    Unload(c);
    c.compression = denominator > 0.0f ? prev * c.damping / denominator : 0.0f;
    c.prevCompression = c.compression;
    return;
  }
  f = std::max(f, 0.0f);
  c.loaded = 1;
  c.compression = comp;
  c.prevCompression = comp;
  model.WheelContact = 1;
  // Along the leg, from the wheel up to its top.
  const float k = f / c.strutLength;
  c.force = {(c.attach.x - c.groundPoint.x) * k, (c.attach.y - c.groundPoint.y) * k,
             (c.attach.z - c.groundPoint.z) * k};
  if (bottomed) {
    GetSoundHooks().playOnce2(SOUND_BOTTOMED, static_cast<SLong>(TOUCH_VOLUME));
    BottomingImpulse(model, c);
    if (IsMainWheel(c) && WheelDamage(aircraft, c) > WHEEL_WEAK) BreakWheel(c);
  }
}

struct Frame {
  float fx, fz;  // forward, horizontal
  float rx, rz;  // right, horizontal
};

// The wheel's heading frame: the aircraft's heading turned by the steering angle.
bool WheelFrame(const Model& model, float steer, Frame& out) {
  float fx = model.Orient.m[2][0], fz = model.Orient.m[2][2];
  if (!Normalise2(fx, fz)) {
    // Nose straight up or down: the belly's direction gives the heading.
    fx = -model.Orient.m[1][0];
    fz = -model.Orient.m[1][2];
    if (!Normalise2(fx, fz)) return false;
  }
  const float rx = fz, rz = -fx;
  double sd = 0.0, cd = 1.0;
  if (steer != 0.0f) MathLib::SineCosine(steer, sd, cd);
  const auto s = static_cast<float>(sd);
  const auto co = static_cast<float>(cd);
  out.fx = fx * co + rx * s;
  out.fz = fz * co + rz * s;
  out.rx = rx * co - fx * s;
  out.rz = rz * co - fz * s;
  return true;
}

// The friction of one loaded contact: the side force that stops its sliding, the rolling
// resistance and the brake, each within the ground's grip.
void Friction(Model& model, AirStruc& aircraft, ContactPoint& c, float dt, float totalLoad,
              const FVec3& otherForce) {
  FVec3 world;
  ToWorld(c.force, world, model.Orient);
  const float n = world.y;
  if (!(n > 0.0f) || !(totalLoad > 0.0f) || !(dt > 0.0f)) {
    c.force = c.moment = FVec3{};
    c.loaded = 0;
    return;
  }
  float steer = 0.0f;
  if (c.kind == ContactPoint::NOSE || c.kind == ContactPoint::TAIL) {
    SLong rudder = model.Rudder;
    if (flight_options::On(flight_options::TORQUE)) rudder -= model.RudderTrim;
    steer = model.SteeringFactor * static_cast<float>(rudder);
    if (c.kind == ContactPoint::TAIL) steer = -steer;
  }
  Frame fr;
  if (!WheelFrame(model, steer, fr)) {
    c.force = c.moment = FVec3{};
    return;
  }
  const FVec3 v = PointVelocity(model, c.attach);
  const float u = v.x * fr.fx + v.z * fr.fz;
  float s = v.x * fr.rx + v.z * fr.rz;
  const bool leftBrake = model.LeftBrake != 0, rightBrake = model.RightBrake != 0;
  if (!IsMainWheel(c) && leftBrake != rightBrake) {
    const float step = DIFFERENTIAL_STEER * std::fabs(u);
    s = s > 0.0f ? std::max(s - step, 0.0f) : std::min(s + step, 0.0f);
  }
  const float share = n / totalLoad;
  const float mass = SafeMass(model);
  // The mass a side push at the contact moves: the body's and its turns in yaw and roll.
  const float iy = model.Inertia.y >= 1.0f ? model.Inertia.y : 1.0f;
  const float iz = model.Inertia.z >= 1.0f ? model.Inertia.z : 1.0f;
  const float inverse = 1.0f / mass + c.attach.z * c.attach.z / iy + c.attach.y * c.attach.y / iz;
  const float sideMass = 1.0f / inverse;
  FVec3 other;
  ToWorld(otherForce, other, model.Orient);
  const float otherSide = other.x * fr.rx + other.z * fr.rz;
  float side = share * (-s * sideMass / dt - otherSide);

  const bool broken = c.frictionState == BROKEN;
  // A broken wheel drags on the ground as a skid.
  const float resistance =
      n * (broken ? c.friction : c.rollRes) + (BrakeOn(model, c) ? c.brakeForce : 0.0f);
  // Against the rolling, never past stopping it: the force that would bring u to 0 within the
  // step (with this contact's share of the other forces) bounds it, so that a wheel at rest
  // holds against a push smaller than its resistance instead of creeping.
  const float otherRoll = other.x * fr.fx + other.z * fr.fz;
  const float stop = share * (-u * mass / dt - otherRoll);
  float roll = std::clamp(stop, -resistance, resistance);

  const float grip = n * c.friction;
  if (std::fabs(side) > grip) {
    side = side > 0.0f ? grip : -grip;
    model.WheelSliding = 1;
  }
  if (std::fabs(roll) > grip) {
    roll = roll > 0.0f ? grip : -grip;
    model.WheelSliding = 1;
  }
  if (GroundCollisionsOn() && IsMainWheel(c) && !broken) {
    SLong surface = 0;
    const DVec3 g = WorldPoint(model, c.groundPoint);
    GroundUnder(g.x, g.y, g.z, surface);
    const float tolerance =
        static_cast<float>(surface_kind::WheelTolerance(surface & surface_kind::TYPE_BITS)) *
        static_cast<float>(255 - WheelDamage(aircraft, c)) / 255.0f;
    const float weight = mass * GRAVITY;
    const float load = std::max(std::fabs(side), std::fabs(roll)) * 100.0f / weight;
    if (tolerance > 0.0f && load > tolerance) BreakWheel(c);
  }
  const FVec3 w{side * fr.rx + roll * fr.fx, n, side * fr.rz + roll * fr.fz};
  ToBody(w, c.force, model.Orient);
  Vec3Cross(c.force, c.attach, c.moment);
}

void RollingSound(Model& model, AirStruc& aircraft) {
  float fastest = 0.0f;
  bool rolling = false;
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->loaded == 0) continue;
    rolling = true;
    const FVec3 v = PointVelocity(model, c->attach);
    fastest = std::max(fastest, std::sqrt(v.x * v.x + v.z * v.z));
  }
  const SLong volume =
      std::clamp<SLong>(math_lib::SaturateToLong(fastest * ROLL_VOLUME_PER_SPEED), 0, 255);
  if (rolling && volume > 0) {
    GetSoundHooks().playOnce2(SOUND_ROLLING, volume);
    model.RollingSound = 1;
  } else if (model.RollingSound != 0) {
    GetSoundHooks().stopItemSample(SOUND_ROLLING, &aircraft);
    model.RollingSound = 0;
  }
}

void UnloadAll(Model& model, AirStruc& aircraft) {
  for (ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    Unload(*c);
    c->prevCompression = 0.0f;
  }
  if (model.RollingSound != 0) {
    GetSoundHooks().stopItemSample(SOUND_ROLLING, &aircraft);
    model.RollingSound = 0;
  }
}

}  // namespace

void WheelStep(Model& model, AirStruc& aircraft, FVec3& force, FVec3&) {
  if (FirstContact(model) == nullptr) return;
  model.WheelSliding = 0;
  if (model.FirstCycle != 0) {
    // A model started again (in the air, say) keeps nothing of its last time on the ground.
    model.GroundBrakesHeld = 0;
    model.GroundCrashKind = 0;
    SLong surface = 0;
    const SLong ground = GroundUnder(aircraft.World.X, aircraft.World.Y, aircraft.World.Z, surface);
    if (static_cast<double>(aircraft.World.Y) - ground < GROUND_START_HEIGHT) {
      GroundStart(model, aircraft);
    }
  }
  if (model.Pos.y > WHEELS_OFF_ALTITUDE ||
      model.Pos.y - static_cast<double>(model.GroundLevelCache) > WHEELS_OFF_HEIGHT) {
    UnloadAll(model, aircraft);
    return;
  }
  if (model.GroundBrakesHeld != 0) {
    if (Key_Tests.KeyHeld(KeyBit(LEFTWHEELBRAKE)) || Key_Tests.KeyHeld(KeyBit(RIGHTWHEELBRAKE))) {
      model.GroundBrakesHeld = 0;
    } else {
      model.LeftBrake = model.RightBrake = BRAKE_ON;
    }
  }
  const float dt = FrameDt();
  // The other forces on the aircraft: the parts' sums and the thrust that is added after.
  FVec3 other = force, turn;
  AddThrustForces(model, other, turn, false);
  float totalLoad = 0.0f;
  for (ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->device != nullptr && c->device->position < LEG_DOWN) {
      Unload(*c);
      c->prevCompression = 0.0f;
      continue;
    }
    Suspension(model, aircraft, *c, dt);
    if (c->loaded != 0) {
      FVec3 w;
      ToWorld(c->force, w, model.Orient);
      if (w.y > 0.0f) totalLoad += w.y;
    }
  }
  for (ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->loaded == 0) continue;
    Friction(model, aircraft, *c, dt, totalLoad, other);
    if (c->loaded != 0) model.GearTouched = 1;
  }
  RollingSound(model, aircraft);
}

void AddGroundContactForces(const Model& model, FVec3& force, FVec3& moment) {
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->loaded == 0) continue;
    FVec3 arm;
    Vec3Cross(c->force, c->attach, arm);
    Vec3Add(force, c->force, force);
    Vec3Add(moment, arm, moment);
  }
}

void GroundClampContacts(Model& model, AirStruc&) {
  if (model.GearTouched == 0) return;
  double lift = 0.0;
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    if (c->loaded == 0) continue;
    // The top of the leg: a wheel may sink into the ground by its leg, never more.
    const DVec3 a = WorldPoint(model, c->attach);
    SLong surface = 0;
    double ground = GroundUnder(a.x, a.y, a.z, surface);
    if (model.Speed < SLOW_SPEED && c->groundHeight != 0.0f) ground = c->groundHeight;
    lift = std::max(lift, ground - a.y);
  }
  if (lift > 0.0) model.Pos.y += lift;
}
