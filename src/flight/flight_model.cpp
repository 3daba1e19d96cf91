// The model's initialisation and the three step variants.

#include "flight/flight_model.h"

#include <algorithm>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/instruments.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "flight/weather.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace {

// Movement codes that start with the wheels down.
constexpr UByte GEAR_DOWN_MOVECODES[] = {2, 4, 12, 13, 33};

// Height is that of the ground at the pen, since PlaceAtPen adds the model's resting height to it;
// heading is a raw 16-bit angle that is cast to Angles there.
struct Pen {
  SLong airfield, x, height, z;
  UWord heading;
};
constexpr Pen PENS[] = {
    {13173, 30791249, 10475, 40148279, 34588}, {13175, 28630138, 13792, 33112488, 64807},
    {13177, 29403648, 14956, 33388097, 42780}, {13178, 24882221, 1171, 28452293, 64990},
    {13541, 30722376, 476, 15103643, 35680},   {13556, 41696078, 420, 30225457, 60075},
    {13567, 41375821, 1196, 21594085, 5825},
};

// Held once for the file and not per model: RealBase advances it, InitModel zeroes it and
// SmoothedRotation hands it out.
FVec3 smoothed_rotation;
bool parked_at_pen = false;
// PlaceAtPen writes these together with parked_at_pen. InitModel clears only the flag, so the two
// coordinates mean something only while the flag is set.
SLong pen_x = 0, pen_z = 0;

// True at counts 0, 64, 128 and so on. StepCount may start anywhere in that cycle, so the first
// step is forced; otherwise a new model could fly up to 63 steps before its air and fuel tanks
// were set.
bool Every64(const Model& model) {
  return model.FirstCycle != 0 || (model.StepCount & 63) == 0;
}

// The steps ask this after raising StepCount but ask Every64 before it. A step entered at count 64
// does the 64-step work, then sees 65 here and skips the engines, so the two loads fall on
// different steps except in the first cycle.
bool EvenStep(const Model& model) {
  return (model.StepCount & 1) == 0;
}

// The tanks are chosen before the fuel hook runs, so the fuel is drawn with a fresh choice. A load
// of 0.5 asks the hook for half of the type's FuelConsumption.
void SixtyFourStepWork(Model& model, AirStruc& aircraft, bool respectOption) {
  AmbientAir(model);
  const float load = EngineLoadFraction(model);
  AutoFuelCock(model, aircraft, respectOption);
  // The type's consumption at full load, scaled by the load the engines ran at.
  if (aircraft.classtype != nullptr) {
    GetSimHooks().useFuel(aircraft, aircraft.classtype->FuelConsumption() * load);
  }
}

// The ghost shows the player's aircraft: it carries the same stores (and, for the full model,
// fuel), which are what the mass comes from.
void CopyToGhost(const AirStruc& aircraft, bool fuel) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr || ghost == &aircraft) return;
  ghost->stores.store = aircraft.stores.store;
  ghost->stores.load = aircraft.stores.load;
  if (fuel) ghost->fly.fuel_content = aircraft.fly.fuel_content;
}

// The sums must be in the model before the two acceleration calls, because those are given nothing
// but the model.
void StoreSums(Model& model, const FVec3& force, const FVec3& moment) {
  model.Force = force;
  model.Moment = moment;
  Accelerations(model);
  AngularAccelerations(model);
}

}  // namespace

void AmbientAir(Model& model) {
  CurrentWeather().GetAtmosphere(static_cast<float>(model.Pos.y), model.AmbDensity, model.AmbTemp,
                                 model.AmbPressure);
}

