// Air data, forces, integration, mass, stress, trim, and the item's state.

#include "flight/model_integration.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/model_parts.h"
#include "flight/surface_aero.h"
#include "flight/weather.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace {

// Turns the aircraft's motion through the air into forces, and those into a new velocity, position
// and attitude, all held in Model. AirData supplies the airspeed and dynamic pressure that
// ProcessParts works from, SumForces gathers the totals, and the acceleration functions turn the
// stored Force and Moment into rates for the integrators. ApplyAccOverride corrects WorldAcc, so
// it belongs between Accelerations and IntegrateMotion. ResyncFromItem loads the model's state
// from the game item and WriteBackToItem stores it back. The rows of Orient are the body axes in
// world coordinates.
constexpr SLong SOUND_FLUTTER = 29616;
constexpr SLong SOUND_CREAK = 29518;
constexpr SLong CONTACT_POINT_CG = 219;
// Bounds the search in TrimForLevelFlight; using up the tries counts as failure.
constexpr int TRIM_TRIES = 101;

float Dt() {
  return static_cast<float>(FrameTime());
}

// NaN (a part's force or a rate gone bad) becomes 0: let through, it would spread into the
// attitude and the item and stay there for good.
float Clamp(float v, float limit) {
  // Only NaN differs from itself. The test has to come first, since both comparisons below are
  // false for NaN and would hand it straight back.
  if (v != v) return 0.0f;
  return v > limit ? limit : v < -limit ? -limit : v;
}

void SetRow(FMatrix3& m, int i, const FVec3& v) {
  m.m[i][0] = v.x;
  m.m[i][1] = v.y;
  m.m[i][2] = v.z;
}

// Brings each row back to unit length on its own. It does not make the rows perpendicular, so
// callers run the OrthoRow functions first.
void NormaliseRows(FMatrix3& m) {
  for (int i = 0; i < 3; ++i) {
    FVec3 r = surface_aero::Row(m, i), n;
    Normalise3(r, n);
    SetRow(m, i, n);
  }
}

float SafeDivisor(float v) {
  return v >= 1.0f ? v : 1.0f;  // NaN too
}

// The cockpit kind of a plane type (1 Spitfire .. 6 Tiger Moth); 0 for anything else.
}  // namespace

// A mass below 1 counts as 1, which keeps every division by it finite. That includes the mass of 0
// left by UpdateMassAndInertia when an aircraft has no class type.
float SafeMass(const Model& model) {
  return SafeDivisor(model.Mass);
}

// Expects AmbDensity and AmbTemp to be current; TrimForLevelFlight fetches the atmosphere just
// before calling it.
void AirData(Model& model, AirStruc& aircraft) {
  FVec3 wind;
  CurrentWeather().ApplyWindAndGusts(aircraft, wind, static_cast<float>(model.Pos.y));
  model.Speed = Length3(model.Vel);
  FVec3 rel;
  // The air's motion relative to the aircraft, not the reverse: in still air, flying forward gives
  // a negative z in AirVel. TrimForLevelFlight relies on this sign when it carries a change back
  // into Vel.
  Vec3Sub(wind, model.Vel, rel);
  ToBody(rel, model.AirVel, model.Orient);
  model.AirSpeed = Length3(model.AirVel);
  // Half the density times the square of the speed: a density of 1.2 at a speed of 100 gives 6000.
  model.DynPress = model.AirSpeed * model.AirSpeed * model.AmbDensity * 0.5f;
  // A temperature of 0 or less would put a zero or a negative number under the square root below,
  // so the standard one stands in.
  const float temperature = model.AmbTemp > 0 ? model.AmbTemp : Weather::STANDARD_TEMPERATURE;
  model.Inst.Mach = model.AirSpeed / std::sqrt(temperature * 402.7f);
}

