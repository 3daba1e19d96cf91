#pragma once
// The values of one built-in aircraft model, kept once: the model-file writer prints its lines
// from this table and the built-in generator builds the same parts from it. Every number keeps
// the text the file prints ("0.20", "1e5", "10.0") beside its value, so the printed files stay
// exactly as the models have always written them.
//
// Units are the model file's: centimetres, square centimetres, degrees, horsepower,
// revolutions per minute.

#include <span>

#include "core/types.h"

namespace builtin_models {

namespace detail {

// The value of a decimal literal ([sign] digits [. digits] [e [sign] digits]) at compile time;
// anything else does not compile.
consteval double ParseLiteral(const char* s) {
  double sign = 1.0;
  if (*s == '-' || *s == '+') {
    if (*s == '-') sign = -1.0;
    ++s;
  }
  double value = 0.0;
  int digits = 0;
  while (*s >= '0' && *s <= '9') value = value * 10.0 + (*s++ - '0'), ++digits;
  if (*s == '.') {
    ++s;
    double scale = 0.1;
    while (*s >= '0' && *s <= '9') value += (*s++ - '0') * scale, scale /= 10.0, ++digits;
  }
  if (digits == 0) throw "a number needs a digit";
  if (*s == 'e' || *s == 'E') {
    ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int exponent = 0;
    if (!(*s >= '0' && *s <= '9')) throw "an exponent needs a digit";
    while (*s >= '0' && *s <= '9') exponent = exponent * 10 + (*s++ - '0');
    for (int i = 0; i < exponent; ++i) value = negative ? value / 10.0 : value * 10.0;
  }
  if (*s != '\0') throw "not a number";
  return sign * value;
}

}  // namespace detail

// A number as the file prints it and as the generator uses it; a default Num is absent.
struct Num {
  const char* text = nullptr;
  double value = 0.0;

  constexpr Num() = default;
  consteval Num(const char* literal) : text(literal), value(detail::ParseLiteral(literal)) {}

