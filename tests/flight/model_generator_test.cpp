// The model-file reader: the Bf109's file read into its parts, recovery from damaged lines,
// bounds on every value, the fallback on the built-in models and the once-per-file message.

#include "flight/model_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "flight/anim_binding.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/control_input.h"
#include "flight/curve.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "model_listings.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/temp_folder.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace {

using model_listings::kBf109Listing;

// The shape's launchers (item frame, cm): the wheels' ground point and leg attachment, the
// pilot's head. The nose wheel has none.
bool Launcher(AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
  switch (kind) {
    case 208:
      first = {-120, -200, 50};
      second = {-110, -50, 40};
      return true;
    case 209:
      first = {120, -200, 50};
      second = {110, -50, 40};
      return true;
    case 211:
      first = {0, -80, -700};
      second = {0, -30, -690};
      return true;
    case 217:
      // The head needs a single point, so both ends are the same. Less kCGOffset it gives (-1, 58,
      // -103), the HeadPos expected of the Bf109's file.
      first = second = {0, 60, -100};
      return true;
    default:
      // Refusing other kinds is what GearWithoutLauncher relies on: its nose wheel asks for a
      // launcher that is not here.
      return false;
  }
}

// The three components differ and none is zero, so a reader that left out the subtraction or mixed
// up the axes would miss the expected positions. A change here moves the wheel and head values in
// the tests below.
constexpr FVec3 kCGOffset{1.0f, 2.0f, 3.0f};

int Count(const Model& model, Model::PartList list) {
  int n = 0;
  for (const ModelPart* p = model.parts[list]; p != nullptr; p = p->next) ++n;
  return n;
}

// Gives null when the list has n parts or fewer. The cast is unchecked, so T must be the class of
// the parts in that list.
template <typename T>
T* Nth(const Model& model, Model::PartList list, int n) {
  ModelPart* p = model.parts[list];
  for (int i = 0; i < n && p != nullptr; ++i) p = p->next;
  return static_cast<T*>(p);
}

// Counts line ends, which works as long as a message takes exactly one line of the collected text.
// It covers everything collected so far, so a second call in one test gives the running total and
// not the new messages.
int WarningCount() {
  const std::string text = _Error.CollectedText();
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The file gives angles in degrees while the parts hold them converted, so expected pitch and
// angle-of-attack values pass through this.
float Rad(float degrees) {
  return Degs2Rads(degrees);
}

// Gives each test an aircraft of type 6 with an empty model, known launchers and the curves that
// the listings name. A test parses text into it with Parse and then looks at the parts through
// model().
class ModelGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetEngine3dHooks();
    // Starts from a copy of the current hooks so that modelLauncher alone is replaced; TearDown
    // puts the saved set back for later tests.
    Engine3dHooks hooks = saved_;
    hooks.modelLauncher = Launcher;
    SetEngine3dHooks(hooks);
    platform::ui::Headless().SetEcho(false);
    // The shape of the curves does not matter here, since the tests compare curve addresses. What
    // matters is that the names exist before a parse: a Curves line with an unknown name fails, as
    // "Nope" and "Power9" do below.
    const CurvePoint points[2] = {{0.0f, 0.0f}, {6.2832f, 1.0f}};
    for (const char* name : {"Power0", "Power1", "TailCd"}) {
      CreateCurve("COMM", name, 2, 0.0f, 6.2832f, Curve::WRAP, points);
    }
    for (const char* name : {"Cl", "Cd", "Cm", "TailCl", "FinCl", "PowerAlt"}) {
      CreateCurve("Bf109", name, 2, 0.0f, 6.2832f, Curve::WRAP, points);
    }
    NewAircraft(ac, 6, "Bf109E4");
  }
  void TearDown() override {
    DeleteModel(ac);
    DeleteModel(other);
    SetEngine3dHooks(saved_);
  }

  // The aircraft must not still hold a model: tests that call this again for the same aircraft run
  // DeleteModel first. The offset is set last because pModel comes from CreateModel. The acmName
  // becomes the file name, as in models/Bf109E4.acm.
  void NewAircraft(AirStruc& aircraft, SLong typeIndex, const char* acmName) {
    types.push_back(std::make_unique<ComplexPlaneInit>(typeIndex));
    types.back()->CFields().AcmName = acmName;
    aircraft.classtype = types.back().get();
    CreateModel(aircraft);
    aircraft.fly.pModel->CGOffset = kCGOffset;
  }

  Model& model() { return *ac.fly.pModel; }
  bool Parse(const std::string& text, const std::string& name = "test.acm") {
    return GenerateModelFromText(ac, text, name);
  }

  // Every list's count of parts.
  static std::array<int, Model::PART_LISTS> Counts(const Model& m) {
    std::array<int, Model::PART_LISTS> n{};
    for (int l = 0; l < Model::PART_LISTS; ++l) n[l] = Count(m, static_cast<Model::PartList>(l));
    return n;
  }
  // What the built-in generator alone builds for a type index into a fresh aircraft.
  std::array<int, Model::PART_LISTS> BuiltInCounts(SLong typeIndex, ULong version) {
    // Clears what an earlier call built, so the function can be used repeatedly within one test,
    // as the loop over incomplete files does.
    DeleteModel(other);
    NewAircraft(other, typeIndex, "unused");
    // Calls the built-in generator directly, so the result is independent of LoadAcmModel, whose
    // fallback is measured against it. The comparison is by number of parts per list, not by their
    // values.
    builtin_models::BuildDefaultModel(typeIndex, other, version);
    return Counts(*other.fly.pModel);
  }

  // Aircraft keep plain pointers to these types. Holding them through unique_ptr leaves a type
  // where it is when the vector grows, and declaring the vector before the aircraft makes it the
  // last of the three to be destroyed.
  std::vector<std::unique_ptr<ComplexPlaneInit>> types;
  AirStruc ac;
  AirStruc other;

 private:
  Engine3dHooks saved_;
};

// ---- The Bf109's file -------------------------------------------------------------------

