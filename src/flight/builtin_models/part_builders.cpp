// The shared steps of the model-file parser and the built-in generators.

#include "flight/builtin_models/part_builders.h"

#include <cstring>

#include "flight/anim_binding.h"
#include "flight/curve.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace part_builders {

namespace {

// Turns the words and numbers of a model description into flight-model parts, one small step per
// call, so that parser and generators share the same conversions. The word look-ups ignore case,
// through Lower, which changes only A to Z; an unknown word gives false, -1 or a fallback kind.
// The builders then create parts for a Model or fill existing ones, turning degrees into radians
// on the way. A part has to exist before its values are set, and the model's CGOffset has to be
// set before launcher points are read, because it is subtracted at once.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Curve names compare over the given word's length, at most the name length.
bool CurvePrefix(const char (&stored)[Curve::NAME_LENGTH], const char* given) {
  // strnlen caps the length at NAME_LENGTH, so the comparison can't run past the stored array even
  // if a name fills it without a terminator. It is a prefix test with case: "Power" would accept
  // both "Power0" and "Power1".
  const size_t n = strnlen(given, Curve::NAME_LENGTH);
  return std::strncmp(stored, given, n) == 0;
}

// Returns a reference to the aircraft's own field, not a copy, because AddModelAnim needs its
// address or its offset.
const SWord& SourceField(const AirStruc& aircraft, ModelAnimName::Source source) {
  switch (source) {
    case ModelAnimName::AILERON:
      return aircraft.fly.aileron;
    case ModelAnimName::ELEVATOR:
      return aircraft.fly.elevator;
    case ModelAnimName::RUDDER:
      return aircraft.fly.rudder;
    case ModelAnimName::RPM:
      return aircraft.fly.enginespeed;
    case ModelAnimName::RPM2:
      return aircraft.fly.enginespeed2;
  }
  // Reached only for a source without a case above; the function has to return some field.
  return aircraft.fly.aileron;
}

}  // namespace

bool WordIs(std::string_view word, std::string_view expected) {
  // Comparing lengths first rules out prefix matches, so "rpm" doesn't match "rpm1".
  if (word.size() != expected.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(word[i]) != Lower(expected[i])) return false;
  }
  return true;
}

SLong ThrustKindOf(std::string_view word) {
  // Any word but jet, an empty one included, means a propeller, so the caller has to decide
  // beforehand whether there is a thrust point at all.
  return WordIs(word, "jet") ? ThrustPoint::JET : ThrustPoint::PROPELLER;
}

SLong EngineKindOf(std::string_view word) {
  if (WordIs(word, "piston")) return Engine::PISTON;
  if (WordIs(word, "jet")) return Engine::JET;
  return Engine::OTHER;
}

// An unknown word gives 0 without any error signal.
SLong PropTypeOf(std::string_view word) {
  if (WordIs(word, "fixed")) return Engine::FIXED;
  if (WordIs(word, "2pitch")) return Engine::TWO_PITCH;
  if (WordIs(word, "variable")) return Engine::VARIABLE;
  if (WordIs(word, "constspeed")) return Engine::CONSTSPEED;
  return 0;
}

// On an unknown word, input keeps its old value, so callers have to test the result before using
// it.
bool ControlInputOf(std::string_view word, NewCtrl::Input& input) {
  if (WordIs(word, "aileron")) {
    input = NewCtrl::AILERON;
  } else if (WordIs(word, "elevator")) {
    input = NewCtrl::ELEVATOR;
  } else if (WordIs(word, "rudder")) {
    input = NewCtrl::RUDDER;
  } else {
    return false;
  }
  return true;
}

// The bytes for the two legs, 115 and 116, have to equal the last values for port and stbd in
// GearIdentOf; that is how a wheel finds its leg.
SLong DeviceAnimByteOf(std::string_view word) {
  static constexpr struct {
    const char* name;
    SLong byte;
  } kNames[] = {{"flaps", 111},  {"break", 112},     {"slats", 113},
                {"canopy", 114}, {"leglowerl", 115}, {"leglowerr", 116}};
  for (const auto& n : kNames) {
    if (WordIs(word, n.name)) return n.byte;
  }
  return -1;
}

