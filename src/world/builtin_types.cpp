#include "world/builtin_types.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The figures an aircraft record is built from; the height tables follow from them.
struct AircraftFigures {
  ReferenceType index;
  SLong nationality;  // 1 RAF, 2 Luftwaffe
  SLong statbin;      // place among its side's types
  UByte engines;
  UByte crew;
  UByte
      flight_size;  // aircraft in a flight: three-aircraft vics and Ketten, four-aircraft Schwarme
  UByte max_flights;
  double empty_kg;
  double tanks_kg[4];
  double sea_level_kmh;
  double max_kmh;
  double max_at_m;  // full-throttle height
  double cruise_kmh;
  double stall_kmh;
  double landing_kmh;
  double dive_kmh;
  double climb_ms;   // initial rate of climb
  double climb_kmh;  // best climbing speed
  double service_ceiling_m;
  double absolute_ceiling_m;
  double roll_dps;
  double pitch_dps;
  SLong max_rpm;
  UByte guns;
  UWord rounds_per_minute;
  double muzzle_ms;
  SLong aerobatic;  // 0 bomber, 1 flown by the simple executor, 2 fighter
  SLong role;       // 1 bomber
  UByte large;
  UByte retractable;
  UByte engine_cutout;  // float carburettor: the engine cuts under negative g
  SLong playable;
  SLong cockpit;
  double deck_deg;  // attitude at rest on the ground
  double accel_ms2;
  double turn_radius_m;
  double turn_rate_rad_s;
  SLong damage;
};