TEST_F(ModelGeneratorTest, Bf109FileBuildsItsParts) {
  ASSERT_TRUE(Parse(kBf109Listing));
  const Model& m = model();
  EXPECT_EQ(m.Type, ac.classtype);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();

  // The thrust point lies 255 cm further forward than the file's z: the CoG is -255.
  ASSERT_EQ(Count(m, Model::THRUST_POINTS), 1);
  const auto* point = Nth<ThrustPoint>(m, Model::THRUST_POINTS, 0);
  EXPECT_FLOAT_EQ(point->position.z, 230.0f);
  EXPECT_EQ(point->kind, ThrustPoint::PROPELLER);

  ASSERT_EQ(Count(m, Model::ENGINES), 1);
  const auto* engine = Nth<Engine>(m, Model::ENGINES, 0);
  EXPECT_EQ(engine->kind, Engine::PISTON);
  // The file gives horsepower and the part holds watts: 1050 x 745.7 = 782,985.
  EXPECT_FLOAT_EQ(engine->power, 1050 * 745.7f);
  EXPECT_FLOAT_EQ(engine->maxrpm, 2100);
  EXPECT_FLOAT_EQ(engine->minrpm, 400);
  EXPECT_FLOAT_EQ(engine->inertia, 30000000);
  // The two parts must point at each other: the engine at its thrust point, and the point back at
  // the engine.
  EXPECT_EQ(engine->thrustPoint, point);
  EXPECT_EQ(point->engine, engine);
  EXPECT_EQ(engine->Power0Curve, FindCurveExact("COMM", "Power0"));
  EXPECT_EQ(engine->Power1Curve, FindCurveExact("COMM", "Power1"));
  EXPECT_EQ(engine->PowerAltCurve, FindCurveExact("Bf109", "PowerAlt"));
  EXPECT_FLOAT_EQ(engine->propInertia.z, 30000000);
  EXPECT_EQ(engine->propType, Engine::VARIABLE);
  EXPECT_FLOAT_EQ(engine->minpitch, Rad(35));
  EXPECT_FLOAT_EQ(engine->maxpitch, Rad(90));
  EXPECT_FLOAT_EQ(engine->radius, 155);
  EXPECT_FLOAT_EQ(engine->area, 12013);
  EXPECT_FLOAT_EQ(engine->ratio, 0.477f);
  EXPECT_FLOAT_EQ(engine->dir, 1);
  EXPECT_EQ(engine->Starter, 2);
  EXPECT_EQ(engine->MagType, 2);

  ASSERT_EQ(Count(m, Model::MAIN_PLANES), 1);
  const auto* wing = Nth<MainPlane>(m, Model::MAIN_PLANES, 0);
  EXPECT_EQ(wing->area[0], 58125);
  EXPECT_EQ(wing->span[1], 185);
  EXPECT_FLOAT_EQ(wing->sectionPos[0].z, 8.0f);
  EXPECT_FLOAT_EQ(wing->sectionPos[1].z, 9.0f);
  EXPECT_FLOAT_EQ(wing->sectionPos[2].x, -120.0f);
  EXPECT_FLOAT_EQ(wing->cd0, 0.02933f);
  EXPECT_FLOAT_EQ(wing->l, 0.070578f);
  EXPECT_EQ(wing->clCurve, FindCurveExact("Bf109", "Cl"));
  EXPECT_EQ(wing->cdCurve, FindCurveExact("Bf109", "Cd"));
  // A null curve is an accepted state here: the parse as a whole left no warning.
  EXPECT_EQ(wing->machCd0Curve, nullptr);
  EXPECT_EQ(wing->machLCurve, nullptr);
  EXPECT_EQ(wing->cmCurve, FindCurveExact("Bf109", "Cm"));
  EXPECT_FLOAT_EQ(wing->buffetAoa0, Rad(10));
  EXPECT_FLOAT_EQ(wing->buffetAoa1, Rad(17.5f));
  EXPECT_FLOAT_EQ(wing->buffetM1, 1);
  EXPECT_FLOAT_EQ(wing->ACMmaxaoa, Rad(15));
  EXPECT_EQ(wing->slipThrust[0], point);
  EXPECT_EQ(wing->slipThrust[1], point);
  EXPECT_EQ(wing->slipShare, 32);
  // The wing holds its control as a general LiftControl; the cast is needed to reach the input,
  // chord and scales. Null here would mean another class or no control, so the test stops before
  // using it.
  const auto* aileron = dynamic_cast<const NewCtrl*>(wing->control);
  ASSERT_NE(aileron, nullptr);
  EXPECT_EQ(aileron->input, NewCtrl::AILERON);
  EXPECT_EQ(aileron->chord, 25);
  EXPECT_FLOAT_EQ(aileron->scalepos, 0.33f);
  EXPECT_FLOAT_EQ(aileron->scaleneg, 0.45f);
  EXPECT_FLOAT_EQ(aileron->lag, 1.0f);

  ASSERT_EQ(Count(m, Model::SURFACES), 3);
  // Expected values by place in the list: 0 and 1 are the two tailplane halves, mirrored at x = 52
  // and -52, and 2 is the fin on the centre line with the rudder.
  const NewCtrl::Input inputs[] = {NewCtrl::ELEVATOR, NewCtrl::ELEVATOR, NewCtrl::RUDDER};
  const int shares[] = {95, 95, 100};
  const float xs[] = {52, -52, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* s = Nth<Surface>(m, Model::SURFACES, i);
    EXPECT_EQ(s->description, i < 2 ? Surface::TAILPLANE : Surface::FIN);
    EXPECT_FLOAT_EQ(s->position.x, xs[i]);
    EXPECT_FLOAT_EQ(s->position.z, i < 2 ? -515.0f : -497.0f);
    EXPECT_EQ(s->clCurve, FindCurveExact("Bf109", i < 2 ? "TailCl" : "FinCl"));
    EXPECT_EQ(s->cdCurve, FindCurveExact("COMM", "TailCd"));
    EXPECT_EQ(s->slipThrust, point);
    EXPECT_EQ(s->slipShare, shares[i]);
    const auto* control = dynamic_cast<const NewCtrl*>(s->control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->input, inputs[i]);
  }
  // The fin is turned 90 degrees about z: its lift axis lies along x.
  EXPECT_NEAR(std::fabs(Nth<Surface>(m, Model::SURFACES, 2)->frame.m[1][0]), 1.0f, 1e-5f);

  ASSERT_EQ(Count(m, Model::DRAG_BODIES), 3);
  EXPECT_FLOAT_EQ(Nth<Cylinder>(m, Model::DRAG_BODIES, 0)->position.z, 90.0f);
  EXPECT_FLOAT_EQ(Nth<Cylinder>(m, Model::DRAG_BODIES, 2)->diax, 40.0f);

  ASSERT_EQ(Count(m, Model::DEVICES), 5);
  // Types and animation bytes follow the order of the device lines, which is also the order in
  // which animIndex is given out, from 0 upwards.
  const SLong types[] = {2, 1, 1, 6, 3};
  const SLong bytes[] = {111, 115, 116, 114, 113};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto* d = Nth<AeroDevice>(m, Model::DEVICES, i);
    EXPECT_EQ(d->type, types[i]);
    EXPECT_EQ(d->animByte, bytes[i]);
    EXPECT_EQ(d->animIndex, i);
  }
  const auto* flaps = Nth<AeroDevice>(m, Model::DEVICES, 0);
  EXPECT_EQ(flaps->notches, 4);
  EXPECT_EQ(flaps->extendKey, 306);
  EXPECT_EQ(flaps->retractKey, 304);
  EXPECT_EQ(flaps->limitSpeed, 71);
  // The range runs downwards, from 16384 to -16384. It has to stay as written; sorting the two
  // ends would turn the movement round.
  EXPECT_EQ(flaps->rangeStart, 16384);
  EXPECT_EQ(flaps->rangeEnd, -16384);
  EXPECT_FLOAT_EQ(flaps->dCl, 0.2265f);
  const auto* canopy = Nth<AeroDevice>(m, Model::DEVICES, 3);
  EXPECT_EQ(canopy->rate, 4096);
  EXPECT_EQ(canopy->retractKey, 1022);
  const auto* slats = Nth<AeroDevice>(m, Model::DEVICES, 4);
  EXPECT_EQ(slats->automatic, 1);
  EXPECT_EQ(slats->rangeStart, 0);
  EXPECT_EQ(slats->rangeEnd, 0x4000);

  ASSERT_EQ(Count(m, Model::GROUND_CONTACTS), 3);
  const SLong kinds[] = {ContactPoint::LEFT, ContactPoint::RIGHT, ContactPoint::TAIL};
  // The first wheel has a key of its own, 308; the other two share 1022. The first two wheels
  // retract and the tail wheel does not, hence i < 2 below.
  const SLong keys[] = {308, 1022, 1022};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto* c = Nth<ContactPoint>(m, Model::GROUND_CONTACTS, i);
    EXPECT_EQ(c->kind, kinds[i]);
    EXPECT_EQ(c->key, keys[i]);
    EXPECT_EQ(c->retractable, i < 2);
  }
  const auto* port = Nth<ContactPoint>(m, Model::GROUND_CONTACTS, 0);
  // The launcher's ends less the reference point: the ground point and the attachment.
  EXPECT_FLOAT_EQ(port->groundPoint.x, -121.0f);
  EXPECT_FLOAT_EQ(port->groundPoint.y, -202.0f);
  EXPECT_FLOAT_EQ(port->groundPoint.z, 47.0f);
  EXPECT_FLOAT_EQ(port->attach.y, -52.0f);
  EXPECT_FLOAT_EQ(port->stiffness, 31500);
  EXPECT_FLOAT_EQ(port->damping, 315000);
  EXPECT_FLOAT_EQ(port->rollRes, 0.05f);
  EXPECT_FLOAT_EQ(port->friction, 0.4f);
  EXPECT_FLOAT_EQ(port->brakeForce, 7500);
  // Device 0 is the flaps. The two devices of type 1, at places 1 and 2, belong to the left and
  // right wheels in that order, and the tail wheel has none.
  EXPECT_EQ(port->device, Nth<AeroDevice>(m, Model::DEVICES, 1));
  EXPECT_EQ(Nth<ContactPoint>(m, Model::GROUND_CONTACTS, 1)->device,
            Nth<AeroDevice>(m, Model::DEVICES, 2));
  EXPECT_EQ(Nth<ContactPoint>(m, Model::GROUND_CONTACTS, 2)->device, nullptr);

  // Bindings in the order made: the five devices', the three contacts', the five lines'.
  ASSERT_EQ(Count(m, Model::ANIMATIONS), 13);
  const SLong names[] = {111, 115, 116, 114, 113, 119, 120, 122, 108, 107, 109, 110, 127};
  const SLong bindingKinds[] = {5, 4, 4, 5, 5, 2, 2, 2, 3, 3, 3, 3, 4};
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const auto* b = Nth<AnimBinding>(m, Model::ANIMATIONS, i);
    EXPECT_EQ(b->nameIndex, names[i]);
    EXPECT_EQ(b->kind, bindingKinds[i]);
  }
  const auto* tailBinding = Nth<AnimBinding>(m, Model::ANIMATIONS, 7);
  EXPECT_EQ(tailBinding->minimum, 0);
  EXPECT_EQ(tailBinding->maximum, 255);
  const auto* aileronl = Nth<AnimBinding>(m, Model::ANIMATIONS, 9);
  // Another range that runs downwards and must keep its direction: the start is the larger number.
  EXPECT_EQ(aileronl->minimum, 32767);
  EXPECT_EQ(aileronl->maximum, -32768);
  // The source is checked as an offset into the aircraft, worked out from this aircraft's own
  // aileron field, so no fixed number needs updating when the record's layout changes.
  EXPECT_EQ(aileronl->sourceOffset, AnimBinding::OffsetInAircraft(ac, ac.fly.aileron));

  EXPECT_EQ(m.TrimLimit, (std::array<SLong, 3>{8100, 4096, 0}));
  EXPECT_FLOAT_EQ(m.BaseInertia.x, 13537e6f);  // kg m^2 x 1,000,000
  EXPECT_FLOAT_EQ(m.BaseInertia.z, 7716e6f);
  for (int row = 0; row < 4; ++row) {
    for (int tank = 0; tank < 4; ++tank) {
      // One cell of the sixteen is set, row 1 with tank 0. Checking the other fifteen for 0
      // catches a row or tank index that is off by one or swapped.
      EXPECT_EQ(m.FuelCockTable[row][tank], row == 1 && tank == 0 ? 1 : 0) << row << tank;
    }
  }
  EXPECT_EQ(m.FuelCockMode, 2);
  EXPECT_EQ(m.SlipstreamRudder, 2200);
  EXPECT_EQ(m.ControlForce, 100);
  EXPECT_EQ(m.BuffetForce, 100);
  EXPECT_FLOAT_EQ(m.BoostFactor, 1.5f);
  // The contrail duration is kept, and is also the factor of the buffet in cloud.
  EXPECT_FLOAT_EQ(m.ContrailDuration, 1.0f);
  EXPECT_FLOAT_EQ(m.CloudBuffetFactor, 1.0f);
  EXPECT_FLOAT_EQ(m.controlLaws.pitchmodifier, 1e5f);
  EXPECT_FLOAT_EQ(m.controlLaws.turnmodifier, 4e5f);
  EXPECT_FLOAT_EQ(m.controlLaws.aoamodifier, 2e6f);
  EXPECT_FLOAT_EQ(m.controlLaws.MaxElevatorForTightTurn, 22500);
  EXPECT_FLOAT_EQ(m.controlLaws.yawmodifier, 1e10f);
  EXPECT_FLOAT_EQ(m.controlLaws.maxdeltaforclosework, 0.1f);
  // The head from the shape's point 217 less the reference point.
  EXPECT_FLOAT_EQ(m.HeadPos.x, -1.0f);
  EXPECT_FLOAT_EQ(m.HeadPos.y, 58.0f);
  EXPECT_FLOAT_EQ(m.HeadPos.z, -103.0f);
}