void ProcessParts(Model& model, AirStruc& aircraft) {
  const float v = model.AirSpeed;
  const float low = model.ControlSpeedLow, high = model.ControlSpeedHigh;
  if (v < low) {
    model.ControlEffect = 1.0f;
  } else if (v < high) {
    // Falls in a straight line from 1.0 at the low speed to 0.2 at the high one. With limits of
    // 100 and 200, a speed of 150 gives 1 - 50 * 0.8 / 100 = 0.6. This branch is reached only when
    // low <= v < high, so the divisor is positive.
    model.ControlEffect = 1.0f - (v - low) * 0.8f / (high - low);
  } else {
    model.ControlEffect = 0.2f;
  }
  if (&aircraft == Persons2::PlayerSeenAC && v > low) {
    // Squares in 64 bits and shifts back to the control's own scale: a deflection of 32767 gives
    // 32766, and half of that about 8191. The sign drops out.
    auto square = [](SLong c) { return static_cast<SQuad>(c) * c >> 15; };
    const SQuad m = std::max({square(model.Elevator), square(model.Aileron), square(model.Rudder)});
    // The chance of a flutter sound grows with deflection and with lost control effect. A full
    // deflection at an effect of 0.2 gives 32766 * 0.01 / 0.2, about 1638, to set against the
    // random draw.
    if (m * 0.01f / model.ControlEffect > Math_Lib.rnd(32768)) {
      GetSoundHooks().playSound(&aircraft, SOUND_FLUTTER, 128);
    }
  }
  PartsProcess(model, aircraft);
  const AirStrucStores& s = aircraft.stores;
  const float drag =
      static_cast<float>(s.Drag(AirStrucStores::RIGHT) + s.Drag(AirStrucStores::CENTRE) +
                         s.Drag(AirStrucStores::LEFT));
  model.ExtraForce = {0.0f, 0.0f, -drag * model.DynPress};
  // Stores hanging on one wing only pull the aircraft round towards it.
  model.ExtraMoment = {
      0.0f,
      static_cast<float>(s.Drag(AirStrucStores::LEFT) - s.Drag(AirStrucStores::RIGHT)) *
          model.DynPress * model.StoreArm,
      0.0f};
  // Angular momentum along each body axis. Its cross product with the rates vanishes when the
  // aircraft turns about a single axis, so this moment appears only in combined rotation.
  const FVec3 spin{model.Inertia.x * model.RotVel.x, model.Inertia.y * model.RotVel.y,
                   model.Inertia.z * model.RotVel.z};
  FVec3 gyro;
  Vec3Cross(spin, model.RotVel, gyro);
  model.GyroMoment = {-gyro.x, -gyro.y, -gyro.z};
}

// Adds the stores' force and moment and the gyroscopic moment to the parts' sums, so ProcessParts
// has to run first to refresh them. Limits are applied to the totals, not to each share, so large
// opposing forces can still cancel before anything is cut.
void SumForces(Model& model, FVec3& force, FVec3& moment) {
  AddPartForces(model, force, moment);
  Vec3Add(force, model.ExtraForce, force);
  Vec3Add(moment, model.ExtraMoment, moment);
  Vec3Add(moment, model.GyroMoment, moment);
  force.x = Clamp(force.x, FORCE_LIMIT_XZ);
  force.y = Clamp(force.y, FORCE_LIMIT_Y);
  force.z = Clamp(force.z, FORCE_LIMIT_XZ);
  moment.x = Clamp(moment.x, MOMENT_LIMIT);
  moment.y = Clamp(moment.y, MOMENT_LIMIT);
  moment.z = Clamp(moment.z, MOMENT_LIMIT);
}

void Accelerations(Model& model) {
  const float mass = SafeMass(model);
  for (int i = 0; i < 3; ++i) {
    // Orient.m[i][1] is the world-vertical component of body axis i, so each axis takes its own
    // share of gravity. In level flight only y does, and a lift equal to the weight leaves Acc.y
    // at 0.
    model.Acc[i] = model.Force[i] / mass - GRAVITY * model.Orient.m[i][1];
  }
  FVec3 world;
  ToWorld(model.Force, world, model.Orient);
  model.WorldAcc = {world.x / mass, world.y / mass - GRAVITY, world.z / mass};
}

void AngularAccelerations(Model& model) {
  // An inertia below 1 is raised to 1, as with the mass, so an axis without inertia can't produce
  // an infinite rate.
  for (int i = 0; i < 3; ++i) model.RotAcc[i] = model.Moment[i] / SafeDivisor(model.Inertia[i]);
}