// Published 1940 performance and loading figures for each type (manufacturers' and test
// establishments' data for the marks in service in the summer of 1940), rounded; the tanks are
// the normal internal fuel in kilograms of petrol.
constexpr AircraftFigures kAircraft[] = {
    // Spitfire Mk I with two-pitch or constant-speed airscrew, eight Browning .303
    {PT_Spitfire1A,
     1,
     0,
     1,
     1,
     3,
     4,
     2180,
     {158, 120, 0, 0},
     470,
     571,
     5800,
     338,
     126,
     135,
     724,
     12.9,
     298,
     9720,
     10360,
     90,
     40,
     3000,
     8,
     1150,
     744,
     2,
     0,
     0,
     1,
     1,
     1,
     1,
     12,
     3.6,
     220,
     0.33,
     100},
    // Spitfire Mk IB: two 20 mm Hispano cannon, slightly heavier and slower
    {PT_Spitfire1B,
     1,
     1,
     1,
     1,
     3,
     4,
     2230,
     {158, 120, 0, 0},
     465,
     563,
     5800,
     335,
     128,
     137,
     724,
     12.5,
     298,
     9600,
     10200,
     88,
     39,
     3000,
     2,
     650,
     880,
     2,
     0,
     0,
     1,
     1,
     1,
     1,
     12,
     3.5,
     225,
     0.32,
     105},
    // Hurricane Mk I, de Havilland two-pitch airscrew
    {PT_Hurricane1A,
     1,
     2,
     1,
     1,
     3,
     4,
     2120,
     {113, 113, 92, 0},
     430,
     521,
     5800,
     335,
     129,
     135,
     628,
     12.7,
     282,
     10360,
     10970,
     75,
     35,
     3000,
     8,
     1150,
     744,
     2,
     0,
     0,
     1,
     1,
     1,
     2,
     12,
     3.4,
     200,
     0.34,
     110},
    // Hurricane Mk I with Rotol constant-speed airscrew
    {PT_Hurricane1B,
     1,
     3,
     1,
     1,
     3,
     4,
     2150,
     {113, 113, 92, 0},
     440,
     528,
     6100,
     340,
     129,
     135,
     628,
     14.1,
     282,
     10430,
     11000,
     75,
     35,
     3000,
     8,
     1150,
     744,
     2,
     0,
     0,
     1,
     1,
     1,
     2,
     12,
     3.6,
     200,
     0.34,
     110},
    // Boulton Paul Defiant Mk I, four-gun dorsal turret
    {PT_Defiant, 1,    4,    1,   2,    3,   4,    2760, {170, 170, 0, 0},
     400,        489,  5180, 418, 135,  140, 644,  9.7,  265,
     9250,       9700, 60,   30,  3000, 4,   1150, 744,  1,
     0,          0,    1,    1,   0,    0,   12,   2.8,  260,
     0.25,       120},
    // Bristol Blenheim Mk IV
    {PT_Blenheim, 1,    5,    2,   3,    3,   4,    4440, {383, 383, 382, 382},
     370,         428,  3600, 320, 145,  150, 547,  7.6,  260,
     8310,        8800, 45,   20,  2750, 2,   1150, 744,  0,
     1,           1,    1,    1,   0,    0,   10,   2.2,  350,
     0.18,        200},
    // Messerschmitt Bf 109 E-4, DB 601A, two MG 17 and two MG FF
    {PT_Bf109E4, 2,   0,    1,   1,     4,     3,   2010, {288, 0, 0, 0}, 467, 560,  4440, 420, 140,
     150,        750, 15.3, 270, 10500, 11000, 85,  40,   2400,           4,   1200, 755,  2,   0,
     0,          1,   0,    1,   3,     12,    3.8, 230,  0.31,           100},
    // Messerschmitt Bf 110 C-4
    {PT_Bf110C4, 2,     1,    2,   2,    4,   3,    5200, {228, 228, 229, 229},
     470,        560,   7000, 400, 150,  160, 700,  11.0, 290,
     10000,      10500, 50,   25,  2400, 6,   1200, 755,  2,
     0,          0,     1,    0,   1,    4,   11,   3.0,  330,
     0.24,       180},
    // Junkers Ju 87 B-2, Jumo 211Da, fixed undercarriage
    {PT_Ju87B2, 2,    2,    1,   2,    3,   3,    2760, {173, 173, 0, 0},
     340,       390,  4400, 290, 120,  125, 600,  5.2,  215,
     8200,      8500, 50,   25,  2300, 2,   1200, 755,  1,
     1,         0,    0,    0,   1,    5,   12,   2.2,  200,
     0.22,      140},
    // Dornier Do 17 Z-2
    {PT_Do17, 2,    3,    2,   4,    3,   3,    5210, {278, 278, 277, 277},
     340,     410,  4000, 300, 135,  140, 520,  5.5,  230,
     8200,    8600, 35,   15,  2500, 4,   1050, 755,  0,
     1,       1,    1,    0,   0,    0,   11,   1.8,  400,
     0.16,    250},
    // Junkers Ju 88 A-1
    {PT_Ju88, 2,    4,    2,   4,    3,   3,    7050, {302, 302, 303, 303},
     390,     470,  5300, 370, 150,  155, 650,  6.5,  260,
     8200,    8800, 40,   18,  2400, 3,   1050, 755,  0,
     1,       1,    1,    0,   0,    0,   11,   2.0,  420,
     0.17,    280},
    // Heinkel He 111 H-3
    {PT_He111, 2,    5,    2,   5,    3,   3,    8680, {620, 620, 620, 620},
     330,      405,  6000, 310, 140,  145, 500,  4.0,  220,
     8390,     8800, 30,   12,  2400, 5,   1050, 755,  0,
     1,        1,    1,    0,   0,    0,   11,   1.5,  450,
     0.14,     300},
    // Heinkel He 59 B-2 floatplane, air-sea rescue
    {PT_He59, 2,    6,  2,   4,    1,   1,    5000, {700, 700, 0, 0},
     220,     220,  0,  185, 100,  105, 350,  3.0,  160,
     3500,    4000, 20, 10,  1600, 3,   1050, 755,  0,
     2,       1,    0,  0,   0,    0,   3,    1.0,  350,
     0.12,    220},
};

struct GroundFigures {
  ReferenceType index;
  double empty_kg;
  double fuel_kg;
  double max_kmh;
  double cruise_kmh;
  double climb_kmh;  // speed up the steepest slope it takes
  double climb_deg;  // that slope
  double downhill_kmh;
  double accel_ms2;
  double turn_dps;
  double turn_radius_m;
};

