// The player's hands on his aircraft: keys and axes into the control words, the control words
// into the flight model's deflections, the trims, the damage that takes the controls away, and
// the engine levers.
//
// Control words and deflections run -0x7FFF to 0x7FFF; the frame time is in centiseconds.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "flight/flight_options.h"
#include "input/control_axes.h"
#include "input/key_state.h"
#include "sim/player/manual_pilot.h"
#include "sim/common/sim_shared.h"
#include "sim/common/sim_sounds.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

using aircraft_anim::Byte;
using aircraft_anim::CANOPY;
using aircraft_anim::FINLEFT;
using aircraft_anim::FINRIGHT;
using aircraft_anim::FRONT;
using aircraft_anim::LEFTWINGOUT;
using aircraft_anim::Other;
using aircraft_anim::PART_GONE;
using aircraft_anim::RIGHTWINGOUT;
using sim_shared::PartGone;
using sim_sounds::kSampleVolume;

constexpr SLong kFull = 0x7FFF;
constexpr SLong kAxisScale = 32768;
// The cheat keys lift or drop the aircraft by 1000 feet; lifting stops at 30000 feet.
constexpr SLong kCheatStep = 30480;
constexpr SLong kCheatCeiling = 914400;
// Samples of the sensitivity keys (played without an item) and the status line kind.
constexpr SLong kSampleSensitivityChanged = 29526;
constexpr SLong kSampleSensitivityAtLimit = 29527;
constexpr SLong kSampleEmergencyGear = 29558;
// The starter sample plays at full volume.
constexpr SLong kStarterVolume = 128;
constexpr SLong kStatusSensitivity = 3;
// The device applies the dead zone to a centred axis, so the control curve takes none.
constexpr SLong kControlDeadZone = 0;
// Deflection kept at most loss: rudder and elevator, ailerons.
constexpr float kLeastKeptTail = 0.05f;
constexpr float kLossLimitTail = 0.95f;
constexpr float kLeastKeptAilerons = 0.1f;
constexpr float kLossLimitAilerons = 0.9f;
// Miles per hour to metres per second, in single precision.
constexpr float kMetresPerSecondPerMphFloat = 0.44704f;
// Elevator-trim modes of the model: held at a fixed trim, or locked.
constexpr SLong kTrimModeHeld = 1;
constexpr SLong kTrimModeLocked = 2;
constexpr SLong kHeldElevatorTrim = 8192;
constexpr SLong kLockedElevatorPull = 30000;
// Trim keys move a trim by this much a frame.
constexpr SLong kTrimStep = 16;
// Wheel brakes on.
constexpr SWord kBrakeOn = 0x4000;
// The cockpit's proportional controls of the levers and trim wheels.
constexpr SLong kLeverMixture0 = 61;
constexpr SLong kLeverMixture1 = 63;
constexpr SLong kLeverThrottle0 = 3;
constexpr SLong kLeverThrottle1 = 4;
constexpr SLong kLeverPitch0 = 18;
constexpr SLong kLeverPitch1 = 19;
constexpr SLong kWheelElevatorTrim = 16;
constexpr SLong kWheelRudderTrim = 12;
// Without emergency power the realistic engine keeps the throttle at 90 %.
constexpr SLong kThrottleWithoutBoost = 90;
// A second engine's lever value held apart from the first engine's levers: value - 101.
constexpr SLong kHeldApart = 101;
// The radio texts naming the engine selection 0, 1, 2.
constexpr SLong kEngineSelectionText[3] = {13575, 13571, 13574};
// The Bf 110 (its plane type code) has one magneto switch per engine that works both magnetos.
constexpr int kBf110PlaneType = 24;
constexpr UByte kBothMagnetoBits = 3;
// The primer fills at 2.5 a centisecond to 255.
constexpr float kPrimerRate = 2.5f;
constexpr float kPrimerFull = 255.0f;
constexpr SLong kDebugChannelDeflection = 51;
constexpr const char* kDeflectionFile = "test51.txt";

// The per-type tuning of a plane kind (the cockpit kind of its class type).
struct KindTuning {
  SLong aileronTrimDelta = 0;
  SLong rudderTrimDelta = 0;  // already scaled by the ground speed
  float aileronBoost = 1.0f;
  float rudderBoost = 1.0f;
  float elevatorBoost = 1.0f;
};

SLong PlaneKind(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr || !type->IsPlane()) return 0;
  return static_cast<const SimplePlaneInit*>(type)->Cockpit();
}