// After the contact kind, each entry holds the launcher, the wheel's animation byte and the leg's
// byte. Nose and tail have -1 for the leg, which makes AddGearContact skip the binding.
bool GearIdentOf(std::string_view word, GearIdent& ident) {
  static constexpr struct {
    const char* name;
    GearIdent ident;
  } kIdents[] = {{"nose", {ContactPoint::NOSE, 210, 121, -1}},
                 {"tail", {ContactPoint::TAIL, 211, 122, -1}},
                 {"port", {ContactPoint::LEFT, 208, 119, 115}},
                 {"stbd", {ContactPoint::RIGHT, 209, 120, 116}}};
  for (const auto& i : kIdents) {
    if (WordIs(word, i.name)) {
      ident = i.ident;
      return true;
    }
  }
  return false;
}

// nullkey is a valid answer, NONE with a true result, and so differs from an unknown word, which
// gives false.
bool GearKeyOf(std::string_view word, SLong& key) {
  if (WordIs(word, "updown")) {
    key = device_keys::GEARUPDOWN;
  } else if (WordIs(word, "nullkey")) {
    key = device_keys::NONE;
  } else {
    return false;
  }
  return true;
}

// Both ailerons read the same control field and differ only in their animation byte, 108 and 107.
// The two rpm entries bind a word instead of a byte.
bool ModelAnimOf(std::string_view word, ModelAnimName& name) {
  static constexpr struct {
    const char* word;
    ModelAnimName name;
  } kNames[] = {
      {"aileronr", {108, AnimBinding::VALUE_BYTE, ModelAnimName::AILERON}},
      {"aileronl", {107, AnimBinding::VALUE_BYTE, ModelAnimName::AILERON}},
      {"elevator", {109, AnimBinding::VALUE_BYTE, ModelAnimName::ELEVATOR}},
      {"rudder", {110, AnimBinding::VALUE_BYTE, ModelAnimName::RUDDER}},
      {"rpm", {127, AnimBinding::VALUE_WORD, ModelAnimName::RPM}},
      {"rpm1", {129, AnimBinding::VALUE_WORD, ModelAnimName::RPM2}},
  };
  for (const auto& n : kNames) {
    if (WordIs(word, n.word)) {
      name = n.name;
      return true;
    }
  }
  return false;
}

bool NoCurve(const char* word) {
  return word == nullptr || word[0] == '\0' || WordIs(word, "none");
}

// Null has two meanings, told apart by missing: false when no curve was asked for, true when a
// named one isn't in the list. If several curves match the prefixes, the first in list order wins.
const Curve* LookUpCurve(const char* group, const char* name, bool* missing) {
  if (missing != nullptr) *missing = false;
  if (NoCurve(group) || NoCurve(name)) return nullptr;
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    if (CurvePrefix(c->groupName, group) && CurvePrefix(c->curveName, name)) return c;
  }
  if (missing != nullptr) *missing = true;
  return nullptr;
}

ThrustPoint* AddThrustPoint(Model& model, SLong kind, const FVec3& at, float pitchDegrees,
                            float yawDegrees) {
  return new ThrustPoint(model, kind, at, Degs2Rads(pitchDegrees), Degs2Rads(yawDegrees));
}

Engine* AddEngine(Model& model, SLong kind, float horsepower, float maxRpm, float minRpm,
                  float inertia) {
  auto* engine = new Engine(model, kind);
  engine->SetRating(horsepower, maxRpm, minRpm, inertia);
  return engine;
}

// Takes degrees and stores radians, so callers mustn't convert first: 90 becomes about 1.571.
void SetPropType(Engine& engine, SLong type, float minPitchDegrees, float maxPitchDegrees) {
  engine.propType = type;
  engine.minpitch = Degs2Rads(minPitchDegrees);
  engine.maxpitch = Degs2Rads(maxPitchDegrees);
}

void SetPropeller(Engine& engine, float radius, float area, float ratio, float dir) {
  engine.radius = radius;
  engine.area = area;
  engine.ratio = ratio;
  engine.dir = dir;
}

void SetPropInertia(Engine& engine, const FVec3& inertia) {
  engine.propInertia = inertia;
}

// The casts drop any fraction, so 2.9 is stored as 2.
bool SetEngineValue(Engine& engine, std::string_view key, double value) {
  if (WordIs(key, "Starter")) {
    engine.Starter = static_cast<SLong>(value);
  } else if (WordIs(key, "MagType")) {
    engine.MagType = static_cast<SLong>(value);
  } else {
    return false;
  }
  return true;
}

