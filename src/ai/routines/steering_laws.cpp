#include "ai/routines/steering_laws.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ai/combat/combat_tests.h"
#include "ai/routines/control_requests.h"
#include "ai/routines/flight_path.h"
#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"

namespace ai {

namespace {

// The close-work band of RollforTurn (radians): at least the far value, and while close work
// goes on the wider one.
constexpr float kFarWorkBand = 0.1f;
constexpr float kCloseWorkBand = 0.2f;
// g in the units of the line-of-sight law (m/s per centisecond).
constexpr double kGravityPerCs = 0.098065;
constexpr double kRudderGain = 0.01;
constexpr double kRudderLimit = 0.25;
// Far work pulls only while the bank change is small (30 degrees) or past a half turn.
constexpr double kPullWindow = 0.5236;
constexpr double kDegreesPerRadian = 57.3;
constexpr double kUnitsPerDegree = 182.04;
constexpr SLong kTraceChannel = 43;
constexpr const char* kSteeringTraceFile = "test43.txt";

// The hard turn's least bank (radians) and the pitch error it allows.
constexpr double kLeastHardBank = 0.5;
constexpr SLong kHardTurnPitchLimit = 1820;
constexpr UWord kPitchSignBit = 0x8000;

// Pursuit: the bank against a bomber is 5 x the heading error, at most 70 degrees; the
// line-of-sight law steers within 40 degrees (45 while close work goes on).
constexpr SLong kBomberBankGain = 5;
constexpr SLong kBomberBankLimit = 12743;
constexpr SLong kCloseLawWindow = 7282;
constexpr SLong kCloseLawWindowWorking = 8192;
constexpr UWord kPursuitCountdown = 1000;

// SteerToHdgPitch: the hard turn beyond 10 degrees; the pitch hold up to 45 degrees of bank.
constexpr SLong kHardTurnError = 1820;
constexpr SLong kPitchHoldBank = 8192;

// The speed laws close to 200 m behind the target.
constexpr double kStationRange = 20000.0;
constexpr SLong kBrakeRange = 15000;
constexpr SLong kNearRange = 20000;
constexpr SLong kBrakeNearRange = 10000;
constexpr SLong kChaseCone = 8192;
constexpr double kOvershootThrust = -300.0;
constexpr SLong kSkillMark = 90;
// The closing law's mass unit (the type's weight unit to kilograms).
constexpr double kMassScale = 0.001;
// The speed (m/s) below which the engine's full thrust is taken at this speed.
constexpr float kLeastThrustSpeed = 10.0f;

double Radians(SLong angle) {
  return AngleSigned(ANGLES(angle)) * std::numbers::pi / 32768.0;
}

SLong Wrapped(SLong angle) {
  return AngleSigned(ANGLES(angle));
}

const MovingItem* AsMoving(const item* it) {
  return it != nullptr && it->Status.size >= MOVINGSIZE ? static_cast<const MovingItem*>(it)
                                                        : nullptr;
}

void TraceRollforTurn(const ACMRecord& laws, double dPitch, double dRoll, double dHeadg,
                      SLong result) {
  if (!debug_trace::ChannelOn(kTraceChannel)) return;
  const double metres = Intercept().range / 100.0;
  debug_trace::Trace(kTraceChannel, kSteeringTraceFile,
                     "RollforTurn  ReqDPitch= %.2f ReqDRoll=  %.2f ReqDHeadg= %.2f Range=%.2f\n",
                     dPitch * kDegreesPerRadian, result / kUnitsPerDegree,
                     dHeadg * kDegreesPerRadian, metres);
  debug_trace::Trace(kTraceChannel, kSteeringTraceFile,
                     "RollforTurn  ReqDPitch= %.5f ReqDRoll=  %.2f ReqDHeadg= %.5f Range=%.2f "
                     "maxdeltaforclosework= %.2f rroll= %.5f\n",
                     dPitch, dRoll * kDegreesPerRadian, dHeadg, metres,
                     static_cast<double>(laws.maxdeltaforclosework), Radians(result));
}

// The thrust percent that changes the speed by accel (0.1 mm/s per centisecond) from the
// first engine: its present thrust plus the force for the change, over its full-throttle
// thrust at the present speed (rated power over speed). Returns false without a model or
// without a working engine.
bool ThrustForAcceleration(const AirStruc& aircraft, double accel, double& percent) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return false;
  const auto* engine = static_cast<const Engine*>(model->parts[Model::ENGINES]);
  if (engine == nullptr || engine->power <= 0.0f) return false;
  const double c0 = engine->thrust;
  const double c1 = engine->power / std::max(model->Speed, kLeastThrustSpeed);
  if (!(c1 > 0.0)) return false;
  percent = (c0 + accel * model->Mass * kMassScale) * 100.0 / c1;
  return std::isfinite(percent);
}

}  // namespace

