// The Spitfire I's built-in model: one engine whose propeller is the type version's (the
// two-pitch Spitfire1A, the constant-speed Spitfire1B), a retractable undercarriage, a canopy.

#include "flight/builtin_models/builtin_models.h"

namespace builtin_models {

namespace {

// Version 1 (two-pitch), version 2 (constant speed).
constexpr VariantValues kSpitfireVariants[] = {
    {.propType = {"2pitch", "40", "60"},
     .propeller = {"140", "9800", "0.477", "1"},
     .mainSlip = {"1", "1", "25"},
     .tailSlip = {"1", "95"},
     .slipstreamRudder = "250"},
    {.propType = {"constspeed", "30", "65"},
     .propeller = {"165", "13613", "0.477", "1"},
     .mainSlip = {"1", "1", "30"},
     .tailSlip = {"1", "100"},
     .slipstreamRudder = "950"},
};

// The propeller type and its dimensions are left out because they differ by version and sit in
// kSpitfireVariants. Of the three curve pairs only SPITFIRE PowerAlt belongs to this type: its
// factor is 0.9 at sea level, peaks at 1.0 at 5000 m and falls to 0 at 20000 m.
constexpr EngineValues kSpitfireEngines[] = {{
    .thrustKind = "prop",
    .thrust = {"0", "0", "-40", "0", "0"},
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

// Two tailplane halves mirrored in x (59 and -59), then the fin, turned by -90 degrees and using
// FinCl instead of TailCl. The halves must stay equal apart from that sign, or the tail pulls to
// one side. Their slipstream share comes from the variant (95 or 100 percent), while the fin has
// its own fixed 100.
constexpr SurfaceValues kSpitfireSurfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "15225",
     .span = "145",
     .position = {"59", "30", "-794"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"SPITFIRE", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slipFromVariant = true},
    {.type = "1",
     .description = "8",
     .area = "15225",
     .span = "145",
     .position = {"-59", "30", "-794"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"SPITFIRE", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slipFromVariant = true},
    {.type = "1",
     .description = "9",
     .area = "19406",
     .span = "169",
     .position = {"0", "21", "-808"},
     .orientation = {"0", "0", "-90"},
     .curves = {"SPITFIRE", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "50", "0.25", "0.25"},
     .slip = {"1", "100"}},
};

// With the first number read as a length and the sixth as the centre in z, the sections join end
// to end: -183 - 132.5 and -448 + 132.5 both give -315.5, and the next pair meets at -580.5.
// Changing one length or centre therefore opens a gap or an overlap unless its neighbour moves
// too.
constexpr CylinderValues kSpitfireCylinders[] = {
    {{"265", "90", "115", "0", "-15", "-183", "0", "0", "0"}},
    {{"265", "85", "140", "0", "-5", "-448", "0", "0", "0"}},
    {{"275", "55", "93", "0", "1", "-718", "0", "0", "0"}},
};

// The two leg devices have to be built before the port and starboard gear contacts, which
// AddGearContact binds to them.
constexpr DeviceValues kSpitfireDevices[] = {
    {.v = {"2", "0", "4", "0.5", "0.20", "-0.25", "0.1", "2", "55", "306", "304", "63"},
     .animation = "flaps",
     .rangeStart = "16384",
     .rangeEnd = "-16384"},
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

// No positions are given, since AddGearContact takes the geometry from the launcher of each
// identifier and builds nothing without it. Only the port contact carries the undercarriage key;
// "nullkey" gives the others none.
constexpr GearValues kSpitfireGear[] = {
    {.ident = "port",
     .stiffness = "33333",
     .damping = "333330",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "2500",
     .key = "updown",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "stbd",
     .stiffness = "33333",
     .damping = "333330",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "2500",
     .key = "nullkey",
     .gear = "gear",
     .min = "0",
     .max = "255"},
    {.ident = "tail",
     .stiffness = "7000",
     .damping = "70000",
     .rollres = "0.05",
     .friction = "0.4",
     .brakePower = "0",
     .key = "nullkey",
     .gear = "void",
     .min = "0",
     .max = "255"},
};

// SlipstreamRudder takes its number from the variant, 250 or 950. ContrailDuration also scales the
// buffet in cloud, so changing it alters both.
constexpr DataValue kSpitfireData[] = {
    {.key = "FuelCockType", .value = "1"},   {.key = "SlipstreamRudder", .fromVariant = true},
    {.key = "ControlForce", .value = "100"}, {.key = "BuffetForce", .value = "100"},
    {.key = "PowerBoost", .value = "1.5"},   {.key = "ContrailDuration", .value = "1.0"},
};

// Keys have to be ones SetGain knows, though their case does not matter.
constexpr GainValue kSpitfireGains[] = {
    {.key = "pitchmodifier", .file = "1e5"}, {.key = "turnmodifier", .file = "1e5"},
    {.key = "aoamodifier", .file = "1e6"},   {.key = "MaxElevatorForTightTurn", .file = "20000"},
    {.key = "rollmodifier", .file = "5e4"},  {.key = "MaxAileron", .file = "32767"},
    {.key = "yawmodifier", .file = "1e9"},   {.key = "maxdeltaforclosework", .file = "0.1"},
    {.key = "lastdeltapitch", .file = "0"},  {.key = "deltapitchsum", .file = "0"},
    {.key = "deltarollsum", .file = "0"},    {.key = "deltayawsum", .file = "0"},
};

}  // namespace

// Both Spitfire rows of the plane table point to this one object, so an edit here reaches versions
// 1 and 2 alike; what differs between them belongs in kSpitfireVariants.
const AcmValues& Spitfire() {
  // Static because the plane table keeps its address after the call. The wing's angles are in
  // degrees and fit the SPITFIRE Cl curve, which is in radians: 10 is 0.1745, its first point, 15
  // is 0.2618, its peak of 0.985, and 17.5 is 0.3054, where lift has dropped to 0.8. Change the
  // curve and these limits together.
  static constexpr AcmValues values{
      .name = "Spitfire",
      .model = {.pitch = "2152", .height = "180", .cog = "-245", .eye = EyeSetting::SPITFIRE},
      .engines = kSpitfireEngines,
      .mainPlane =
          {
              .size = {"67200", "242", "280", "44800", "183", "280"},
              .full = true,
              .position = {"128", "-65", "-235", "368", "-43", "-235"},
              .orientation = {"2.0", "0", "6.0", "2.0", "0", "6.0"},
              .dragPolar = {"0.021696", "0.061718"},
              .curves = {"SPITFIRE", "Cl", "Cd", "MCd0", "MK", "Cm"},
              .buffetAoa0 = "10.0",
              .buffetAoa1 = "17.5",
              .buffetM0 = "1",
              .buffetM1 = "1",
              .acmMaxAoa = "15.0",
              .control = {"aileron", "20", "0.33", "0.45"},
          },
      .surfaces = kSpitfireSurfaces,
      .cylinders = kSpitfireCylinders,
      .devices = kSpitfireDevices,
      .gear = kSpitfireGear,
      .anims = kSingleEngineAnims,
      .trim = {"8100", "0", "4096"},
      .inertias = {"14701", "23596", "9943"},
      .fuelCocks = {{false, false, false, false},
                    {true, false, false, false},
                    {false, true, false, false},
                    {true, true, false, false}},
      .data = kSpitfireData,
      .gains = kSpitfireGains,
      .variants = kSpitfireVariants,
  };
  return values;
}

}  // namespace builtin_models