// Works in a fixed order: clear the state, take the position from the item, build the parts,
// perhaps move to a pen, then work out the mass, write back to the item and set up gear, cockpit
// and throttle. The later calls need the finished parts, so new work that reads parts belongs
// after GenerateModelParts.
void InitModel(Model& model, AirStruc& aircraft, bool controlled) {
  model.FirstCycle = 1;
  model.Type = nullptr;
  model.Controlled = controlled ? 1 : 0;
  model.bACM = 0;
  model.controlLaws = ACMRecord{};

  model.Vel = model.RotVel = model.Acc = model.RotAcc = FVec3{};
  model.Force = model.Moment = model.ExtraForce = model.ExtraMoment = FVec3{};
  smoothed_rotation = FVec3{};
  model.GearTouched = model.WheelContact = 0;
  model.BuffetLevel = 0.0f;

  // Standard sea-level air (1.225 kg/m3, 288.15 K, 101325 Pa) with density and pressure scaled by
  // 1e-4. It serves until the first step, whose 64-step work reads the real values for the height.
  model.AmbDensity = 0.0001225f;
  model.AmbTemp = 288.15f;
  model.AmbPressure = 10.1325f;
  model.AirVel = FVec3{};
  model.AirSpeed = model.DynPress = 0.0f;
  model.AccOverride = {Model::ACC_UNSET, Model::ACC_UNSET, Model::ACC_UNSET};
  model.BlackoutLevel = 1.0f;

  const item* home = aircraft.HomeBase();
  model.GroundLevelCache = home != nullptr ? home->World.Y : 0;
  model.Mass = 0.0f;
  model.Inertia = model.GyroMoment = FVec3{};
  model.Heading = model.Pitch = model.Roll = 0.0f;

  model.Inst = ModelInstruments{};
  model.CalibratedInst.fill(0.0f);
  model.BoostFactor = 1.0f;
  model.GLimits = {9.0f, -5.0f, 9.0f, -5.0f, 4.5f, -3.04f};
  model.Elevator = model.Aileron = model.Rudder = 0;
  // The throttle's 100 is only provisional: the end of this function replaces it with 75 or 0.
  model.ModelThrottle = model.ModelPropSetting = 100;
  model.LeftBrake = model.RightBrake = 0;
  model.FuelCock = 0;
  model.ControlFactor = 6554;
  parked_at_pen = false;

  ResyncFromItem(model, aircraft);
  model.Type = aircraft.classtype;
  GenerateModelParts(model, aircraft);
  // The pen placement takes the resting pitch and height of the model just built.
  if (controlled && TLX_Values.START_FROM_PEN) {
    const NetHooks& net = GetNetHooks();
    const SLong airfield = GetCampaignHooks().takeOffAirfield();
    // PlaceAtPen stands last because it moves the aircraft as soon as it finds a pen; the short
    // circuit keeps it from running in multiplayer, in playback or without a take-off airfield. It
    // changes only the item, so the model has to be resynchronised afterwards.
    if (!net.isMultiplayer() && !net.isPlayback() && airfield != 0 &&
        PlaceAtPen(model, aircraft, airfield)) {
      ResyncFromItem(model, aircraft);
    }
  }
  // The mass was zeroed above and can only be found now that the parts exist.
  UpdateMassAndInertia(model, aircraft);
  WriteBackToItem(model, aircraft);

  const UByte code = aircraft.MoveCode();
  const bool takingOffOrLanding =
      std::find(std::begin(GEAR_DOWN_MOVECODES), std::end(GEAR_DOWN_MOVECODES), code) !=
      std::end(GEAR_DOWN_MOVECODES);
  SetGear(model, aircraft, takingOffOrLanding);
  GetEngine3dHooks().refreshAircraftShape(&aircraft);
  aircraft.fly.turnstep = 0;
  if (controlled) SetupCockpit(model, aircraft);

  // The model's throttle and the item's copy are set from the same test so that they agree before
  // the first step. A speed of exactly 500000 counts as not flying.
  const bool flying = aircraft.vel_ > 500000;
  model.ModelThrottle = flying ? 75 : 0;
  aircraft.fly.thrustpercent = flying ? 75 : 0;
  if (controlled) {
    // The HUD converts the height (cm) to feet itself.
    GetViewsHooks().setHudValues(aircraft.vel_, aircraft.World.Y, aircraft.hdg,
                                 model.ModelThrottle);
  }
  InitPilotView(model, aircraft);
}

// Moves the item alone and leaves it untouched when it returns false. With a resting height of
// 200, the pen of airfield 13178 (height 1171) puts the item at 1371.
bool PlaceAtPen(Model& model, AirStruc& aircraft, SLong airfield) {
  if (model.Controlled == 0) return false;
  for (const Pen& pen : PENS) {
    if (pen.airfield != airfield) continue;
    aircraft.hdg = static_cast<Angles>(pen.heading);
    aircraft.pitch = static_cast<Angles>(model.RestingPitch);
    aircraft.roll = ANGLES_0Deg;
    aircraft.World = {pen.x, model.RestingHeight + pen.height, pen.z};
    pen_x = pen.x;
    pen_z = pen.z;
    parked_at_pen = true;
    return true;
  }
  // 13551 has no pen; any other airfield is unknown to the table.
  return false;
}

