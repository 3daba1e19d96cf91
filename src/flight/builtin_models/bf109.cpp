// The Bf109E's built-in model: one engine with a variable-pitch propeller, automatic slats, a
// canopy that is jettisoned when opened.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// Holds the Bf109's numbers as compile-time tables of text and hands them out through one
// accessor. Each table in the unnamed namespace covers one kind of part, and Bf109() ties them to
// the main plane, trim, inertias and fuel cocks in a single AcmValues. Entries refer to each other
// by words and by numbers counted from 1, not by pointers: the slip entries name thrust point 1,
// which is this engine's, and the port and stbd gear rows meet their leg devices through animation
// bytes 115 and 116.
constexpr EngineValues kBf109Engines[] = {{
    .thrustKind = "prop",
    .thrust = {"0", "0", "-25", "0", "0"},
    .kind = "piston",
    .horsepower = "1050",
    .maxrpm = "2100",
    .minrpm = "400",
    .inertia = "30000000",
    .block = true,
    .curves = {"COMM", "Power0", "COMM", "Power1", "Bf109", "PowerAlt"},
    .propInertia = {"15000000", "15000000", "30000000"},
    .propType = {"variable", "35", "90"},
    .propeller = {"155", "12013", "0.477", "1"},
    .starter = "2",
    .magType = "2",
}};

// The first two rows are mirrored tailplane halves that differ only in the sign of x (52 and -52),
// so a change to one belongs in the other too. The third is the fin, turned by -90 and moved by
// the rudder.
constexpr SurfaceValues kBf109Surfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "13050",
     .span = "145",
     .position = {"52", "75", "-770"},
     .orientation = {"1.25", "0", "0"},
     .curves = {"Bf109", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slip = {"1", "95"}},
    {.type = "1",
     .description = "8",
     .area = "13050",
     .span = "145",
     .position = {"-52", "75", "-770"},
     .orientation = {"1.25", "0", "0"},
     .curves = {"Bf109", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slip = {"1", "95"}},
    {.type = "1",
     .description = "9",
     .area = "15000",
     .span = "120",
     .position = {"0", "66", "-752"},
     .orientation = {"0", "0", "-90"},
     .curves = {"Bf109", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "45", "0.25", "0.25"},
     .slip = {"1", "100"}},
};

// Three sections from front to back. The first value is a length and the sixth the centre's z, and
// they have to agree for the sections to join: from -165 to -423 is 258, about half of 260 plus
// half of 255.
constexpr CylinderValues kBf109Cylinders[] = {
    {{"260", "85", "108", "0", "4", "-165", "0", "0", "0"}},
    {{"255", "75", "128", "0", "21", "-423", "0", "0", "0"}},
    {{"250", "40", "73", "0", "31", "-675", "0", "0", "0"}},
};

// DeviceAnimByteOf turns leglowerl into 115 and leglowerr into 116, the bytes AddGearContact binds
// the port and stbd wheels to, so renaming a leg would cut it off from its wheel.
constexpr DeviceValues kBf109Devices[] = {
    {.v = {"2", "0", "1", "0.2265", "0.12", "-0.25", "0.05", "4", "55", "306", "304", "71"},
     .animation = "flaps",
     .rangeStart = "16384",
     .rangeEnd = "-16384"},
    {.v = {"1", "0", "3", "0", "0.02", "-0.01", "0.00", "2", "80", "308", "308", "71"},
     .animation = "leglowerl",
     .rangeStart = "16384",
     .rangeEnd = "0"},
    {.v = {"1", "0", "3", "0", "0.02", "-0.01", "0.00", "2", "40", "1022", "1022", "71"},
     .animation = "leglowerr",
     .rangeStart = "16384",
     .rangeEnd = "0"},
    {.v = {"6", "0", "0", "0", "0.02", "0", "0.00", "2", "4096", "310", "1022", "999"},
     .animation = "canopy"},
    {.v = {"3", "1", "0", "0.35", "0.035", "0", "0", "2", "328", "1022", "1022", "2185"},
     .animation = "slats"},
};

// Only the port row carries the updown key; GearKeyOf turns nullkey into NONE for the others. The
// tail wheel has brake power 0 and the word void, so it doesn't retract with the main wheels.
constexpr GearValues kBf109Gear[] = {
    {.ident = "port",
     .stiffness = "31500",
     .damping = "315000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "7500",
     .key = "updown",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "stbd",
     .stiffness = "31500",
     .damping = "315000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "7500",
     .key = "nullkey",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "tail",
     .stiffness = "11500",
     .damping = "115000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "0",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
};

constexpr DataValue kBf109Data[] = {
    {.key = "FuelCockType", .value = "2"},   {.key = "SlipstreamRudder", .value = "2200"},
    {.key = "ControlForce", .value = "100"}, {.key = "BuffetForce", .value = "100"},
    {.key = "PowerBoost", .value = "1.5"},   {.key = "ContrailDuration", .value = "1.0"},
};

// Each key is one that SetGain knows. MaxElevatorForTightTurn has two values: 22500 goes into the
// model file, 20000 is what SetDefaultGains uses when no file is read.
constexpr GainValue kBf109Gains[] = {
    {.key = "pitchmodifier", .file = "1e5"},
    {.key = "turnmodifier", .file = "4e5"},
    {.key = "aoamodifier", .file = "2e6"},
    {.key = "MaxElevatorForTightTurn", .file = "22500", .builtIn = "20000"},
    {.key = "rollmodifier", .file = "5e4"},
    {.key = "MaxAileron", .file = "32767"},
    {.key = "yawmodifier", .file = "1e10"},
    {.key = "maxdeltaforclosework", .file = "0.1"},
    {.key = "lastdeltapitch", .file = "0"},
    {.key = "deltapitchsum", .file = "0"},
    {.key = "deltarollsum", .file = "0"},
    {.key = "deltayawsum", .file = "0"},
};

}  // namespace

// The reference stays valid after the call because the table is static, and the arrays it refers
// to have static storage too. The two none entries among the main plane's curves are words NoCurve
// accepts, so LookUpCurve doesn't count them as missing.
const AcmValues& Bf109() {
  static constexpr AcmValues values{
      .name = "Bf109",
      .model = {.pitch = "2553", .height = "160", .cog = "-255", .eye = EyeSetting::BF109},
      .engines = kBf109Engines,
      .mainPlane =
          {
              .size = {"58125", "197", "310", "22663", "127", "185"},
              .full = true,
              .position = {"120", "-34", "-247", "386", "-7", "-246"},
              .orientation = {"2.5", "0", "6.0", "2.5", "0", "6.0"},
              .dragPolar = {"0.02933", "0.070578"},
              .curves = {"Bf109", "Cl", "Cd", "none", "none", "Cm"},
              .buffetAoa0 = "10.0",
              .buffetAoa1 = "17.5",
              .buffetM0 = "1",
              .buffetM1 = "1",
              .acmMaxAoa = "15.0",
              .control = {"aileron", "25", "0.33", "0.45"},
              .slip = {"1", "1", "32"},
          },
      .surfaces = kBf109Surfaces,
      .cylinders = kBf109Cylinders,
      .devices = kBf109Devices,
      .gear = kBf109Gear,
      .anims = kSingleEngineAnims,
      .trim = {"8100", "4096", "0"},
      .inertias = {"13537", "19675", "7716"},
      .fuelCocks = {{false, false, false, false},
                    {true, false, false, false},
                    {false, false, false, false},
                    {false, false, false, false}},
      .data = kBf109Data,
      .gains = kBf109Gains,
  };
  return values;
}

}  // namespace builtin_models
