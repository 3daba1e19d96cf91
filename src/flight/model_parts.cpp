// The parts' steps: nothing until the parts exist.

#include "flight/model_parts.h"

void DevicesAct(Model&, AirStruc&) {}
void PartsProcess(Model&, AirStruc&) {}
void AddPartForces(const Model&, FVec3&, FVec3&) {}
void AddThrustForces(const Model&, FVec3&, FVec3&, bool) {}
void AddGroundContactForces(const Model&, FVec3&, FVec3&) {}
void ControlLaws(Model&, AirStruc&) {}
void StartStates(Model&, AirStruc&) {}
void PistonEngineSteps(Model&, AirStruc&) {}
void InstrumentsUpdate(Model&, AirStruc&, bool) {}
void GroundProximityCheck(Model&, AirStruc&) {}
void WheelStep(Model&, AirStruc&, FVec3&, FVec3&) {}
void GroundClampContacts(Model&, AirStruc&) {}
void PilotGEffects(Model&, AirStruc&) {}
void ArcadeDynamics(Model&, AirStruc&) {}
void GenerateModelParts(Model& model, AirStruc&) {
  model.DeleteParts();
}
void SetGear(Model&, AirStruc&, bool) {}
void EngineSoundStep(Model&, AirStruc&) {}
void TrainingEvaluation(Model&, AirStruc&) {}
float EngineLoadFraction(const Model&) {
  return 0.0f;
}