bool IsBf110(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr &&
         QavetType(static_cast<int>(aircraft.classtype->qavet_PrintPlaneType),
                   "classtype->qavet_PrintPlaneType") == kBf110PlaneType;
}

// The share of the rudder trim delta a tail-wheel type gets at a ground speed: none below
// 25 mph, then in steps of 5 mph up to all of it from 50.
float RudderTrimShare(float mph) {
  if (mph >= 50.0f) return 1.0f;
  if (mph >= 45.0f) return 0.825f;
  if (mph >= 40.0f) return 0.66f;
  if (mph >= 35.0f) return 0.495f;
  if (mph >= 30.0f) return 0.33f;
  if (mph >= 25.0f) return 0.165f;
  return 0.0f;
}

KindTuning TuningFor(SLong kind, float mph) {
  const TLXValues& tlx = TLX_Values;
  KindTuning t;
  switch (kind) {
    case 1:
      t = {tlx.Spitfire_Aileron_Trim_Delta, 0, tlx.SPITFIRE_Aileron_Boost_Delta,
           tlx.SPITFIRE_Rudder_Boost_Delta, tlx.SPITFIRE_Elevator_Boost_Delta};
      break;
    case 2:
      t = {tlx.Hurricane_Aileron_Trim_Delta, 0, tlx.HURRICANE_Aileron_Boost_Delta,
           tlx.HURRICANE_Rudder_Boost_Delta, tlx.HURRICANE_Elevator_Boost_Delta};
      break;
    case 3:
      t = {tlx.BF109_Aileron_Trim_Delta, tlx.BF109_Rudder_Trim_Delta, tlx.BF109_Aileron_Boost_Delta,
           tlx.BF109_Rudder_Boost_Delta, tlx.BF109_Elevator_Boost_Delta};
      break;
    case 4:
      t = {tlx.BF110_Aileron_Trim_Delta, 0, tlx.BF110_Aileron_Boost_Delta,
           tlx.BF110_Rudder_Boost_Delta, tlx.BF110_Elevator_Boost_Delta};
      break;
    case 5:
      t = {tlx.JU87B_Aileron_Trim_Delta, 0, tlx.JU87B_Aileron_Boost_Delta,
           tlx.JU87B_Rudder_Boost_Delta, tlx.JU87B_Elevator_Boost_Delta};
      break;
    case 6:
      t = {tlx.Tiger_Moth_Aileron_Trim_Delta, tlx.Tiger_Moth_Rudder_Trim_Delta,
           tlx.Tiger_Moth_Aileron_Boost_Delta, tlx.Tiger_Moth_Rudder_Boost_Delta,
           tlx.Tiger_Moth_Elevator_Boost_Delta};
      break;
    default:
      break;
  }
  t.rudderTrimDelta = std::lround(static_cast<float>(t.rudderTrimDelta) * RudderTrimShare(mph));
  return t;
}

// A flight option of the game settings (flight/flight_options.h numbers them).
bool Option(int bit) {
  return GetCampaignHooks().flightOption(bit);
}

SWord ToWord(SLong value) {
  return static_cast<SWord>(std::clamp(value, -kFull, kFull));
}

// An axis folded to 0..0xFFFF as a percentage: full from the half-way point on.
SLong FoldedPercent(SLong axis) {
  const SLong folded = axis + 0x8000;
  return folded >= 0x8000 ? 100 : folded * 100 / 0x8000;
}

// One surface's key ramp: the decreasing key drives the word down, the increasing key up
// (either first jumps to 0 from the other side); with both let go after a ramp the word
// returns to 0 at the same rate. The word stays within plus or minus the limit.
void KeyRamp(SWord& word, std::array<UWord, 2>& ramp, int decreasing, int increasing,
             bool increasingAllowed, SLong step, SLong limit) {
  keytests& keys = Key_Tests;
  SLong value = word;
  if (keys.KeyHeld(KeyBit(decreasing))) {
    if (value > 0) value = 0;
    value = std::max(value - step, -kFull);
    ramp[0] = 1;
  } else if (increasingAllowed && keys.KeyHeld(KeyBit(increasing))) {
    if (value < 0) value = 0;
    value = std::min(value + step, kFull);
    ramp[1] = 1;
  } else if (ramp[0] != 0 || ramp[1] != 0) {
    value = value > 0 ? std::max<SLong>(value - step, 0) : std::min<SLong>(value + step, 0);
    if (value == 0) ramp = {0, 0};
  }
  word = static_cast<SWord>(std::clamp(value, -limit, limit));
}

