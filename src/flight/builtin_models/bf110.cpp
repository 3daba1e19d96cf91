// The Bf110C's built-in model: two engines of the Bf109's kind on the wings, twin fins, automatic
// slats. Each half of the tail sits in the slipstream of the engine on its own side: the +x
// tailplane half and fin behind thrust point 1 (x = -235), the -x ones behind thrust point 2.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// Describes the Bf110 as constant tables joined by one accessor, with a helper that makes both
// engines from one set of values. Bf110Engine takes only the thrust point's x, so the two engines
// can differ in nothing else. The order of kBf110Engines sets the numbers the slip entries use:
// thrust point 1 is the first element and 2 the second. The surfaces and the main plane rely on
// that numbering, and Bf110() gathers everything into the AcmValues it returns.
constexpr EngineValues Bf110Engine(Num x) {
  return {
      .thrustKind = "prop",
      .thrust = {x, "0", "-120", "0", "0"},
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
  };
}

// The order counts: swapping the two would put each tail half in the wrong slipstream. Thrust
// points have the opposite sign of x to the surfaces, so the engine at -235 is on the same side as
// the tailplane half at 107 and the fin at 230.
constexpr EngineValues kBf110Engines[] = {Bf110Engine("-235"), Bf110Engine("235")};

// Two mirrored pairs, tailplane halves and then fins. Within a pair, the sign of x and the thrust
// point in slip change together: 107 goes with point 1, -107 with point 2. Both fins answer to the
// rudder.
constexpr SurfaceValues kBf110Surfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "32200",
     .span = "230",
     .position = {"107", "70", "-1090"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"Bf110", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "37", "0.27", "0.33"},
     .slip = {"1", "35"}},
    {.type = "1",
     .description = "8",
     .area = "32200",
     .span = "230",
     .position = {"-107", "70", "-1090"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"Bf110", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "37", "0.27", "0.33"},
     .slip = {"2", "35"}},
    {.type = "1",
     .description = "9",
     .area = "15525",
     .span = "135",
     .position = {"230", "66", "-1092"},
     .orientation = {"0", "0", "-90"},
     .curves = {"Bf110", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "37", "0.25", "0.25"},
     .slip = {"1", "100"}},
    {.type = "1",
     .description = "9",
     .area = "15525",
     .span = "135",
     .position = {"-230", "66", "-1092"},
     .orientation = {"0", "0", "-90"},
     .curves = {"Bf110", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "37", "0.25", "0.25"},
     .slip = {"2", "100"}},
};

// The centres lie 362 and 363 apart, which matches the mean length of neighbouring sections, (365
// + 360) / 2 = 362.5. Changing a length without moving the centres would open a gap or an overlap.
constexpr CylinderValues kBf110Cylinders[] = {
    {{"365", "85", "120", "0", "23", "-183", "0", "0", "0"}},
    {{"360", "80", "133", "0", "31", "-545", "0", "0", "0"}},
    {{"365", "50", "83", "0", "29", "-908", "0", "0", "0"}},
};

// The two leg rows aren't mirror copies: the ninth to eleventh values are 80, 308, 308 on the left
// and 40, 1022, 1022 on the right. Canopy and slats give no animation range.
constexpr DeviceValues kBf110Devices[] = {
    {.v = {"2", "0", "3", "0.2265", "0.12", "0.0", "0.05", "4", "55", "306", "304", "71"},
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

// In each row damping is ten times stiffness, 750000 to 75000 for the main wheels and 150000 to
// 15000 for the tail, so changing one alone alters that ratio.
constexpr GearValues kBf110Gear[] = {
    {.ident = "port",
     .stiffness = "75000",
     .damping = "750000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "10000",
     .key = "updown",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "stbd",
     .stiffness = "75000",
     .damping = "750000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "10000",
     .key = "nullkey",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "tail",
     .stiffness = "15000",
     .damping = "150000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "0",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
};

constexpr DataValue kBf110Data[] = {
    {.key = "FuelCockType", .value = "1"},   {.key = "SlipstreamRudder", .value = "2500"},
    {.key = "ControlForce", .value = "100"}, {.key = "BuffetForce", .value = "100"},
    {.key = "PowerBoost", .value = "1.5"},   {.key = "ContrailDuration", .value = "1.0"},
};

// The model file gets 32767 for MaxElevatorForTightTurn while the built-in model uses 25500, so
// the aircraft can turn differently with and without a file.
constexpr GainValue kBf110Gains[] = {
    {.key = "pitchmodifier", .file = "1e5"},
    {.key = "turnmodifier", .file = "1e5"},
    {.key = "aoamodifier", .file = "1e6"},
    {.key = "MaxElevatorForTightTurn", .file = "32767", .builtIn = "25500"},
    {.key = "rollmodifier", .file = "5e4"},
    {.key = "MaxAileron", .file = "32767"},
    {.key = "yawmodifier", .file = "1e9"},
    {.key = "maxdeltaforclosework", .file = "0.1"},
    {.key = "lastdeltapitch", .file = "0"},
    {.key = "deltapitchsum", .file = "0"},
    {.key = "deltarollsum", .file = "0"},
    {.key = "deltayawsum", .file = "0"},
};

}  // namespace

// The main plane's slip names thrust point 1 for the starboard half and 2 for the port half, with
// a share of 0. In fuelCocks the second and third rows use separate pairs of entries and the
// fourth is both together; the first is all false. These rows go with FuelCockType 1 in
// kBf110Data.
const AcmValues& Bf110() {
  static constexpr AcmValues values{
      .name = "Bf110",
      .model = {.pitch = "1903",
                .height = "172",
                .cog = "-365",
                .eye = EyeSetting::BF110,
                .comment = "#pitch alt CoG zPos"},
      .engines = kBf110Engines,
      .mainPlane =
          {
              .size = {"135375", "302", "475", "56100", "182", "330"},
              .full = true,
              .position = {"179", "-9", "-351", "596", "30", "-368"},
              .orientation = {"2.0", "0", "5.0", "2.0", "0", "5.0"},
              .dragPolar = {"0.022", "0.061718"},
              .curves = {"Bf110", "Cl", "Cd", "none", "none", "Cm"},
              .buffetAoa0 = "10.0",
              .buffetAoa1 = "17.5",
              .buffetM0 = "1",
              .buffetM1 = "1",
              .acmMaxAoa = "15.0",
              .control = {"aileron", "22", "0.33", "0.45"},
              .slip = {"1", "2", "0"},
          },
      .surfaces = kBf110Surfaces,
      .cylinders = kBf110Cylinders,
      .devices = kBf110Devices,
      .gear = kBf110Gear,
      .anims = kTwinEngineAnims,
      .trim = {"8100", "4096", "4096"},
      .inertias = {"57396", "103055", "46481"},
      .fuelCocks = {{false, false, false, false},
                    {true, true, false, false},
                    {false, false, true, true},
                    {true, true, true, true}},
      .data = kBf110Data,
      .gains = kBf110Gains,
  };
  return values;
}

}  // namespace builtin_models