TEST_F(ModelGeneratorTest, RestingAttitudeIsThePlayersOnly) {
  // 7 and 8 are marks that differ from the file's 2553 and 160, so they show whether the Model
  // line wrote to these fields.
  model().RestingPitch = 7;
  model().RestingHeight = 8;
  ASSERT_TRUE(Parse("Model { 2553 160 -255 0 }\n"));
  EXPECT_EQ(model().RestingPitch, 7);
  EXPECT_EQ(model().RestingHeight, 8);
  // Controlled is the one thing changed between the two parses, so it alone decides whether the
  // resting values are taken.
  model().Controlled = 1;
  ASSERT_TRUE(Parse("Model { 2553 160 -255 0 }\n"));
  EXPECT_EQ(model().RestingPitch, 2553);
  EXPECT_EQ(model().RestingHeight, 160);
}

TEST_F(ModelGeneratorTest, HeadStaysWithoutTheShapesPoint) {
  Engine3dHooks hooks = GetEngine3dHooks();
  // Refuses every kind, including 217 for the head, whereas Launcher refuses just the kinds it
  // does not know.
  hooks.modelLauncher = [](AirStruc*, SLong, Coords3D&, Coords3D&) { return false; };
  SetEngine3dHooks(hooks);
  model().HeadPos = FVec3{4, 5, 6};
  ASSERT_TRUE(Parse(kBf109Listing));
  // The head keeps the value set before the parse, which shows that it is left alone and not reset
  // to zero.
  EXPECT_FLOAT_EQ(model().HeadPos.y, 5.0f);
  // Without launchers there are no wheels, each gear line failing on its own.
  EXPECT_EQ(Count(model(), Model::GROUND_CONTACTS), 0);
  EXPECT_EQ(Count(model(), Model::DEVICES), 5);
  // One warning for each of the listing's three gear lines. The missing head point adds none, and
  // the devices are still built without their wheels.
  EXPECT_EQ(WarningCount(), 3);
}