// The cheat keys move the aircraft (through its model) up or down, outside the multiplayer
// sums of its state.
void CheatMove(AirStruc& aircraft, SLong dy) {
  const NetHooks& net = GetNetHooks();
  net.accumulateACState(&aircraft, 0, 1);
  GetFlightHooks().offsetPosition(aircraft, 0, dy, 0);
  net.accumulateACState(&aircraft, 1, 1);
}

void SensitivityKeys() {
  keytests& keys = Key_Tests;
  const SoundHooks& sound = GetSoundHooks();
  const ViewsHooks& views = GetViewsHooks();
  const int level = keys.Sensitivity();
  if (keys.KeyPressed(KeyBit(SENS_UP))) {
    const bool raised = level < keytests::kMaxSensitivity;
    if (raised) keys.SetSensitivity(level + 1);
    sound.playSound(nullptr, raised ? kSampleSensitivityChanged : kSampleSensitivityAtLimit,
                    kSampleVolume);
    views.showStatusValue(kStatusSensitivity, keys.Sensitivity());
  }
  const int now = keys.Sensitivity();
  if (keys.KeyPressed(KeyBit(SENS_DOWN))) {
    const bool lowered = now > keytests::kMinSensitivity;
    if (lowered) keys.SetSensitivity(now - 1);
    sound.playSound(nullptr, lowered ? kSampleSensitivityChanged : kSampleSensitivityAtLimit,
                    kSampleVolume);
    views.showStatusValue(kStatusSensitivity, keys.Sensitivity());
  }
}

// The deflection a surface keeps at dynamic pressure p between its two bounds scaled by its
// boost. Bounds that leave no range (Q1 = Q0, or a boost of 0) would divide by zero: the
// surface then keeps all of it.
float DeflectionKept(float p, float q0, float q1, float boost, float lossLimit, float leastKept) {
  const float low = q0 * boost;
  if (!(p > low)) return 1.0f;
  const float range = q1 * boost - low;
  if (!(range > 0.0f)) return 1.0f;
  const float m = (p - low) / range;
  return m > lossLimit ? leastKept : 1.0f - m;
}

void DeflectionLoss(AirStruc& aircraft, Model& model, const KindTuning& tuning,
                    const ManualPilot& pilot) {
  const float p = model.AmbDensity * 5000.0f * model.Speed * model.Speed;
  const auto& cr = model.ControlReduction;
  struct SurfaceLoss {
    ManualPilot::Surface surface;
    SWord& word;
    SLong& deflection;
    float q0, q1, boost, lossLimit, leastKept;
  };
  SurfaceLoss surfaces[] = {
      {ManualPilot::ELEVATOR, aircraft.fly.elevator, model.Elevator,
       static_cast<float>(cr[Model::ELEVATOR_Q0]), static_cast<float>(cr[Model::ELEVATOR_Q1]),
       tuning.elevatorBoost, kLossLimitTail, kLeastKeptTail},
      {ManualPilot::RUDDER, aircraft.fly.rudder, model.Rudder,
       static_cast<float>(cr[Model::RUDDER_Q0]), static_cast<float>(cr[Model::RUDDER_Q1]),
       tuning.rudderBoost, kLossLimitTail, kLeastKeptTail},
      {ManualPilot::AILERON, aircraft.fly.aileron, model.Aileron,
       static_cast<float>(cr[Model::AILERONS_Q0]), static_cast<float>(cr[Model::AILERONS_Q1]),
       tuning.aileronBoost, kLossLimitAilerons, kLeastKeptAilerons},
  };
  const bool log = debug_trace::ChannelOn(kDebugChannelDeflection);
  if (log) debug_trace::Append(kDeflectionFile, "DynamicPressure= %f\n", static_cast<double>(p));
  for (SurfaceLoss& s : surfaces) {
    if (pilot.noAnalogue[s.surface] != 0) continue;
    const float kept = DeflectionKept(p, s.q0, s.q1, s.boost, s.lossLimit, s.leastKept);
    s.word = static_cast<SWord>(static_cast<float>(s.word) * kept);
    s.deflection = static_cast<SLong>(static_cast<float>(s.deflection) * kept);
    if (log) {
      debug_trace::Append(kDeflectionFile, "Q0= %f Q1= %f Boost= %f Kept= %f\n",
                          static_cast<double>(s.q0), static_cast<double>(s.q1),
                          static_cast<double>(s.boost), static_cast<double>(kept));
    }
  }
  if (log) {
    debug_trace::Append(
        kDeflectionFile,
        "GroundSpeed(M/S)= %f GroumdSpeed(MPH)= %f pModel->Elevator= %i "
        "ControlledAC->fly.elevator= %i pModel->Aileron= %i ControlledAC->fly.aileron= "
        "%i pModel->Rudder= %i ControlledAC->fly.rudder= %i\n",
        static_cast<double>(model.Speed),
        static_cast<double>(model.Speed / kMetresPerSecondPerMphFloat),
        static_cast<int>(model.Elevator), static_cast<int>(aircraft.fly.elevator),
        static_cast<int>(model.Aileron), static_cast<int>(aircraft.fly.aileron),
        static_cast<int>(model.Rudder), static_cast<int>(aircraft.fly.rudder));
  }
}

