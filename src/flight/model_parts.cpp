// The parts' steps: the wing, tail, fuselage, thrust points and engines act; the rest do
// nothing until their parts exist.

#include "flight/model_parts.h"

#include "flight/anim_binding.h"
#include "flight/control_laws.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/model_services.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace {

// force, its moment force x position about the reference point, and moment, into the sums.
void AddAt(const FVec3& f, const FVec3& m, const FVec3& position, FVec3& force, FVec3& moment) {
  // The operand order sets the sign of the moment: position x force would reverse it. The sums are
  // added to, not set, so the caller must start them at a known value.
  FVec3 arm;
  Vec3Cross(f, position, arm);
  Vec3Add(force, f, force);
  Vec3Add(moment, arm, moment);
  Vec3Add(moment, m, moment);
}

}  // namespace

void DevicesAct(Model& model, AirStruc& aircraft) {
  AddDeviceIncrements(model, aircraft);
}
// Works out each part's force and moment for AddPartForces and AddThrustForces to sum, so it has
// to run before them. The casts rely on each list holding one kind of part.
void PartsProcess(Model& model, AirStruc& aircraft) {
  for (ModelPart* p = model.parts[Model::MAIN_PLANES]; p != nullptr; p = p->next) {
    static_cast<MainPlane*>(p)->Process(aircraft);
  }
  for (ModelPart* p = model.parts[Model::SURFACES]; p != nullptr; p = p->next) {
    Surface* surface = static_cast<Surface*>(p);
    // A NOT_PROCESSED surface keeps the force and moment it already has, and AddPartForces still
    // adds them.
    if (surface->type != Surface::NOT_PROCESSED) surface->Process(aircraft);
  }
  for (ModelPart* p = model.parts[Model::DRAG_BODIES]; p != nullptr; p = p->next) {
    static_cast<Cylinder*>(p)->Process();
  }
  for (ModelPart* p = model.parts[Model::THRUST_POINTS]; p != nullptr; p = p->next) {
    static_cast<ThrustPoint*>(p)->Process();
  }
}

void AddPartForces(const Model& model, FVec3& force, FVec3& moment) {
  for (const ModelPart* p = model.parts[Model::MAIN_PLANES]; p != nullptr; p = p->next) {
    const MainPlane* wing = static_cast<const MainPlane*>(p);
    for (int i = 0; i < MainPlane::SECTIONS; ++i) {
      // Each section acts at its own position, so unequal lift along the wing yields a moment
      // without further terms.
      AddAt(wing->sectionForce[i], wing->sectionMoment[i], wing->sectionPos[i], force, moment);
    }
  }
  for (const ModelPart* p = model.parts[Model::SURFACES]; p != nullptr; p = p->next) {
    const Surface* surface = static_cast<const Surface*>(p);
    AddAt(surface->force, surface->moment, surface->position, force, moment);
  }
  for (const ModelPart* p = model.parts[Model::DRAG_BODIES]; p != nullptr; p = p->next) {
    const Cylinder* body = static_cast<const Cylinder*>(p);
    // A drag body has no moment of its own; it turns the aircraft just through the offset of its
    // position.
    AddAt(body->force, FVec3{}, body->position, force, moment);
  }
}

void AddThrustForces(const Model& model, FVec3& force, FVec3& moment, bool boosted) {
  for (const ModelPart* p = model.parts[Model::THRUST_POINTS]; p != nullptr; p = p->next) {
    const ThrustPoint* point = static_cast<const ThrustPoint*>(p);
    // Scaling a copy leaves the thrust point unchanged, so repeated calls do not compound the
    // boost.
    FVec3 f = point->force;
    // With a BoostFactor of 1.5, a force of 1000 counts as 1500 and its lever moment grows alike,
    // while the point's own moment is added unscaled.
    if (boosted) f = {f.x * model.BoostFactor, f.y * model.BoostFactor, f.z * model.BoostFactor};
    AddAt(f, point->moment, point->position, force, moment);
  }
}
void ControlLaws(Model&, AirStruc& aircraft) {
  ACMControl(aircraft);
}
void PistonEngineSteps(Model& model, AirStruc& aircraft) {
  RunPistonEngines(model, aircraft);
}
void GenerateModelParts(Model& model, AirStruc& aircraft) {
  // The old parts go before any early return, so an aircraft without a complex type or a generator
  // function ends up with no newly built parts.
  model.DeleteParts();
  // The rebuilt devices are numbered from 0 again, as the other players number them.
  model.DeviceCount = 0;
  model.controlLaws.rebuildValues[0] = 1.0f;
  model.controlLaws.rebuildValues[1] = 0.000008f;
  const VehicleInit* type = aircraft.classtype;
  // IsComplexPlane guards the downcast below, which does no check of its own.
  if (type == nullptr || !type->IsComplexPlane()) return;
  const auto* plane = static_cast<const ComplexPlaneInit*>(type);
  if (ModelGeneratorFn generate = plane->ModelGenerator()) generate(aircraft, plane->Version());
}
void SetGear(Model& model, AirStruc& aircraft, bool down) {
  if (down) {
    ExtendGear(model, aircraft);
  } else {
    RetractGear(model, aircraft);
  }
}
float EngineLoadFraction(const Model& model) {
  return EnginesLoadFraction(model);
}
