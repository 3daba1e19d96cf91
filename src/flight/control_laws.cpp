// The AI's control laws.

#include "flight/control_laws.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/control_input.h"
#include "flight/control_laws_trace.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/model_constants.h"
#include "flight/surface.h"
#include "world/aircraft_helpers.h"
#include "world/flying_factor.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

// Runs the AI's requested control laws against one model and bounds what they write. ACMControl
// walks a table whose rows pair a request flag with a law; the laws read targets from the shared
// control-law record and write the deflections or the throttle, so the order of rows decides which
// result survives. What remains passes through the yaw damper, a step limit around the values
// found on entry, and the high-speed softening, in that order. Some state lives in the record
// between passes: the running sums of ModAoaTrack and ModYaw, and lastAoa, which is stored after
// the laws so that fLimitAoa can measure a rate.
constexpr double DAMPER_LIMIT = 3276.0;
constexpr float MPH_PER_MS = 2.237f;
constexpr float REDUCE_MPH = 400.0f;
constexpr SLong REDUCE_HEIGHT = 15240;  // cm
constexpr UByte MANOEUVRE_LOWALT = 54;
constexpr UByte MANOEUVRE_STRAFFE = 70;
constexpr UByte MANOEUVRE_SPINRECOVERY = 76;

// Truncation toward zero into the int range (a NaN gives 0).
SLong Trunc(double v) {
  // A NaN would come through std::clamp unchanged, and casting it to an integer is undefined.
  if (!(v == v)) return 0;
  // Clamping comes before the cast because an out-of-range cast is undefined too. The bounds are
  // symmetric, so a result can be negated without overflow.
  return static_cast<SLong>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// The sign of the limit is ignored, and a limit of 0 forces the value to 0.
SLong ClampTo(SLong v, float limit) {
  const SLong l = Trunc(std::fabs(limit));
  return std::clamp(v, -l, l);
}

float ElevatorLimit(const Model& model) {
  return model.controlLaws.MaxElevatorForTightTurn;
}

// The 16-bit attitude of the item as radians, 0..2 pi.
float ItemAngle(UWord angle) {
  return AngleToRadians(angle);
}

void SinCosOf(UWord angle, double& s, double& c) {
  Math_Lib.SinCos(static_cast<SLong>(angle), s, c);
}

// The inboard section angle of attack of larger magnitude.
float InboardAoa(const Model& model) {
  const WingReadings wing = ReadWing(model);
  const float starboard = wing.aoa[0], port = wing.aoa[2];
  // The angle keeps its sign, which fLimitAoa compares with the sign of its rate; equal magnitudes
  // give the starboard one.
  return std::fabs(starboard) >= std::fabs(port) ? starboard : port;
}

float WingMaxAoa(const Model& model) {
  return ReadWing(model).maxAoa;
}

// The law's result for the pitch laws: limited, then damped.
SLong PitchElevator(const Model& model, const AirStruc& aircraft, SLong elevator) {
  // The order matters: with a limit of 20000, a demand of 50000 and a damping factor of 0.5 the
  // result is 10000, while damping first would leave 20000.
  elevator = ClampTo(elevator, ElevatorLimit(model));
  return Trunc(static_cast<float>(elevator) * control_laws::fLimitAoa(model, aircraft));
}

// Steers proportionally to the pitch error and shares the correction out by bank. With
// pitchmodifier 10000 and the target 0.1 rad above the current pitch, v is -1000, a pull.
void PitchTowards(Model& model, AirStruc& aircraft, UWord pitch) {
  ACMRecord& r = model.controlLaws;
  const double e = WrapPi(r.CtrlPitch) - WrapPi(ItemAngle(static_cast<UWord>(pitch)));
  const double v = -r.pitchmodifier * e;
  double s, c;
  SinCosOf(static_cast<UWord>(aircraft.roll), s, c);
  SLong elevator = Trunc(v);
  // Beyond 90 degrees of bank the cosine is negative and turns the elevator round: fully inverted,
  // the pull of -1000 becomes a push of 1000. Up to 90 degrees the elevator keeps the whole of v.
  if (c < 0.0) elevator = Trunc(elevator * c);
  model.Elevator = PitchElevator(model, aircraft, elevator);
  // The rudder's part grows with the sine of the bank, from nothing with wings level to the whole
  // of v at 90 degrees.
  model.Rudder = Trunc(v * s);
}

}  // namespace

