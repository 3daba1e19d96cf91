/*
 * Sets the engine controls of an aircraft to a closed, running or stopped state according to its
 * height, and shifts a model through MoveBy. Both functions reach the model through the aircraft's
 * fly.pModel.
 */
#include "flight/model_controls.h"

#include "flight/model_services.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

namespace {
// Above this height an aircraft starts with its engines running.
constexpr SLong kRunningAbove = 99999;
constexpr UByte kBothMagnetos = 3;
}  // namespace

void InitEngineStates(AirStruc& aircraft) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  // The comparison is strict: at 99999 the engines are stopped with the magnetos off, at 100000
  // they run.
  const bool running = aircraft.World.Y > kRunningAbove;
  for (EngineControlState& engine : model->EngineControls) {
    engine.Throttle = 0;
    engine.PropPitch = 0;
    engine.Starter = 0;
    engine.Primer = 0.0f;
    engine.Running = running ? 1 : 0;
    engine.StartFlag = running ? 1 : 0;
    engine.Magneto = running ? kBothMagnetos : 0;
  }
  // The stored speeds are cleared for running engines too.
  model->EngineSpeeds = {};
}

void OffsetPosition(AirStruc& aircraft, SLong dx, SLong dy, SLong dz) {
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  MoveBy(*model, aircraft, dx, dy, dz);
}
