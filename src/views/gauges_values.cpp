// The 2D gauges' values by kind, from the flown aircraft and its flight model.

#include <cmath>

#include "core/math_lib.h"
#include "engine3d/view_point.h"
#include "flight/engine_part.h"
#include "views/gauges.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/vehicle_types.h"

namespace gauges {
namespace {

// Radians per hundredth of a second to revolutions per minute: 60 * 100 / (2 * pi) = 954.93, so an
// omega of 2 reads about 1910.
constexpr float kRpmPerRadPerCs = 954.93f;
constexpr float kDegrees = 57.3f;
constexpr int kFmTestValues = 31;  // the model's calibrated instrument slots

// The running mean of the side-slip angle (degrees).
float g_slipAngle = 0.0f;

// The part-damage animation bytes damage data 40-50 read.
constexpr size_t kDamageAnimBytes[11] = {157, 148, 149, 145, 147, 144, 146, 158, 150, 151, 152};

// The rounds of the aircraft's guns and cannon, over every launcher record it holds.
SLong RoundsLeft(const AirStruc& aircraft) {
  SLong rounds = 0;
  const int count = launcher_record::Count(aircraft);
  for (int n = 0; n < count; ++n) {
    const UByte* record = launcher_record::Record(aircraft, n);
    // A null record ends the count early; the rounds added so far still stand.
    if (record == nullptr) break;
    const UByte type = record[launcher_record::TYPE];
    // Guns, cannon and movable guns: trails count their smoke, and stores are no rounds.
    if (type >= LT_BOMB && !(type >= LT_MOVEGUN && type < LT_FUEL)) continue;
    // Only positive counts are added: records of 300, -1 and 200 give 500, where a plain sum would
    // lose a round to the negative one.
    const SLong r = launcher_record::GetWord(record, launcher_record::ROUNDS);
    if (r > 0) rounds += r;
  }
  return rounds;
}

// Walks the model's engine list from its head, n counting from 0. Asking for more engines than the
// model has gives null, which each caller tests.
const Engine* EngineOf(const Model& model, int n) {
  const Engine* e = FirstEngine(model);
  for (int i = 0; i < n && e != nullptr; ++i) e = NextEngine(*e);
  return e;
}

// A missing engine reads 0 rpm, so the second engine's gauge rests at zero on a single-engined
// aircraft.
float EngineRpm(const Model& model, int n) {
  const Engine* e = EngineOf(model, n);
  return e != nullptr ? e->omega * kRpmPerRadPerCs : 0.0f;
}

// A damage datum of an aircraft: 0 while paused or without a usable flight state.
float DamageDatum(const AirStruc* aircraft, SLong datum, bool paused) {
  if (aircraft == nullptr || paused) return 0.0f;
  const Model* model = aircraft->fly.pModel;
  // The rounds and the animation bytes need only the aircraft, so they are answered before the
  // test for a flight model.
  if (datum == 1) return static_cast<float>(RoundsLeft(*aircraft));
  if (datum >= 40 && datum <= 50) {
    // Datum 43 takes entry 3, animation byte 145. Holds is asked first because the animation data
    // may not reach that byte; the datum then reads 0.
    const size_t at = kDamageAnimBytes[datum - 40];
    return aircraft->Anim.Holds(at) ? static_cast<float>(*aircraft->Anim.At(at)) : 0.0f;
  }
  if (model == nullptr) return 0.0f;
  if (datum == 52) return static_cast<float>(model->Elevator);
  if (datum == 53) return static_cast<float>(model->Aileron);
  return 0.0f;
}

}  // namespace

// Works in two stages: kinds that need no flight model return early, and the switch serves the
// rest once the model is known to exist. Without an aircraft the result is returned as
// constructed; with one, known is true unless the switch finds no case for the kind.
GaugeValues ComputeGaugeValues(const Gauge2D& gauge, const GaugeFrame& frame) {
  GaugeValues out;
  AirStruc* aircraft = frame.controlled;
  if (aircraft == nullptr) return out;
  const Model* model = aircraft->fly.pModel;
  out.known = true;
  float& v1 = out.value1;
  float& v2 = out.value2;
  if (gauge.kind == 1) {
    v1 = static_cast<float>(RoundsLeft(*aircraft));
    return out;
  }
  if (gauge.kind == 29 || gauge.kind == 30) return out;
  if (gauge.kind >= 34 && gauge.kind <= 38) {
    // These five kinds carry only a constant, in the second value: kind 36 takes entry 2, which is
    // 142.
    constexpr float kKeys[5] = {235, 217, 142, 225, 236};
    v2 = kKeys[gauge.kind - 34];
    return out;
  }
  if (gauge.kind == 39 || gauge.kind == 70) {
    // Kind 39 reads the padlocked aircraft and falls back to the controlled one when nothing is
    // padlocked; kind 70 reads the controlled one.
    const AirStruc* whose = aircraft;
    if (gauge.kind == 39 && frame.padlocked != nullptr) whose = frame.padlocked;
    // The datum number comes from the file: numbers outside the data name none.
    const float datum = gauge.RotationScaler1;
    // The range is tested before the cast, since converting a float that does not fit the integer
    // is undefined. NaN fails both comparisons and becomes 0, for which DamageDatum returns 0.
    const SLong number = datum >= 0.0f && datum < 100.0f ? static_cast<SLong>(datum) : 0;
    v1 = DamageDatum(whose, number, frame.paused);
    return out;
  }
  if (gauge.kind == 66) {
    v1 = frame.view != nullptr ? static_cast<float>(frame.view->GetInstanceClock()) / 100.0f : 0;
    return out;
  }
  if (model == nullptr) return out;
  const ModelInstruments& inst = model->Inst;
  switch (gauge.kind) {
    case 2:
      v1 = v2 = inst.I_Altimeter;
      break;
    case 3:
      v1 = inst.I_IndicatedAirSpeed;
      break;
    case 4:
      v1 = EngineRpm(*model, 0);
      break;
    case 5:
      v1 = EngineRpm(*model, 1);
      break;
    case 6:
      v1 = inst.I_RateOfClimb;
      break;
    case 7:
      v1 = inst.I_Boost[0];
      break;
    case 8:
      // The factor is 1 / 540000 applied to throttle setting times rpm: a setting of 100 at 2700
      // rpm gives 0.5.
      if (const Engine* e = EngineOf(*model, 1)) {
        v1 = static_cast<float>(e->ThrottleSetting) * e->omega * kRpmPerRadPerCs *
             1.8518518518518519e-6f;
      }
      break;
    case 9:
    case 11:
      if (const Engine* e = EngineOf(*model, 0)) v1 = e->temperature;
      break;
    case 10:
      if (const Engine* e = EngineOf(*model, 1)) v1 = e->temperature;
      break;
    case 12: {
      // Summed in double, because a float can no longer hold every whole number above 16777216. A
      // total of 25000000 shows as 250.
      double sum = 0;
      for (SLong f : aircraft->fly.fuel_content) sum += f;
      v1 = static_cast<float>(sum / 100000.0);
      break;
    }
    case 13:
      v1 = static_cast<float>(model->ElevatorTrim);
      break;
    case 14:
      v1 = 100.0f;
      break;
    case 15:
      v1 = model->Heading * kDegrees;
      break;
    case 16:
      v1 = 0.0f;  // the model keeps no oil content
      break;
    case 17:
      v1 = inst.I_OilPressure[0];
      break;
    case 18:
      v1 = inst.I_PitchAngle;
      break;
    case 19:
      // Blade pitch in degrees, less 35: 0.8 radians is 45.84 degrees and shows as 10.84. An
      // engine that is missing leaves its value untouched.
      if (const Engine* e = EngineOf(*model, 0)) v1 = e->bladePitch * kDegrees - 35.0f;
      if (const Engine* e = EngineOf(*model, 1)) v2 = e->bladePitch * kDegrees - 35.0f;
      break;
    case 20:
      v1 = v2 = inst.I_HeightAboveBase;
      break;
    case 21:
      v1 = inst.I_RollAngle;
      break;
    case 22:
      v1 = inst.I_Slip;
      v2 = inst.I_TurnRate;
      break;
    case 23:
      v1 = inst.I_Slip;
      break;
    case 24:
      v1 = inst.I_TurnRate;
      break;
    case 25:
      v1 = inst.I_TrueAirSpeed;
      break;
    case 26:
      v1 = inst.I_TrueGroundSpeed;
      break;
    case 27:
      v1 = inst.I_Voltage;
      break;
    case 28:
      v1 = inst.I_PitchAngle;
      v2 = inst.I_RollAngle;
      break;
    case 31:
      v1 = inst.I_GearLamp[0];
      v2 = 154;
      break;
    case 32:
      v1 = inst.I_FlapLamp;
      v2 = 153;
      break;
    case 33:
      v1 = inst.I_FlapLamp;
      v2 = 152;
      break;
    case 55:
      v1 = inst.I_Throttle[0];
      break;
    case 56:
      v1 = inst.I_Throttle[1];
      break;
    case 57:
      v1 = -model->WorldAcc.y;
      break;
    case 58:
      v1 = model->RotVel.z * 100000.0f;
      break;
    case 59:
      v1 = model->RotVel.x * 100000.0f;
      break;
    case 60:
      v1 = model->RotVel.y * 100000.0f;
      break;
    case 61:
      // With no forward component the angle is not worked out, and the gauge repeats the last
      // mean.
      if (model->AirVel.z != 0.0f) {
        const float slip =
            static_cast<float>(MathLib::ArcTangent2(model->AirVel.x, model->AirVel.z)) * kDegrees;
        // Each call moves the mean halfway to the new angle: from 0, a steady 10 degrees reads 5,
        // 7.5, then 8.75. The mean advances per call, not per unit of time.
        g_slipAngle = (g_slipAngle + slip) / 2.0f;
      }
      v1 = g_slipAngle;
      break;
    case 62: {
      // The test value's number comes from the file: bounded to the model's slots.
      const float at = gauge.AnimDataOffset;
      // Slots 0 to 30 pass, and a fraction is cut off, so 30.9 reads slot 30. NaN and 31 are
      // refused.
      if (at >= 0.0f && at < static_cast<float>(kFmTestValues)) {
        v1 = model->CalibratedInst[static_cast<size_t>(at)];
      }
      break;
    }
    case 63:
      v1 = static_cast<float>(model->FuelFlow);
      break;
    case 64:
      // The mean of the two wings' values times 1000: 0.10 and 0.12 give 110.
      v1 = (model->WingAoa[0] + model->WingAoa[1]) * 500.0f;
      break;
    case 65:
      v1 = model->Mass;
      break;
    case 67:
      v1 = static_cast<float>(model->Aileron);
      break;
    case 68:
      v1 = static_cast<float>(model->Elevator);
      break;
    case 69:
      v1 = static_cast<float>(model->Rudder);
      break;
    case 71: {
      float pitch = inst.I_PitchAngle;
      // The full circle is taken as 6.27 here, so the top quarter, from 4.7025, is shown as
      // negative. A pitch of 6.0 becomes -0.27, and the factor 360 / 6.27 turns that into about
      // -15.5 degrees.
      if (pitch > 4.7025f) pitch -= 6.27f;
      v1 = pitch * 57.41626794258374f;
      break;
    }
    default:
      out.known = false;
      break;
  }
  return out;
}

// The side-slip mean is the one value here that outlives a call, so a test would otherwise start
// from what the previous one left.
void ResetValuesForTests() {
  g_slipAngle = 0.0f;
}

}  // namespace gauges
