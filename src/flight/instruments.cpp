// The instrument updates and the cockpit's set-up.

#include "flight/instruments.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/device_aero.h"
#include "flight/dials.h"
#include "flight/engine_part.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/instrument_dial_table.h"
#include "flight/instrument_ranges.h"
#include "flight/instruments_engine.h"
#include "flight/model_constants.h"
#include "flight/model_parts.h"
#include "flight/plane_type.h"
#include "flight/surface_aero.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

constexpr float DEGREES_PER_RADIAN = 57.3f;

// One flag for the whole program, not one per aircraft. CockpitSounds sets it, and only for the
// player's aircraft with cockpit kind 5, so updates of other aircraft leave it alone.
bool dive_brake_out = false;

// In world units (cm); without a home base heights count from 0.
float HomeBaseHeight(const AirStruc& aircraft) {
  return aircraft.ai.homebase != nullptr ? static_cast<float>(aircraft.ai.homebase->World.Y) : 0.0f;
}

float Degrees0To360(float radians) {
  // fmod keeps the sign of its input, so a negative angle needs a full turn added: -90 degrees
  // becomes 270.
  float d = std::fmod(radians * DEGREES_PER_RADIAN, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d;
}

float SignedAngle(float radians) {
  return static_cast<float>(WrapPi(radians));
}

// A device's position as a lamp: 0 in to 255 fully out.
SWord DeviceLamp(const AeroDevice* d) {
  // A model without the device reads the same as one with the device fully in.
  if (d == nullptr) return 0;
  // Widened to SLong before the multiplication so that position x 255 can't overflow 16 bits; half
  // of OUT gives 127.
  return static_cast<SWord>(std::clamp<SLong>(SLong{d->position} * 255 / AeroDevice::OUT, 0, 255));
}

// Lights only at the two ends of the travel. A leg on its way and a missing leg both give 0.
SWord GearLamp(const AeroDevice* leg) {
  if (leg == nullptr) return 0;
  if (leg->position == 0) return ModelInstruments::LAMP_GEAR_UP;
  if (leg->position == AeroDevice::OUT) return ModelInstruments::LAMP_GEAR_DOWN;
  return 0;
}

void SetLamps(ModelInstruments& inst, const Model& model, const AirStruc& aircraft, SLong kind) {
  const AeroDevice* left = FirstDeviceOfType(model, AeroDevice::LEG);
  // With a single leg both lamps follow it, and with none both stay null. Legs after the second
  // are ignored.
  const AeroDevice* right = left;
  for (const AeroDevice* d = left != nullptr ? left->Next() : nullptr; d != nullptr;
       d = d->Next()) {
    if (d->type == AeroDevice::LEG) {
      right = d;
      break;
    }
  }
  inst.I_GearLamp = {GearLamp(left), GearLamp(right)};
  inst.I_FlapLamp = DeviceLamp(FirstDeviceOfType(model, AeroDevice::FLAPS));
  inst.I_SlatLamp = DeviceLamp(FirstDeviceOfType(model, AeroDevice::SLATS));
  // The tail wheel's lock is the spare device of the models that have one.
  inst.I_TailWheelLamp = DeviceLamp(FirstDeviceOfType(model, AeroDevice::SPARE));
  inst.I_CanopyLamp = DeviceLamp(FirstDeviceOfType(model, AeroDevice::CANOPY));
  // Held to 0..3 because the fuel cock needle is registered with a maximum of 3.
  inst.I_FuelCock = static_cast<SWord>(std::clamp<SLong>(model.FuelCock, 0, 3));
  // The loop below only switches lamps on, so they must be cleared on each pass; kinds without
  // these lamps keep 0.
  inst.I_LowFuelLamp.fill(0);
  const SimplePlaneInit* type = PlaneType(aircraft);
  if (type != nullptr && (kind == 3 || kind == 4 || kind == 5 || kind == 7)) {
    // A tank's low level is a tenth of it: content below capacity x 100 (the contents count
    // thousandths of the capacity's unit).
    for (int t = 0; t < ModelInstruments::FUEL_TANKS; ++t) {
      // A capacity of 400 gives a limit of 40000 against full contents of 400000. The test on low
      // keeps a tank of no capacity dark.
      const SQuad low = SQuad{type->FuelTankCap(t)} * 100;
      if (low > 0 && aircraft.fly.fuel_content[static_cast<size_t>(t)] < low) {
        inst.I_LowFuelLamp[static_cast<size_t>(t)] = 1;
      }
    }
  }
}

// Share of the capacity as 0..255, so half full gives 127. A gauge with no capacity behind it
// reads 0 instead of dividing by zero.
SWord GaugeOf(SQuad content, SQuad capacity) {
  if (capacity <= 0) return 0;
  return static_cast<SWord>(std::clamp<SQuad>(content * 255 / capacity, 0, 255));
}

// Adds up contents and capacities of the tanks assigned to each gauge, so a gauge with two tanks
// shows their joint share. Relies on the assignment and capacities from SetFuelGaugeTanks; a tank
// marked -1 counts on neither gauge.
void SetFuelGauges(ModelInstruments& inst, const AirStruc& aircraft, SLong kind) {
  const auto& fuel = aircraft.fly.fuel_content;
  for (int g = 0; g < 2; ++g) {
    SQuad content = 0, capacity = 0;
    for (int t = 0; t < ModelInstruments::FUEL_TANKS; ++t) {
      if (inst.FuelGaugeTank[static_cast<size_t>(t)] != g) continue;
      content += fuel[static_cast<size_t>(t)];
      capacity += inst.FuelGaugeCapacity[static_cast<size_t>(t)];
    }
    inst.I_FuelGauge[static_cast<size_t>(g)] = GaugeOf(content, capacity);
  }
  if (kind == 1 || kind == 6) {
    // The upper tank keeps the lower one full: the gauge shows full until it is empty, then
    // what is left of all of them.
    SQuad content = 0, capacity = 0;
    for (int t = 0; t < ModelInstruments::FUEL_TANKS; ++t) {
      content += fuel[static_cast<size_t>(t)];
      capacity += inst.FuelGaugeCapacity[static_cast<size_t>(t)];
    }
    // The capacity still includes the first tank, so with two equal tanks the needle drops from
    // 255 to at most 127 when the first runs dry. Only gauge 0 is replaced, as the dial table
    // gives these kinds no second fuel needle.
    inst.I_FuelGauge[0] = fuel[0] > 0 ? SWord{255} : GaugeOf(content, capacity);
  }
}

// An undamaged engine reads 128, the top of the dial's range, from 400 rpm upwards. Damage takes
// off half its value (100 leaves 78), and below 400 rpm the pressure falls in proportion: 200 rpm
// gives half, 0 or less gives none.
float OilPressure(const Engine* e, const AirStruc& aircraft) {
  if (e == nullptr) return 0.0f;
  const float damage = aircraft_anim::Byte(aircraft, e->DamageByte());
  const float p = 128.0f - damage / 2.0f;
  const float rpm = e->Rpm();
  return rpm < 400.0f ? p * std::max(rpm, 0.0f) / 400.0f : p;
}

// Rises in a straight line between 500 and 1000 rpm and meets both flat ends without a jump: 750
// rpm gives 15.
float Voltage(float rpm) {
  if (rpm <= 500.0f) return 12.0f;
  if (rpm >= 1000.0f) return 18.0f;
  return 12.0f + (rpm - 500.0f) * 6.0f / 500.0f;
}

void SetEngineReadings(ModelInstruments& inst, Model& model, const AirStruc& aircraft, SLong kind,
                       SLong side) {
  // The rpm and the normal acceleration as every stepped model keeps them.
  EngineInstrumentsUpdate(model);
  // EngineInstrumentsUpdate knows only the model, so a separate record gets its rpm and normal
  // acceleration from the model's own. This must come before the loop and the voltage, which read
  // I_EngineRpm.
  if (&inst != &model.Inst) {
    inst.I_EngineRpm = model.Inst.I_EngineRpm;
    inst.I_NormalAcc = model.Inst.I_NormalAcc;
  }
  const Engine* e1 = FirstEngine(model);
  // The first two engines of the list; a missing one leaves its readings at 0.
  const Engine* engines[2] = {e1, e1 != nullptr ? NextEngine(*e1) : nullptr};
  for (size_t n = 0; n < 2; ++n) {
    const Engine* e = engines[n];
    inst.I_Throttle[n] = e != nullptr ? e->ThrottleSetting : 0.0f;
    inst.I_OilPressure[n] = OilPressure(e, aircraft);
    // Only side 2 gets a temperature reading; a stored 1.0 gives 22.3.
    inst.I_Temperature[n] =
        e != nullptr && side == 2 ? e->temperature * DEGREES_PER_RADIAN - 35.0f : 0.0f;
    // The second engine's gauge reads the table in tenths, whatever the cockpit.
    inst.I_Boost[n] =
        e == nullptr
            ? 0.0f
            : instruments::BoostReading(n == 0 ? kind : 3, inst.I_Throttle[n], inst.I_EngineRpm[n]);
  }
  inst.I_Voltage = Voltage(inst.I_EngineRpm[0]);
}

void CockpitSounds(ModelInstruments& inst, const Model& model, const AirStruc& aircraft,
                   SLong kind) {
  // Without this test each updated aircraft would drive the same sounds and overwrite
  // dive_brake_out.
  if (Persons2::PlayerSeenAC != &aircraft) return;
  const SoundHooks& sound = GetSoundHooks();
  if (kind == 5) {
    const AeroDevice* brake = FirstDeviceOfType(model, AeroDevice::DIVE_BRAKE);
    // The siren needs the brake merely off its stop, while dive_brake_out waits for the full
    // travel. The height band is in metres above the home base, both ends excluded.
    const bool out = brake != nullptr && brake->position != 0;
    dive_brake_out = brake != nullptr && brake->position >= AeroDevice::OUT;
    const bool band = inst.I_HeightAboveBase > 700.0f && inst.I_HeightAboveBase < 1300.0f;
    sound.playOnce2(instruments::SOUND_DIVE_SIREN, out && band ? 255 : 0);
  } else if (kind == 1 || kind == 6) {
    // A gear lamp of 0 also counts as not up, so a leg still moving is enough. The speed is in the
    // dial's unit, mph for side 1.
    const bool horn =
        inst.I_TrueAirSpeed < 25.0f && inst.I_GearLamp[0] != ModelInstruments::LAMP_GEAR_UP &&
        flight_options::On(flight_options::REALISTIC) && !TLX_Values.KAV_DISABLE_STALL_HORN;
    sound.playOnce2(instruments::SOUND_STALL_HORN, horn ? 32 : 0);
  }
}

void ViewTargetRangeBearing(const AirStruc& aircraft) {
  const ViewsHooks& views = GetViewsHooks();
  const item* target = views.viewTarget();
  if (target == nullptr) return;
  // Converted to double before subtracting, so distant points can't overflow the integer
  // coordinates.
  const double dx = static_cast<double>(target->World.X) - aircraft.World.X;
  const double dy = static_cast<double>(target->World.Y) - aircraft.World.Y;
  const double dz = static_cast<double>(target->World.Z) - aircraft.World.Z;
  const SLong range = math_lib::SaturateToLong(std::sqrt(dx * dx + dy * dy + dz * dz));
  // Headings turn clockwise seen from above: 0 along +Z, a quarter turn along +X.
  const float heading = Atan2Full(static_cast<float>(dz), static_cast<float>(dx));
  // Relative to the aircraft's own heading: a target at about 16384 (+X) seen from a heading of
  // 8192 lies about 8192, an eighth of a turn, to the right.
  const SLong bearing = RadiansToAngle(heading) - SLong{aircraft.hdg};
  views.setViewTargetRangeBearing(range, ANGLES(bearing));
}

// Registers the needles of the cockpit kind over the value slots' ranges.
void RegisterDials(Model& model, SLong kind) {
  ModelInstruments& inst = model.Inst;
  const DialBlock block{inst.CockpitAnim.data(), inst.CockpitAnim.size()};
  // Needle values lie in CalibratedInst and lamp values in the instrument record, so the two
  // groups pass different source blocks.
  const DialSourceRef slots{&model.CalibratedInst, sizeof(model.CalibratedInst)};
  const DialSourceRef record{&inst, sizeof(inst)};
  // A kind outside 1 to 7 takes kind 1's needles, just as DefaultInstrumentRange gives it kind 1's
  // ranges.
  const UWord bit = static_cast<UWord>(kind >= 1 && kind <= 7 ? 1u << kind : 1u << 1);
  for (const CockpitNeedle& n : CockpitNeedles()) {
    if ((n.kinds & bit) == 0) continue;
    // The range is read at registration, so SetInstrumentRanges must have run before.
    const InstrumentRange& r = inst.Range[static_cast<size_t>(n.slot)];
    UByte* dest = inst.CockpitAnim.data() + n.field;
    const float* value = &model.CalibratedInst[static_cast<size_t>(n.slot)];
    const bool added =
        n.word ? AddDialFloatWord(inst, block, dest, slots, value, r.minimum, r.maximum, r.turns)
               : AddDialFloatByte(inst, block, dest, slots, value, r.minimum, r.maximum, r.turns);
    // The lag works on the field the needle has just claimed, so it is added only after that
    // succeeded. It handles a 16-bit field; in the table only the climb and turn needles, both
    // words, have one.
    if (added && n.lag != 0.0f) AddLagWord(inst, block, dest, n.lag);
  }
  // Indexed by CockpitLamp, so the order here must follow that enum exactly; a swapped pair would
  // show one lamp's state on another's needle.
  const SWord* lamps[] = {&inst.I_GearLamp[0],    &inst.I_GearLamp[1],    &inst.I_FlapLamp,
                          &inst.I_SlatLamp,       &inst.I_TailWheelLamp,  &inst.I_CanopyLamp,
                          &inst.I_FuelCock,       &inst.I_LowFuelLamp[0], &inst.I_LowFuelLamp[1],
                          &inst.I_LowFuelLamp[2], &inst.I_LowFuelLamp[3]};
  for (const CockpitLampNeedle& n : CockpitLampNeedles()) {
    if ((n.kinds & bit) == 0) continue;
    AddDialWordToByte(inst, block, inst.CockpitAnim.data() + n.field, record, lamps[n.lamp], 0,
                      n.maximum);
  }
}

// Which fuel gauge shows each tank, and the tanks' capacities.
void SetFuelGaugeTanks(ModelInstruments& inst, const AirStruc& aircraft, SLong kind) {
  const SimplePlaneInit* type = PlaneType(aircraft);
  for (int t = 0; t < ModelInstruments::FUEL_TANKS; ++t) {
    // Times 1000 to match the contents, which count thousandths. Without a plane type the capacity
    // is 0 and GaugeOf shows an empty gauge.
    inst.FuelGaugeCapacity[static_cast<size_t>(t)] =
        type != nullptr ? math_lib::SaturateToLong(static_cast<double>(type->FuelTankCap(t)) * 1000)
                        : 0;
  }
  // Kind 4 shows each wing's pair of tanks on its own gauge; the others show the first tank
  // and the second on their two gauges.
  if (kind == 4) {
    inst.FuelGaugeTank = {0, 0, 1, 1};
  } else {
    // The third and fourth tanks belong to no gauge here; kinds 1 and 6 still count them in
    // SetFuelGauges' total.
    inst.FuelGaugeTank = {0, 1, -1, -1};
  }
}

}  // namespace