// ---- Recovery ---------------------------------------------------------------------------

struct RecoveryCase {
  const char* name;
  const char* text;
  // A failed line does not by itself make the parse fail. The one case here that expects false is
  // UnknownKeyOnTheLastLine, where no further line is left to go on with.
  bool result;
  int warnings;
  // The aircraft is passed as well because a binding's source is an address or an offset within
  // it.
  std::function<void(const Model&, const AirStruc&)> check;
};

class RecoveryTest : public ModelGeneratorTest,
                     public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, ReadsOn) {
  const RecoveryCase& c = GetParam();
  EXPECT_EQ(Parse(c.text), c.result);
  EXPECT_EQ(WarningCount(), c.warnings) << _Error.CollectedText();
  // An ASSERT inside a check returns from that check alone, not from the test, so the call stands
  // last, where nothing after it could run on a bad state.
  c.check(model(), ac);
}

const RecoveryCase kRecoveryCases[] = {
    {"FourthThrustPoint",
     "Thrustpoint { prop 1 0 0 0 0 }\nThrustpoint { prop 2 0 0 0 0 }\n"
     "Thrustpoint { jet 3 0 0 0 0 }\nThrustpoint { prop 4 0 0 0 0 } Cylinder { 1 1 1 0 0 0 0 0 0 "
     "}\n}\n",
     true, 1,
     [](const Model& m, const AirStruc&) {
       // Three thrust points are the most a model takes. The jet at place 2 is the third line, so
       // it was the fourth that was turned away and not an earlier one.
       ASSERT_EQ(Count(m, Model::THRUST_POINTS), 3);
       EXPECT_EQ(Nth<ThrustPoint>(m, Model::THRUST_POINTS, 2)->kind, ThrustPoint::JET);
       // The parser went on after the failed line's '}'.
       EXPECT_EQ(Count(m, Model::DRAG_BODIES), 1);
     }},
    {"NoFinalBrace", "MassInertias { 1 2 3 }\nTrim { 1 2 3 }", true, 0,
     [](const Model& m, const AirStruc&) {
       EXPECT_FLOAT_EQ(m.BaseInertia.y, 2e6f);  // kg m^2 x 1,000,000
       // The input stops right after this line's brace, without a newline or the file's closing
       // brace, and the third number still has to arrive.
       EXPECT_EQ(m.TrimLimit[2], 3);
     }},
    {"EngineClosedOnItsLine",
     "ENGINE { piston 990 2600 450 30000000 } # horsepower maxrpm minrpm inertia\n"
     "MainPlane { 75250 230 345 33000 165 215\n DragPolar { 0.02715 0.061718 }\n}\n"
     "MassInertias { 10000 10000 10000 }\n}\n",
     true, 0,
     [](const Model& m, const AirStruc&) {
       ASSERT_EQ(Count(m, Model::ENGINES), 1);
       const auto* e = Nth<Engine>(m, Model::ENGINES, 0);
       // An engine block without a Curves line is accepted without a warning and leaves the curves
       // null. The thrust point is null as well, since this text defines none.
       EXPECT_EQ(e->Power0Curve, nullptr);
       EXPECT_EQ(e->thrustPoint, nullptr);
       ASSERT_EQ(Count(m, Model::MAIN_PLANES), 1);
       EXPECT_FLOAT_EQ(Nth<MainPlane>(m, Model::MAIN_PLANES, 0)->cd0, 0.02715f);
       // The plane's block spans several lines and MassInertias comes after it, so this value also
       // shows that the plane's block ended where it should.
       EXPECT_FLOAT_EQ(m.BaseInertia.x, 10000e6f);
     }},
    {"RpmBinding", "ModelAnim { rpm 0 425 }\n", true, 0,
     [](const Model& m, const AirStruc& a) {
       ASSERT_EQ(Count(m, Model::ANIMATIONS), 1);
       const auto* b = Nth<AnimBinding>(m, Model::ANIMATIONS, 0);
       EXPECT_EQ(b->nameIndex, 127);
       EXPECT_EQ(b->kind, AnimBinding::VALUE_WORD);
       EXPECT_EQ(b->minimum, 0);
       EXPECT_EQ(b->maximum, 425);
       // This kind of binding has no address and finds its value by the offset within the
       // aircraft. AbsoluteBinding is the reverse: an address, and -1 as the offset.
       EXPECT_EQ(b->source, nullptr);
       EXPECT_EQ(b->sourceOffset, AnimBinding::OffsetInAircraft(a, a.fly.enginespeed));
     }},
    {"AbsoluteBinding", "ModelAnim { rpm1 0 425 0 0 }\n", true, 0,
     [](const Model& m, const AirStruc& a) {
       ASSERT_EQ(Count(m, Model::ANIMATIONS), 1);
       const auto* b = Nth<AnimBinding>(m, Model::ANIMATIONS, 0);
       EXPECT_EQ(b->nameIndex, 129);
       EXPECT_EQ(b->sourceOffset, -1);
       EXPECT_EQ(b->source, &a.fly.enginespeed2);
     }},
    {"CoGMovesLaterZ",
     "Thrustpoint { prop 0 0 -120 0 0 }\nModel { 1903 172 -365 0 }\n"
     "Thrustpoint { prop -235 0 -120 0 0 }\nCylinder { 365 85 120 0 23 -183 0 0 0 }\n"
     "Surface { 1 9 15525 135\n Position { 230 66 -1092 }\n}\n",
     true, 0,
     [](const Model& m, const AirStruc&) {
       // The point was read before the Model line, so its z stays as written. Later lines have the
       // Model line's -365 subtracted: -120 becomes 245, the cylinder's -183 becomes 182 and the
       // surface's -1092 becomes -727. Moving the Model line in a file therefore moves the parts.
       EXPECT_FLOAT_EQ(Nth<ThrustPoint>(m, Model::THRUST_POINTS, 0)->position.z, -120.0f);
       EXPECT_FLOAT_EQ(Nth<ThrustPoint>(m, Model::THRUST_POINTS, 1)->position.z, 245.0f);
       EXPECT_FLOAT_EQ(Nth<Cylinder>(m, Model::DRAG_BODIES, 0)->position.z, 182.0f);
       EXPECT_FLOAT_EQ(Nth<Surface>(m, Model::SURFACES, 0)->position.z, -727.0f);
     }},
    {"ThrustPointAfterItsEngine",
     "ENGINE { piston 990 2600 450 30000000 }\nThrustpoint { prop 0 0 5 0 0 }\n", true, 0,
     [](const Model& m, const AirStruc&) {
       const auto* e = Nth<Engine>(m, Model::ENGINES, 0);
       ASSERT_NE(e, nullptr);
       // The point comes after the engine in the text, so the link has to be made when the second
       // of the two is read, in whichever order they come.
       EXPECT_EQ(e->thrustPoint, Nth<ThrustPoint>(m, Model::THRUST_POINTS, 0));
       EXPECT_EQ(e->thrustPoint->engine, e);
     }},
    {"UnknownKeySkipsItsLine", "Wings { 1 2 3 } Trim { 9 9 9 }\nTrim { 1 2 3 }\n}\n", true, 1,
     [](const Model& m, const AirStruc&) { EXPECT_EQ(m.TrimLimit[0], 1); }},
    {"UnknownKeyOnTheLastLine", "Trim { 1 2 3 }\nWings", false, 1,
     [](const Model& m, const AirStruc&) { EXPECT_EQ(m.TrimLimit[0], 1); }},
    {"UnknownSubKeyInABlock", "Data {\n Wings 3\n BuffetForce 7\n}\nTrim { 1 2 3 }\n", true, 1,
     [](const Model& m, const AirStruc&) {
       // Inside a block, an unknown key costs its own line and nothing more: BuffetForce, later in
       // the same block, is still set.
       EXPECT_EQ(m.BuffetForce, 7);
       EXPECT_EQ(m.TrimLimit[0], 1);
     }},
    {"BadEngineSkipsItsWholeBlock",
     "ENGINE { piston 1050 0 400 30000000\n Curves { COMM Power0 COMM Power1 Bf109 PowerAlt }\n"
     " Starter 2\n}\nTrim { 1 2 3 }\n}\n",
     true, 1,
     [](const Model& m, const AirStruc&) {
       // The zero for maxrpm fails the opening line, and the rest of the block has to go with it.
       // If Curves and Starter were read as keys of their own, there would be more than the one
       // expected warning.
       EXPECT_EQ(Count(m, Model::ENGINES), 0);
       EXPECT_EQ(m.TrimLimit[0], 1);
     }},
    {"ControlOfNoDeflection",
     "MainPlane { 1 1 1 1 1 1\n Control { flaperon 25 0.33 0.45 }\n DragPolar { 0.5 0.25 }\n}\n",
     true, 0,
     [](const Model& m, const AirStruc&) {
       const auto* wing = Nth<MainPlane>(m, Model::MAIN_PLANES, 0);
       ASSERT_NE(wing, nullptr);
       // The word flaperon is accepted without a warning yet makes no control, and the reader
       // carries on with DragPolar in the same block.
       EXPECT_EQ(wing->control, nullptr);
       EXPECT_FLOAT_EQ(wing->cd0, 0.5f);
     }},
    {"ControlWithLag", "Surface { 1 8 1 1\n Control { ELEVATOR 40 0.27 0.33 2.5 }\n}\n", true, 0,
     [](const Model& m, const AirStruc&) {
       const auto* control =
           dynamic_cast<const NewCtrl*>(Nth<Surface>(m, Model::SURFACES, 0)->control);
       ASSERT_NE(control, nullptr);
       // The fifth value of a Control is the lag. The word is in capitals here and in small
       // letters in kPartBounds; both make a control.
       EXPECT_FLOAT_EQ(control->lag, 2.5f);
     }},
    {"MaxDeltaDefault", "MaxDelta { }\n", true, 0,
     [](const Model& m, const AirStruc&) { EXPECT_EQ(m.ControlFactor, 6554); }},
    {"GaugeSetupAndCalibration",
     "GaugeSetup { 30 -5 100 2 }\nCalibration { 30 1.5 0 }\nCalibration { 0 0 2 }\n", true, 0,
     [](const Model& m, const AirStruc&) {
       // Index 30 is the highest accepted; 31 fails in kBadLines. The two keys fill the same entry
       // without clearing each other: GaugeSetup gives range and turns, Calibration gives offset
       // and scale. A scale of 0 is stored as 1, while the 2 given for index 0 is kept.
       const InstrumentRange& r = m.Inst.CalibrationOverride[30];
       EXPECT_FLOAT_EQ(r.minimum, -5);
       EXPECT_FLOAT_EQ(r.maximum, 100);
       EXPECT_FLOAT_EQ(r.turns, 2);
       EXPECT_FLOAT_EQ(r.offset, 1.5f);
       EXPECT_FLOAT_EQ(r.scale, 1.0f);
       EXPECT_FLOAT_EQ(m.Inst.CalibrationOverride[0].scale, 2.0f);
     }},
};

