// The Ju87B's built-in model: one engine with a two-pitch propeller, a fixed undercarriage (its
// wheels never retract and it has no leg devices), a canopy and a dive brake that toggles on the
// speed-brake key, limited to 250 m/s. Its controls lose effect above 175 m/s. It gives no
// control-law gains: they keep the model's initial zeros.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// Holds the Ju87's constant tables and the accessor that joins them into one AcmValues. The
// propeller values sit in the engine row, since there are no variants to choose from. The surfaces
// and both wing halves take their slipstream from thrust point 1, the only engine's. Control loss
// is set through two kJu87Data rows, and the dive brake through a device row of its own. With no
// gains table, SetDefaultGains has nothing to copy.
constexpr EngineValues kJu87Engines[] = {{
    .thrustKind = "prop",
    .thrust = {"0", "0", "-45", "0", "0"},
    .kind = "piston",
    .horsepower = "1140",
    .maxrpm = "2100",
    .minrpm = "400",
    .inertia = "30000000",
    .block = true,
    .curves = {"COMM", "Power0", "COMM", "Power1", "JU87B", "PowerAlt"},
    .propInertia = {"15000000", "15000000", "30000000"},
    .propellerFirst = true,
    .propType = {"2pitch", "40", "50"},
    .propeller = {"165", "13613", "0.477", "1"},
    .starter = "2",
    .magType = "1",
}};

// The tailplane halves are equal but for x (123 and -123). Their curves come from two groups,
// JU87B for lift and COMM for drag, and group names are compared with case, so the spelling JU87B
// matters.
constexpr SurfaceValues kJu87Surfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "25725",
     .span = "245",
     .position = {"123", "60", "-966"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"JU87B", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "25", "0.40", "0.50"},
     .slip = {"1", "45"}},
    {.type = "1",
     .description = "8",
     .area = "25725",
     .span = "245",
     .position = {"-123", "60", "-966"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"JU87B", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "25", "0.40", "0.50"},
     .slip = {"1", "45"}},
    {.type = "1",
     .description = "9",
     .area = "33300",
     .span = "185",
     .position = {"0", "64", "-961"},
     .orientation = {"0", "0", "-90"},
     .curves = {"JU87B", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "40", "0.25", "0.25"},
     .slip = {"1", "95"}},
};

// The rear section is much longer than the others, so its centre is further off: (240 + 470) / 2 =
// 355, from -455 to -810. The front pair gives (270 + 240) / 2 = 255 in the same way.
constexpr CylinderValues kJu87Cylinders[] = {
    {{"270", "95", "118", "0", "4", "-200", "0", "0", "0"}},
    {{"240", "95", "165", "0", "28", "-455", "0", "0", "0"}},
    {{"470", "55", "85", "0", "0", "-810", "0", "0", "0"}},
};

// The word break, not brake, is what DeviceAnimByteOf maps to byte 112; another spelling gives -1.
// The last value in a row is its speed limit, 63 for the flaps against 250 for the dive brake.
constexpr DeviceValues kJu87Devices[] = {
    {.v = {"2", "0", "3", "0.5", "0.25", "-0.25", "0.1", "4", "55", "306", "304", "63"},
     .animation = "flaps",
     .rangeStart = "16384",
     .rangeEnd = "-16384"},
    {.v = {"6", "0", "1", "0", "0.02", "0", "0.00", "2", "120", "310", "310", "999"},
     .animation = "canopy"},
    {.v = {"5", "0", "3", "-0.1", "0.015", "0.075", "0.00", "2", "164", "312", "312", "250"},
     .animation = "break"},
};

// Fixed wheels: no key and no retraction on any of the three.
constexpr GearValues kJu87Gear[] = {
    {.ident = "port",
     .stiffness = "45000",
     .damping = "450000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "5000",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
    {.ident = "stbd",
     .stiffness = "45000",
     .damping = "450000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "5000",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
    {.ident = "tail",
     .stiffness = "12500",
     .damping = "125000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "0",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
};

// The two ControlLoss rows fill ControlSpeedLow and ControlSpeedHigh, a range from 175 to 200, and
// belong together. The order of the rows doesn't matter to SetDataValue, because each key sets
// different fields.
constexpr DataValue kJu87Data[] = {
    {.key = "FuelCockType", .value = "1"},    {.key = "SlipstreamRudder", .value = "3400"},
    {.key = "ControlForce", .value = "100"},  {.key = "BuffetForce", .value = "100"},
    {.key = "PowerBoost", .value = "1.5"},    {.key = "ContrailDuration", .value = "1.0"},
    {.key = "ControlLossV0", .value = "175"}, {.key = "ControlLossV1", .value = "200"},
};

}  // namespace

// The second orientation group ends in 10.0 where the first ends in 5.0, so one mustn't be copied
// over the other. With FuelCockType 1 the fourth fuelCocks row combines the second and third: the
// first entry from one and the second from the other.
const AcmValues& Ju87() {
  static constexpr AcmValues values{
      .name = "Ju87",
      .model = {.pitch = "1944", .height = "229", .cog = "-335", .eye = EyeSetting::JU87},
      .engines = kJu87Engines,
      .mainPlane =
          {
              .size = {"119000", "293", "425", "40950", "182", "260"},
              .full = true,
              .position = {"167", "-42", "-348", "503", "-8", "-342"},
              .orientation = {"4.25", "0", "5.0", "4.25", "0", "10.0"},
              .dragPolar = {"0.040856", "0.061718"},
              .curves = {"JU87B", "Cl", "Cd", "none", "none", "Cm"},
              .buffetAoa0 = "10.0",
              .buffetAoa1 = "17.5",
              .buffetM0 = "1",
              .buffetM1 = "1",
              .acmMaxAoa = "15.0",
              .control = {"aileron", "20", "0.33", "0.45"},
              .slip = {"1", "1", "0"},
          },
      .surfaces = kJu87Surfaces,
      .cylinders = kJu87Cylinders,
      .devices = kJu87Devices,
      .gear = kJu87Gear,
      .anims = kSingleEngineAnims,
      .trim = {"8100", "0", "0"},
      .inertias = {"30953", "51023", "21874"},
      .fuelCocks = {{false, false, false, false},
                    {true, false, false, false},
                    {false, true, false, false},
                    {true, true, false, false}},
      .data = kJu87Data,
  };
  return values;
}

}  // namespace builtin_models
