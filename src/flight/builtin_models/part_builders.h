#pragma once
// The small steps that turn a model file's line (or a built-in model's value) into a part, kept
// in one place so that the model-file parser and the built-in generators build exactly the same
// parts: the words of the file and what they select, the curve look-up that fails quietly, and
// the part constructors with the file's units (degrees, horsepower) turned into the model's.
//
// Words are compared without regard to case.

#include <string_view>

#include "core/types.h"
#include "flight/control_input.h"
#include "world/flight_model_record.h"

class AeroDevice;
class AirStruc;
class AnimBinding;
class ContactPoint;
class Curve;
class Engine;
class MainPlane;
class Surface;
class ThrustPoint;
struct AeroDeviceParams;

namespace part_builders {

bool WordIs(std::string_view word, std::string_view expected);

// "prop" 1, "jet" 0, any other word 1.
SLong ThrustKindOf(std::string_view word);
// "piston" 1, "jet" 2, any other word 0.
SLong EngineKindOf(std::string_view word);
// "FIXED" 1, "2PITCH" 2, "VARIABLE" 3, "CONSTSPEED" 4; 0 for any other word.
SLong PropTypeOf(std::string_view word);
// "Aileron", "Elevator" or "Rudder"; false for any other word.
bool ControlInputOf(std::string_view word, NewCtrl::Input& input);
// The animation byte of a device's animation name ("flaps" 111 ... "leglowerr" 116); -1 for
// any other word.
SLong DeviceAnimByteOf(std::string_view word);

// A gear line's identifier: the contact kind, the shape's launcher, the contact's animation
// byte and the animation byte of the undercarriage leg device that carries it (-1 none).
struct GearIdent {
  SLong kind = 0;
  SLong launcher = 0;
  SLong animByte = 0;
  SLong legByte = -1;
};
bool GearIdentOf(std::string_view word, GearIdent& ident);
// A gear line's key word: "updown" the undercarriage key, "nullkey" none; false otherwise.
bool GearKeyOf(std::string_view word, SLong& key);

// A ModelAnim name: the animation byte, the binding kind and the aircraft's value it shows.
struct ModelAnimName {
  SLong animByte = 0;
  SLong kind = 0;
  enum Source { AILERON, ELEVATOR, RUDDER, RPM, RPM2 } source = AILERON;
};
bool ModelAnimOf(std::string_view word, ModelAnimName& name);

// Whether a curve word names no curve: empty or "none".
bool NoCurve(const char* word);
// The first curve whose group and curve names begin with the given ones, as FindCurve matches
// them, but quietly: null when either word names no curve or there is no such curve (missing
// then tells which).
const Curve* LookUpCurve(const char* group, const char* name, bool* missing = nullptr);

// The parts, each at the tail of its list. Angles in degrees, power in horsepower.
ThrustPoint* AddThrustPoint(Model& model, SLong kind, const FVec3& at, float pitchDegrees,
                            float yawDegrees);
Engine* AddEngine(Model& model, SLong kind, float horsepower, float maxRpm, float minRpm,
                  float inertia);
void SetPropType(Engine& engine, SLong type, float minPitchDegrees, float maxPitchDegrees);
void SetPropeller(Engine& engine, float radius, float area, float ratio, float dir);
void SetPropInertia(Engine& engine, const FVec3& inertia);
// An engine's single-number key (Starter, MagType); false for any other key.
bool SetEngineValue(Engine& engine, std::string_view key, double value);
// A main plane's single-number key: buffetAoa0, buffetAoa1 and ACMmaxaoa in degrees, buffetM0
// and buffetM1; false for any other key.
bool SetMainPlaneValue(MainPlane& wing, std::string_view key, double value);
void SetDragPolar(MainPlane& wing, float cd0, float l);
// Whose slipstream reaches the starboard and the port wing, or a surface, and the share in
// percent.
void SetSlipstream(MainPlane& wing, ThrustPoint* starboard, ThrustPoint* port, SLong share);
void SetSlipstream(Surface& surface, ThrustPoint* point, SLong share);
// A control on the main plane or the surface (exactly one given), owned by that part; the
// first control of a part is the one it uses.
NewCtrl* AddControl(Model& model, MainPlane* wing, Surface* surface, NewCtrl::Input input,
                    UWord chord, float scalePos, float scaleNeg, float lag);
AeroDevice* AddDevice(AirStruc& aircraft, Model& model, const AeroDeviceParams& params);
// A point of the aircraft shape's launcher of a kind made relative to the model's reference
// point: first the launcher's own point, second its other end. False without such a launcher.
bool LauncherPoints(AirStruc& aircraft, const Model& model, SLong launcher, FVec3& first,
                    FVec3& second);
// The pilot's head position from the shape's launcher 217; left as it is without that launcher.
void SetHeadPos(AirStruc& aircraft, Model& model);
// A Gear line: the identifier, the suspension and friction values, whether the contact
// retracts and its key bit.
struct GearLine {
  GearIdent ident;
  float stiffness = 0.0f, damping = 0.0f;
  float rollres = 0.0f, friction = 0.0f, brakePower = 0.0f;
  bool retractable = false;
  SLong key = 0;
};
// The ground contact of a gear line, its geometry from the identifier's launcher; a port or
// starboard contact is bound to its leg device (which must come before it). Null (nothing
// built) without the launcher.
ContactPoint* AddGearContact(AirStruc& aircraft, Model& model, const GearLine& line);
// The binding of a ModelAnim line; a nonzero relative addresses the aircraft's value relative
// to the aircraft record.
AnimBinding* AddModelAnim(AirStruc& aircraft, Model& model, const ModelAnimName& name, SLong start,
                          SLong end, SLong relative);
// The kind-2 binding of a ground contact's animation byte over (min, max).
AnimBinding* AddGearAnim(Model& model, SLong animByte, SLong min, SLong max);

// A Data key into the model (FuelCockType, SlipstreamRudder, ControlForce, BuffetForce,
// PowerBoost, ContrailDuration, ControlLossV0, ControlLossV1); false for any other key. The
// contrail duration is kept as given and is also the factor of the buffet in cloud.
bool SetDataValue(Model& model, std::string_view key, double value);
// An ACM key into the control-law record; false for any other key.
bool SetGain(ACMRecord& laws, std::string_view key, float value);

// The MassInertias line: the airframe's base moments of inertia, given in kg m^2, into the
// model's units ((kg x 100) cm^2, a million to the kg m^2).
void SetMassInertias(Model& model, float ixx, float iyy, float izz);

}  // namespace part_builders