void SubBase(Model& model, AirStruc& aircraft) {
  // The mover records the turn of a move it makes itself; a model's step starts without one.
  aircraft.fly.turnstep = 0;
  // Decided afresh on every step, so a change of Controlled takes effect at the next one. A direct
  // call of ACMBase bypasses this and leaves bACM as it was.
  model.bACM = model.Controlled == 0 ? 1 : 0;
  if (model.bACM != 0) {
    ACMBase(model, aircraft);
    return;
  }
  const CampaignHooks& campaign = GetCampaignHooks();
  const bool realistic = flight_options::On(flight_options::REALISTIC);
  // Options are adjusted on the first step only, so a change made later in the flight is left
  // alone. In the realistic model a manual engine brings manual propeller pitch with it.
  if (model.FirstCycle != 0) {
    if (!realistic) {
      // The novice flies with automatic engine and propeller whatever was stored.
      campaign.setFlightOption(flight_options::MANUAL_ENGINE, false);
      campaign.setFlightOption(flight_options::MANUAL_PROP, false);
    } else if (flight_options::On(flight_options::MANUAL_ENGINE)) {
      campaign.setFlightOption(flight_options::MANUAL_PROP, true);
    }
  }
  if (realistic) {
    RealBase(model, aircraft);
  } else {
    ArcadeBase(model, aircraft);
  }
}

// Sums the forces of the parts, recoil and thrust, turns them into accelerations and integrates
// them. Unlike RealBase it adds no wheel or ground contact forces and does no stress check.
// ControlLaws steers only an uncontrolled model, since a direct call may pass the player's.
void ACMBase(Model& model, AirStruc& aircraft) {
  // Where the last write-back left the item: the reference point less its offset. Measured
  // from the reference point itself, an offset of 250 cm or more would resynchronise (and stop
  // every turn) on every step.
  FVec3 offset;
  ToWorld(model.CGOffset, offset, model.Orient);
  // The distance test below is written as a negated "not greater", so a position that has become
  // NaN fails it as well and is taken from the item again.
  const double dx = model.Pos.x - offset.x - aircraft.World.X;
  const double dy = model.Pos.y - offset.y - aircraft.World.Y;
  const double dz = model.Pos.z - offset.z - aircraft.World.Z;
  // Other code moved the item (or the item moved past any sensible distance): start again
  // from where it is.
  if (!(dx * dx + dy * dy + dz * dz <= RESYNC_DISTANCE_SQUARED)) ResyncFromItem(model, aircraft);
  // "Engine Management" is the player's option for the aircraft he flies himself: the AI
  // always chooses its tanks.
  if (Every64(model)) SixtyFourStepWork(model, aircraft, false);
  ++model.StepCount;
  // Trimming precedes AirData so that the first step's air data are taken from the trimmed
  // aircraft.
  if (model.FirstCycle != 0) TrimForLevelFlight(model, aircraft);
  AirData(model, aircraft);
  if (model.Controlled == 0) ControlLaws(model, aircraft);
  model.GearTouched = model.WheelContact = 0;
  // On the odd steps the engines keep the thrust and torque of their last step, and
  // AddThrustForces still applies thrust every step.
  if (model.FirstCycle != 0 || EvenStep(model)) EngineStep(model, aircraft);
  DevicesAct(model, aircraft);
  model.BuffetLevel = 0.0f;
  ProcessParts(model, aircraft);
  FVec3 force, moment;
  SumForces(model, force, moment);
  force.z += aircraft.weap.scaledrate;  // the guns' recoil
  // The last argument is the power boost, which RealBase takes from the player's option; here it
  // is off.
  AddThrustForces(model, force, moment, false);
  StoreSums(model, force, moment);
  // An override has to come after StoreSums, which has just computed the accelerations, and before
  // the integration that uses them.
  ApplyAccOverride(model);
  IntegrateRotation(model, 0);
  IntegrateMotion(model, 0, 1.0f);
  // An override lasts for one step; whoever wants to hold one must set it again before the next.
  model.AccOverride = {Model::ACC_UNSET, Model::ACC_UNSET, Model::ACC_UNSET};
  WriteBackToItem(model, aircraft);
  InstrumentsUpdate(model, aircraft, AutopilotGauges(aircraft));
  GroundProximityCheck(model, aircraft);
  model.FirstCycle = 0;
}