// Published 1940 figures for a representative vehicle of each kind, rounded: a Bedford OY
// 3-ton lorry, a Matilda II infantry tank, a laden infantryman on foot, an LMS class 5 4-6-0
// locomotive with tender, and a coaster of about 1000 tons.
constexpr GroundFigures kGround[] = {
    {PT_Truck, 3400, 110, 65, 50, 20, 17, 75, 0.8, 25, 9},
    {PT_Tank, 26900, 160, 24, 15, 8, 25, 28, 0.3, 15, 5},
    {PT_Troop, 90, 0, 8, 5, 3, 30, 9, 0.5, 90, 1},
    {PT_Train, 126000, 9000, 100, 60, 40, 1, 110, 0.15, 2, 200},
    {PT_TransportShip, 1500000, 60000, 19, 17, 17, 1, 19, 0.05, 3, 150},
};

SLong Round(double v) {
  return static_cast<SLong>(std::lround(v));
}

SWord DegreesToAngle(double deg) {
  return static_cast<SWord>(Round(deg * 65536.0 / 360.0));
}

void BuildAircraft(const AircraftFigures& f, BuiltInTypeRecord& r) {
  r.aircraft = true;
  r.WeightEmpty = Round(f.empty_kg);
  r.MaxIntFuel = 0;
  for (int i = 0; i < 4; ++i) {
    r.FuelTankCap[i] = Round(f.tanks_kg[i]);
    r.MaxIntFuel += r.FuelTankCap[i];
  }
  // Single tanks on the centre line, pairs in the wing roots.
  if (r.FuelTankCap[2] != 0) {
    r.FuelTankXPos[0] = -150;
    r.FuelTankXPos[1] = 150;
    r.FuelTankXPos[2] = -350;
    r.FuelTankXPos[3] = 350;
  } else if (r.FuelTankCap[1] != 0 && f.engines == 2) {
    r.FuelTankXPos[0] = -200;
    r.FuelTankXPos[1] = 200;
  }
  r.Statbin = f.statbin;

  r.Maxvel = KmhToVel(f.max_kmh);
  r.Minvel = KmhToVel(f.stall_kmh);
  r.Cruisevel = KmhToVel(f.cruise_kmh);
  r.BestClimbVel = KmhToVel(f.climb_kmh);
  const double climb_rad = std::asin(f.climb_ms / (f.climb_kmh / 3.6));
  r.BestClimbPitch = static_cast<SWord>(Round(climb_rad * 32768.0 / std::numbers::pi));
  r.MaxDiveVel = KmhToVel(f.dive_kmh);
  r.MaxAccel = Round(f.accel_ms2 * 1000.0);
  r.TurnPercs = static_cast<SWord>(DegreesPerSecond(f.turn_rate_rad_s * 180.0 / std::numbers::pi));
  r.RadiusTurn = MetresToCm(f.turn_radius_m);

  r.GunFrequency = f.rounds_per_minute;
  r.NoGuns = f.guns;
  r.MuzzleVelocity = Round(f.muzzle_ms * 10000.0);
  r.AerobaticFactor = f.aerobatic;
  r.DeckAngle = DegreesToAngle(f.deck_deg);
  r.MaxRollRate = DegreesPerSecond(f.roll_dps);
  r.MaxPitchRate = DegreesPerSecond(f.pitch_dps);
  r.LandingSpeed = KmhToVel(f.landing_kmh);
  r.MaxRPM = f.max_rpm;
  r.MinRPM = f.max_rpm / 5;
  r.FreeRPM = f.max_rpm * 2 / 5;
  r.MaxDiveRPM = f.max_rpm * 23 / 20;
  r.Damage = f.damage;
  r.FightCeiling = MetresToCm(f.service_ceiling_m);
  r.AbsCeiling = MetresToCm(f.absolute_ceiling_m);
  r.MaxTurnRateAoaSL = f.turn_rate_rad_s;
  r.RoleType = f.role;
  r.IsLarge = f.large;
  r.EngineCutout = f.engine_cutout;

  r.NumEngines = f.engines;
  r.NumPilots = f.crew;
  r.NumACinFlight = f.flight_size;
  r.MaxFlights = f.max_flights;
  r.RetractableGear = f.retractable;
  r.Playable = f.playable;
  r.Nationality = f.nationality;
  r.Cockpit = f.cockpit;

  // Level speed rises to its maximum at the full-throttle height, then falls to the best
  // climbing speed (true airspeed) at the absolute ceiling and stays there above it; every
  // entry stays above zero, as the climb model divides by it.
  const double ceiling_kmh = std::min(f.max_kmh, f.climb_kmh * 1.4);
  for (int k = 0; k < kHeightSteps; ++k) {
    const double h = 1000.0 * k;
    double v;
    if (h <= f.max_at_m && f.max_at_m > 0) {
      v = f.sea_level_kmh + (f.max_kmh - f.sea_level_kmh) * h / f.max_at_m;
    } else if (h < f.absolute_ceiling_m) {
      v = f.max_kmh +
          (ceiling_kmh - f.max_kmh) * (h - f.max_at_m) / (f.absolute_ceiling_m - f.max_at_m);
    } else {
      v = ceiling_kmh;
    }
    r.MaxVelsl[k] = KmhToVel(v);
    // The climbing speed is an indicated one: its true speed grows with height.
    r.BestClimbSpeed[k] = std::min(KmhToVel(f.climb_kmh * std::exp(h / 19000.0)), r.MaxVelsl[k]);
    const double left = 1.0 - h / f.absolute_ceiling_m;
    r.BestClimbAng[k] = left > 0 ? Round(r.BestClimbPitch * left) : 0;
  }
  // An indicated limit in the thinner air allows a higher true speed until compressibility
  // takes over.
  r.MaxvelDive_0km = KmhToVel(f.dive_kmh);
  r.MaxvelDive_11km = KmhToVel(f.dive_kmh * 1.15);
  r.MaxvelDive_20km = KmhToVel(f.dive_kmh);

  if (f.index == PT_Bf109E4) {
    // The Emil's cramped, heavily framed canopy.
    r.MaxHeadLeftRightOpen = 32000;
    r.MaxHeadLeftRightClosed = 13500;
    r.MaxHeadUp = 3600;
    r.MaxHeadDown = -10000;
    r.MaxHeadForward = 20000;
    r.MaxHeadBackward = -25000;
  }
}

