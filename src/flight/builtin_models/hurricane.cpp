// The Hurricane I's built-in model: one engine whose propeller is the type version's (the
// two-pitch Hurricane1A, the constant-speed Hurricane1B), a retractable undercarriage, a canopy.
// Its altitude curve is the Spitfire's (the same engine); its built-in flaps add less drag than
// its file's.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// Version 1 (two-pitch), version 2 (constant speed).
constexpr VariantValues kHurricaneVariants[] = {
    {.propType = {"2pitch", "40", "60"},
     .propeller = {"140", "9800", "0.477", "1"},
     .mainSlip = {"1", "1", "22"},
     .tailSlip = {"1", "85"},
     .slipstreamRudder = "1750"},
    {.propType = {"constspeed", "30", "65"},
     .propeller = {"165", "13613", "0.477", "1"},
     .mainSlip = {"1", "1", "25"},
     .tailSlip = {"1", "100"},
     .slipstreamRudder = "750"},
};

// No propType or propeller appears here because kHurricaneVariants supplies both for the type
// version; giving them here as well would leave two sources for one value. The PowerAlt curve
// comes from the SPITFIRE group, so that group has to be in the registry for the look-up to find
// it.
constexpr EngineValues kHurricaneEngines[] = {{
    .thrustKind = "prop",
    .thrust = {"0", "0", "-45", "0", "0"},
    .kind = "piston",
    .horsepower = "990",
    .maxrpm = "2600",
    .minrpm = "450",
    .inertia = "30000000",
    .block = true,
    .curves = {"COMM", "Power0", "COMM", "Power1", "SPITFIRE", "PowerAlt"},
    .propInertia = {"15000000", "15000000", "30000000"},
    .starter = "1",
    .magType = "1",
}};

// The tailplane halves take their slip from the variant, {1, 85} in version 1 and {1, 100} in
// version 2, while the fin has a fixed {1, 100}. The halves mirror each other in x, 66 and -66,
// and are otherwise equal.
constexpr SurfaceValues kHurricaneSurfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "18400",
     .span = "160",
     .position = {"66", "20", "-823"},
     .orientation = {"1.25", "0", "0"},
     .curves = {"HURRICANE", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slipFromVariant = true},
    {.type = "1",
     .description = "8",
     .area = "18400",
     .span = "160",
     .position = {"-66", "20", "-823"},
     .orientation = {"1.25", "0", "0"},
     .curves = {"HURRICANE", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slipFromVariant = true},
    {.type = "1",
     .description = "9",
     .area = "22113",
     .span = "145",
     .position = {"0", "33", "-812"},
     .orientation = {"0", "0", "-90"},
     .curves = {"HURRICANE", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "40", "0.25", "0.25"},
     .slip = {"1", "100"}},
};

// Lengths and centres agree: the centres are 278 and 272 apart, against mean lengths of 277.5 and
// 272.5. The last three values are 0 in each row.
constexpr CylinderValues kHurricaneCylinders[] = {
    {{"280", "95", "115", "0", "-8", "-195", "0", "0", "0"}},
    {{"275", "90", "150", "0", "0", "-473", "0", "0", "0"}},
    {{"270", "55", "93", "0", "-11", "-745", "0", "0", "0"}},
};

// The flaps row has a separate builtInDCd of 0.2 for the model built without a file, so a new drag
// value for the file has to be weighed against this one too. There is no slats row, unlike in the
// Bf109.
constexpr DeviceValues kHurricaneDevices[] = {
    {.v = {"2", "0", "3", "0.5", "0.30", "-0.25", "0.10", "4", "55", "306", "304", "63"},
     .animation = "flaps",
     .rangeStart = "16384",
     .rangeEnd = "-16384",
     .builtInDCd = "0.2"},
    {.v = {"1", "0", "3", "0", "0.02", "-0.01", "0.00", "2", "40", "308", "308", "63"},
     .animation = "leglowerl",
     .rangeStart = "16384",
     .rangeEnd = "0"},
    {.v = {"1", "0", "3", "0", "0.02", "-0.01", "0.00", "2", "80", "1022", "1022", "63"},
     .animation = "leglowerr",
     .rangeStart = "16384",
     .rangeEnd = "0"},
    {.v = {"6", "0", "1", "0", "0.02", "0", "0.00", "2", "120", "310", "310", "999"},
     .animation = "canopy"},
};