// The same chain as ACMBase with wheels, ground contact, stress and pilot effects added. The item
// is written last, so it receives the position after GroundClampContacts has corrected it.
void RealBase(Model& model, AirStruc& aircraft) {
  if (Every64(model)) {
    SixtyFourStepWork(model, aircraft, true);
    UpdateMassAndInertia(model, aircraft);
    CopyToGhost(aircraft, true);
  }
  ++model.StepCount;
  model.GearTouched = model.WheelContact = 0;
  // Only an aircraft that starts with speed is trimmed; one standing on the ground keeps its
  // attitude.
  if (model.FirstCycle != 0 && aircraft.vel_ > 100000) {
    TrimForLevelFlight(model, aircraft);
    // The 64-step call above does nothing under manual engine management. Ignoring the option here
    // lets an airborne start begin on a tank that holds fuel, if there is one, before EngineStep
    // sets the starting states.
    AutoFuelCock(model, aircraft, false);
  }
  AirData(model, aircraft);
  model.BuffetLevel = 0.0f;
  if (model.FirstCycle != 0 || EvenStep(model)) EngineStep(model, aircraft);
  DevicesAct(model, aircraft);
  ProcessParts(model, aircraft);
  FVec3 force, moment;
  SumForces(model, force, moment);
  // Checked at this point because force still holds the parts' load alone; recoil, wheels and
  // thrust are added below.
  if (flight_options::On(flight_options::AIRFRAME_STRESS) && EvenStep(model)) {
    StressCheck(model, aircraft, force.y);
  }
  force.z += aircraft.weap.scaledrate;
  WheelStep(model, aircraft, force, moment);
  // GearTouched was cleared at the start of the step, so a set flag comes from this step. It
  // withholds the power boost while the wheels are on the ground.
  AddThrustForces(model, force, moment,
                  flight_options::On(flight_options::POWER_BOOST) && model.GearTouched == 0);
  if (model.GearTouched != 0) AddGroundContactForces(model, force, moment);
  StoreSums(model, force, moment);
  PilotGEffects(model, aircraft);
  IntegrateRotation(model, 0);
  IntegrateMotion(model, 0, 1.0f);
  GroundClampContacts(model, aircraft);
  InstrumentsUpdate(model, aircraft, true);
  GroundProximityCheck(model, aircraft);
  EngineSoundStep(model, aircraft);
  if (model.FirstCycle != 0) {
    smoothed_rotation = FVec3{};
  } else {
    // A running mean in which each step counts for 1/75. From rest, a steady rate of 0.75 gives
    // 0.01 after one step and about 0.0199 after two, and reaches some 63 % of the rate after 75.
    for (int i = 0; i < 3; ++i) {
      smoothed_rotation[i] = (smoothed_rotation[i] * 74 + model.RotVel[i]) / 75;
    }
  }
  TrainingEvaluation(model, aircraft);
  LandingStateStep(model, aircraft);
  // Trimming, the engines' starting states and the smoothing all test FirstCycle, so clearing it
  // any earlier would skip them.
  model.FirstCycle = 0;
  WriteBackToItem(model, aircraft);
}

// ArcadeDynamics replaces the separate device, force and integration calls of the other two steps,
// so the sequence here is only the upkeep around it.
void ArcadeBase(Model& model, AirStruc& aircraft) {
  if (Every64(model)) {
    SixtyFourStepWork(model, aircraft, true);
    UpdateMassAndInertia(model, aircraft);
    CopyToGhost(aircraft, false);
  }
  ++model.StepCount;
  AirData(model, aircraft);
  // The novice dynamics take the speed and the controls' effect from the air data, act the
  // devices, fly the aircraft and check the ground.
  ArcadeDynamics(model, aircraft);
  InstrumentsUpdate(model, aircraft, true);
  PilotGEffects(model, aircraft);
  EngineSoundStep(model, aircraft);
  TrainingEvaluation(model, aircraft);
  LandingStateStep(model, aircraft);
  model.FirstCycle = 0;
  WriteBackToItem(model, aircraft);
}

void EngineStep(Model& model, AirStruc& aircraft) {
  if (model.FirstCycle != 0) StartStates(model, aircraft);
  // Keeps the table index within its four rows: a cock of -1 reads row 0 and one of 7 reads row 3.
  // FuelCock itself is not corrected. The tanks must be copied before the engines run on them.
  const SLong row = std::clamp<SLong>(model.FuelCock, 0, 3);
  for (int i = 0; i < 4; ++i) aircraft.fly.use_this_tank[i] = model.FuelCockTable[row][i];
  PistonEngineSteps(model, aircraft);
}