SLong RollforTurn(AirStruc& aircraft, SLong dp, SLong dh) {
  ACMRecord* laws = ControlRecord(aircraft);
  const double rollRad = Radians(aircraft.roll);
  const double sinRoll = std::sin(rollRad);
  const double cosRoll = std::cos(rollRad);
  const double q = WrapPi(Radians(dp));
  const double h = -WrapPi(Radians(dh));
  // The errors in the aircraft's frame: across the lift vector and along it.
  const double dHeadg = h * cosRoll - q * sinRoll;
  const double dPitch = WrapPi(h * sinRoll + q * cosRoll);
  const double dRoll = std::atan2(dHeadg, dPitch);
  if (laws == nullptr) return Wrapped(RadiansToAngle(static_cast<float>(rollRad + dRoll)));

  laws->maxdeltaforclosework = std::max(laws->maxdeltaforclosework, kFarWorkBand);
  double bank = 0.0;
  const double band = laws->maxdeltaforclosework;
  if (std::abs(dPitch) < band && std::abs(dHeadg) < band) {
    // Close work: bank along the line of sight's drift, gravity included.
    laws->maxdeltaforclosework = kCloseWorkBand;
    const double span = 3.0 * std::max<SLong>(FrameTime(), 1);
    const double l = WrapPi(Radians(Intercept().hdg - aircraft.ai.hdghistory[2])) / span;
    const double o = WrapPi(Radians(Intercept().pitch - aircraft.ai.pitchhistory[2])) / span;
    const Model* model = aircraft.fly.pModel;
    const double v = model != nullptr ? model->Speed : 0.0;
    const double u = model != nullptr ? model->RotVel.x : 0.0;
    const double drift = std::atan2(l * v, v * o + kGravityPerCs);
    const double w =
        u > 0.0 ? std::clamp(kRudderGain * dHeadg / u, -kRudderLimit, kRudderLimit) : 0.0;
    bank = WrapPi(w + drift);
    RequestPull(aircraft, static_cast<float>(dPitch));
  } else {
    laws->maxdeltaforclosework = kFarWorkBand;
    ZeroRudder(aircraft);
    laws->deltayawsum = 0.0f;
    if ((laws->deltapitchsum < 0.0f) != (dPitch < 0.0)) laws->deltapitchsum = 0.0f;
    const double c = WrapPi(dRoll);
    const double mag = std::abs(c);
    RequestPull(aircraft,
                mag < kPullWindow || mag > std::numbers::pi ? static_cast<float>(dPitch) : 0.0f);
    bank = WrapPi(rollRad + c);
  }
  const SLong result = Wrapped(RadiansToAngle(static_cast<float>(bank)));
  TraceRollforTurn(*laws, dPitch, dRoll, dHeadg, result);
  return result;
}