namespace instruments {

bool DiveBrakeFullyOut() {
  return dive_brake_out;
}
void ResetForTests() {
  dive_brake_out = false;
}

// The short way round, in -180..180: from 350 to 10 the raw difference is -340, which becomes 20.
float HeadingDifference(float current, float previous) {
  float d = std::fmod(current - previous, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

float BoostReading(SLong cockpitKind, float throttle, float rpm) {
  // Kind 7 reads on its own scale, starting at 1 and rising with rpm x throttle: 3000 rpm at 100
  // percent gives about 1.56.
  if (cockpitKind == 7) return 1.0f + rpm * throttle * 0.0000018518518518519f;
  float boost;
  // A standing engine reads 2 whatever its throttle, so this test comes first. When it turns, the
  // reading runs from -6 to 14, with half throttle giving 4.
  if (rpm < 10.0f) {
    boost = 2.0f;
  } else if (throttle <= 0.0f) {
    boost = -6.0f;
  } else if (throttle >= 99.0f) {
    boost = 14.0f;
  } else {
    boost = -6.0f + throttle / 5.0f;
  }
  // These kinds have a dial in tenths: 14 becomes 1.4 and -6 becomes -0.6, the ends of their
  // range.
  return cockpitKind == 3 || cockpitKind == 4 || cockpitKind == 5 ? boost / 10.0f : boost;
}

}  // namespace instruments

// Turns the model's state into readings in the dial's units, keeps them in the record, then copies
// them to the value slots. Turn rate and slip build on the values of the previous call, so the
// same record must be passed each time and a call between two steps would disturb them.
void SetInstruments(ModelInstruments& inst, AirStruc& aircraft, Model& model) {
  const SLong side = aircraft.Nationality();
  const SLong kind = surface_aero::CockpitKind(aircraft);

  inst.I_TrueGroundSpeed = model.Speed;
  // Side 1 reads mph from the model's air speed in m/s; side 2 scales the aircraft's vel_, where
  // 1000000 gives 360. Other sides read 0.
  inst.I_TrueAirSpeed = side == 1   ? model.AirSpeed / 0.44704f
                        : side == 2 ? static_cast<float>(aircraft.vel_) * 0.00036f
                                    : 0.0f;
  // Thin air lowers the reading by the root of the density ratio: a quarter of sea-level density
  // halves it. No density gives 0.
  inst.I_IndicatedAirSpeed =
      model.AmbDensity > 0.0f
          ? inst.I_TrueAirSpeed * std::sqrt(model.AmbDensity / SEA_LEVEL_DENSITY)
          : 0.0f;
  inst.I_MachNo = inst.Mach;
  inst.I_PitchAngle = SignedAngle(model.Pitch);
  inst.I_RollAngle = SignedAngle(model.Roll);

  const float climb = model.Vel.y;
  // Kind 5 is tested before the side because its dial stays in m/s. A climb of 10 m/s reads 10
  // there, about 1968 ft/min for side 1 and 600 m/min for side 2.
  inst.I_RateOfClimb = kind == 5   ? climb
                       : side == 1 ? climb * 3.2808f * 60.0f
                       : side == 2 ? climb * 60.0f
                                   : 0.0f;
  // In cm, so 10000 above the base reads 328 feet for side 1 and 100 metres for side 2.
  const float above = static_cast<float>(model.Pos.y) - HomeBaseHeight(aircraft);
  inst.I_Altimeter = side == 1 ? above * 0.032808f : side == 2 ? above * 0.01f : 0.0f;
  inst.I_HeightAboveBase = above * 0.01f;

  // The heading change since the last reading, across north the short way.
  const float heading = Degrees0To360(model.Heading);
  const float frame = static_cast<float>(FrameTime());
  // The first reading has nothing to compare with.
  const float turn = frame > 0.0f && model.FirstCycle == 0
                         ? instruments::HeadingDifference(heading, inst.I_Heading) / frame * 100.0f
                         : 0.0f;
  // A change of 0.04 degrees over a frame time of 2 gives 2; anything steeper than 4 either way is
  // cut off. A frame time of 0 gives no turn.
  inst.I_TurnRate = std::clamp(turn, -4.0f, 4.0f);
  // Must follow the turn rate, which needs the previous heading still in this field.
  inst.I_Heading = heading;

  float beta = 0.0f;
  // No forward airflow leaves the sideslip at 0 instead of dividing by zero.
  if (model.AirVel.z != 0.0f) {
    beta = std::clamp(model.AirVel.x / model.AirVel.z * DEGREES_PER_RADIAN, -20.0f, 20.0f);
  }
  // Averaging with the last reading halves the remaining distance on each call: a steady 8 is
  // approached from 0 as 4, 6, 7.
  float slip = (inst.I_Slip + beta) * 0.5f;
  if (model.Speed < 20.0f) slip /= 100.0f;
  // The reading feeds the next average, so a NaN let through once would never leave it.
  inst.I_Slip = std::isfinite(slip) ? slip : 0.0f;

  SetEngineReadings(inst, model, aircraft, kind, side);
  SetFuelGauges(inst, aircraft, kind);
  SetLamps(inst, model, aircraft, kind);
  // Comes last because it tests the gear lamp, air speed and height set above.
  CockpitSounds(inst, model, aircraft, kind);

  // These slots get fresh readings on each call, so the calibration that follows doesn't build on
  // its own earlier result.
  auto& s = model.CalibratedInst;
  s[SLOT_SPEED] = model.Speed;
  s[SLOT_TRUE_AIR_SPEED] = inst.I_TrueAirSpeed;
  s[SLOT_INDICATED_AIR_SPEED] = inst.I_IndicatedAirSpeed;
  s[SLOT_PITCH] = inst.I_PitchAngle;
  s[SLOT_ROLL] = inst.I_RollAngle;
  s[SLOT_HEADING] = inst.I_Heading;
  s[SLOT_CLIMB] = inst.I_RateOfClimb;
  s[SLOT_ALTIMETER] = inst.I_Altimeter;
  s[SLOT_HEIGHT_ABOVE_BASE] = inst.I_HeightAboveBase;
  s[SLOT_TURN_RATE] = inst.I_TurnRate;
  s[SLOT_SLIP] = inst.I_Slip;
  s[SLOT_FUEL_GAUGE_1] = inst.I_FuelGauge[0];
  s[SLOT_FUEL_GAUGE_2] = inst.I_FuelGauge[1];
  s[SLOT_HUNDRED] = 100.0f;
  s[SLOT_OIL_PRESSURE_KIND5] = kind == 5 ? inst.I_OilPressure[0] : 0.0f;
  s[SLOT_OIL_PRESSURE] = inst.I_OilPressure[0];
  s[SLOT_ENGINE1_THROTTLE] = inst.I_Throttle[0];
  const Engine* e1 = FirstEngine(model);
  s[SLOT_ENGINE1_PROP] = e1 != nullptr ? e1->PropSetting * 100.0f : 0.0f;
  s[SLOT_ENGINE2_THROTTLE] = inst.I_Throttle[1];
  s[SLOT_BOOST_1] = inst.I_Boost[0];
  s[SLOT_BOOST_2] = inst.I_Boost[1];
  s[SLOT_RPM_1] = inst.I_EngineRpm[0];
  s[SLOT_RPM_2] = inst.I_EngineRpm[1];
  s[SLOT_VOLTAGE] = inst.I_Voltage;
  s[SLOT_TEMPERATURE_1] = inst.I_Temperature[0];
  s[SLOT_TEMPERATURE_2] = inst.I_Temperature[1];
  // Full trim of 32767 is 100 percent.
  s[SLOT_ELEVATOR_TRIM] = static_cast<float>(model.ElevatorTrim) * 100.0f / 32767.0f;
  s[SLOT_NORMAL_ACC] = inst.I_NormalAcc;
  s[SLOT_COMPASS] = inst.I_Heading;
  s[SLOT_DIRECTION_INDICATOR] = inst.I_Heading;
}

// Works in place, so it may run only once after each SetInstruments. With offset 5 and scale 1.1 a
// reading of 100 becomes 115; the defaults 0 and 1 change nothing.
void CalibrateInstruments(Model& model) {
  for (size_t i = 0; i < model.CalibratedInst.size(); ++i) {
    const InstrumentRange& r = model.Inst.Range[i];
    model.CalibratedInst[i] = r.offset + r.scale * model.CalibratedInst[i];
  }
}

// Moves the needles that RegisterDials set up, so SetupCockpit must have run for this model.
void UpdateCockpitNeedles(Model& model, const AirStruc& aircraft) {
  ModelInstruments& inst = model.Inst;
  UpdateDials(inst, DialBlock{inst.CockpitAnim.data(), inst.CockpitAnim.size()}, &aircraft);
}

void FullInstrumentsUpdate(Model& model, AirStruc& aircraft) {
  SetInstruments(model.Inst, aircraft, model);
  // A model nobody controls stops here: its slots keep uncalibrated readings, and the HUD, target
  // display and needles are left alone.
  if (model.Controlled == 0) return;
  CalibrateInstruments(model);
  // The HUD converts the height (cm) to feet itself.
  GetViewsHooks().setHudValues(aircraft.vel_, aircraft.World.Y, aircraft.hdg, model.ModelThrottle);
  ViewTargetRangeBearing(aircraft);
  // Runs after the calibration, since the needles read the calibrated slots.
  UpdateCockpitNeedles(model, aircraft);
}

// True only with the setting on, control mode 0 and this aircraft being the player's.
bool AutopilotGauges(const AirStruc& aircraft) {
  return TLX_Values.Your_2dGauges_Work_In_Autopilot && GetSimHooks().controlMode() == 0 &&
         Persons2::PlayerSeenAC == &aircraft;
}

void InstrumentsUpdate(Model& model, AirStruc& aircraft, bool full) {
  if (full) {
    FullInstrumentsUpdate(model, aircraft);
  } else {
    // The short path refreshes only the engine-side readings; the lamps, gauges and value slots
    // keep what the last full update left.
    EngineInstrumentsUpdate(model);
  }
}

// Ranges must be set before the dials are registered, because registration reads them. The tank
// assignment has to be in place before the first full update computes the fuel gauges.
void SetupCockpit(Model& model, AirStruc& aircraft) {
  const SLong kind = surface_aero::CockpitKind(aircraft);
  SetFuelGaugeTanks(model.Inst, aircraft, kind);
  SetInstrumentRanges(model.Inst, kind);
  RegisterDials(model, kind);
}
