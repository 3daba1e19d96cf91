#pragma once
// Calls from the world's own records into the flight model: an aircraft record gets its flight
// model when it is built and gives it back when it is destroyed. flight/ lies above the world,
// so it installs these at start-up (app/wiring.cpp). Until then an aircraft is built without a
// model, and a model found on a dying record (one a test put there) is freed as a bare record.
// Tests install what they need and put the defaults back with world_hooks::ResetForTests().

#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

struct FlightHooks {
  // Gives the aircraft a new model (fly.pModel and the two pointers into it); false, with the
  // aircraft left without one, when there is none to give.
  bool (*createModel)(AirStruc& aircraft) = [](AirStruc&) { return false; };
  // Frees the aircraft's model, if it has one, and clears the three pointers.
  void (*deleteModel)(AirStruc& aircraft) = [](AirStruc& aircraft) {
    delete aircraft.fly.pModel;
    aircraft.fly.pModel = nullptr;
    aircraft.fly.pControlLaws = nullptr;
    aircraft.fly.pInst = nullptr;
  };

  // The movement code's calls.
  // AeroDevice::Action(aircraft, 1, 0) for every aerodynamic device of the aircraft's model.
  void (*runAeroDevices)(AirStruc& aircraft) = [](AirStruc&) {};
  // AeroDevice::Action(aircraft, 0, 0) for every device of the player's own aircraft: the
  // device keys move them.
  void (*runPlayerAeroDevices)(AirStruc& aircraft) = [](AirStruc&) {};
  // Model::IsDevice6Out: the model's device of type 6 reports out.
  bool (*isDevice6Out)(const AirStruc& aircraft) = [](const AirStruc&) { return false; };
  // GetAtmosphere: the standard atmosphere with the weather at a height.
  void (*getAtmosphere)(SLong height, float& temperature, float& pressure,
                        float& density) = [](SLong, float&, float&, float&) {};
  // Model::SelectFuelTanks (AutoFuelCock): the row of tanks holding the most fuel into the
  // use flags (nothing when the flag is set and the fuel is managed by hand).
  void (*selectFuelTanks)(AirStruc& aircraft, bool flag) = [](AirStruc&, bool) {};
  // Model::FrameStep (SubBase): one step of the aircraft's model.
  void (*frameStep)(AirStruc& aircraft) = [](AirStruc&) {};
  // ACMBase: the step of a model the AI flies, for an item the caller has just placed.
  void (*acmBase)(AirStruc& aircraft) = [](AirStruc&) {};
  // InitModel: (re)starts the aircraft's model from the item; player for the player's own.
  void (*initModel)(AirStruc& aircraft, bool player) = [](AirStruc&, bool) {};
  // Model::SyncFromItem (ResyncFromItem): the model's attitude, velocity and position from
  // the aircraft item.
  void (*syncFromItem)(AirStruc& aircraft) = [](AirStruc&) {};
  // Model::InitEngineStates: the engines' set-up after the controls were zeroed (running above
  // 99999).
  void (*initEngineStates)(AirStruc& aircraft) = [](AirStruc&) {};
  // Model::OffsetPosition: moves the model, and the aircraft with it, by an offset (cm).
  void (*offsetPosition)(AirStruc& aircraft, SLong dx, SLong dy, SLong dz) = [](AirStruc&, SLong,
                                                                                SLong, SLong) {};
  // Model::ApplyHitPush (ForceGust): a blast at (hx, hy, hz) pushes the aircraft at (ax, ay,
  // az) with the strength for one second.
  void (*applyHitPush)(AirStruc& aircraft, SLong hx, SLong hy, SLong hz, SLong ax, SLong ay,
                       SLong az, SWord strength) = [](AirStruc&, SLong, SLong, SLong, SLong, SLong,
                                                      SLong, SWord) {};

  // The take-off and landing code's calls on the player's aircraft models.
  // Model::RetractGear and Model::ExtendGear: the undercarriage devices up (state 0) or down
  // (0x4000), with the gear animation.
  void (*retractGear)(AirStruc& aircraft) = [](AirStruc&) {};
  void (*extendGear)(AirStruc& aircraft) = [](AirStruc&) {};
  // The flap devices straight to 0 (up), or one step of lowering them (LowerFlapsStep).
  void (*flapsUp)(AirStruc& aircraft) = [](AirStruc&) {};
  void (*lowerFlapsStep)(AirStruc& aircraft) = [](AirStruc&) {};
  // The engines stopped after a landing.
  void (*stopEngines)(AirStruc& aircraft) = [](AirStruc&) {};
  // The hit effects' calls.
  // Model::SetGearState(0x8000, 1): the gear drops.
  void (*dropGear)(AirStruc& aircraft) = [](AirStruc&) {};
  // Model::JoltGear: with chance 4096 in 65536 every gear device takes a random position.
  void (*joltGear)(AirStruc& aircraft) = [](AirStruc&) {};
  // The global engine-smoke flag of the player's seen aircraft is set.
  void (*setEngineSmoke)() = [] {};
  // The landing outcome's call: the model's lowest point below the item's origin (cm, 0 or
  // negative), where a belly rests on the ground.
  SLong (*lowestPoint)(const AirStruc& aircraft) = [](const AirStruc&) { return SLong{0}; };
};

void SetFlightHooks(const FlightHooks& hooks);
const FlightHooks& GetFlightHooks();