// GoogleTest builds the test's name from this, so a case name must be unique in its table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, RecoveryTest, ::testing::ValuesIn(kRecoveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bad input: each line fails on its own, and the parser goes on -----------------------

struct BadLineCase {
  const char* name;
  const char* text;  // a line (or block) that must fail with one message
  // Returns true when the failed line left nothing behind in the model. A few cases have no field
  // to look at and return true outright; for them the message and the line that follows are the
  // test.
  std::function<bool(const Model&)> untouched;
};

class BadLineTest : public ModelGeneratorTest, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLineTest, FailsItsLineOnly) {
  const BadLineCase& c = GetParam();
  // The bad text stands between two good lines. The thrust point before it makes exactly one point
  // available, which is why "Slipstream { 2 95 }" asks for one too many. The cylinder after it is
  // found just when the reader picks up again at the right place.
  const std::string text = std::string("Thrustpoint { prop 0 0 0 0 0 }\n") + c.text +
                           "\nCylinder { 1 1 1 0 0 0 0 0 0 }\n}\n";
  EXPECT_TRUE(Parse(text));
  EXPECT_EQ(WarningCount(), 1) << _Error.CollectedText();
  // The line number itself is left open, because in a case of several lines the failure may lie on
  // an inner one.
  EXPECT_NE(_Error.CollectedText().find("(test.acm, line "), std::string::npos);
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(Count(model(), Model::DRAG_BODIES), 1) << "the line after it was read";
  EXPECT_TRUE(c.untouched(model()));
}

// A device line also makes an animation binding, so a refused device must leave neither of them
// behind.
bool NoDevice(const Model& m) {
  return Count(m, Model::DEVICES) == 0 && Count(m, Model::ANIMATIONS) == 0;
}
bool NoBinding(const Model& m) {
  return Count(m, Model::ANIMATIONS) == 0;
}
bool NoEngine(const Model& m) {
  return Count(m, Model::ENGINES) == 0;
}