void BankForTurn(AirStruc& aircraft, SLong dh, SLong dp) {
  double g = 1.0;
  if (aircraft.fly.pModel != nullptr) {
    g = std::max<double>(aircraft.fly.pModel->Inst.I_NormalAcc, 1.0);
  }
  SWord sin = 0, cos = 0;
  Math_Lib.SinCosQ15(aircraft.fly.cpitch, sin, cos);
  // e is the cosine of the bank whose lift at g holds the pitch change against gravity.
  const double need = Wrapped(dp) / 1820.0 + 1.0;
  const double carry = g * cos / 32768.0;
  double e = 1.0;
  if (carry != 0.0) {
    e = std::clamp(need / carry, -1.0, 1.0);
  } else if (need < 0.0) {
    // Pitched vertically the lift carries nothing: the ratio is at its limit, with the sign
    // of the need.
    e = -1.0;
  }
  // cos(bank) = |e|: with e = 0 the bank is a quarter turn.
  double bank = e == 0.0 ? std::numbers::pi / 2 : std::atan(std::sqrt((1.0 - e * e) / (e * e)));
  if (!std::isfinite(bank)) bank = std::numbers::pi / 2;
  bank = std::max(bank, kLeastHardBank);
  if (Wrapped(dh) > 0) bank = -bank;
  RequestModFastRoll(aircraft, RadiansToAngle(static_cast<float>(bank)));
  RequestTurnPull(aircraft);
}

void BankForTurnLimited(AirStruc& aircraft, SLong dh, UWord flags, SLong dp) {
  SLong m = std::min<SLong>(std::abs(Wrapped(dp)), kHardTurnPitchLimit);
  if ((flags & kPitchSignBit) != 0) m = -m;
  BankForTurn(aircraft, dh, m);
}

void PursuitSteer(AirStruc& aircraft, SLong heading, bool speedlaw, const item* point) {
  const SLong error = AngleDiff(aircraft.hdg, heading);
  const SLong eh = std::abs(error);
  const SLong ep = AngleDiff(Intercept().pitch, aircraft.pitch);
  if (speedlaw) ChaseSpeed(aircraft);
  const item* target = aircraft.ai.unfriendly != nullptr ? aircraft.ai.unfriendly : point;
  SLong bank = 0;
  if (AerobaticClassOf(target) == 0) {
    RequestModPitch(aircraft, Intercept().pitch);
    bank = std::clamp<SLong>(-kBomberBankGain * error, -kBomberBankLimit, kBomberBankLimit);
  } else {
    ACMRecord* laws = ControlRecord(aircraft);
    const bool working = laws != nullptr && laws->maxdeltaforclosework != 0.0f;
    if ((!working && eh < kCloseLawWindow) || (working && eh < kCloseLawWindowWorking)) {
      bank = RollforTurn(aircraft, ep, error);
    } else {
      if (laws != nullptr) laws->maxdeltaforclosework = 0.0f;
      BankForTurnLimited(aircraft, error, static_cast<UWord>(ep), ep);
      return;
    }
  }
  RequestModFastRoll(aircraft, bank);
}

void PursuitStep(AirStruc& aircraft, SLong heading, bool speedlaw, const item* point) {
  if (aircraft.ai.ManStep == 0) {
    ClearRequests(aircraft);
    aircraft.SetTimer(kPursuitCountdown);
    if (ACMRecord* laws = ControlRecord(aircraft)) laws->maxdeltaforclosework = 0.0f;
    aircraft.ai.ManStep = 1;
  } else if (aircraft.ai.ManStep == 1) {
    PursuitSteer(aircraft, heading, speedlaw, point);
  }
}

void SteerToHdgPitch(AirStruc& aircraft, SLong heading, SLong pitch) {
  const SLong error = AngleDiff(aircraft.hdg, heading);
  if (std::abs(error) > kHardTurnError) {
    const SLong dp = AngleDiff(pitch, aircraft.pitch);
    BankForTurnLimited(aircraft, error, static_cast<UWord>(dp), dp);
  } else {
    if (std::abs(AngleSigned(aircraft.roll)) <= kPitchHoldBank) RequestModVelPitch(aircraft, pitch);
    RequestModRoll(aircraft, BankTable(error));
  }
  RequestRudder(aircraft, 0);
}