void Trims(Model& model, const KindTuning& tuning) {
  if (model.ElevatorTrimMode == kTrimModeHeld) {
    model.ElevatorTrim = kHeldElevatorTrim;
  } else if (model.ElevatorTrimMode == kTrimModeLocked) {
    // Locked, only a hard pull moves the elevator, by what it pulls beyond the lock.
    model.ElevatorTrim = 0;
    model.Elevator =
        model.Elevator < -kLockedElevatorPull ? model.Elevator + kLockedElevatorPull : 0;
  }
  const bool torque = Option(flight_options::TORQUE);
  if (torque) {
    model.Aileron += tuning.aileronTrimDelta;
    model.Rudder += tuning.rudderTrimDelta;
  }
  model.Elevator += model.ElevatorTrim;
  model.Aileron += model.AileronTrim;
  model.Rudder += model.RudderTrim;
  if (torque) model.Rudder += model.SlipstreamRudder;
}

void SetControls(AirStruc& aircraft, Model& model, SLong aileron, SLong aileronDeflection,
                 SLong elevator, SLong elevatorDeflection, SLong rudder) {
  aircraft.fly.aileron = ToWord(aileron);
  aircraft.fly.elevator = ToWord(elevator);
  aircraft.fly.rudder = ToWord(rudder);
  model.Aileron = aileronDeflection;
  model.Elevator = elevatorDeflection;
  model.Rudder = rudder;
}

// A dying, wrecked or engineless aircraft loses its outer left wing (and, unless only its
// engine failed, its left fin); a lost fin freezes the controls, a lost outer wing forces
// them into the roll towards it.
void DamageOverrides(AirStruc& aircraft, Model& model) {
  const AirStruc* three[] = {Manual_Pilot.ControlledAC2, Persons2::PlayerSeenAC,
                             Persons2::PlayerGhostAC};
  auto any = [&three](auto test) {
    return std::any_of(std::begin(three), std::end(three),
                       [&test](const AirStruc* a) { return a != nullptr && test(*a); });
  };
  const bool dying = any([](const AirStruc& a) { return a.Status.deadtime != 0; });
  const bool wrecked = (Byte(aircraft, CANOPY) > 250 || Byte(aircraft, FRONT) > 250 ||
                        Byte(aircraft, Other) > 250) &&
                       !GetFlightHooks().isDevice6Out(aircraft);
  const bool engineGone = any([](const AirStruc& a) { return a.ai.enginefailing == 1; });
  if (dying || wrecked) {
    PartGone(aircraft, LEFTWINGOUT);
    PartGone(aircraft, FINLEFT);
  } else if (engineGone) {
    PartGone(aircraft, LEFTWINGOUT);
  }
  if (Byte(aircraft, FINLEFT) >= PART_GONE || Byte(aircraft, FINRIGHT) >= PART_GONE) {
    SetControls(aircraft, model, 8191, 8191, 8191, 8191, 0x3FFF);
  }
  if (Byte(aircraft, LEFTWINGOUT) >= PART_GONE || Byte(aircraft, RIGHTWINGOUT) >= PART_GONE) {
    if (Byte(aircraft, RIGHTWINGOUT) < PART_GONE) {
      SetControls(aircraft, model, -8191, -8191, 8191, 4095, -0x3FFF);
    } else {
      SetControls(aircraft, model, 0x3FFF, 8191, 8191, 4095, 0x3FFF);
    }
  }
}

SLong LeverStep(SLong control) {
  return (static_cast<SLong>(GetViewsHooks().readProportional(control)) * 100) >> 7;
}