// Several cases sit just past a limit. An engine of 1e38 horsepower still fits a float, but times
// 745.7 it is about 7.5e40, beyond the largest float of about 3.4e38; PowerBoost 1e39 does not fit
// to begin with. 40000 is past the 32767 of a signed 16-bit number, and 256 is one more than a
// byte holds. A partly good line must not be stored in part: "1 1 -1" leaves the first inertia at
// 0.
const BadLineCase kBadLines[] = {
    {"OneNotch", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 1 55 306 304 71 flaps }", NoDevice},
    {"NegativeRate", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 -1 306 304 71 flaps }", NoDevice},
    {"DeviceRangeZero", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 55 306 304 71 flaps 9 9 }",
     NoDevice},
    {"DeviceKeyOutOfRange", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 55 5000 304 71 flaps }",
     NoDevice},
    {"UnknownDeviceAnimation", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 55 306 304 71 wings }",
     NoDevice},
    {"AnimRangeZero", "ModelAnim { rpm 5 5 }", NoBinding},
    {"UnknownAnimName", "ModelAnim { propeller }", NoBinding},
    {"AnimStartBeyond16Bits", "ModelAnim { rudder 40000 }", NoBinding},
    {"ZeroInertia", "MassInertias { 0 1 1 }",
     [](const Model& m) { return m.BaseInertia.y == 0.0f; }},
    {"NegativeInertia", "MassInertias { 1 1 -1 }",
     [](const Model& m) { return m.BaseInertia.x == 0.0f; }},
    {"EngineZeroMaxRpm", "ENGINE { piston 990 0 450 30000000 }", NoEngine},
    {"EngineZeroInertia", "ENGINE { piston 990 2600 450 0 }", NoEngine},
    {"EngineInfinitePower", "ENGINE { piston 1e38 2600 450 30000000 }", NoEngine},
    {"MainPlaneZeroChord", "MainPlane { 1 0 1 1 1 1\n DragPolar { 0.1 0.1 }\n}",
     [](const Model& m) { return Count(m, Model::MAIN_PLANES) == 0; }},
    {"MainPlaneZeroSpan", "MainPlane { 1 1 1 1 1 0 }",
     [](const Model& m) { return Count(m, Model::MAIN_PLANES) == 0; }},
    {"MainPlaneWithoutLift", "MainPlane { 1 1 1 1 1 1\n Curves { Bf109 none Cd none none Cm }\n}",
     [](const Model& m) {
       const auto* wing = Nth<MainPlane>(m, Model::MAIN_PLANES, 0);
       // The wing itself stays, since its opening line was good. The Curves line counts as a
       // whole: Cd is a known curve, but with no lift curve beside it, it is not taken either.
       return wing != nullptr && wing->clCurve == nullptr && wing->cdCurve == nullptr;
     }},
    {"UnknownCurveName", "Surface { 1 8 1 1\n Curves { Bf109 Nope COMM TailCd }\n}",
     [](const Model& m) {
       const auto* s = Nth<Surface>(m, Model::SURFACES, 0);
       // TailCd exists, yet it is not assigned, because the other name on the same line is
       // unknown.
       return s != nullptr && s->clCurve == nullptr && s->cdCurve == nullptr;
     }},
    {"UnknownEngineCurve",
     "ENGINE { piston 990 2600 450 30000000\n Curves { COMM Power0 COMM Power9 none none }\n}",
     [](const Model& m) {
       const auto* e = Nth<Engine>(m, Model::ENGINES, 0);
       // Power0 is a known curve and comes first on the line, so null here shows that nothing is
       // stored until the whole line has been resolved.
       return e != nullptr && e->Power0Curve == nullptr;
     }},
    {"SlipstreamBeyondCount", "Surface { 1 8 1 1\n Slipstream { 2 95 }\n}",
     [](const Model& m) { return Nth<Surface>(m, Model::SURFACES, 0)->slipThrust == nullptr; }},
    {"SlipstreamZero", "MainPlane { 1 1 1 1 1 1\n Slipstream { 0 1 30 }\n}",
     [](const Model& m) {
       // The first number, 0, is not a valid point, while the second, 1, is. The valid one must
       // not be stored either.
       return Nth<MainPlane>(m, Model::MAIN_PLANES, 0)->slipThrust[1] == nullptr;
     }},
    {"FourthEngine",
     "ENGINE { piston 1 1 1 1 }\nENGINE { piston 1 1 1 1 }\nENGINE { piston 1 1 1 1 }\n"
     "ENGINE { piston 1 1 1 1\n Starter 2\n}",
     [](const Model& m) { return Count(m, Model::ENGINES) == 3; }},
    {"UnknownPropType", "ENGINE { piston 1 1 1 1\n PropType { geared 35 90 }\n}",
     [](const Model& m) { return Nth<Engine>(m, Model::ENGINES, 0)->propType == 0; }},
    {"GaugeIndexBeyond30", "GaugeSetup { 31 1 2 3 }", [](const Model&) { return true; }},
    {"GaugeRangeOfZero", "GaugeSetup { 3 0 0 3 }",
     [](const Model& m) { return m.Inst.CalibrationOverride[3].turns == 0.0f; }},
    {"CalibrationIndexNegative", "Calibration { -1 1 2 }", [](const Model&) { return true; }},
    {"FuelCockRowBeyond3", "FuelCockTanks { 4 true true true true }",
     [](const Model&) { return true; }},
    {"WordLongerThan20", "FuelCockTanks { 1 trueeeeeeeeeeeeeeeeeeeeee true true true }",
     [](const Model& m) { return m.FuelCockTable[1][1] == 0; }},
    {"Int16Overflow", "Data {\n SlipstreamRudder 40000\n}",
     [](const Model& m) { return m.SlipstreamRudder == 0; }},
    {"FloatOverflow", "Data {\n PowerBoost 1e39\n}",
     [](const Model& m) { return m.BoostFactor == 1.0f; }},
    {"NumberWithTrailingText", "Trim { 12abc 0 0 }",
     [](const Model& m) { return m.TrimLimit[0] == 0; }},
    {"NegativeTrim", "Trim { -1 0 0 }", [](const Model& m) { return m.TrimLimit[0] == 0; }},
    {"NegativeMaxDelta", "MaxDelta { -5 }", [](const Model& m) { return m.ControlFactor == 0; }},
    {"GearWithoutLauncher", "Gear { nose 1 1 0.05 0.4 0 nullkey void 0 255 }",
     [](const Model& m) { return Count(m, Model::GROUND_CONTACTS) == 0 && NoBinding(m); }},
    {"UnknownGearIdent", "Gear { belly 1 1 0.05 0.4 0 nullkey void 0 255 }",
     [](const Model& m) { return Count(m, Model::GROUND_CONTACTS) == 0; }},
    {"UnknownGearKey", "Gear { port 1 1 0.05 0.4 0 downup gear 0 255 }",
     [](const Model& m) { return Count(m, Model::GROUND_CONTACTS) == 0; }},
    {"GearBeyondAByte", "Gear { port 1 1 0.05 0.4 0 updown gear 0 256 }",
     [](const Model& m) { return Count(m, Model::GROUND_CONTACTS) == 0; }},
};

INSTANTIATE_TEST_SUITE_P(Lines, BadLineTest, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelGeneratorTest, OverlongLineIsNotRead) {
  // 14 + 1100 + 14 makes 1128 characters, with a complete Trim at both ends. The single warning
  // shows that the far end is not taken for a line of its own.
  const std::string longLine = "Trim { 1 2 3 }" + std::string(1100, ' ') + "Trim { 4 5 6 }";
  EXPECT_TRUE(Parse("MassInertias { 1 1 1 }\n" + longLine + "\nTrim { 7 8 9 }\n"));
  EXPECT_EQ(WarningCount(), 1);
  EXPECT_NE(_Error.CollectedText().find("line 2"), std::string::npos);
  EXPECT_EQ(model().TrimLimit[0], 7);
}