void BuildGround(const GroundFigures& f, BuiltInTypeRecord& r) {
  r.aircraft = false;
  r.WeightEmpty = Round(f.empty_kg);
  r.MaxIntFuel = Round(f.fuel_kg);
  r.FuelTankCap[0] = r.MaxIntFuel;
  r.Statbin = f.index - PT_FIRST_GROUND;
  r.Maxvel = KmhToVel(f.max_kmh);
  r.Minvel = 0;
  r.Cruisevel = KmhToVel(f.cruise_kmh);
  r.BestClimbVel = KmhToVel(f.climb_kmh);
  r.BestClimbPitch = DegreesToAngle(f.climb_deg);
  r.MaxDiveVel = KmhToVel(f.downhill_kmh);
  r.MaxAccel = Round(f.accel_ms2 * 1000.0);
  r.TurnPercs = static_cast<SWord>(DegreesPerSecond(f.turn_dps));
  r.RadiusTurn = MetresToCm(f.turn_radius_m);
}

std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> BuildAll() {
  std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> all{};
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) all[i].name = ReferenceTypeName(i);
  for (const AircraftFigures& f : kAircraft) BuildAircraft(f, all[f.index]);
  for (const GroundFigures& f : kGround) BuildGround(f, all[f.index]);
  return all;
}

}  // namespace

const BuiltInTypeRecord* BuiltInTypeRecords(int index) {
  // Built on first use, so that no other static initialiser can see it half made.
  static const std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> records = BuildAll();
  if (index < 0 || index >= PT_REFERENCE_COUNT) return nullptr;
  return &records[index];
}