// A lever moved by its cockpit control; a change beyond the threshold reaches every engine
// that turns the same way, while an engine held apart from the levers comes back into range.
void MoveEngineLever(Model& model, int engine, SLong control, SLong EngineControlState::*lever,
                     SLong threshold) {
  auto& engines = model.EngineControls;
  const SLong old = engines[static_cast<size_t>(engine)].*lever;
  const SLong now = std::clamp<SLong>(old + LeverStep(control), 0, 100);
  engines[static_cast<size_t>(engine)].*lever = now;
  if (std::abs(now - old) < threshold) return;
  for (size_t other = 0; other < engines.size(); ++other) {
    if (static_cast<int>(other) == engine) continue;
    if (engines[other].Direction == engines[static_cast<size_t>(engine)].Direction) {
      engines[other].*lever = now;
    } else if (engines[other].*lever < 0) {
      engines[other].*lever += kHeldApart;
    }
  }
}

void CockpitLevers(AirStruc& aircraft, Model& model) {
  keytests& keys = Key_Tests;
  if (keys.KeyPressed(KeyBit(FK_MIXTURE1))) {
    model.Mixture[0] = std::clamp<SLong>(model.Mixture[0] + LeverStep(kLeverMixture0), 0, 100);
  }
  if (keys.KeyPressed(KeyBit(FK_MIXTURE0))) {
    model.Mixture[1] = std::clamp<SLong>(model.Mixture[1] + LeverStep(kLeverMixture1), 0, 100);
  }
  // A throttle change of more than 1, a pitch change of 1 or more reaches the other engines.
  if (keys.KeyPressed(KeyBit(FK_THROTTLE0))) {
    MoveEngineLever(model, 0, kLeverThrottle0, &EngineControlState::Throttle, 2);
    aircraft.fly.thrustpercent = static_cast<SWord>(model.EngineControls[0].Throttle);
  }
  if (keys.KeyPressed(KeyBit(FK_THROTTLE1))) {
    MoveEngineLever(model, 1, kLeverThrottle1, &EngineControlState::Throttle, 2);
  }
  if (keys.KeyPressed(KeyBit(FK_PROPPITCH0))) {
    MoveEngineLever(model, 0, kLeverPitch0, &EngineControlState::PropPitch, 1);
  }
  if (keys.KeyPressed(KeyBit(FK_PROPPITCH1))) {
    MoveEngineLever(model, 1, kLeverPitch1, &EngineControlState::PropPitch, 1);
  }
  if (Option(flight_options::REALISTIC) && model.BoostFlag == 0) {
    aircraft.fly.thrustpercent =
        static_cast<SWord>(std::min<SLong>(aircraft.fly.thrustpercent, kThrottleWithoutBoost));
    for (EngineControlState& engine : model.EngineControls) {
      engine.Throttle = std::min(engine.Throttle, kThrottleWithoutBoost);
    }
  }
}

// A trim from its axis (a share of its limit), or stepped by its keys within the limit.
void TrimAxisOrKeys(SLong& trim, SLong limit, ControlAxis axis, int up, int down) {
  keytests& keys = Key_Tests;
  const SLong position = Control_Axes.Get(axis);
  if (position != AXIS_ABSENT) {
    trim = static_cast<SLong>(static_cast<float>(position) / 32767.0f * static_cast<float>(limit));
    return;
  }
  if (keys.KeyHeld(KeyBit(up))) trim += kTrimStep;
  if (keys.KeyHeld(KeyBit(down))) trim -= kTrimStep;
  trim = std::clamp(trim, -limit, limit);
}

bool TankListed(const AirStruc& aircraft, SLong tank) {
  return aircraft.classtype != nullptr &&
         aircraft.classtype->FuelTankCap(static_cast<int>(tank)) != 0;
}

bool CockRowUsed(const Model& model, SLong row) {
  const auto& tanks = model.FuelCockTable[row];
  return std::any_of(std::begin(tanks), std::end(tanks), [](UByte t) { return t != 0; });
}

}  // namespace