namespace control_laws {

float SkillShare(const AirStruc& aircraft) {
  const SLong skill = FlyingFactor(aircraft);
  // A skill of 0 counts like one of 15, since 15 / 255 is the same share; a share of 0 would leave
  // fLimitAoa without a limit to damp against.
  return skill == 0 ? 0.05882353f : static_cast<float>(skill) / 255.0f;
}

float fLimitAoa(const Model& model, const AirStruc& aircraft) {
  const float a = InboardAoa(model);
  const float m = std::fabs(WingMaxAoa(model) * SkillShare(aircraft));
  // The rate is measured from the angle stored at the end of the previous pass, so lastAoa must
  // not be renewed before the laws have run.
  const float r = (a - model.controlLaws.lastAoa) / TICK;
  // Damping applies only while the angle moves away from zero. This also catches a rate of exactly
  // 0, which would otherwise be a divisor below.
  if (a * r <= 0.0f) return 1.0f;
  // No limit to aim at: nothing to damp.
  if (m == 0.0f) return 1.0f;
  // The factor falls as the angle nears m and as it grows faster. At half of m and a rate of
  // 0.0025 it is (1 - 0.45) * 1 + 0.1 = 0.65; at m itself and the same rate it is 0.2. Far enough
  // past m the bracket turns negative and the clamp holds 0.1.
  const float factor = (1.0f - 0.9f * std::fabs(a) / m) * 0.0025f / std::fabs(r) + 0.1f;
  return std::clamp(factor, 0.1f, 1.0f);
}

void ModRoll(Model& model, AirStruc&) {
  ACMRecord& r = model.controlLaws;
  // Wrapping the difference makes the roll go the short way: a target of 0.1 from a roll of 6.2
  // gives about +0.18, not -6.1.
  const double error = WrapPi(r.CtrlRoll - model.Roll);
  model.Aileron = ClampTo(Trunc(r.rollmodifier * error), r.MaxAileron);
  control_trace::Append(9, "test9.txt",
                        "ModRoll  ControlledAC= %x CtrlRoll= %.2f pModel->fRoll= %.2f\n", 0u,
                        r.CtrlRoll * 57.29578, model.Roll * 57.29578);
}

void ModFastRoll(Model& model, AirStruc&) {
  ACMRecord& r = model.controlLaws;
  const double error = WrapPi(r.CtrlRoll - model.Roll);
  // The error sets a wanted roll rate, a twentieth of it per centisecond, and the aileron follows
  // the gap to the present rate. An error of 0.5 wants 0.025; at a rate of 0.02 the gap of 0.005
  // gives about 16383 before the limit. Once the roll is faster than wanted the aileron reverses
  // and brakes it.
  model.Aileron = ClampTo(Trunc((error * 0.05 - model.RotVel.z) * 3276700.0), r.MaxAileron);
  control_trace::Append(10, "test10.txt", "ModFastRoll CtrlRoll= %.2f fRoll= %.2f Aileron= %d\n",
                        r.CtrlRoll * 57.29578, model.Roll * 57.29578,
                        static_cast<int>(model.Aileron));
}

void ModRollLevel(Model& model, AirStruc& aircraft) {
  // Compared as the model keeps its roll, in float: a roll of exactly pi/2 rolls upright.
  const float roll = model.Roll;
  const bool inverted = roll > static_cast<float>(fm_units::HALF_PI) &&
                        roll < static_cast<float>(fm_units::THREE_HALF_PI);
  // Level means the nearer of the two wings-level attitudes: from 80 degrees the target is 0, from
  // 170 degrees it is 180. The target replaces CtrlRoll, so ModRoll or ModFastRoll later in the
  // same pass would use it too.
  model.controlLaws.CtrlRoll = inverted ? static_cast<float>(fm_units::PI) : 0.0f;
  ModFastRoll(model, aircraft);
}

void ModRollRate(Model& model, AirStruc&) {
  ACMRecord& r = model.controlLaws;
  const double error = WrapPi(r.CtrlRollRate - model.RotVel.z);
  // With a rollmodifier of 1, a rate error of about 0.0314 gives exactly MaxAileron, as 0.0314 *
  // 31.83 is 1. The demand is also kept in the record, where the AILERON row reads it.
  r.aileronDemand = Trunc(r.MaxAileron * r.rollmodifier * error * 31.830988);
  model.Aileron = r.aileronDemand;
  control_trace::Append(8, "test8.txt", "ModRollRate MAXROLLRATEFACTOR= %.2f CtrlRollRate= %.5f\n",
                        r.rollmodifier, r.CtrlRollRate);
  control_trace::Append(8, "test8.txt", "ModRollRate FPIE= %.5f Aileron= %d\n", fm_units::PI,
                        static_cast<int>(model.Aileron));
}

// Nudges the aileron from its present value instead of computing a new one, so the bias builds up
// from pass to pass.
void ModRollBias(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  SLong d = Trunc(-0.25 * r.rollBiasInput);
  const UWord roll = static_cast<UWord>(aircraft.roll);
  if (roll > 0x8000) d = -d;
  // The bounds are 40 degrees to either side of level. A positive bias of 400 makes d -100 at 60
  // degrees and +100 at 300 degrees, and both are added; at 30 or 330 degrees ModRoll takes over
  // and steers to CtrlRoll. A negative bias has the opposite signs and is added at every bank.
  if ((roll < 0x1C72 && d < 0) || (roll > 0xE38E && d > 0)) {
    ModRoll(model, aircraft);
    return;
  }
  r.aileronDemand = model.Aileron + d;
  model.Aileron = r.aileronDemand;
}

void ModPitch(Model& model, AirStruc& aircraft) {
  PitchTowards(model, aircraft, static_cast<UWord>(aircraft.pitch));
  control_trace::Append(13, "test7.txt", "ModPitch CtrlPitch= %.2f Elevator= %d\n",
                        model.controlLaws.CtrlPitch * 57.29578, static_cast<int>(model.Elevator));
}

void ModVelPitch(Model& model, AirStruc& aircraft) {
  // The flight-path pitch the model's last write-back left on the item.
  PitchTowards(model, aircraft, aircraft.fly.cpitch);
  control_trace::Append(14, "test7.txt", "ModVelPitch CtrlPitch= %.2f Elevator= %d\n",
                        model.controlLaws.CtrlPitch * 57.29578, static_cast<int>(model.Elevator));
}

void ModPull(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  // There is no feedback here: the pull is the input times the modifier, negated because a
  // negative elevator raises the nose.
  model.Elevator = PitchElevator(model, aircraft, Trunc(-r.turnmodifier * r.pullInput));
}

void ModAoA(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  double sum = 0.0;
  for (float aoa : ReadWing(model).aoa) sum += WrapPi(aoa);
  // The mean of all four section angles is steered to CtrlAoA. A mean above the target gives a
  // positive elevator, which pushes the nose down and lowers the angle.
  const double a = sum / 4.0;
  r.CtrlAoA = static_cast<float>(WrapPi(r.CtrlAoA));
  model.Elevator = PitchElevator(model, aircraft, Trunc((a - r.CtrlAoA) * r.aoamodifier));
  control_trace::Append(12, "test7.txt", "ModAoA aoa= %.4f CtrlAoA= %.4f Elevator= %d\n", a,
                        r.CtrlAoA, static_cast<int>(model.Elevator));
}

void ModLiftLimit(Model& model, AirStruc& aircraft) {
  // This replaces CtrlAoA, so the AOA and AOA_TRACK rows further down the table see the new value
  // in the same pass.
  model.controlLaws.CtrlAoA = WingMaxAoa(model) * SkillShare(aircraft);
  control_trace::Append(15, "test7.txt", "ModLiftLimit CtrlAoA= %.4f\n", model.controlLaws.CtrlAoA);
  ModAoA(model, aircraft);
}

void ModAoaTrack(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  const float maxAoa = WingMaxAoa(model);
  // A less skilled pilot stays further below the wing's maximum: a skill of 255 gives up under
  // 0.001 rad, 128 gives up 0.087 and 0 the full 0.174.
  const float limit = maxAoa - static_cast<float>(256 - FlyingFactor(aircraft)) * 0.174f / 256.0f;
  const WingReadings wing = ReadWing(model);
  const float* aoa = wing.aoa;
  const double starboard = (WrapPi(aoa[0]) + WrapPi(aoa[1])) * 0.5;
  const double port = (WrapPi(aoa[2]) + WrapPi(aoa[3])) * 0.5;
  // Here CtrlAoA is a margin kept below the limit, not the target itself as in ModAoA. With a
  // limit of 0.25 and a margin of 0.05, the wing with the larger mean angle is steered to 0.20,
  // and a positive k means it is above that.
  const double k = std::max(starboard, port) - (limit - r.CtrlAoA);
  const float full = ElevatorLimit(model);

  // When either outer section is past the maximum, a pull is ruled out: with k at or below 0 the
  // law leaves the elevator at 0 and the sums untouched, and with k above 0 it goes on to the
  // push.
  if (WrapPi(aoa[1]) > maxAoa || WrapPi(aoa[3]) > maxAoa) {
    r.elevatorDemand = 0;
    model.Elevator = 0;
    if (k <= 0.0) return;
  }
  // With a band of 0 (no file or built-in value sets one) the law is a bang-bang one, and an
  // error of exactly 0 asks for nothing.
  double elevator;
  if (k > r.aoaBand) {
    elevator = full;
  } else if (k < -r.aoaBand) {
    elevator = -full;
  } else {
    elevator = r.aoaBand != 0.0f ? Trunc(r.pitchmodifier * full * k / r.aoaBand) : 0;
  }
  const float integralLimit = r.aoaIntegralLimit;
  // The running sum adds a slower correction, a full deflection once it passes the limit. With a
  // limit of 0 any nonzero sum does so and is reset, which leaves only the latest error for the
  // next pass; the last branch then avoids a division by 0.
  if (r.deltapitchsum > integralLimit) {
    elevator += full;
    r.deltapitchsum = integralLimit;
  } else if (r.deltapitchsum < -integralLimit) {
    elevator -= full;
    r.deltapitchsum = -integralLimit;
  } else if (integralLimit != 0.0f) {
    elevator += r.aoaIntegralGain * full * r.deltapitchsum / integralLimit;
  }
  // The direct and the summed part can each reach full deflection, so their total is limited
  // again.
  SLong result = ClampTo(Trunc(elevator), full);
  if (const UWord roll = static_cast<UWord>(aircraft.roll); roll > 0x4000 && roll < 0xC000)
    result = -result;
  model.Elevator = result;
  r.lastdeltapitch = static_cast<float>(k);
  // The error is added after use, so it reaches the summed part only in the next pass.
  r.deltapitchsum += static_cast<float>(k);
}

void ModYaw(Model& model, AirStruc&) {
  ACMRecord& r = model.controlLaws;
  const float y = r.yawInput;
  // The input is compared with its value at the last reset, not at the last pass, so slow drift
  // counts as well: from a reset at 0, inputs of 0.02 and 0.04 keep the sum and 0.06 clears it.
  if (std::fabs(r.lastYawInput - y) > 0.05f) {
    r.deltayawsum = 0.0f;
    r.lastYawInput = y;
  }
  const float full = ElevatorLimit(model);
  // The rudder is scaled by the elevator's limit. With full at 20000 and a yawmodifier of 1, an
  // input of 0.8 is cut to 0.5 and gives 10000.
  double rudder = Trunc(r.yawmodifier * full * std::clamp(y, -0.5f, 0.5f));
  // This is the most the running sum can contribute. With full at 20000 and a gain of 1 it is
  // 5000, and a sum of 20 out of 40 contributes 2500.
  const double g = static_cast<double>(Trunc(full * 0.25f)) * r.yawIntegralGain;
  // Past 40 in either direction the sum accepts only inputs that bring it back, so it cannot wind
  // up during a long one-sided error.
  if (r.deltayawsum > 40.0f) {
    rudder += g;
    if (y < 0.0f) r.deltayawsum += y;
  } else if (r.deltayawsum < -40.0f) {
    rudder -= g;
    if (y >= 0.0f) r.deltayawsum += y;
  } else {
    rudder += g * r.deltayawsum / 40.0;
    r.deltayawsum += y;
  }
  // Softer as the target draws away beyond 500 m; past 1500 m the law is whole again.
  const double e = std::max(0.0, (Intercept().range - 50000) * 0.00001);
  // At 1000 m half of the rudder is left, at 1400 m a tenth, at 1600 m all of it.
  const double range = e > 1.0 ? 1.0 : 1.0 - e;
  model.Rudder = Trunc(rudder * range);
}

void ModRudder(Model& model, AirStruc&) {
  model.Rudder = model.controlLaws.CtrlRudder;
  control_trace::Append(16, "test7.txt", "ModRudder Rudder= %d\n", static_cast<int>(model.Rudder));
}

void ModHoldAlt(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  // Below the height the law only sets a climb target and raises PITCH. That works within the same
  // pass because the PITCH row comes later in the table; at or above the height nothing changes.
  if (model.Pos.y < r.holdHeight) {
    r.CtrlPitch = AngleToRadians(static_cast<UWord>(CalcBestClimbPitch(aircraft)));
    r.Raise(ACMRecord::PITCH);
  }
}

void SetThrust(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  // The request is capped at 100 but has no lower bound here, and the same value goes to the item,
  // the model and every engine in the list.
  const SWord thrust = std::min<SWord>(r.thrustRequest, 100);
  aircraft.fly.thrustpercent = thrust;
  model.ModelThrottle = thrust;
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    e->ThrottleSetting = thrust;
    control_trace::Append(11, "test7.txt", "SetThrust ThrottleSetting= %d\n",
                          static_cast<int>(e->ThrottleSetting));
  }
  r.Lower(ACMRecord::THRUST);
  control_trace::Append(11, "test7.txt", "setThrust thrustpercent= %d\n", static_cast<int>(thrust));
}

}  // namespace control_laws

