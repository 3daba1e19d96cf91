// Model files "models/<AcmName>.acm": the text read into an aircraft's model from memory, then
// from the file through the class types' callback (which falls back on the built-in model). The
// parts built are walked: every value the reader promises to bound is checked, the curves the
// parts name are evaluated, and the animation bindings write into the aircraft's block.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "flight/anim_binding.h"
#include "flight/curve.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/flight_reset.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "fuzz_support.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"
#include "world/world_reset.h"

namespace {

// Traps instead of using assert, so a broken rule stops the run even in a build with NDEBUG, and
// libFuzzer keeps the input.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckFinite(const FVec3& v) {
  Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// A null curve is allowed and skipped. The results are dropped, so only a crash or a sanitizer
// report during the evaluation counts.
void Evaluate(const Curve* c) {
  if (c != nullptr) {
    c->Evaluate(0.0f);
    c->Evaluate(1.0f);
  }
}

// Accepts kinds 208 to 211 and 217 and refuses the rest, leaving both points untouched. The x
// values follow the kind, so launchers differ: 210 gives -90 and -80, 217 gives -83 and -73.
bool Launcher(AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
  if (kind < 208 || (kind > 211 && kind != 217)) return false;
  first = {static_cast<SLong>(kind) - 300, -200, 50};
  second = {static_cast<SLong>(kind) - 290, -50, 40};
  return true;
}

// Has to run before any text is read, so that curve names in the input can find something. Each
// curve starts and ends at 0, so WRAP meets no jump at the ends of the range.
void MakeCurves() {
  const CurvePoint points[3] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {6.2832f, 0.0f}};
  for (const char* name : {"Power0", "Power1", "TailCd", "WingCl"}) {
    CreateCurve("COMM", name, 3, 0.0f, 6.2832f, Curve::WRAP, points);
  }
  for (const char* group : {"SPITFIRE", "HURRICANE", "Bf109", "Bf110", "JU87B"}) {
    for (const char* name : {"Cl", "Cd", "Cm", "MCd0", "MK", "TailCl", "FinCl", "PowerAlt"}) {
      CreateCurve(group, name, 3, 0.0f, 6.2832f, Curve::WRAP, points);
    }
  }
}

// Holds for any model, including one with no parts, since empty lists pass. The aircraft's Anim
// block must already be allocated, because the last step writes into it.
void Walk(Model& model, AirStruc& aircraft) {
  int count = 0;
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e), ++count) {
    // A NaN fails the > 0 tests too, as every ordered comparison with NaN is false. Power may be
    // zero or negative but must be finite.
    Check(e->maxrpm > 0.0f && e->inertia > 0.0f && std::isfinite(e->power));
    // An engine may lack a thrust point, but one that it has must link back to that same engine.
    Check(e->thrustPoint == nullptr || e->thrustPoint->engine == e);
    Evaluate(e->Power0Curve);
    Evaluate(e->Power1Curve);
    Evaluate(e->PowerAltCurve);
  }
  Check(count <= ModelGenerator::MAX_ENGINES);
  count = 0;
  for (ModelPart* p = model.parts[Model::THRUST_POINTS]; p != nullptr; p = p->next, ++count) {
    const auto* t = static_cast<ThrustPoint*>(p);
    CheckFinite(t->position);
    CheckFinite(t->direction);
  }
  Check(count <= ModelGenerator::MAX_THRUST_POINTS);
  for (ModelPart* p = model.parts[Model::MAIN_PLANES]; p != nullptr; p = p->next) {
    const auto* w = static_cast<MainPlane*>(p);
    Check(w->chord[0] > 0 && w->chord[1] > 0 && w->span[0] > 0 && w->span[1] > 0);
    Check(w->totalArea >= 0 && w->totalSpan > 0);
    for (const FVec3& v : w->sectionPos) CheckFinite(v);
    Check(w->slipShare >= 0 && w->slipShare <= 100);
    Evaluate(w->clCurve);
    Evaluate(w->cdCurve);
    Evaluate(w->cmCurve);
  }
  for (ModelPart* p = model.parts[Model::SURFACES]; p != nullptr; p = p->next) {
    const auto* s = static_cast<Surface*>(p);
    CheckFinite(s->position);
    Check(s->slipShare >= 0 && s->slipShare <= 100);
    Evaluate(s->clCurve);
    Evaluate(s->cdCurve);
  }
  for (ModelPart* p = model.parts[Model::DRAG_BODIES]; p != nullptr; p = p->next) {
    CheckFinite(static_cast<Cylinder*>(p)->position);
  }
  count = 0;
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next(), ++count) {
    // The range may run in either direction; only an empty one is refused.
    Check(d->notches >= 2 && d->rate >= 0 && d->rangeStart != d->rangeEnd);
    Check(d->extendKey >= 0 && d->extendKey <= 1023 && d->retractKey >= 0 && d->retractKey <= 1023);
  }
  Check(count <= 255);
  for (ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    CheckFinite(c->attach);
    CheckFinite(c->groundPoint);
    // A wheel's leg is one of this model's leg devices.
    if (c->device != nullptr) {
      // The device is looked for by address, and its type is read only once it is found, so a
      // stale pointer traps here without being followed.
      bool found = false;
      for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) found |= d == c->device;
      Check(found && c->device->type == AeroDevice::LEG);
    }
  }
  for (AnimBinding* b = FirstAnimBinding(model); b != nullptr; b = b->Next()) {
    // Only a DEVICE binding may have a range of 0.
    Check(b->kind == AnimBinding::DEVICE || b->range != 0);
  }
  for (SLong limit : model.TrimLimit) Check(limit >= 0);
  Check(model.ControlFactor >= 0);
  UpdateAnimBindings(model, aircraft, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  flight::ResetForTests();
  world::ResetForTests();
  Engine3dHooks hooks;
  hooks.modelLauncher = Launcher;
  SetEngine3dHooks(hooks);
  MakeCurves();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    // Declared before the aircraft that points to it, so it is destroyed after it.
    ComplexPlaneInit type(6);
    // Must match the name of the file written below, or the second pass would not read the input.
    type.CFields().AcmName = "Fuzz";
    AirStruc aircraft;
    aircraft.classtype = &type;
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    CreateModel(aircraft);
    Model& model = *aircraft.fly.pModel;
    // The first byte's low bit picks the setting, yet the byte stays part of the text: 'a' (0x61)
    // sets Controlled, 'b' (0x62) clears it.
    model.Controlled = size > 0 && (data[0] & 1) != 0;
    // Whether the text was accepted is not asked: the walk must hold for whatever parts were
    // built.
    GenerateModelFromText(aircraft, text, "fuzz.acm");
    Walk(model, aircraft);

    // The same text as the type's model file.
    model.DeleteParts();
    // Cleared along with the parts, so the second load starts from no devices.
    model.DeviceCount = 0;
    fuzz::WriteTemp("models/Fuzz.acm", data, size);
    LoadAcmModel(aircraft, 1);
    Walk(model, aircraft);
    DeleteModel(aircraft);
    aircraft.Anim.Release();
  }
  // Runs after the block has ended, when the aircraft and its type are gone.
  flight::ResetForTests();
  world::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