void ManualPilot::ReadControls(AirStruc& aircraft) {
  keytests& keys = Key_Tests;
  const NetHooks& net = GetNetHooks();
  Model* model = aircraft.fly.pModel;
  noAnalogue = {1, 1, 1};
  analogueActive = 1;

  const bool byHand = model != nullptr && model->Controlled != 0;
  if (keys.KeyPressed(KeyBit(CHEATLIFTKEY)) && !net.isMultiplayer() &&
      aircraft.World.Y < kCheatCeiling && byHand) {
    CheatMove(aircraft, kCheatStep);
  }
  if (keys.KeyPressed(KeyBit(CHEATDOWNKEY)) && !net.isMultiplayer() && byHand) {
    CheatMove(aircraft, -kCheatStep);
  }
  SensitivityKeys();

  // Keys move a surface at a rate set by the sensitivity, up to its share of full travel.
  const SLong limit = keys.Sensitivity() * kFull / 4;
  const SLong step = limit * FrameTime() / 100;
  KeyRamp(aircraft.fly.elevator, keyRamp[ELEVATOR], ELEVATOR_BACK, ELEVATOR_FORWARD, true, step,
          limit);
  KeyRamp(aircraft.fly.aileron, keyRamp[AILERON], AILERON_LEFT, AILERON_RIGHT, true, 2 * step,
          limit);
  KeyRamp(aircraft.fly.rudder, keyRamp[RUDDER], RUDDER_LEFT, RUDDER_RIGHT,
          !TLX_Values.OBJECT_PLACEMENT_MODE, 2 * step, limit);

  // An axis drives its surface while none of the surface's key ramps runs.
  struct AxisSurface {
    Surface surface;
    ControlAxis axis;
    SWord& word;
    bool inverted;
  };
  AxisSurface axes[] = {{AILERON, ControlAxis::AILERON, aircraft.fly.aileron, false},
                        {ELEVATOR, ControlAxis::ELEVATOR, aircraft.fly.elevator, true},
                        {RUDDER, ControlAxis::RUDDER, aircraft.fly.rudder, false}};
  for (AxisSurface& a : axes) {
    SLong position = Control_Axes.Get(a.axis);
    const auto& ramp = keyRamp[a.surface];
    if (position == AXIS_ABSENT || ramp[0] != 0 || ramp[1] != 0) continue;
    if (a.inverted) position = -position;
    analogueActive = 0;
    noAnalogue[a.surface] = 0;
    const float target = static_cast<float>(position) * 32767.0f / static_cast<float>(kAxisScale);
    const float last = lastAxis[a.surface];
    SLong lag = 1;
    if (std::abs(target - last) >= 1.0f && model != nullptr) {
      lag = std::max<SLong>(model->ControlLag[a.surface], 1);
    }
    const float value = (target + static_cast<float>(lag - 1) * last) / static_cast<float>(lag);
    a.word = static_cast<SWord>(value);
    lastAxis[a.surface] = value;
  }

  const SLong throttle = Control_Axes.Get(ControlAxis::THROTTLE);
  if (throttle == AXIS_ABSENT) {
    ThrottleFromKeys(aircraft);
  } else {
    aircraft.fly.thrustpercent = static_cast<SWord>(FoldedPercent(throttle));
  }
  const SLong throttle2 = Control_Axes.Get(ControlAxis::THROTTLE2);
  if (throttle2 != AXIS_ABSENT && model != nullptr) {
    model->EngineControls[1].Throttle = FoldedPercent(throttle2) - kHeldApart;
  }
  if (keys.KeyPressed(KeyBit(RPM_00)) && !GetViewsHooks().inFlightMenuOpen() && model != nullptr) {
    model->BoostFlag = 1;
  }

  if (Option(flight_options::MANUAL_PROP)) {
    const SLong pitch = Control_Axes.Get(ControlAxis::PROPPITCH);
    if (pitch != AXIS_ABSENT) {
      aircraft.fly.propsetting = static_cast<UWord>(FoldedPercent(pitch));
    } else {
      SLong setting = aircraft.fly.propsetting;
      if (keys.KeyPressed(KeyBit(MAXPROPPITCH))) setting = 0;
      if (keys.KeyPressed(KeyBit(MINPROPPITCH))) setting = 100;
      if (model == nullptr || (model->StepCount & 1) == 0) {
        if (keys.KeyHeld(KeyBit(PROPPITCHDOWN))) setting += 1;
        if (keys.KeyHeld(KeyBit(PROPPITCHUP))) setting -= 1;
      }
      aircraft.fly.propsetting = static_cast<UWord>(std::clamp<SLong>(setting, 0, 100));
    }
  }
}