// GearIdentOf resolves port and stbd to launchers 208 and 209 and tail to 211. AddGearContact
// reads each wheel's position from there, which is why no coordinates appear in the rows.
constexpr GearValues kHurricaneGear[] = {
    {.ident = "port",
     .stiffness = "36000",
     .damping = "360000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "3750",
     .key = "updown",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "stbd",
     .stiffness = "36000",
     .damping = "360000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "3750",
     .key = "nullkey",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "tail",
     .stiffness = "9000",
     .damping = "90000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "0",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
};

// SlipstreamRudder has no value of its own: it is 1750 for version 1 and 750 for version 2.
// SetDataValue stores it as an SWord, so a new value has to fit that type.
constexpr DataValue kHurricaneData[] = {
    {.key = "FuelCockType", .value = "2"},   {.key = "SlipstreamRudder", .fromVariant = true},
    {.key = "ControlForce", .value = "100"}, {.key = "BuffetForce", .value = "100"},
    {.key = "PowerBoost", .value = "1.5"},   {.key = "ContrailDuration", .value = "1.0"},
};

// No row has a builtIn value, so the file and the built-in model share one set of gains.
constexpr GainValue kHurricaneGains[] = {
    {.key = "pitchmodifier", .file = "1e5"}, {.key = "turnmodifier", .file = "4e5"},
    {.key = "aoamodifier", .file = "1e6"},   {.key = "MaxElevatorForTightTurn", .file = "21000"},
    {.key = "rollmodifier", .file = "5e4"},  {.key = "MaxAileron", .file = "32767"},
    {.key = "yawmodifier", .file = "1e10"},  {.key = "maxdeltaforclosework", .file = "0.1"},
    {.key = "lastdeltapitch", .file = "0"},  {.key = "deltapitchsum", .file = "0"},
    {.key = "deltarollsum", .file = "0"},    {.key = "deltayawsum", .file = "0"},
};

}  // namespace

// The main plane has no slip entry because mainSlip comes from the variant, {1, 1, 22} or {1, 1,
// 25}; both wing halves use thrust point 1. It also names the curves MCd0 and MK, where the Bf109
// has none. The variants belong to type versions by position, so their order is part of the data.
const AcmValues& Hurricane() {
  static constexpr AcmValues values{
      .name = "Hurricane",
      .model = {.pitch = "1530", .height = "191", .cog = "-270", .eye = EyeSetting::HURRICANE},
      .engines = kHurricaneEngines,
      .mainPlane =
          {
              .size = {"78375", "245", "330", "41738", "166", "265"},
              .full = true,
              .position = {"135", "-61", "-259", "431", "-46", "-266"},
              .orientation = {"2.5", "0", "6", "2.5", "0", "6"},
              .dragPolar = {"0.027156", "0.061718"},
              .curves = {"HURRICANE", "Cl", "Cd", "MCd0", "MK", "Cm"},
              .buffetAoa0 = "10.0",
              .buffetAoa1 = "17.5",
              .buffetM0 = "1",
              .buffetM1 = "1",
              .acmMaxAoa = "15.0",
              .control = {"aileron", "20", "0.33", "0.45"},
          },
      .surfaces = kHurricaneSurfaces,
      .cylinders = kHurricaneCylinders,
      .devices = kHurricaneDevices,
      .gear = kHurricaneGear,
      .anims = kSingleEngineAnims,
      .trim = {"8100", "0", "4096"},
      .inertias = {"17656", "29731", "12917"},
      .fuelCocks = {{false, false, false, false},
                    {true, true, false, false},
                    {false, false, true, false},
                    {false, false, false, false}},
      .data = kHurricaneData,
      .gains = kHurricaneGains,
      .variants = kHurricaneVariants,
  };
  return values;
}

}  // namespace builtin_models