// The three angles are converted to radians, 10.0 degrees to about 0.1745, while buffetM0 and
// buffetM1 are stored as given.
bool SetMainPlaneValue(MainPlane& wing, std::string_view key, double value) {
  const auto f = static_cast<float>(value);
  if (WordIs(key, "buffetAoa0")) {
    wing.buffetAoa0 = Degs2Rads(f);
  } else if (WordIs(key, "buffetAoa1")) {
    wing.buffetAoa1 = Degs2Rads(f);
  } else if (WordIs(key, "buffetM0")) {
    wing.buffetM0 = f;
  } else if (WordIs(key, "buffetM1")) {
    wing.buffetM1 = f;
  } else if (WordIs(key, "ACMmaxaoa")) {
    wing.ACMmaxaoa = Degs2Rads(f);
  } else {
    return false;
  }
  return true;
}

void SetDragPolar(MainPlane& wing, float cd0, float l) {
  wing.cd0 = cd0;
  wing.l = l;
}

// With one engine both sides can name the same thrust point. The share is narrowed to an SByte and
// has to fit it.
void SetSlipstream(MainPlane& wing, ThrustPoint* starboard, ThrustPoint* port, SLong share) {
  wing.slipThrust[0] = starboard;
  wing.slipThrust[1] = port;
  wing.slipShare = static_cast<SByte>(share);
}

void SetSlipstream(Surface& surface, ThrustPoint* point, SLong share) {
  surface.slipThrust = point;
  surface.slipShare = static_cast<SByte>(share);
}

// At least one of wing and surface must be non-null, because the owning list is taken from the
// wing or, without one, from the surface.
NewCtrl* AddControl(Model& model, MainPlane* wing, Surface* surface, NewCtrl::Input input,
                    UWord chord, float scalePos, float scaleNeg, float lag) {
  NewCtrl** head = wing != nullptr ? &wing->ownedControls : &surface->ownedControls;
  auto* control = new NewCtrl(head, wing, surface, model, input, scalePos, scaleNeg, lag, chord);
  // Only the first control added becomes the part's main one; later ones go into the owned list
  // without replacing it.
  if (wing != nullptr && wing->control == nullptr) wing->control = control;
  if (surface != nullptr && surface->control == nullptr) surface->control = control;
  return control;
}

AeroDevice* AddDevice(AirStruc& aircraft, Model& model, const AeroDeviceParams& params) {
  return NewAeroDevice(aircraft, model, params);
}

// Gives both points relative to CGOffset: an a.Z of 50 with an offset z of -255 becomes 305. If
// the hook finds no launcher, the result is false and the outputs are left untouched.
bool LauncherPoints(AirStruc& aircraft, const Model& model, SLong launcher, FVec3& first,
                    FVec3& second) {
  Coords3D a, b;
  if (!GetEngine3dHooks().modelLauncher(&aircraft, launcher, a, b)) return false;
  const FVec3& r = model.CGOffset;
  first = {static_cast<float>(a.X) - r.x, static_cast<float>(a.Y) - r.y,
           static_cast<float>(a.Z) - r.z};
  second = {static_cast<float>(b.X) - r.x, static_cast<float>(b.Y) - r.y,
            static_cast<float>(b.Z) - r.z};
  return true;
}

void SetHeadPos(AirStruc& aircraft, Model& model) {
  constexpr SLong HEAD_LAUNCHER = 217;
  FVec3 head, other;
  // Without the launcher, HeadPos keeps the value it had.
  if (LauncherPoints(aircraft, model, HEAD_LAUNCHER, head, other)) model.HeadPos = head;
}

ContactPoint* AddGearContact(AirStruc& aircraft, Model& model, const GearLine& line) {
  FVec3 ground, attachment;
  // The points are fetched before the contact is created, so a shape without this launcher gets
  // null and no half-made contact. Note the order: the launcher gives ground then attachment,
  // SetGeometry takes attachment then ground.
  if (!LauncherPoints(aircraft, model, line.ident.launcher, ground, attachment)) return nullptr;
  ContactPoint* contact = AddContactPoint(model, line.ident.kind);
  contact->SetGeometry(attachment, ground);
  contact->SetSuspension(line.stiffness, line.damping);
  contact->SetFriction(line.rollres, line.friction, line.brakePower);
  contact->retractable = line.retractable;
  contact->key = line.key;
  // A main wheel goes up and down with its undercarriage leg.
  if (line.ident.legByte >= 0) BindContactDevice(*contact, AeroDevice::LEG, line.ident.legByte);
  return contact;
}