void ThrottleFromKeys(AirStruc& aircraft) {
  keytests& keys = Key_Tests;
  Model* model = aircraft.fly.pModel;
  SLong throttle = aircraft.fly.thrustpercent;
  if (keys.KeyPressed(KeyBit(RPM_UP10))) throttle += 10;
  if (keys.KeyPressed(KeyBit(RPM_DOWN10))) throttle -= 10;
  // Held, the one-percent keys repeat every eighth model frame.
  const bool repeat = model != nullptr && (model->StepCount & 7) == 0;
  if (keys.KeyPressed(KeyBit(RPM_UP)) || (repeat && keys.KeyHeld(KeyBit(RPM_UP)))) throttle += 1;
  if (keys.KeyPressed(KeyBit(RPM_DOWN)) || (repeat && keys.KeyHeld(KeyBit(RPM_DOWN)))) {
    throttle -= 1;
  }
  throttle = std::clamp<SLong>(throttle, 0, 100);
  if (!GetViewsHooks().inFlightMenuOpen() && !TLX_Values.MODELLER_MODE_3D) {
    if (keys.KeyPressed(KeyBit(RPM_ZERO))) throttle = 0;
    for (int command = RPM_10; command <= RPM_90; ++command) {
      if (keys.KeyPressed(KeyBit(command))) throttle = (command - RPM_10 + 1) * 10;
    }
    if (keys.KeyPressed(KeyBit(RPM_00))) {
      throttle = 100;
      if (model != nullptr) model->BoostFlag = 1;
    }
  }
  aircraft.fly.thrustpercent = static_cast<SWord>(throttle);
}

void ManualPilot::TrimControls(AirStruc& aircraft) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  keytests& keys = Key_Tests;
  const ViewsHooks& views = GetViewsHooks();
  model->LeftBrake = keys.KeyHeld(KeyBit(LEFTWHEELBRAKE)) ? kBrakeOn : SWord{0};
  model->RightBrake = keys.KeyHeld(KeyBit(RIGHTWHEELBRAKE)) ? kBrakeOn : SWord{0};
  GetFlightHooks().runPlayerAeroDevices(aircraft);
  if (keys.KeyPressed(KeyBit(EMERGENCYGEAR)) && model->EmergencyGear == 0) {
    model->EmergencyGear = 1;
    GetSoundHooks().playSound(nullptr, kSampleEmergencyGear, kSampleVolume);
  }
  TrimAxisOrKeys(model->ElevatorTrim, model->TrimLimit[0], ControlAxis::ELEVATOR_TRIM, ELEVTRIMUP,
                 ELEVTRIMDOWN);
  TrimAxisOrKeys(model->AileronTrim, model->TrimLimit[1], ControlAxis::AILERON_TRIM, AILTRIMUP,
                 AILTRIMDOWN);
  TrimAxisOrKeys(model->RudderTrim, model->TrimLimit[2], ControlAxis::RUDDER_TRIM, RUDTRIMUP,
                 RUDTRIMDOWN);
  if (keys.KeyPressed(KeyBit(RESETALLTRIM))) {
    model->ElevatorTrim = model->AileronTrim = model->RudderTrim = 0;
  }
  if (keys.KeyPressed(KeyBit(FK_ELEVATORTRIM))) {
    model->ElevatorTrim =
        std::clamp<SLong>(model->ElevatorTrim + views.readProportional(kWheelElevatorTrim),
                          -model->TrimLimit[0], model->TrimLimit[0]);
  }
  if (keys.KeyPressed(KeyBit(FK_RUDDERTRIM))) {
    model->RudderTrim =
        std::clamp<SLong>(model->RudderTrim + views.readProportional(kWheelRudderTrim),
                          -model->TrimLimit[2], model->TrimLimit[2]);
  }
  if (keys.KeyPressed(KeyBit(CYCLEENGINES))) {
    model->EngineSelected = (std::clamp<SLong>(model->EngineSelected, 0, 2) + 1) % 3;
    RadioCall text;
    text.script = kEngineSelectionText[model->EngineSelected];
    GetSoundHooks().queueRadioMessage(text);
  }
  if (keys.KeyPressed(KeyBit(FUELGUAGESELECTOR))) {
    SLong tank = std::clamp<SLong>(model->FuelGaugeTank, 0, 3);
    for (int tries = 0; tries < 4; ++tries) {
      tank = (tank + 1) & 3;
      if (TankListed(aircraft, tank)) break;
    }
    model->FuelGaugeTank = tank;
  }
}

namespace {

// The type's starter sample, played once at the aircraft; a type without one stays silent.
void PlayStarterSound(AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  const SLong sample = type != nullptr ? type->EngineStartSnd() : 0;
  if (sample != 0) GetSoundHooks().playItemSample(sample, &aircraft, kStarterVolume);
}

}  // namespace