namespace {

using namespace control_laws;  // the laws' table

// The flag is tested when its row is reached, so a law can trigger a later row but not an earlier
// one, whose flag would be cleared at the end of the pass.
struct Law {
  int flag;
  void (*run)(Model&, AirStruc&);
};
// In the order ACMControl tests them; a later law overwrites what an earlier one wrote.
constexpr Law LAWS[] = {
    {ACMRecord::HOLD_ALT, ModHoldAlt},
    {ACMRecord::ROLL_LEVEL, ModRollLevel},
    {ACMRecord::ROLL_RATE, ModRollRate},
    {ACMRecord::ROLL, ModRoll},
    {ACMRecord::FAST_ROLL, ModFastRoll},
    {ACMRecord::THRUST, SetThrust},
    {ACMRecord::ROLL_BIAS, ModRollBias},
    {ACMRecord::PITCH, ModPitch},
    {ACMRecord::VEL_PITCH, ModVelPitch},
    {ACMRecord::PULL, ModPull},
    {ACMRecord::LIFT_LIMIT, ModLiftLimit},
    {ACMRecord::YAW, ModYaw},
    {ACMRecord::LIFT_LIMIT2, ModLiftLimit},
    {ACMRecord::RUDDER, ModRudder},
    {ACMRecord::ELEVATOR, [](Model& m, AirStruc&) { m.Elevator = m.controlLaws.elevatorDemand; }},
    {ACMRecord::AILERON, [](Model& m, AirStruc&) { m.Aileron = m.controlLaws.aileronDemand; }},
    {ACMRecord::AOA, ModAoA},
    {ACMRecord::AOA_TRACK, ModAoaTrack},
};

void YawDamper(Model& model) {
  // Only a rudder within +/-3276 is damped; a larger one is taken as a deliberate deflection and
  // left alone.
  if (model.Rudder <= -3277 || model.Rudder >= 3277) return;
  const float forward = model.AirVel.z;
  // At rest there is no yaw to damp (and nothing to divide by).
  double damper = 0.0;
  if (forward != 0.0f) {
    damper = -static_cast<double>(model.RotVel.y) / forward * model.controlLaws.yawmodifier;
  }
  // The damper replaces the rudder and does not add to it, so a small demand from ModYaw or
  // ModRudder is lost. Its own output stays within the range tested above and so cannot switch it
  // off.
  model.Rudder = Trunc(std::clamp(damper, -DAMPER_LIMIT, DAMPER_LIMIT));
}

// k must not be negative, as std::clamp needs its bounds in order.
SLong Within(SLong value, SLong entry, SLong k) {
  return std::clamp(value, entry - k, entry + k);
}

bool ReducedType(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return false;
  const int code =
      QavetType(static_cast<int>(type->qavet_PrintPlaneType), "classtype->qavet_PrintPlaneType");
  for (ReferenceType t : {PT_Spitfire1A, PT_Spitfire1B, PT_Hurricane1A, PT_Hurricane1B, PT_Bf109E4,
                          PT_Bf110C4, PT_Ju87B2}) {
    if (code == ReferenceTypeCode(t)) return true;
  }
  return false;
}

struct BoostDeltas {
  float aileron = 1.0f, rudder = 1.0f, elevator = 1.0f;
};

// A cockpit outside 1 to 5 gets 1 for each setting, which leaves the model's pressure bounds
// unscaled.
BoostDeltas DeltasFor(SLong cockpit) {
  const TLXValues& t = TLX_Values;
  switch (cockpit) {
    case 1:
      return {t.SPITFIRE_Aileron_Boost_Delta, t.SPITFIRE_Rudder_Boost_Delta,
              t.SPITFIRE_Elevator_Boost_Delta};
    case 2:
      return {t.HURRICANE_Aileron_Boost_Delta, t.HURRICANE_Rudder_Boost_Delta,
              t.HURRICANE_Elevator_Boost_Delta};
    case 3:
      return {t.BF109_Aileron_Boost_Delta, t.BF109_Rudder_Boost_Delta,
              t.BF109_Elevator_Boost_Delta};
    case 4:
      return {t.BF110_Aileron_Boost_Delta, t.BF110_Rudder_Boost_Delta,
              t.BF110_Elevator_Boost_Delta};
    case 5:
      return {t.JU87B_Aileron_Boost_Delta, t.JU87B_Rudder_Boost_Delta,
              t.JU87B_Elevator_Boost_Delta};
    default:
      return {};
  }
}

// The share of a control left at dynamic pressure q between the bounds (scaled by the type's
// setting); the floor is 0.05, or 0.1 for the ailerons.
double Reduction(float q, SLong low, SLong high, float setting, double cutoff, double floor) {
  // With bounds of 1000 and 3000 and a setting of 1, a pressure of 2000 leaves half the control.
  // Cutoff and floor add up to 1 in each call, so the line meets the floor without a jump: at 2900
  // it has just come down to 0.05.
  const double p = static_cast<double>(low) * setting;
  if (q <= p) return 1.0;
  const double x = (q - p) / (static_cast<double>(high) * setting - p);
  return x > cutoff ? floor : 1.0 - x;
}

// The control's new value drawn towards its entry value by the lag of the part that carries
// it.
SLong Smoothed(double value, SLong entry, float lag) {
  const double v = value * 32767.0 / 32768.0;
  if (std::fabs(v - entry) < 1.0 || lag < 1.0f) return Trunc(v);
  // The new value gets a weight of 1 / lag and the entry value the rest: from 1000 towards 2000
  // with a lag of 4 the control moves to about 1250.
  return Trunc((v + entry * (lag - 1.0)) / lag);
}

// The lag of a part's first control; 1 when the part is missing or carries no control of the
// laws' own kind.
float LagOf(const LiftControl* control) {
  // The cast gives null both for a null control and for one of another kind. The lag of 1 then
  // means no smoothing.
  const auto* c = dynamic_cast<const NewCtrl*>(control);
  return c != nullptr ? c->lag : 1.0f;
}

enum ReducedControl { AILERON_LAG, ELEVATOR_LAG, RUDDER_LAG };

// The lag of the control that the main plane (aileron), the first surface (elevator) or the
// third surface (rudder) carries.
float ReductionLag(const Model& model, ReducedControl which) {
  if (which == AILERON_LAG) {
    const MainPlane* wing = main_plane::First(model);
    return wing != nullptr ? LagOf(wing->control) : 1.0f;
  }
  const ModelPart* part = model.parts[Model::SURFACES];
  if (which == RUDDER_LAG) {
    // The position in the list decides the role, so the surfaces must be linked with the
    // elevator's first and the rudder's third. A shorter list ends in null and gives a lag of 1.
    for (int i = 0; i < 2 && part != nullptr; ++i) part = part->next;
  }
  return part != nullptr ? LagOf(static_cast<const Surface*>(part)->control) : 1.0f;
}

void HighSpeedReduction(Model& model, AirStruc& aircraft, SLong entryElevator, SLong entryAileron,
                        SLong entryRudder) {
  const float mph = model.Speed * MPH_PER_MS;
  const UWord pitch = static_cast<UWord>(aircraft.pitch);
  // In spite of its name, this case requires a height above 152.4 m; it softens the listed types
  // at up to 400 mph when the setting is on.
  const bool lowAndSlow = ReducedType(aircraft) && TLX_Values.AI_REDUCE_SURFACE_DEFLECTION &&
                          aircraft.World.Y > REDUCE_HEIGHT && mph <= REDUCE_MPH;
  // Pitch is an unsigned 16-bit angle, so this covers level flight to straight up. A dive has a
  // large value and is not softened by this case.
  const bool fastClimb = mph > REDUCE_MPH && pitch <= 0x4000;
  if (!lowAndSlow && !fastClimb) return;
  // The top bit is masked off before the comparison; during these three manoeuvres the controls
  // keep their full effect.
  const UByte manoeuvre = aircraft.ai.manoeuvre & 0x7f;
  if (manoeuvre == MANOEUVRE_LOWALT || manoeuvre == MANOEUVRE_STRAFFE ||
      manoeuvre == MANOEUVRE_SPINRECOVERY) {
    return;
  }
  const float q = model.AmbDensity * 5000.0f * model.Speed * model.Speed;
  const BoostDeltas d = DeltasFor(CockpitKindOf(aircraft));
  const auto& b = model.ControlReduction;
  const double rudder =
      model.Rudder * Reduction(q, b[Model::RUDDER_Q0], b[Model::RUDDER_Q1], d.rudder, 0.95, 0.05);
  const double elevator = model.Elevator * Reduction(q, b[Model::ELEVATOR_Q0],
                                                     b[Model::ELEVATOR_Q1], d.elevator, 0.95, 0.05);
  const double aileron = model.Aileron * Reduction(q, b[Model::AILERONS_Q0], b[Model::AILERONS_Q1],
                                                   d.aileron, 0.9, 0.1);
  // The smoothing starts from the values on entry to the pass, not from the step-limited ones that
  // were just reduced.
  model.Aileron = Smoothed(aileron, entryAileron, ReductionLag(model, AILERON_LAG));
  model.Elevator = Smoothed(elevator, entryElevator, ReductionLag(model, ELEVATOR_LAG));
  model.Rudder = Smoothed(rudder, entryRudder, ReductionLag(model, RUDDER_LAG));
}

void DeviceRequests(Model& model, AirStruc& aircraft) {
  ACMRecord& r = model.controlLaws;
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    // Every device of the type answers a request (a pair of legs, say), so the flags stay up
    // until the pass ends.
    if (d->type >= 1 && d->type <= 6) {
      // Retract and extend flags alternate, two per device type. If both are raised for one type,
      // extend wins because it is tested last.
      if (r.Requested(ACMRecord::DEVICE_RETRACT + 2 * d->type)) d->target = 0;
      if (r.Requested(ACMRecord::DEVICE_EXTEND + 2 * d->type)) d->target = AeroDevice::OUT;
    }
    // Every device is stepped in every pass, whether or not it has a request, so one that is
    // already moving carries on.
    d->Action(aircraft, true, true);
  }
}

}  // namespace