void ApplyAccOverride(Model& model) {
  const float mass = SafeMass(model);
  FVec3 correction;
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (model.AccOverride[i] != Model::ACC_UNSET) {
      // Replaces what the forces contribute on this axis and leaves gravity alone. With Force /
      // mass at 3 and an override of 0, the correction is -3, cancelling the push while the
      // aircraft still falls. The result is added to WorldAcc, so Accelerations must have run in
      // the same step.
      correction[i] = model.AccOverride[i] - model.Force[i] / mass;
      any = true;
    }
  }
  if (!any) return;
  FVec3 world;
  ToWorld(correction, world, model.Orient);
  Vec3Add(model.WorldAcc, world, model.WorldAcc);
}

// Mode 0 turns about all three axes, with limited rates. Mode 2 turns about x and z only and
// neither limits the rates nor realigns the matrix. Any other mode leaves the attitude as it is.
void IntegrateRotation(Model& model, int mode) {
  const float dt = Dt();
  if (mode == 0) {
    for (int i = 0; i < 3; ++i) {
      model.RotVel[i] = Clamp(model.RotVel[i] + model.RotAcc[i] * dt, MAX_ROT_VEL);
    }
    IntegrateAttitude(model);
  } else if (mode == 2) {
    model.RotVel.x += model.RotAcc.x * dt;
    model.RotVel.z += model.RotAcc.z * dt;
    RotateAboutX(model.Orient, dt * model.RotVel.x);
    RotateAboutZ(model.Orient, dt * model.RotVel.z);
  }
}

void IntegrateAttitude(Model& model) {
  const float dt = Dt();
  // Split symmetrically about the x turn so that the order of the three turns biases nothing.
  RotateAboutZ(model.Orient, dt * model.RotVel.z / 2);
  RotateAboutY(model.Orient, dt * model.RotVel.y / 2);
  RotateAboutX(model.Orient, dt * model.RotVel.x);
  RotateAboutY(model.Orient, dt * model.RotVel.y / 2);
  RotateAboutZ(model.Orient, dt * model.RotVel.z / 2);
  // Rounding in the turns slowly skews the rows. Putting them back to perpendicular unit vectors
  // at each step keeps conversions between body and world axes from distorting lengths.
  OrthoRow0(model.Orient);
  OrthoRow2(model.Orient);
  NormaliseRows(model.Orient);
}

// Mode 0 moves along all axes, mode 1 along y only, mode 3 along y and z, and others not at all;
// fraction scales the time step. The velocity is updated first and the position uses the new
// value: a step of 0.02 with an acceleration of -10 from rest gives a velocity of -0.2 and a move
// of -0.004.
void IntegrateMotion(Model& model, int mode, float fraction) {
  const float a = Dt() * fraction;
  const bool x = mode == 0, y = mode == 0 || mode == 1 || mode == 3, z = mode == 0 || mode == 3;
  if (x) {
    model.Vel.x += a * model.WorldAcc.x;
    // Summed in double, since a small step added to a large float coordinate could be rounded
    // away.
    model.Pos.x += static_cast<double>(a) * model.Vel.x;
  }
  if (y) {
    model.Vel.y += a * model.WorldAcc.y;
    model.Pos.y += static_cast<double>(a) * model.Vel.y;
  }
  if (z) {
    model.Vel.z += a * model.WorldAcc.z;
    model.Pos.z += static_cast<double>(a) * model.Vel.z;
  }
}

// Rebuilds both values from the empty weight and BaseInertia instead of adjusting them, so
// repeated calls do not pile up. Whatever AddPointMass or RemovePointMass changed before is lost
// with it.
void UpdateMassAndInertia(Model& model, AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  model.Mass = type != nullptr ? static_cast<float>(type->WeightEmpty()) : 0.0f;
  model.Inertia = model.BaseInertia;
  const NetHooks& net = GetNetHooks();
  // In multiplayer games of a type other than 2 the aircraft keeps its empty weight and base
  // inertia; fuel and stores add nothing.
  if (net.isMultiplayer() && net.gameType() != 2) return;
  for (int i = 0; i < 4; ++i) {
    const float m = aircraft.fly.fuel_content[i] * 0.001f;
    const float arm = type != nullptr ? static_cast<float>(type->FuelTankXPos(i)) : 0.0f;
    model.Mass += m;
    // A tank's arm lies along x, so its mass resists turning about y and z and leaves the x
    // inertia unchanged. The wing stores below are treated alike, with StoreArm as their distance.
    model.Inertia.y += m * arm * arm;
    model.Inertia.z += m * arm * arm;
  }
  const AirStrucStores& s = aircraft.stores;
  model.Mass += static_cast<float>(s.Weight(AirStrucStores::CENTRE));
  const float wing =
      static_cast<float>(s.Weight(AirStrucStores::RIGHT) + s.Weight(AirStrucStores::LEFT));
  model.Mass += wing;
  model.Inertia.y += wing * model.StoreArm * model.StoreArm;
  model.Inertia.z += wing * model.StoreArm * model.StoreArm;
}