void ManualPilot::EngineControls(AirStruc& aircraft) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  keytests& keys = Key_Tests;
  if (keys.KeyPressed(KeyBit(FK_BOOSTCUTOUT))) model->BoostFlag ^= 1;

  const bool cockUp = keys.KeyPressed(KeyBit(FK_FUELCOCK1));
  const bool cockDown = keys.KeyPressed(KeyBit(FK_FUELCOCK2));
  if (model->FuelCockMode == 1) {
    if (cockUp) model->FuelCock ^= 1;
    if (cockDown) model->FuelCock |= 2;
  } else if (model->FuelCockMode == 2) {
    SLong cock = std::clamp<SLong>(model->FuelCock, 0, 3);
    if (cockUp) {
      for (SLong row = cock + 1; row <= 3; ++row) {
        if (CockRowUsed(*model, row)) {
          cock = row;
          break;
        }
      }
    }
    if (cockDown) {
      for (SLong row = cock - 1; row >= 0; --row) {
        if (CockRowUsed(*model, row)) {
          cock = row;
          break;
        }
      }
    }
    model->FuelCock = cock;
  }

  auto& engines = model->EngineControls;
  if (keys.KeyPressed(KeyBit(FK_MAG01))) engines[0].Magneto ^= 1;
  if (keys.KeyPressed(KeyBit(FK_MAG02))) engines[0].Magneto ^= 2;
  if (IsBf110(aircraft)) {
    // The combined switch of each engine: both magnetos on, or (when both are on) both off.
    const int combined[2] = {FK_MAGS1, FK_MAGS2};
    for (size_t i = 0; i < engines.size(); ++i) {
      if (!keys.KeyPressed(KeyBit(combined[i]))) continue;
      engines[i].Magneto =
          (engines[i].Magneto & kBothMagnetoBits) == kBothMagnetoBits ? UByte{0} : kBothMagnetoBits;
    }
  } else {
    if (keys.KeyPressed(KeyBit(FK_MAGS1))) engines[1].Magneto ^= 1;
    if (keys.KeyPressed(KeyBit(FK_MAGS2))) engines[1].Magneto ^= 2;
  }

  if (keys.KeyHeld(KeyBit(FK_PRIMER0))) {
    engines[0].Primer =
        std::min(engines[0].Primer + kPrimerRate * static_cast<float>(FrameTime()), kPrimerFull);
  }
  const int starters[2] = {FK_ENGINESTARTER0, FK_ENGINESTARTER1};
  for (size_t i = 0; i < engines.size(); ++i) {
    const bool held = keys.KeyHeld(KeyBit(starters[i]));
    engines[i].Starter = held ? 1 : 0;
    // A new hold begins the engine's start, with the type's starter sound once.
    if (held && starterHeld[i] == 0) {
      engines[i].StartFlag = 1;
      PlayStarterSound(aircraft);
    }
    starterHeld[i] = held ? 1 : 0;
  }
}

void GetKeyCommon(AirStruc& aircraft) {
  ManualPilot& pilot = Manual_Pilot;
  pilot.ReadControls(aircraft);
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;

  auto curve = TLX_Values.KAV_SMOOTHER_DEADZONE ? StickResponseLinear : StickResponseSquare;
  curve(aircraft.fly.elevator, model->Elevator, kControlDeadZone);
  curve(aircraft.fly.aileron, model->Aileron, kControlDeadZone);
  curve(aircraft.fly.rudder, model->Rudder, kControlDeadZone);

  const KindTuning tuning =
      TuningFor(PlaneKind(aircraft), model->Speed / kMetresPerSecondPerMphFloat);
  if (TLX_Values.PLAYER_REDUCE_SURFACE_DEFLECTION) DeflectionLoss(aircraft, *model, tuning, pilot);

  pilot.TrimControls(aircraft);
  if (Option(flight_options::REALISTIC)) Trims(*model, tuning);

  DamageOverrides(aircraft, *model);

  model->Elevator = std::clamp(model->Elevator, -kFull, kFull);
  model->Aileron = std::clamp(model->Aileron, -kFull, kFull);
  model->Rudder = std::clamp(model->Rudder, -kFull, kFull);

  CockpitLevers(aircraft, *model);
  if (Option(flight_options::MANUAL_ENGINE)) pilot.EngineControls(aircraft);
}