TEST_F(ModelGeneratorTest, OverlongKeyIsAnUnknownKey) {
  EXPECT_TRUE(Parse(std::string(300, 'K') + " 1\nTrim { 7 8 9 }\n"));
  EXPECT_EQ(WarningCount(), 1);
  // The key is cut to 99 characters in the message. Looking for 99 between quotes and then for the
  // absence of 100 in a row pins that length exactly.
  EXPECT_NE(_Error.CollectedText().find("\"" + std::string(99, 'K') + "\""), std::string::npos);
  EXPECT_EQ(_Error.CollectedText().find(std::string(100, 'K')), std::string::npos);
  EXPECT_EQ(model().TrimLimit[0], 7);
}

// Each part joins the tail of its list and acts at every step: a file cannot make them without
// end, each line beyond the bound failing on its own.
struct PartBoundCase {
  const char* name;
  const char* head;  // opens the part whose lines repeat, if any
  // One repetition must add exactly one to what count returns, or the sums in the test do not work
  // out.
  const char* line;
  std::function<int(const Model&)> count;
};

class PartBoundTest : public ModelGeneratorTest,
                      public ::testing::WithParamInterface<PartBoundCase> {};

TEST_P(PartBoundTest, StopsAtTheBound) {
  const PartBoundCase& c = GetParam();
  // Twenty lines more than the bound, so exactly twenty warnings are expected: the lines up to the
  // bound pass silently, and each one beyond it is reported once.
  constexpr int LINES = ModelGenerator::MAX_PARTS + 20;
  std::string text = c.head;
  for (int i = 0; i < LINES; ++i) text += std::string(c.line) + "\n";
  // Just the cases with a head have opened a block that needs closing. Without this brace, the
  // Trim line would be read inside the part.
  if (c.head[0] != '\0') text += "}\n";
  text += "Trim { 7 8 9 }\n}\n";
  EXPECT_TRUE(Parse(text));
  EXPECT_EQ(c.count(model()), ModelGenerator::MAX_PARTS);
  EXPECT_EQ(WarningCount(), LINES - ModelGenerator::MAX_PARTS);
  EXPECT_EQ(model().TrimLimit[0], 7) << "the lines after them were read";
}

int Controls(const NewCtrl* c) {
  int n = 0;
  for (; c != nullptr; c = c->next) ++n;
  return n;
}