void SetBaseInertia(Model& model, AirStruc& aircraft, float ix, float iy, float iz) {
  model.BaseInertia = {ix * 1000000.0f, iy * 1000000.0f, iz * 1000000.0f};
  // Inertia is a derived copy, so it is rebuilt at once; otherwise it would keep reflecting the
  // old base.
  UpdateMassAndInertia(model, aircraft);
}

// Undoes AddPointMass for the same arguments, but never below a mass of 1 or below the base
// inertia, so removing more than was added can't leave a negative value.
void RemovePointMass(Model& model, float m, float x, float y, float z) {
  model.Mass = std::max(model.Mass - m, 1.0f);
  model.Inertia.x = std::max(model.Inertia.x - m * (y * y + z * z), model.BaseInertia.x);
  model.Inertia.y = std::max(model.Inertia.y - m * (x * x + z * z), model.BaseInertia.y);
  model.Inertia.z = std::max(model.Inertia.z - m * (x * x + y * y), model.BaseInertia.z);
}

// Each axis gains the mass times its squared distance from that axis. A mass of 10 at (0, 3, 4)
// adds 250 about x, 160 about y and 90 about z.
void AddPointMass(Model& model, float m, float x, float y, float z) {
  model.Mass += m;
  model.Inertia.x += m * (y * y + z * z);
  model.Inertia.y += m * (x * x + z * z);
  model.Inertia.z += m * (x * x + y * y);
}

void StressCheck(Model& model, AirStruc& aircraft, float lift) {
  const bool kind6 = surface_aero::CockpitKind(aircraft) == 6;
  // Slots 0 and 1 are the working upper and lower limits, refreshed here on every call from pair 4
  // and 5 or pair 2 and 3. A value written to them elsewhere does not last.
  model.GLimits[0] = model.GLimits[kind6 ? 4 : 2];
  model.GLimits[1] = model.GLimits[kind6 ? 5 : 3];
  const float max = model.GLimits[0], min = model.GLimits[1];
  const float n = lift / (SafeMass(model) * GRAVITY);
  if (n < max && n > min) return;
  // How far the load exceeds the limit it passed. With a negative lower limit the ratio is
  // positive on both sides: -6 against -4 gives 1.5, as 12 against 8 does.
  const float e = n >= max ? n / max : n / min;
  if (e < 1.5f) {
    GetSoundHooks().playSound(&aircraft, SOUND_CREAK,
                              math_lib::SaturateToLong((e - 0.5f) * 128.0f));
    return;
  }
  // From a ratio of 1.5 upward each call also risks damage: when the draw equals 5, airframe
  // elements are hit instead of the creak being played, and the class type decides which.
  if (Math_Lib.rnd(19) == 5) {
    const VehicleInit* type = aircraft.classtype;
    const Engine3dHooks& hooks = GetEngine3dHooks();
    if (type != nullptr && QavetType(static_cast<int>(type->qavet_ForceDamageTail),
                                     "classtype->qavet_ForceDamageTail") == 23) {
      hooks.damageElement(&aircraft, 150, 255);
    } else {
      hooks.damageElement(&aircraft, 144, 255);
      hooks.damageElement(&aircraft, 146, 255);
    }
    return;
  }
  GetSoundHooks().playSound(&aircraft, SOUND_CREAK, 128);
}

