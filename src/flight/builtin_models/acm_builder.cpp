// The built-in generator: the parts that a model's file describes, built straight from its
// table of values with the same steps the model-file parser takes (part_builders.h).

#include <array>
#include <vector>

#include "flight/builtin_models/builtin_models.h"
#include "flight/builtin_models/part_builders.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "world/item_air_struc.h"

namespace builtin_models {

namespace {

using namespace part_builders;

// Fixes the size of the array in Build. A thrust point beyond the third is not created, and its
// engine is still built but stays unlinked.
constexpr int MAX_THRUST_POINTS = 3;

// The state that the steps of one build share. The first members are references, so a Build must
// not outlive the table or the aircraft. The wing and the thrust points stay null until the steps
// that create them have run, which is why the slipstream code tests them.
struct Build {
  const AcmValues& values;
  AirStruc& aircraft;
  Model& model;
  const VariantValues* variant;
  // Stays 0 for the generic model; a full model sets it before placing its first part.
  float cog = 0.0f;
  MainPlane* wing = nullptr;
  std::array<ThrustPoint*, MAX_THRUST_POINTS> thrustPoints{};
  int thrustCount = 0;

  // Heights in the table become heights relative to the centre of gravity: z 50 with a cog of 20
  // gives 30. x and y are not shifted.
  FVec3 At(const Num& x, const Num& y, const Num& z) const { return {x.F(), y.F(), z.F() - cog}; }
  // Thrust point t (1 to the count); null outside.
  ThrustPoint* Thrust(const Num& t) const {
    // The table counts thrust points from 1. With two points, 1 and 2 pick slots 0 and 1, while 0,
    // which an absent number also yields, and 3 give null.
    const SLong n = t.I();
    return n >= 1 && n <= thrustCount ? thrustPoints[static_cast<size_t>(n - 1)] : nullptr;
  }
};

// Callers pass either the wing or a surface and null for the other, which tells AddControl what
// the control moves. A row with no input word, or one that ControlInputOf rejects, adds no
// control.
void AddLineControl(Build& b, MainPlane* wing, Surface* surface, const ControlLine& c) {
  NewCtrl::Input input;
  if (c.input == nullptr || !ControlInputOf(c.input, input)) return;
  AddControl(b.model, wing, surface, input, static_cast<UWord>(c.chord.I()), c.scalePos.F(),
             c.scaleNeg.F(), 1.0f);
}

// The sizes and the drag polar apply to every model; the rest needs the full flag of the main
// plane's own values, which is separate from the flag of the whole table.
MainPlane* AddMainPlane(Build& b) {
  const MainPlaneValues& m = b.values.mainPlane;
  auto* wing = new MainPlane(b.model, m.size[0].I(), m.size[1].I(), m.size[2].I(), m.size[3].I(),
                             m.size[4].I(), m.size[5].I());
  // Comes before the early return because the generic wing needs its drag polar as well.
  SetDragPolar(*wing, m.dragPolar[0].F(), m.dragPolar[1].F());
  if (!m.full) return wing;
  wing->SetPositions(b.At(m.position[0], m.position[1], m.position[2]),
                     b.At(m.position[3], m.position[4], m.position[5]));
  wing->SetOrientations({m.orientation[0].F(), m.orientation[1].F(), m.orientation[2].F()},
                        {m.orientation[3].F(), m.orientation[4].F(), m.orientation[5].F()});
  // The first entry is the group shared by the five curve names after it: cl, cd, mcd0, mk and cm.
  const char* group = m.curves[0];
  wing->SetCurves(LookUpCurve(group, m.curves[1]), LookUpCurve(group, m.curves[2]),
                  LookUpCurve(group, m.curves[3]), LookUpCurve(group, m.curves[4]),
                  LookUpCurve(group, m.curves[5]));
  SetMainPlaneValue(*wing, "buffetAoa0", m.buffetAoa0.value);
  SetMainPlaneValue(*wing, "buffetAoa1", m.buffetAoa1.value);
  SetMainPlaneValue(*wing, "buffetM0", m.buffetM0.value);
  SetMainPlaneValue(*wing, "buffetM1", m.buffetM1.value);
  SetMainPlaneValue(*wing, "ACMmaxaoa", m.acmMaxAoa.value);
  return wing;
}

// The twelve numbers are read by position, in the order of the Aerodevice line that the writer
// prints, so a change of order has to be made in both places.
AeroDeviceParams DeviceParams(const DeviceValues& d) {
  AeroDeviceParams p;
  p.type = d.v[0].I();
  p.automatic = d.v[1].I();
  p.actuator = d.v[2].I();
  p.dCl = d.v[3].F();
  // An own dCd for the built-in generator wins here, while the writer goes on printing v[4]; the
  // two may differ on purpose.
  p.dCd = d.builtInDCd.Given() ? d.builtInDCd.F() : d.v[4].F();
  p.dCm = d.v[5].F();
  p.dAoa = d.v[6].F();
  p.notches = static_cast<SWord>(d.v[7].I());
  p.rate = static_cast<SWord>(d.v[8].I());
  p.extendKey = d.v[9].I();
  p.retractKey = d.v[10].I();
  p.limitSpeed = static_cast<SWord>(d.v[11].I());
  p.animByte = d.animation != nullptr ? DeviceAnimByteOf(d.animation) : -1;
  // Start and end are tested separately, and an absent one leaves the default that
  // AeroDeviceParams holds.
  if (d.rangeStart.Given()) p.rangeStart = d.rangeStart.I();
  if (d.rangeEnd.Given()) p.rangeEnd = d.rangeEnd.I();
  return p;
}

// The thrust points, then the engines, each linked with its thrust point; the slipstream
// shares of the main plane and the surfaces.
void AddEngines(Build& b, const std::vector<Surface*>& surfaces) {
  // All thrust points are made before the first engine, since the linking below and the slipstream
  // look-ups read the finished array and its count.
  for (const EngineValues& e : b.values.engines) {
    if (e.thrustKind == nullptr || b.thrustCount == MAX_THRUST_POINTS) continue;
    b.thrustPoints[static_cast<size_t>(b.thrustCount++)] = AddThrustPoint(
        b.model, ThrustKindOf(e.thrustKind), b.At(e.thrust[0], e.thrust[1], e.thrust[2]),
        e.thrust[3].F(), e.thrust[4].F());
  }
  // Moves on only at engines that have a thrust kind, so an engine without one does not upset the
  // pairing: for prop, none, prop the links are point 0, none, point 1.
  int pointIndex = 0;
  for (const EngineValues& e : b.values.engines) {
    Engine* engine = AddEngine(b.model, EngineKindOf(e.kind), e.horsepower.F(), e.maxrpm.F(),
                               e.minrpm.F(), e.inertia.F());
    if (e.thrustKind != nullptr && pointIndex < b.thrustCount) {
      LinkEngine(*engine, b.thrustPoints[static_cast<size_t>(pointIndex++)]);
    }
    if (!e.block) continue;
    engine->Power0Curve = LookUpCurve(e.curves[0], e.curves[1]);
    engine->Power1Curve = LookUpCurve(e.curves[2], e.curves[3]);
    engine->PowerAltCurve = LookUpCurve(e.curves[4], e.curves[5]);
    if (e.propInertia[0].Given()) {
      SetPropInertia(*engine, {e.propInertia[0].F(), e.propInertia[1].F(), e.propInertia[2].F()});
    }
    // Once a table has variants, the engine's own propeller lines are ignored, even if the version
    // matches no variant; in that case neither the type nor the propeller is set.
    const bool byVariant = b.values.variants != nullptr;
    const PropTypeLine* propType =
        byVariant ? (b.variant != nullptr ? &b.variant->propType : nullptr) : &e.propType;
    const PropellerLine* propeller =
        byVariant ? (b.variant != nullptr ? &b.variant->propeller : nullptr) : &e.propeller;
    if (propType != nullptr && propType->kind != nullptr) {
      SetPropType(*engine, PropTypeOf(propType->kind), propType->minPitch.F(),
                  propType->maxPitch.F());
    }
    if (propeller != nullptr && propeller->radius.Given()) {
      SetPropeller(*engine, propeller->radius.F(), propeller->area.F(), propeller->ratio.F(),
                   propeller->dir.F());
    }
    if (e.starter.Given()) SetEngineValue(*engine, "Starter", e.starter.value);
    if (e.magType.Given()) SetEngineValue(*engine, "MagType", e.magType.value);
  }

  const bool byVariant = b.values.variants != nullptr;
  // The wing's share names two thrust points and both must exist. With one thrust point, a row
  // naming 1 and 2 leaves the wing without a slipstream.
  if (b.wing != nullptr && b.values.mainPlane.full) {
    const Num* slip = byVariant ? (b.variant != nullptr ? b.variant->mainSlip : nullptr)
                                : b.values.mainPlane.slip;
    if (slip != nullptr && slip[0].Given() && b.Thrust(slip[0]) != nullptr &&
        b.Thrust(slip[1]) != nullptr) {
      SetSlipstream(*b.wing, b.Thrust(slip[0]), b.Thrust(slip[1]), slip[2].I());
    }
  }
  // The surfaces were built one for each table row and in the same order, so index i names the
  // same surface in both lists.
  for (size_t i = 0; i < surfaces.size(); ++i) {
    const SurfaceValues& s = b.values.surfaces[i];
    // A model with variants takes every slipstream share from the variant.
    const Num* slip = !byVariant             ? s.slip
                      : b.variant == nullptr ? nullptr
                      : s.slipFromVariant    ? b.variant->tailSlip
                                             : s.slip;
    if (slip == nullptr || !slip[0].Given() || b.Thrust(slip[0]) == nullptr) continue;
    SetSlipstream(*surfaces[i], b.Thrust(slip[0]), slip[1].I());
  }
}

// A row marked fromVariant takes the variant's slipstreamRudder and ignores its own value; with no
// matching variant its key is left unset.
void ApplyData(Build& b) {
  for (const DataValue& d : b.values.data) {
    if (!d.fromVariant) {
      SetDataValue(b.model, d.key, d.value.value);
    } else if (b.variant != nullptr) {
      SetDataValue(b.model, d.key, b.variant->slipstreamRudder.value);
    }
  }
}

// Absent limits become the full signed 16-bit range, as for the rudder. The left aileron runs from
// 32767 down to -32768, which reverses its travel, so start may be greater than end.
void AddAnims(Build& b) {
  for (const AnimValues& a : b.values.anims) {
    ModelAnimName name;
    if (a.name == nullptr || !ModelAnimOf(a.name, name)) continue;
    AddModelAnim(b.aircraft, b.model, name, a.start.Given() ? a.start.I() : -32768,
                 a.end.Given() ? a.end.I() : 32767, 1);
  }
}

// The short build for a table that is not full: engines without thrust points, a wing, animations
// and inertias. The centre of gravity stays 0, and no control, gear or gain is set.
void BuildGeneric(Build& b) {
  b.model.Type = b.aircraft.classtype;
  for (const EngineValues& e : b.values.engines) {
    AddEngine(b.model, EngineKindOf(e.kind), e.horsepower.F(), e.maxrpm.F(), e.minrpm.F(),
              e.inertia.F());
  }
  // A wing without an orientation keeps the body's own frame for its sections.
  b.wing = AddMainPlane(b);
  AddAnims(b);
  const Num* i = b.values.inertias;
  SetMassInertias(b.model, i[0].F(), i[1].F(), i[2].F());
}

}  // namespace

// The order of steps matters: the centre of gravity precedes every position, the wing and surfaces
// precede their controls and slipstreams, and the gear contacts precede their animations. An
// aircraft without a model is left untouched.
void BuildAcmValues(const AcmValues& values, AirStruc& aircraft, ULong version) {
  if (aircraft.fly.pModel == nullptr) return;
  Build b{values, aircraft, *aircraft.fly.pModel, VariantFor(values, version)};
  if (!values.full) {
    BuildGeneric(b);
    return;
  }
  Model& model = b.model;
  // Must be set before the first call of At, or parts would be placed at unshifted heights.
  b.cog = values.model.cog.F();
  // The resting attitude on the ground is the player's take-off attitude.
  if (model.Controlled != 0) {
    model.RestingPitch = static_cast<UWord>(values.model.pitch.I());
    model.RestingHeight = values.model.height.I();
  }
  model.Type = aircraft.classtype;

  b.wing = AddMainPlane(b);
  std::vector<Surface*> surfaces;
  for (const SurfaceValues& s : values.surfaces) {
    auto* surface = new Surface(model, s.type.I(), s.description.I(), s.area.F(), s.span.F());
    surface->position = b.At(s.position[0], s.position[1], s.position[2]);
    surface->SetOrientation({s.orientation[0].F(), s.orientation[1].F(), s.orientation[2].F()});
    surface->clCurve = LookUpCurve(s.curves[0], s.curves[1]);
    surface->cdCurve = LookUpCurve(s.curves[2], s.curves[3]);
    surfaces.push_back(surface);
  }
  for (const CylinderValues& c : values.cylinders) {
    // The nine numbers are length, two diameters, position and orientation; the position alone is
    // shifted by the centre of gravity.
    new Cylinder(model, c.v[0].F(), c.v[1].F(), c.v[2].F(), b.At(c.v[3], c.v[4], c.v[5]),
                 {c.v[6].F(), c.v[7].F(), c.v[8].F()});
  }

  AddLineControl(b, b.wing, nullptr, values.mainPlane.control);
  for (size_t i = 0; i < surfaces.size(); ++i) {
    AddLineControl(b, nullptr, surfaces[i], values.surfaces[i].control);
  }

  // The first number stands for the whole line: without it the model keeps the trim limits it
  // already has.
  if (values.trim[0].Given()) {
    model.TrimLimit = {values.trim[0].I(), values.trim[1].I(), values.trim[2].I()};
  }
  for (const DeviceValues& d : values.devices) AddDevice(aircraft, model, DeviceParams(d));
  SetMassInertias(model, values.inertias[0].F(), values.inertias[1].F(), values.inertias[2].F());
  // Runs after the surfaces exist because it also hands out their slipstream shares.
  AddEngines(b, surfaces);
  for (int row = 0; row < 4; ++row) {
    for (int tank = 0; tank < 4; ++tank) {
      model.FuelCockTable[row][tank] = values.fuelCocks[row][tank] ? 1 : 0;
    }
  }

  SetHeadPos(aircraft, model);

  // Ties a created contact to its table row. Rows can be skipped and the animations are bound
  // later in another order, so an index would not do.
  struct Contact {
    ContactPoint* contact;
    SLong animByte;
    const GearValues* line;
  };
  std::vector<Contact> contacts;
  for (const GearValues& g : values.gear) {
    GearLine line;
    if (g.ident == nullptr || !GearIdentOf(g.ident, line.ident)) continue;
    line.stiffness = g.stiffness.F();
    line.damping = g.damping.F();
    line.rollres = g.rollres.F();
    line.friction = g.friction.F();
    line.brakePower = g.brakePower.F();
    // The word "gear" marks a leg that retracts; the default "void" or a null word means a fixed
    // one.
    line.retractable = g.gear != nullptr && WordIs(g.gear, "gear");
    // Set first, so that a row with a null key ends up with no key.
    line.key = device_keys::NONE;
    if (g.key != nullptr) GearKeyOf(g.key, line.key);
    ContactPoint* contact = AddGearContact(aircraft, model, line);
    // Keeps null contacts out of the list, whose entries are dereferenced without a test when the
    // animations are bound.
    if (contact == nullptr) continue;
    contacts.push_back({contact, line.ident.animByte, &g});
  }

  ApplyData(b);
  AddAnims(b);
  // The contacts' bindings: the tail first, then port and starboard.
  for (SLong kind : {SLong{ContactPoint::TAIL}, SLong{ContactPoint::LEFT},
                     SLong{ContactPoint::RIGHT}, SLong{ContactPoint::NOSE}}) {
    // The whole list is scanned once for each kind, so contacts of the same kind keep their table
    // order.
    for (const Contact& c : contacts) {
      if (c.contact->kind == kind) AddGearAnim(model, c.animByte, c.line->min.I(), c.line->max.I());
    }
  }
  SetDefaultGains(values, aircraft);
}

// Overwrites the gains named in the table and leaves the others as they are. It can be called
// apart from the build, hence its own test for a missing model.
void SetDefaultGains(const AcmValues& values, AirStruc& aircraft) {
  if (aircraft.fly.pModel == nullptr) return;
  ACMRecord& laws = aircraft.fly.pModel->controlLaws;
  for (const GainValue& g : values.gains) {
    if (g.key == nullptr) continue;
    // The generator's own value wins over the one the file prints.
    part_builders::SetGain(laws, g.key, (g.builtIn.Given() ? g.builtIn : g.file).F());
  }
}

}  // namespace builtin_models