bool SteerToHdgPitchWithin(AirStruc& aircraft, SLong heading, SLong pitch, SLong tolerance) {
  SteerToHdgPitch(aircraft, heading, pitch);
  return HdgWithin(aircraft, heading, tolerance);
}

void ClosingThrottle(AirStruc& aircraft, SLong closure) {
  const SLong range = Intercept().range;
  const double t = closure == 0 ? 100.0 : (range - kStationRange) / closure;
  if (t < 0.0) {
    if (range > kBrakeRange - 1) {
      RequestFlag(aircraft, kFlagDevice4Extend);
      RequestThrust(aircraft, 0);
    } else {
      // Overshooting close in: roll off or zoom away.
      RequestFlag(aircraft, kFlagDevice4Retract);
      aircraft.ai.ManStep = 0;
      const SLong lag = SameSideOfSightLine(aircraft) ? MANOEUVRE_LAGROLL : MANOEUVRE_LAGPURSUIT;
      aircraft.ai.manoeuvre =
          static_cast<UByte>(SkillChoice(aircraft, kSkillMark, lag, MANOEUVRE_ZOOM));
      RequestThrust(aircraft, 100);
    }
    return;
  }
  // Exactly at the station range while closing the change asked for is unbounded: its sign
  // decides.
  double v = 0.0;
  if (t == 0.0) {
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    v = closure > 0 ? -kUnbounded : kUnbounded;
  } else if (!ThrustForAcceleration(aircraft, -closure / t, v)) {
    RequestFlag(aircraft, kFlagDevice4Retract);
    RequestThrust(aircraft, 100);
    return;
  }
  if (v < kOvershootThrust && range < kBrakeRange) {
    RequestFlag(aircraft, kFlagDevice4Retract);
    aircraft.ai.ManStep = 0;
    aircraft.ai.manoeuvre = static_cast<UByte>(
        SkillChoice(aircraft, kSkillMark, MANOEUVRE_LAGPURSUIT, MANOEUVRE_TURNINGFIGHT));
    RequestThrust(aircraft, 100);
  } else if (v < 0.0) {
    RequestThrust(aircraft, 0);
    RequestFlag(aircraft, kFlagDevice4Extend);
  } else {
    RequestFlag(aircraft, kFlagDevice4Retract);
    RequestThrust(aircraft, static_cast<SLong>(std::min(v, 100.0)));
  }
}

void ChaseSpeed(AirStruc& aircraft) {
  const MovingItem* target = AsMoving(aircraft.ai.unfriendly);
  const bool ahead = std::abs(AngleDiff(Intercept().hdg, aircraft.hdg)) < kChaseCone;
  if (target == nullptr || !ahead || !InTargetsRearCone(aircraft, kChaseCone)) {
    RequestThrust(aircraft, 100);
    return;
  }
  const SLong range = Intercept().range;
  const bool near = range < kNearRange;
  const double k = -aircraft.CalcClimbRate(near ? 1 : 0) / 2.0;
  if (k == 0.0) {
    RequestThrust(aircraft, near ? 0 : 100);
    return;
  }
  const double x = (range - kStationRange) * k * 2000.0;
  double wanted = target->vel_;
  if (x > 0.0) wanted += range <= kNearRange ? -std::sqrt(x) : std::sqrt(x);
  if (aircraft.vel_ < wanted) {
    RequestThrust(aircraft, 100);
    if (near) RequestFlag(aircraft, kFlagDevice4Retract);
  } else {
    RequestThrust(aircraft, 0);
    if (range < kBrakeNearRange) RequestFlag(aircraft, kFlagDevice4Extend);
  }
}

}  // namespace ai