// Tries the rows twice: first by the fuel in enabled tanks of kind 1, then, if that finds none, by
// the largest tank that still holds fuel. Without a type each kind and capacity reads 0, so both
// passes find nothing and row 0 is taken.
void AutoFuelCock(Model& model, AirStruc& aircraft, bool respectOption) {
  if (respectOption && flight_options::On(flight_options::MANUAL_ENGINE)) return;
  const VehicleInit* type = aircraft.classtype;
  auto kind = [type](int tank) { return type != nullptr ? type->FuelTankType(tank) : 0; };
  auto capacity = [type](int tank) { return type != nullptr ? type->FuelTankCap(tank) : 0; };
  const auto& fuel = aircraft.fly.fuel_content;
  int best = 0;
  SQuad bestScore = 0;
  for (int row = 0; row < 4; ++row) {
    SQuad sum = 0;
    for (int t = 0; t < 4; ++t) {
      if (model.FuelCockTable[row][t] != 0 && kind(t) == 1) sum += fuel[t];
    }
    // The strict comparison lets the lowest row win a tie: sums of 300, 500, 500 and 0 choose row
    // 1.
    if (sum > bestScore) {
      bestScore = sum;
      best = row;
    }
  }
  if (bestScore == 0) {
    // No main tank holds fuel: score each row by its largest enabled tank with fuel.
    SQuad secondBest = 0;
    bool found = false;
    for (int row = 0; row < 4; ++row) {
      SLong largest = 0;
      for (int t = 0; t < 4; ++t) {
        if (model.FuelCockTable[row][t] != 0 && fuel[t] > 0)
          largest = std::max(largest, capacity(t));
      }
      if (largest < 1) continue;
      // Each fuelled tank of the largest size adds its capacity and each enabled tank costs 1, so
      // idle tanks break ties. Two fuelled tanks of 200 score 398, one alone 199, and one beside
      // an empty tank 198.
      SQuad score = 0;
      for (int t = 0; t < 4; ++t) {
        if (model.FuelCockTable[row][t] == 0) continue;
        if (fuel[t] > 0 && capacity(t) == largest) score += largest;
        score -= 1;
      }
      // The found flag lets a first candidate win with a score below zero: a largest capacity of 1
      // among four enabled tanks, with one fuelled, gives 1 - 4 = -3.
      if (!found || score > secondBest) {
        secondBest = score;
        best = row;
        found = true;
      }
    }
  }
  // Written to the item at once because SixtyFourStepWork uses fuel straight after this call,
  // before the next EngineStep fills the same array from FuelCock.
  for (int i = 0; i < 4; ++i) aircraft.fly.use_this_tank[i] = model.FuelCockTable[best][i];
  model.FuelCock = best;
  if (type != nullptr && type->IsPlane()) {
    // The cast is valid only because IsPlane was tested first.
    const SLong cockpit = static_cast<const SimplePlaneInit*>(type)->Cockpit();
    if (cockpit == 1 || cockpit == 4) model.FuelCock = 3;
  }
}

void FrameStep(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) SubBase(*model, aircraft);
}

void ACMBaseOf(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) ACMBase(*model, aircraft);
}

void InitModelOf(AirStruc& aircraft, bool controlled) {
  if (Model* model = aircraft.fly.pModel) InitModel(*model, aircraft, controlled);
}

void SyncFromItem(AirStruc& aircraft) {
  if (Model* model = aircraft.fly.pModel) ResyncFromItem(*model, aircraft);
}

void SelectFuelTanks(AirStruc& aircraft, bool respectOption) {
  if (Model* model = aircraft.fly.pModel) AutoFuelCock(*model, aircraft, respectOption);
}

void ApplyHitPush(AirStruc& aircraft, SLong hx, SLong hy, SLong hz, SLong ax, SLong ay, SLong az,
                  SWord strength) {
  // ForceGust takes the a triple before the h triple, the reverse of this function's own order.
  if (Model* model = aircraft.fly.pModel) ForceGust(*model, ax, ay, az, hx, hy, hz, strength);
}

namespace flight_model {
FVec3 SmoothedRotation() {
  return smoothed_rotation;
}
bool ParkedAtPen() {
  return parked_at_pen;
}
void ResetForTests() {
  smoothed_rotation = FVec3{};
  parked_at_pen = false;
  pen_x = pen_z = 0;
}
}  // namespace flight_model