// The first six cases repeat a whole part, the last two a Control within one open part. There the
// bound applies to the chain of controls owned by that part.
const PartBoundCase kPartBounds[] = {
    {"Cylinders", "", "Cylinder { 1 1 1 0 0 0 0 0 0 }",
     [](const Model& m) { return Count(m, Model::DRAG_BODIES); }},
    {"MainPlanes", "", "MainPlane { 1 1 1 1 1 1 }",
     [](const Model& m) { return Count(m, Model::MAIN_PLANES); }},
    {"Surfaces", "", "Surface { 1 8 1 1\n}",
     [](const Model& m) { return Count(m, Model::SURFACES); }},
    {"Bindings", "", "ModelAnim { rudder }",
     [](const Model& m) { return Count(m, Model::ANIMATIONS); }},
    {"Devices", "", "Aerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 55 306 304 71 flaps }",
     [](const Model& m) { return Count(m, Model::DEVICES); }},
    {"Contacts", "", "Gear { tail 1 1 0.05 0.4 0 nullkey void 0 255 }",
     [](const Model& m) { return Count(m, Model::GROUND_CONTACTS); }},
    {"SurfaceControls", "Surface { 1 8 1 1\n", " Control { elevator 40 0.27 0.33 }",
     [](const Model& m) {
       const auto* s = Nth<Surface>(m, Model::SURFACES, 0);
       // A missing surface gives 0, which fails the count in the test instead of crashing on a
       // null pointer.
       return s != nullptr ? Controls(s->ownedControls) : 0;
     }},
    {"WingControls", "MainPlane { 1 1 1 1 1 1\n", " Control { aileron 25 0.33 0.45 }",
     [](const Model& m) {
       const auto* w = Nth<MainPlane>(m, Model::MAIN_PLANES, 0);
       return w != nullptr ? Controls(w->ownedControls) : 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(Lists, PartBoundTest, ::testing::ValuesIn(kPartBounds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Messages ---------------------------------------------------------------------------

TEST_F(ModelGeneratorTest, MessageBoxOncePerFileEveryMessageLogged) {
  auto& boxes = platform::ui::Headless();
  Parse("Wings 1\nTail 2\n}\n", "a.acm");
  // Two keys are unknown but a single box appears. Its text is about "Wings", the first of them;
  // the second message goes to the log alone.
  EXPECT_EQ(boxes.ShownCount(), 1);
  EXPECT_EQ(boxes.LastText(), "AssignField: could not find key \"Wings\" (a.acm, line 1)");
  EXPECT_EQ(boxes.LastTitle(), "ModelGenerator Error");
  Parse("Trim { x }\n}\n", "a.acm");
  // A second parse under the same name stays silent, so it is the name that is remembered and not
  // the parse. The log has by now two messages from the first text and one from this.
  EXPECT_EQ(boxes.ShownCount(), 1);
  EXPECT_EQ(WarningCount(), 3);
  EXPECT_NE(
      _Error.CollectedText().find("AssignField: could not assign key \"Trim\" (a.acm, line 1)"),
      std::string::npos);
  Parse("Wings 1\n}\n", "b.acm");
  EXPECT_EQ(boxes.ShownCount(), 2);
  // Forgets which files have had their box, so a.acm shows one again and the total goes from two
  // to three.
  model_generator::ResetForTests();
  Parse("Wings 1\n}\n", "a.acm");
  EXPECT_EQ(boxes.ShownCount(), 3);
}

// ---- LoadAcmModel ------------------------------------------------------------------------

class LoadAcmModelTest : public ModelGeneratorTest {
 protected:
  void SetUp() override {
    ModelGeneratorTest::SetUp();
    // LoadAcmModel looks for models/<AcmName>.acm below this root. The file written next matches
    // the AcmName that the base SetUp gave the aircraft, so a test finds a good model unless it
    // changes one of the two.
    platform::os::SetDataRoot(root.path());
    root.Write("models/Bf109E4.acm", kBf109Listing);
  }
  testsupport::TempFolder root{"zv_acm"};
};

TEST_F(LoadAcmModelTest, ReadsTheTypesFile) {
  LoadAcmModel(ac, 1);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
  EXPECT_EQ(Count(model(), Model::SURFACES), 3);
  EXPECT_FLOAT_EQ(model().controlLaws.MaxElevatorForTightTurn, 22500);
}

TEST_F(LoadAcmModelTest, MissingFileReportsThenBuildsTheBuiltInModel) {
  // Points the type at a name that has no file in the folder; the type index stays 6, so the
  // built-in model for 6 is the one expected.
  static_cast<ComplexPlaneInit*>(ac.classtype)->CFields().AcmName = "Bf110C4";
  LoadAcmModel(ac, 1);
  auto& boxes = platform::ui::Headless();
  EXPECT_EQ(boxes.ShownCount(), 1);
  // The message gives the path relative to the data root, without the temporary folder in front.
  EXPECT_EQ(boxes.LastText(), "Could not parse \"models/Bf110C4.acm\"");
  EXPECT_EQ(Counts(model()), BuiltInCounts(6, 1));
}

TEST_F(LoadAcmModelTest, PlaneNumberBeyond12GetsTheGenericModel) {
  // SetUp has already given ac a model, which has to go before a new one is made.
  DeleteModel(ac);
  NewAircraft(ac, 13, "Nothing");
  LoadAcmModel(ac, 1);
  // Index 13 is expected to build what index 4 builds. The name "Nothing" has no file either, so
  // the fallback is the way taken.
  EXPECT_EQ(Counts(model()), BuiltInCounts(4, 1));
}

TEST_F(LoadAcmModelTest, FailedParseLeavesOnlyBuiltInParts) {
  // Two engines and a wing are built before the last line's unknown key ends the input.
  root.Write("models/Bf109E4.acm",
             "ENGINE { piston 990 2600 450 30000000 }\nENGINE { piston 990 2600 450 30000000 }\n"
             "MainPlane { 1 1 1 1 1 1 }\nAerodevice { 2 0 1 0.2 0.1 -0.2 0.05 4 55 306 304 71 "
             "flaps }\nWings");
  LoadAcmModel(ac, 1);
  // "Wings" stands last without a newline, so the parse returns false after two engines, a wing
  // and a device were made. Left in place, those would add to the built-in parts and push the
  // counts up.
  EXPECT_EQ(Counts(model()), BuiltInCounts(6, 1));
  // The rebuilt devices are numbered from 0 again.
  if (const AeroDevice* d = FirstDevice(model())) {
    // If numbering went on from the discarded device, the first one would be 1. The condition
    // covers a built-in model that has no devices.
    EXPECT_EQ(d->animIndex, 0);
  }
  // The box was used up by the parse error, the first message for this file, so the "Could not
  // parse" message that follows is looked for in the log.
  EXPECT_NE(platform::ui::Headless().LastText().find("AssignField: could not find key"),
            std::string::npos);
  EXPECT_NE(_Error.CollectedText().find("Could not parse \"models/Bf109E4.acm\""),
            std::string::npos);
}

// A file that cannot be read to its end (here a folder where the file should be) is no model:
// the built-in one is built, not an empty or partial one.
TEST_F(LoadAcmModelTest, UnreadableFileGetsTheBuiltInModel) {
  // The listing from SetUp has to be removed first, because a folder cannot be created where a
  // file of that name stands.
  std::filesystem::remove(root.path() + "/models/Bf109E4.acm");
  std::filesystem::create_directories(root.path() + "/models/Bf109E4.acm");
  LoadAcmModel(ac, 1);
  EXPECT_EQ(Counts(model()), BuiltInCounts(6, 1));
  EXPECT_NE(_Error.CollectedText().find("ModelGenerator: could not read the file"),
            std::string::npos)
      << _Error.CollectedText();
}

// An empty or cut model file builds too few parts to fly: it counts as no file, with a message
// naming it, and the built-in model flies.
TEST_F(LoadAcmModelTest, EmptyOrIncompleteFilesGetTheBuiltInModel) {
  const std::string listing = kBf109Listing;
  // Keeps what comes before the first occurrence. The text must occur in the listing: if it were
  // missing, find would give npos and the whole listing would come back uncut.
  const auto cutAt = [&](const char* text) { return listing.substr(0, listing.find(text)); };
  std::string noInertias = listing;
  // Takes out the MassInertias line up to its newline and leaves the newline, so the rest of the
  // file keeps its layout and its closing brace. That makes it differ from the cut files, which
  // lose everything after the cut.
  noInertias.erase(
      noInertias.find("MassInertias"),
      noInertias.find("\n", noInertias.find("MassInertias")) - noInertias.find("MassInertias"));
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  // The brace in the "comments only" text stands in a comment and must not count as an open block.
  // The file cut before the mass inertias lacks its closing brace too, yet the missing block is
  // the reason expected, so that check has to come before the one for the brace.
  const Case cases[] = {
      {"empty", "", "it holds no parts"},
      {"comments only", "#Aircraft setup file {\n\n", "it holds no parts"},
      {"cut before the main plane", cutAt("MainPlane"), "it has no MainPlane block"},
      {"cut inside the main plane", cutAt(" DragPolar"), "it ends inside a block"},
      {"cut inside the Data block", cutAt(" ControlForce"), "it ends inside a block"},
      {"cut before the mass inertias", cutAt("MassInertias"), "it has no MassInertias block"},
      {"no mass inertias", noInertias, "it has no MassInertias block"},
      {"cut before the closing brace", listing.substr(0, listing.rfind('}')),
       "it ends before its closing '}'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write("models/Bf109E4.acm", c.text);
    DeleteModel(ac);
    NewAircraft(ac, 6, "Bf109E4");
    // The rounds use the same file name, so without this reset the box would appear in the first
    // round alone and LastText would keep the old reason. The log is cleared as well, so that an
    // earlier round's message cannot satisfy the search.
    model_generator::ResetForTests();
    _Error.ResetForTests();
    LoadAcmModel(ac, 1);
    EXPECT_EQ(Counts(model()), BuiltInCounts(6, 1));
    const std::string message =
        "ModelGenerator: models/Bf109E4.acm is incomplete (" + c.reason + ")";
    EXPECT_EQ(platform::ui::Headless().LastText(), message);
    EXPECT_NE(_Error.CollectedText().find(message), std::string::npos) << _Error.CollectedText();
  }
  // The whole file is a model of its own.
  root.Write("models/Bf109E4.acm", listing);
  DeleteModel(ac);
  NewAircraft(ac, 6, "Bf109E4");
  _Error.ResetForTests();
  LoadAcmModel(ac, 1);
  // A complete file must leave the log empty, so the checks for missing blocks raise nothing on a
  // good model.
  EXPECT_EQ(_Error.CollectedText(), "");
  EXPECT_EQ(Count(model(), Model::SURFACES), 3);
}

TEST_F(LoadAcmModelTest, UnsafeNameIsNeverOpened) {
  // This file exists and is a complete listing, so models/../outside.acm would lead to a model
  // that parses. Had it been opened, the parts would be the listing's and not those of the
  // built-in model.
  root.Write("outside.acm", kBf109Listing);
  static_cast<ComplexPlaneInit*>(ac.classtype)->CFields().AcmName = "../outside";
  LoadAcmModel(ac, 1);
  EXPECT_EQ(Counts(model()), BuiltInCounts(6, 1));
  EXPECT_EQ(platform::ui::Headless().LastText(), "Could not parse \"models/../outside.acm\"");
}

TEST(AcmNameTest, RefusesPathsDrivesAndParents) {
  // A single dot inside the name, a hyphen and a space are accepted, so the check is not limited
  // to letters and digits.
  for (const char* name : {"Spitfire1A", "Bf109E4", "a.b", "He-111 x"}) {
    EXPECT_TRUE(IsSafeAcmName(name)) << name;
  }
  // Refused are the empty name, two dots in a row wherever they stand, both kinds of slash, a
  // drive's colon and a control character. "a.b" above passes, so it is the pair of dots that
  // counts.
  for (const char* name : {"", "..", "a/b", "a\\b", "C:x", "..x", "x..", "a\n", "/etc/passwd"}) {
    EXPECT_FALSE(IsSafeAcmName(name)) << name;
  }
  // Every character here is acceptable, so the length of 256 is the sole ground for refusing.
  EXPECT_FALSE(IsSafeAcmName(std::string(256, 'a')));
}

}  // namespace