// Searches for the vertical air velocity at which the y force carries the weight, then changes Vel
// to match. The attitude stays as it was.
bool TrimForLevelFlight(Model& model, AirStruc& aircraft) {
  const Coords3D below{aircraft.World.X, aircraft.World.Y, aircraft.World.Z};
  model.GroundLevelCache = GetLandscapeHooks().groundLevelAt(below);
  CurrentWeather().GetAtmosphere(static_cast<float>(model.Pos.y), model.AmbDensity, model.AmbTemp,
                                 model.AmbPressure);
  AirData(model, aircraft);
  DevicesAct(model, aircraft);
  const float rememberedY = model.AirVel.y;
  bool trimmed = false;
  for (int i = 0; i < TRIM_TRIES; ++i) {
    FVec3 force, moment;
    ProcessParts(model, aircraft);
    SumForces(model, force, moment);
    model.Force = force;
    model.Moment = moment;
    // The lift error as a share of the weight: 0 is balanced, 0.1 is a tenth too much. The search
    // ends within a thousandth.
    const float r = force.y / (SafeMass(model) * GRAVITY) - 1.0f;
    if (std::fabs(r) < 0.001f) {
      trimmed = true;
      break;
    }
    // AirVel.z is negative in forward flight, so too much lift lowers AirVel.y and too little
    // raises it. An error of 0.1 at a z of -100 changes it by -0.2.
    model.AirVel.y += r * model.AirVel.z * 0.02f;
  }
  if (!trimmed) {
    // Vel has not been touched yet, so restoring this component is enough to make the air velocity
    // agree with it again. Force and Moment keep the last try's values.
    model.AirVel.y = rememberedY;
    return false;
  }
  FVec3 change, world;
  // AirVel is the wind less Vel, so the change found in AirVel goes into Vel with its sign
  // reversed. AirData then derives the speeds anew from the new Vel.
  change.y = rememberedY - model.AirVel.y;
  ToWorld(change, world, model.Orient);
  Vec3Add(model.Vel, world, model.Vel);
  AirData(model, aircraft);
  model.Elevator = 0;
  return true;
}

void ResyncFromItem(Model& model, AirStruc& aircraft) {
  // Angles are 16-bit with 0x4000 a quarter turn. At exactly vertical, heading and roll describe
  // the same rotation, so the pitch is moved one unit back towards level.
  if (aircraft.pitch == 0x4000) aircraft.pitch = static_cast<Angles>(0x3FFF);
  if (aircraft.pitch == 0xC000) aircraft.pitch = static_cast<Angles>(0xC001);
  MatrixIdentity(model.Orient);
  RotateAboutY(model.Orient, -AngleToRadians(aircraft.hdg));
  RotateAboutX(model.Orient, AngleToRadians(aircraft.pitch));
  RotateAboutZ(model.Orient, AngleToRadians(aircraft.roll));
  OrthoRow0(model.Orient);
  OrthoRow1(model.Orient);
  NormaliseRows(model.Orient);

  const float speed = aircraft.vel_ * 0.0001f;
  // The item's speed counts ten thousandths, so 1000000 becomes 100. It is laid along row 2, the
  // nose direction; any sideslip the item had is not carried over.
  model.Vel = {speed * model.Orient.m[2][0], speed * model.Orient.m[2][1],
               speed * model.Orient.m[2][2]};
  // The item's speed is relative to the air, so the wind is added to get motion over the ground.
  // An item at rest gets none, or the wind would set a parked aircraft moving.
  if (aircraft.vel_ != 0) {
    SLong wx, wy, wz;
    CurrentWeather().GetWindAtAlt(aircraft.World.Y, wx, wy, wz);
    model.Vel.x += wx * 0.0001f;
    model.Vel.y += wy * 0.0001f;
    model.Vel.z += wz * 0.0001f;
  }
  model.RotVel = FVec3{};

  Coords3D cg;
  GetEngine3dHooks().contactPoint(&aircraft, CONTACT_POINT_CG, cg);
  model.CGOffset = {static_cast<float>(cg.X), static_cast<float>(cg.Y), static_cast<float>(cg.Z)};
  FVec3 offset;
  ToWorld(model.CGOffset, offset, model.Orient);
  // The model's position is its centre of gravity, while the item's is its own origin.
  // WriteBackToItem subtracts the same turned offset, so the two have to change together.
  model.Pos = {aircraft.World.X + static_cast<double>(offset.x),
               aircraft.World.Y + static_cast<double>(offset.y),
               aircraft.World.Z + static_cast<double>(offset.z)};
}