void ACMControl(AirStruc& aircraft) {
  Model* m = aircraft.fly.pModel;
  if (m == nullptr) return;
  Model& model = *m;
  ACMRecord& r = model.controlLaws;
  // The entry values must be taken before any law runs, because the step limit and the high-speed
  // smoothing both measure from them.
  const SLong entryElevator = static_cast<SWord>(model.Elevator);
  const SLong entryAileron = static_cast<SWord>(model.Aileron);
  const SLong entryRudder = static_cast<SWord>(model.Rudder);

  for (const Law& law : LAWS) {
    if (r.Requested(law.flag)) law.run(model, aircraft);
  }

  YawDamper(model);

  const SLong k = static_cast<SWord>(static_cast<SLong>(model.ControlFactor) * 4 / 4);
  // With an entry of 1000 and k of 500, a law asking for 5000 gets 1500 in this pass. The damper's
  // rudder is held to the same step because it has already run.
  model.Elevator = Within(model.Elevator, entryElevator, k);
  model.Aileron = Within(model.Aileron, entryAileron, k);
  model.Rudder = Within(model.Rudder, entryRudder, k);

  // Stored only now, since the pitch laws above needed the previous pass's angle for their rate.
  r.lastAoa = InboardAoa(model);

  HighSpeedReduction(model, aircraft, entryElevator, entryAileron, entryRudder);
  DeviceRequests(model, aircraft);

  // Clearing comes before DONE is raised, or it would wipe that flag as well.
  r.requests = 0;
  r.Raise(ACMRecord::DONE);
}