  constexpr bool Given() const { return text != nullptr; }
  constexpr float F() const { return static_cast<float>(value); }
  constexpr SLong I() const { return static_cast<SLong>(value); }
};

// Which eye setting (a settings value) the Model line prints as its fourth number.
enum class EyeSetting { NONE, SPITFIRE, HURRICANE, BF109, BF110, JU87 };

// "Model { pitch height CoG eye } # comment".
struct ModelLine {
  Num pitch{}, height{}, cog{};
  EyeSetting eye = EyeSetting::NONE;
  const char* comment = "# pitch alt CoG zPos";
};

// "PropType { kind min max }" and "Propeller { radius area ratio dir }".
struct PropTypeLine {
  const char* kind = nullptr;  // null: no line
  Num minPitch{}, maxPitch{};
};
struct PropellerLine {
  Num radius{}, area{}, ratio{}, dir{};
};

// The values that the Spitfire and Hurricane take by type version (1 or 2): printed and built
// only for those versions.
struct VariantValues {
  PropTypeLine propType{};
  PropellerLine propeller{};
  Num mainSlip[3]{};  // the main plane's Slipstream { t1 t2 percentage }
  Num tailSlip[2]{};  // each tailplane half's Slipstream { t percentage }
  Num slipstreamRudder{};
};

// A thrust point (absent for the generic model) and the engine paired with it.
struct EngineValues {
  const char* thrustKind = nullptr;  // "prop"; null: no Thrustpoint line
  Num thrust[5]{};                   // x y z pitch yaw
  const char* kind = "piston";
  Num horsepower{}, maxrpm{}, minrpm{}, inertia{};
  bool block = false;          // sub-keys follow; false: "ENGINE { ... }" closed on its own line
  const char* curves[6] = {};  // group, name three times
  Num propInertia[3]{};
  bool propellerFirst = false;  // the Ju87 prints Propeller before PropInertia and PropType
  PropTypeLine propType{};      // when the model has no variants
  PropellerLine propeller{};
  Num starter{}, magType{};
};

// "Control { input chord scalepos scaleneg }".
struct ControlLine {
  const char* input = nullptr;
  Num chord{}, scalePos{}, scaleNeg{};
};

struct MainPlaneValues {
  Num size[6]{};      // area0 chord0 span0 area1 chord1 span1
  bool full = false;  // position, orientation, curves, buffet values, control, slipstream
  Num position[6]{};
  Num orientation[6]{};
  Num dragPolar[2]{};
  const char* curves[6] = {};  // group, cl, cd, mcd0, mk, cm
  Num buffetAoa0{}, buffetAoa1{}, buffetM0{}, buffetM1{}, acmMaxAoa{};
  ControlLine control{};
  Num slip[3]{};  // when the model has no variants
};

struct SurfaceValues {
  Num type{}, description{}, area{}, span{};
  Num position[3]{};
  Num orientation[3]{};
  const char* curves[4] = {};  // group, name twice
  ControlLine control{};
  Num slip[2]{};                 // thrust point and percentage (the fins', and every surface's
                                 // of a model without variants)
  bool slipFromVariant = false;  // a tailplane half of a model with variants
};

// "Cylinder { length diax diay x y z ox oy oz }".
struct CylinderValues {
  Num v[9]{};
};

// "Aerodevice { type automatic actuator dCl dCd dCm dAoa notches rate extendKey retractKey
// limitSpeed animation [rangeStart rangeEnd] }".
struct DeviceValues {
  Num v[12]{};
  const char* animation = nullptr;
  Num rangeStart{}, rangeEnd{};  // absent: not printed (0 and 0x4000)
  Num builtInDCd{};              // the built-in generator's own dCd where it differs from the file
};

// "Gear { ident stiffness damping rollres friction brakepower key gear min max }".
struct GearValues {
  const char* ident = nullptr;
  Num stiffness{}, damping{}, rollres{}, friction{}, brakePower{};
  const char* key = "nullkey";
  const char* gear = "void";
  Num min{}, max{};
};

// "ModelAnim { name [start end] }".
struct AnimValues {
  const char* name = nullptr;
  Num start{}, end{};
};

// The ModelAnim lines of the built-in models: the ailerons, elevator and rudder, and the rpm of
// each engine (only the twin-engined Bf110 prints "rpm1").
inline constexpr AnimValues kTwinEngineAnims[] = {
    {.name = "aileronr"},
    {.name = "aileronl", .start = "32767", .end = "-32768"},
    {.name = "elevator", .start = "32767", .end = "-32768"},
    {.name = "rudder"},
    {.name = "rpm", .start = "0", .end = "425"},
    {.name = "rpm1", .start = "0", .end = "425"},
};
inline constexpr std::span<const AnimValues> kSingleEngineAnims =
    std::span(kTwinEngineAnims).first(5);

// A key and value of the Data block; fromVariant takes the variant's SlipstreamRudder.
struct DataValue {
  const char* key = nullptr;
  Num value{};
  bool fromVariant = false;
};

// A control-law gain: the ACM block's value and, where it differs, the built-in generator's.
struct GainValue {
  const char* key = nullptr;
  Num file{};
  Num builtIn{};  // absent: the file's value
};

struct AcmValues {
  const char* name = "";  // for messages and tests: "Spitfire", "Bf109", "generic"
  bool full = true;       // false: the generic model's few lines
  ModelLine model{};
  std::span<const EngineValues> engines{};
  MainPlaneValues mainPlane{};
  std::span<const SurfaceValues> surfaces{};  // tailplane halves (+x first), then fins
  std::span<const CylinderValues> cylinders{};
  std::span<const DeviceValues> devices{};
  std::span<const GearValues> gear{};  // port, stbd, tail
  std::span<const AnimValues> anims{};
  Num trim[3]{};  // absent: no Trim line
  Num inertias[3]{};
  bool fuelCocks[4][4] = {};  // row, tank ("true" feeds)
  std::span<const DataValue> data{};
  std::span<const GainValue> gains{};  // empty: no ACM block
  // [0] version 1, [1] version 2; null: the model has one set of values for every version.
  const VariantValues* variants = nullptr;
};

// The variant of a model with variants for a version (1 or 2); null for any other version or
// a model without variants.
inline const VariantValues* VariantFor(const AcmValues& values, ULong version) {
  if (values.variants == nullptr || (version != 1 && version != 2)) return nullptr;
  return &values.variants[version - 1];
}

}  // namespace builtin_models