void WriteBackToItem(Model& model, AirStruc& aircraft) {
  SLong wx, wy, wz;
  CurrentWeather().GetWindAtAlt(math_lib::SaturateToLong(model.Pos.y), wx, wy, wz);
  const double vx = static_cast<double>(model.Vel.x) * 10000 - wx;
  const double vy = static_cast<double>(model.Vel.y) * 10000 - wy;
  const double vz = static_cast<double>(model.Vel.z) * 10000 - wz;
  // Saturating keeps an extreme velocity at the end of the integer range, where a plain conversion
  // to SLong would be undefined. The total speed is then taken from the saturated components, so
  // all four stored values agree.
  aircraft.vel_x = math_lib::SaturateToLong(vx);
  aircraft.vel_y = math_lib::SaturateToLong(vy);
  aircraft.vel_z = math_lib::SaturateToLong(vz);
  const double fx = aircraft.vel_x, fy = aircraft.vel_y, fz = aircraft.vel_z;
  aircraft.vel_ = math_lib::SaturateToLong(std::sqrt(fx * fx + fy * fy + fz * fz));

  const FMatrix3& m = model.Orient;
  // With the nose exactly vertical, row 2 has no horizontal part to give a heading, so it comes
  // from row 1 instead.
  float heading = (m.m[2][0] == 0 && m.m[2][2] == 0) ? Atan2Full(m.m[1][2], m.m[1][0])
                                                     : Atan2Full(m.m[2][2], m.m[2][0]);
  float cp = Hypot2(m.m[2][0], m.m[2][2]);
  float sp = m.m[2][1];
  const float pitch = Atan2Full(cp, sp);
  // Row 0 turned back by the heading, then by the pitch, leaves the roll in the x-y plane.
  float ch = m.m[2][2], sh = m.m[2][0];
  // These two are the cosine and sine of the heading once normalised. For a vertical nose they are
  // both 0 and can't be, so the heading chosen above supplies them.
  if (!Normalise2(ch, sh)) {
    double s, c;
    MathLib::SineCosine(heading, s, c);
    ch = static_cast<float>(c);
    sh = static_cast<float>(s);
  }
  Normalise2(cp, sp);
  FVec3 r0{m.m[0][0], m.m[0][1], m.m[0][2]};
  RotateXZ(r0, r0, sh, ch);
  RotateYZ(r0, r0, sp, cp);
  const float roll = Atan2Full(r0.x, -r0.y);
  model.Heading = heading;
  model.Pitch = pitch;
  model.Roll = roll;
  // The views carry the player's seen aircraft on from its last attitude to the frame.
  if (&aircraft == Persons2::PlayerSeenAC) {
    // Has to precede the assignments below: hdg, pitch and roll still hold the previous attitude
    // here.
    GetLandscapeHooks().savePlayerAttitude(aircraft.hdg, aircraft.pitch, aircraft.roll);
  }
  aircraft.hdg = static_cast<Angles>(RadiansToAngle(heading));
  aircraft.pitch = static_cast<Angles>(RadiansToAngle(pitch));
  aircraft.roll = static_cast<Angles>(RadiansToAngle(roll));
  // The pitch of the flight path, which the steering and the path-pitch law read. Its angle
  // lies within a quarter turn of level (0..2pi from Atan2Full), so a downward path needs one
  // turn off, not a general wrap.
  const double path = Atan2Full(Hypot2(model.Vel.x, model.Vel.z), model.Vel.y);
  // A path angle of 6.0 radians, for example, becomes about -0.28, a shallow descent.
  aircraft.fly.cpitch = static_cast<UWord>(
      RadiansToAngle(static_cast<float>(path > fm_units::PI ? path - fm_units::TWO_PI : path)));

  FVec3 offset;
  ToWorld(model.CGOffset, offset, model.Orient);
  // To the nearest centimetre on both sides of 0 (truncating x + 0.5 would move every
  // negative coordinate up by one).
  aircraft.World.X = math_lib::SaturateToLong(std::floor(model.Pos.x - offset.x + 0.5));
  aircraft.World.Y = math_lib::SaturateToLong(std::floor(model.Pos.y - offset.y + 0.5));
  aircraft.World.Z = math_lib::SaturateToLong(std::floor(model.Pos.z - offset.z + 0.5));
  aircraft.uniqueID.loadflag = 1;  // moved this tick
}