AnimBinding* AddModelAnim(AirStruc& aircraft, Model& model, const ModelAnimName& name, SLong start,
                          SLong end, SLong relative) {
  const SWord& field = SourceField(aircraft, name.source);
  // A relative binding stores the field's offset within an aircraft instead of an address. The
  // other form passes this aircraft's field address, with -1 for no offset, and so is tied to this
  // one aircraft.
  if (relative != 0) {
    return new AnimBinding(model, name.kind, name.animByte, nullptr,
                           AnimBinding::OffsetInAircraft(aircraft, field), nullptr, start, end);
  }
  return new AnimBinding(model, name.kind, name.animByte, nullptr, -1, &field, start, end);
}

// Passes neither an offset nor a field address, so the binding has no control input as its source.
AnimBinding* AddGearAnim(Model& model, SLong animByte, SLong min, SLong max) {
  return new AnimBinding(model, AnimBinding::DEVICE, animByte, nullptr, -1, nullptr, min, max);
}

// Integer fields are cast from the double and lose any fraction; the others use the float copy. An
// unknown key changes nothing and returns false.
bool SetDataValue(Model& model, std::string_view key, double value) {
  const auto f = static_cast<float>(value);
  if (WordIs(key, "FuelCockType")) {
    model.FuelCockMode = static_cast<SLong>(value);
  } else if (WordIs(key, "SlipstreamRudder")) {
    model.SlipstreamRudder = static_cast<SWord>(value);
  } else if (WordIs(key, "ControlForce")) {
    model.ControlForce = static_cast<SLong>(value);
  } else if (WordIs(key, "BuffetForce")) {
    model.BuffetForce = static_cast<SLong>(value);
  } else if (WordIs(key, "PowerBoost")) {
    model.BoostFactor = f;
  } else if (WordIs(key, "ContrailDuration")) {
    // One key fills two fields, so a new contrail duration also changes the cloud buffet factor.
    model.ContrailDuration = f;
    model.CloudBuffetFactor = f;
  } else if (WordIs(key, "ControlLossV0")) {
    model.ControlSpeedLow = f;
  } else if (WordIs(key, "ControlLossV1")) {
    model.ControlSpeedHigh = f;
  } else {
    return false;
  }
  return true;
}

// The table pairs each key with a pointer to a member of ACMRecord, so one loop serves all the
// gains and a new gain needs only a new row.
bool SetGain(ACMRecord& laws, std::string_view key, float value) {
  static constexpr struct {
    const char* key;
    float ACMRecord::*field;
  } kGains[] = {
      {"pitchmodifier", &ACMRecord::pitchmodifier},
      {"turnmodifier", &ACMRecord::turnmodifier},
      {"aoamodifier", &ACMRecord::aoamodifier},
      {"MaxElevatorForTightTurn", &ACMRecord::MaxElevatorForTightTurn},
      {"rollmodifier", &ACMRecord::rollmodifier},
      {"MaxAileron", &ACMRecord::MaxAileron},
      {"yawmodifier", &ACMRecord::yawmodifier},
      {"maxdeltaforclosework", &ACMRecord::maxdeltaforclosework},
      {"lastdeltapitch", &ACMRecord::lastdeltapitch},
      {"deltapitchsum", &ACMRecord::deltapitchsum},
      {"deltarollsum", &ACMRecord::deltarollsum},
      {"deltayawsum", &ACMRecord::deltayawsum},
  };
  for (const auto& g : kGains) {
    if (WordIs(key, g.key)) {
      laws.*g.field = value;
      return true;
    }
  }
  return false;
}

// Scales kg m² to the model's units: the Bf109's 13537 becomes about 1.35e10. Values that are
// already scaled mustn't be passed in.
void SetMassInertias(Model& model, float ixx, float iyy, float izz) {
  constexpr float UNITS_PER_KG_M2 = 1000000.0f;
  model.BaseInertia = {ixx * UNITS_PER_KG_M2, iyy * UNITS_PER_KG_M2, izz * UNITS_PER_KG_M2};
}

}  // namespace part_builders
