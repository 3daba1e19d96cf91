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
  // Aircraft in a flight: three-aircraft vics and Ketten, four-aircraft Schwarme.
  UByte flight_size;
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
// clang-format off
constexpr AircraftFigures kAircraft[] = {
    // Spitfire Mk I with two-pitch or constant-speed airscrew, eight Browning .303
    {.index = PT_Spitfire1A, .nationality = 1, .statbin = 0, .engines = 1, .crew = 1,
     .flight_size = 3, .max_flights = 4, .empty_kg = 2180, .tanks_kg = {158, 120, 0, 0},
     .sea_level_kmh = 470, .max_kmh = 571, .max_at_m = 5800, .cruise_kmh = 338, .stall_kmh = 126,
     .landing_kmh = 135, .dive_kmh = 724, .climb_ms = 12.9, .climb_kmh = 298,
     .service_ceiling_m = 9720, .absolute_ceiling_m = 10360, .roll_dps = 90, .pitch_dps = 40,
     .max_rpm = 3000, .guns = 8, .rounds_per_minute = 1150, .muzzle_ms = 744, .aerobatic = 2,
     .role = 0, .large = 0, .retractable = 1, .engine_cutout = 1, .playable = 1, .cockpit = 1,
     .deck_deg = 12, .accel_ms2 = 3.6, .turn_radius_m = 220, .turn_rate_rad_s = 0.33,
     .damage = 100},
    // Spitfire Mk IB: two 20 mm Hispano cannon, slightly heavier and slower
    {.index = PT_Spitfire1B, .nationality = 1, .statbin = 1, .engines = 1, .crew = 1,
     .flight_size = 3, .max_flights = 4, .empty_kg = 2230, .tanks_kg = {158, 120, 0, 0},
     .sea_level_kmh = 465, .max_kmh = 563, .max_at_m = 5800, .cruise_kmh = 335, .stall_kmh = 128,
     .landing_kmh = 137, .dive_kmh = 724, .climb_ms = 12.5, .climb_kmh = 298,
     .service_ceiling_m = 9600, .absolute_ceiling_m = 10200, .roll_dps = 88, .pitch_dps = 39,
     .max_rpm = 3000, .guns = 2, .rounds_per_minute = 650, .muzzle_ms = 880, .aerobatic = 2,
     .role = 0, .large = 0, .retractable = 1, .engine_cutout = 1, .playable = 1, .cockpit = 1,
     .deck_deg = 12, .accel_ms2 = 3.5, .turn_radius_m = 225, .turn_rate_rad_s = 0.32,
     .damage = 105},
    // Hurricane Mk I, de Havilland two-pitch airscrew
    {.index = PT_Hurricane1A, .nationality = 1, .statbin = 2, .engines = 1, .crew = 1,
     .flight_size = 3, .max_flights = 4, .empty_kg = 2120, .tanks_kg = {113, 113, 92, 0},
     .sea_level_kmh = 430, .max_kmh = 521, .max_at_m = 5800, .cruise_kmh = 335, .stall_kmh = 129,
     .landing_kmh = 135, .dive_kmh = 628, .climb_ms = 12.7, .climb_kmh = 282,
     .service_ceiling_m = 10360, .absolute_ceiling_m = 10970, .roll_dps = 75, .pitch_dps = 35,
     .max_rpm = 3000, .guns = 8, .rounds_per_minute = 1150, .muzzle_ms = 744, .aerobatic = 2,
     .role = 0, .large = 0, .retractable = 1, .engine_cutout = 1, .playable = 1, .cockpit = 2,
     .deck_deg = 12, .accel_ms2 = 3.4, .turn_radius_m = 200, .turn_rate_rad_s = 0.34,
     .damage = 110},
    // Hurricane Mk I with Rotol constant-speed airscrew
    {.index = PT_Hurricane1B, .nationality = 1, .statbin = 3, .engines = 1, .crew = 1,
     .flight_size = 3, .max_flights = 4, .empty_kg = 2150, .tanks_kg = {113, 113, 92, 0},
     .sea_level_kmh = 440, .max_kmh = 528, .max_at_m = 6100, .cruise_kmh = 340, .stall_kmh = 129,
     .landing_kmh = 135, .dive_kmh = 628, .climb_ms = 14.1, .climb_kmh = 282,
     .service_ceiling_m = 10430, .absolute_ceiling_m = 11000, .roll_dps = 75, .pitch_dps = 35,
     .max_rpm = 3000, .guns = 8, .rounds_per_minute = 1150, .muzzle_ms = 744, .aerobatic = 2,
     .role = 0, .large = 0, .retractable = 1, .engine_cutout = 1, .playable = 1, .cockpit = 2,
     .deck_deg = 12, .accel_ms2 = 3.6, .turn_radius_m = 200, .turn_rate_rad_s = 0.34,
     .damage = 110},
    // Boulton Paul Defiant Mk I, four-gun dorsal turret
    {.index = PT_Defiant, .nationality = 1, .statbin = 4, .engines = 1, .crew = 2, .flight_size = 3,
     .max_flights = 4, .empty_kg = 2760, .tanks_kg = {170, 170, 0, 0}, .sea_level_kmh = 400,
     .max_kmh = 489, .max_at_m = 5180, .cruise_kmh = 418, .stall_kmh = 135, .landing_kmh = 140,
     .dive_kmh = 644, .climb_ms = 9.7, .climb_kmh = 265, .service_ceiling_m = 9250,
     .absolute_ceiling_m = 9700, .roll_dps = 60, .pitch_dps = 30, .max_rpm = 3000, .guns = 4,
     .rounds_per_minute = 1150, .muzzle_ms = 744, .aerobatic = 1, .role = 0, .large = 0,
     .retractable = 1, .engine_cutout = 1, .playable = 0, .cockpit = 0, .deck_deg = 12,
     .accel_ms2 = 2.8, .turn_radius_m = 260, .turn_rate_rad_s = 0.25, .damage = 120},
    // Bristol Blenheim Mk IV
    {.index = PT_Blenheim, .nationality = 1, .statbin = 5, .engines = 2, .crew = 3,
     .flight_size = 3, .max_flights = 4, .empty_kg = 4440, .tanks_kg = {383, 383, 382, 382},
     .sea_level_kmh = 370, .max_kmh = 428, .max_at_m = 3600, .cruise_kmh = 320, .stall_kmh = 145,
     .landing_kmh = 150, .dive_kmh = 547, .climb_ms = 7.6, .climb_kmh = 260,
     .service_ceiling_m = 8310, .absolute_ceiling_m = 8800, .roll_dps = 45, .pitch_dps = 20,
     .max_rpm = 2750, .guns = 2, .rounds_per_minute = 1150, .muzzle_ms = 744, .aerobatic = 0,
     .role = 1, .large = 1, .retractable = 1, .engine_cutout = 1, .playable = 0, .cockpit = 0,
     .deck_deg = 10, .accel_ms2 = 2.2, .turn_radius_m = 350, .turn_rate_rad_s = 0.18,
     .damage = 200},
    // Messerschmitt Bf 109 E-4, DB 601A, two MG 17 and two MG FF
    {.index = PT_Bf109E4, .nationality = 2, .statbin = 0, .engines = 1, .crew = 1, .flight_size = 4,
     .max_flights = 3, .empty_kg = 2010, .tanks_kg = {288, 0, 0, 0}, .sea_level_kmh = 467,
     .max_kmh = 560, .max_at_m = 4440, .cruise_kmh = 420, .stall_kmh = 140, .landing_kmh = 150,
     .dive_kmh = 750, .climb_ms = 15.3, .climb_kmh = 270, .service_ceiling_m = 10500,
     .absolute_ceiling_m = 11000, .roll_dps = 85, .pitch_dps = 40, .max_rpm = 2400, .guns = 4,
     .rounds_per_minute = 1200, .muzzle_ms = 755, .aerobatic = 2, .role = 0, .large = 0,
     .retractable = 1, .engine_cutout = 0, .playable = 1, .cockpit = 3, .deck_deg = 12,
     .accel_ms2 = 3.8, .turn_radius_m = 230, .turn_rate_rad_s = 0.31, .damage = 100},
    // Messerschmitt Bf 110 C-4
    {.index = PT_Bf110C4, .nationality = 2, .statbin = 1, .engines = 2, .crew = 2, .flight_size = 4,
     .max_flights = 3, .empty_kg = 5200, .tanks_kg = {228, 228, 229, 229}, .sea_level_kmh = 470,
     .max_kmh = 560, .max_at_m = 7000, .cruise_kmh = 400, .stall_kmh = 150, .landing_kmh = 160,
     .dive_kmh = 700, .climb_ms = 11.0, .climb_kmh = 290, .service_ceiling_m = 10000,
     .absolute_ceiling_m = 10500, .roll_dps = 50, .pitch_dps = 25, .max_rpm = 2400, .guns = 6,
     .rounds_per_minute = 1200, .muzzle_ms = 755, .aerobatic = 2, .role = 0, .large = 0,
     .retractable = 1, .engine_cutout = 0, .playable = 1, .cockpit = 4, .deck_deg = 11,
     .accel_ms2 = 3.0, .turn_radius_m = 330, .turn_rate_rad_s = 0.24, .damage = 180},
    // Junkers Ju 87 B-2, Jumo 211Da, fixed undercarriage
    {.index = PT_Ju87B2, .nationality = 2, .statbin = 2, .engines = 1, .crew = 2, .flight_size = 3,
     .max_flights = 3, .empty_kg = 2760, .tanks_kg = {173, 173, 0, 0}, .sea_level_kmh = 340,
     .max_kmh = 390, .max_at_m = 4400, .cruise_kmh = 290, .stall_kmh = 120, .landing_kmh = 125,
     .dive_kmh = 600, .climb_ms = 5.2, .climb_kmh = 215, .service_ceiling_m = 8200,
     .absolute_ceiling_m = 8500, .roll_dps = 50, .pitch_dps = 25, .max_rpm = 2300, .guns = 2,
     .rounds_per_minute = 1200, .muzzle_ms = 755, .aerobatic = 1, .role = 1, .large = 0,
     .retractable = 0, .engine_cutout = 0, .playable = 1, .cockpit = 5, .deck_deg = 12,
     .accel_ms2 = 2.2, .turn_radius_m = 200, .turn_rate_rad_s = 0.22, .damage = 140},
    // Dornier Do 17 Z-2
    {.index = PT_Do17, .nationality = 2, .statbin = 3, .engines = 2, .crew = 4, .flight_size = 3,
     .max_flights = 3, .empty_kg = 5210, .tanks_kg = {278, 278, 277, 277}, .sea_level_kmh = 340,
     .max_kmh = 410, .max_at_m = 4000, .cruise_kmh = 300, .stall_kmh = 135, .landing_kmh = 140,
     .dive_kmh = 520, .climb_ms = 5.5, .climb_kmh = 230, .service_ceiling_m = 8200,
     .absolute_ceiling_m = 8600, .roll_dps = 35, .pitch_dps = 15, .max_rpm = 2500, .guns = 4,
     .rounds_per_minute = 1050, .muzzle_ms = 755, .aerobatic = 0, .role = 1, .large = 1,
     .retractable = 1, .engine_cutout = 0, .playable = 0, .cockpit = 0, .deck_deg = 11,
     .accel_ms2 = 1.8, .turn_radius_m = 400, .turn_rate_rad_s = 0.16, .damage = 250},
    // Junkers Ju 88 A-1
    {.index = PT_Ju88, .nationality = 2, .statbin = 4, .engines = 2, .crew = 4, .flight_size = 3,
     .max_flights = 3, .empty_kg = 7050, .tanks_kg = {302, 302, 303, 303}, .sea_level_kmh = 390,
     .max_kmh = 470, .max_at_m = 5300, .cruise_kmh = 370, .stall_kmh = 150, .landing_kmh = 155,
     .dive_kmh = 650, .climb_ms = 6.5, .climb_kmh = 260, .service_ceiling_m = 8200,
     .absolute_ceiling_m = 8800, .roll_dps = 40, .pitch_dps = 18, .max_rpm = 2400, .guns = 3,
     .rounds_per_minute = 1050, .muzzle_ms = 755, .aerobatic = 0, .role = 1, .large = 1,
     .retractable = 1, .engine_cutout = 0, .playable = 0, .cockpit = 0, .deck_deg = 11,
     .accel_ms2 = 2.0, .turn_radius_m = 420, .turn_rate_rad_s = 0.17, .damage = 280},
    // Heinkel He 111 H-3
    {.index = PT_He111, .nationality = 2, .statbin = 5, .engines = 2, .crew = 5, .flight_size = 3,
     .max_flights = 3, .empty_kg = 8680, .tanks_kg = {620, 620, 620, 620}, .sea_level_kmh = 330,
     .max_kmh = 405, .max_at_m = 6000, .cruise_kmh = 310, .stall_kmh = 140, .landing_kmh = 145,
     .dive_kmh = 500, .climb_ms = 4.0, .climb_kmh = 220, .service_ceiling_m = 8390,
     .absolute_ceiling_m = 8800, .roll_dps = 30, .pitch_dps = 12, .max_rpm = 2400, .guns = 5,
     .rounds_per_minute = 1050, .muzzle_ms = 755, .aerobatic = 0, .role = 1, .large = 1,
     .retractable = 1, .engine_cutout = 0, .playable = 0, .cockpit = 0, .deck_deg = 11,
     .accel_ms2 = 1.5, .turn_radius_m = 450, .turn_rate_rad_s = 0.14, .damage = 300},
    // Heinkel He 59 B-2 floatplane, air-sea rescue
    {.index = PT_He59, .nationality = 2, .statbin = 6, .engines = 2, .crew = 4, .flight_size = 1,
     .max_flights = 1, .empty_kg = 5000, .tanks_kg = {700, 700, 0, 0}, .sea_level_kmh = 220,
     .max_kmh = 220, .max_at_m = 0, .cruise_kmh = 185, .stall_kmh = 100, .landing_kmh = 105,
     .dive_kmh = 350, .climb_ms = 3.0, .climb_kmh = 160, .service_ceiling_m = 3500,
     .absolute_ceiling_m = 4000, .roll_dps = 20, .pitch_dps = 10, .max_rpm = 1600, .guns = 3,
     .rounds_per_minute = 1050, .muzzle_ms = 755, .aerobatic = 0, .role = 2, .large = 1,
     .retractable = 0, .engine_cutout = 0, .playable = 0, .cockpit = 0, .deck_deg = 3,
     .accel_ms2 = 1.0, .turn_radius_m = 350, .turn_rate_rad_s = 0.12, .damage = 220},
};
// clang-format on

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

// The types weigh in units of 10 g: the flight model's mass unit, which the empty weight and
// the fuel (in thousandths of it) are added into as they stand.
SLong KgToWeight(double kg) {
  return Round(kg * 100.0);
}

SWord DegreesToAngle(double deg) {
  return static_cast<SWord>(Round(deg * 65536.0 / 360.0));
}

// The cockpit, view and crew values every aircraft starts from before its own figures.
// The sound samples of a side's aircraft: the engine loops (the sample itself in the cockpit,
// the next one outside) among the looping samples, the start loop, and the guns' shots.
void SetPlaneSounds(SimplePlaneFields& p, SLong nationality) {
  const bool raf = nationality == 1;
  p.EngineSnd = raf ? 0x738B : 0x738F;
  p.EngineSubSnd = raf ? 0x738D : 0x7391;
  p.EngineStartSnd = 0x7393;
  constexpr SLong kRafGuns[5] = {0x7320, 0x7322, 0x7323, 0x7325, 0x7326};
  constexpr SLong kLuftwaffeGuns[5] = {0x7328, 0x7329, 0x732B, 0x732C, 0x732E};
  for (int i = 0; i < 5; ++i) p.GunSnd[i] = raf ? kRafGuns[i] : kLuftwaffeGuns[i];
}

SimplePlaneFields PlaneBase() {
  SimplePlaneFields p;
  p.MaxHeadLeftRightOpen = 25600;
  p.MaxHeadLeftRightClosed = 25600;
  p.MaxHeadUp = 8000;
  p.MaxHeadDown = -12780;
  p.MaxHeadForward = 14040;
  p.MaxHeadBackward = -37620;
  p.MaxViewHeading = 0x6000;
  p.MaxViewPitchUp = 0x4000;
  p.MaxViewPitchDown = 50972;
  p.PanCutOffFactor = 0.25f;
  p.NearClipCockpit = 8;
  p.GunSightSize = 1;
  p.NumEngines = 1;
  p.NumPilots = 1;
  p.MaxFlights = 4;
  p.RetractableGear = 1;
  p.Nationality = 1;
  return p;
}

// The shape each aircraft type is drawn and armed with, by its role: the eight-gun fighters,
// the Bf 109 and Bf 110, the dive bomber and the bombers with their gunners and bomb bays.
SLong AircraftShape(ReferenceType index) {
  switch (index) {
    case PT_Spitfire1A:
    case PT_Hurricane1A:
      return 25;
    case PT_Spitfire1B:
    case PT_Hurricane1B:
    case PT_Defiant:
      return 44;
    case PT_Bf109E4:
      return 23;
    case PT_Bf110C4:
      return 24;
    case PT_Ju87B2:
      return 32;
    case PT_Do17:
    case PT_Blenheim:
      return 20;
    case PT_Ju88:
      return 19;
    default:
      return 22;
  }
}

// The flat silhouette drawn on the ground under an aircraft shape (the sample shapes' 80-88).
SLong AircraftShadowShape(SLong shape) {
  switch (shape) {
    case 19:
      return 80;
    case 20:
      return 81;
    case 22:
      return 82;
    case 23:
      return 83;
    case 24:
      return 84;
    case 25:
      return 85;
    case 32:
      return 86;
    case 44:
      return 87;
    default:
      return 0;
  }
}

void BuildAircraft(const AircraftFigures& f, BuiltInTypeRecord& r) {
  r.aircraft = true;
  VehicleInitFields& v = r.vehicle;
  WheeledVehicleFields& w = r.wheeled;
  SimplePlaneFields& p = r.plane;
  ComplexPlaneFields& c = r.complex;
  p = PlaneBase();
  v.WeightEmpty = KgToWeight(f.empty_kg);
  v.MaxIntFuel = 0;
  for (int i = 0; i < 4; ++i) {
    v.FuelTankCap[i] = KgToWeight(f.tanks_kg[i]);
    v.MaxIntFuel += v.FuelTankCap[i];
  }
  // Single tanks on the centre line, pairs in the wing roots.
  if (v.FuelTankCap[2] != 0) {
    v.FuelTankXPos[0] = -150;
    v.FuelTankXPos[1] = 150;
    v.FuelTankXPos[2] = -350;
    v.FuelTankXPos[3] = 350;
  } else if (v.FuelTankCap[1] != 0 && f.engines == 2) {
    v.FuelTankXPos[0] = -200;
    v.FuelTankXPos[1] = 200;
  }
  v.Statbin = f.statbin;

  w.Visible = AircraftShape(f.index);
  w.ShadowShpNo = AircraftShadowShape(w.Visible);
  w.Maxvel = world::KmhToVel(f.max_kmh);
  w.Minvel = world::KmhToVel(f.stall_kmh);
  w.Cruisevel = world::KmhToVel(f.cruise_kmh);
  w.BestClimbVel = world::KmhToVel(f.climb_kmh);
  const double climb_rad = std::asin(f.climb_ms / (f.climb_kmh / 3.6));
  w.BestClimbPitch = static_cast<SWord>(Round(climb_rad * 32768.0 / std::numbers::pi));
  w.MaxDiveVel = world::KmhToVel(f.dive_kmh);
  w.MaxAccel = Round(f.accel_ms2 * 1000.0);
  w.TurnPercs =
      static_cast<SWord>(world::DegreesPerSecond(f.turn_rate_rad_s * 180.0 / std::numbers::pi));
  w.RadiusTurn = world::MetresToCm(f.turn_radius_m);

  p.GunFrequency = f.rounds_per_minute;
  p.NoGuns = f.guns;
  p.MuzzleVelocity = Round(f.muzzle_ms * 10000.0);
  p.AerobaticFactor = f.aerobatic;
  p.DeckAngle = DegreesToAngle(f.deck_deg);
  p.MaxRollRate = world::DegreesPerSecond(f.roll_dps);
  p.MaxPitchRate = world::DegreesPerSecond(f.pitch_dps);
  p.LandingSpeed = world::KmhToVel(f.landing_kmh);
  p.MaxRPM = f.max_rpm;
  p.MinRPM = f.max_rpm / 5;
  p.FreeRPM = f.max_rpm * 2 / 5;
  p.MaxDiveRPM = f.max_rpm * 23 / 20;
  p.Damage = f.damage;
  p.FightCeiling = world::MetresToCm(f.service_ceiling_m);
  p.AbsCeiling = world::MetresToCm(f.absolute_ceiling_m);
  p.MaxTurnRateAoaSL = f.turn_rate_rad_s;
  p.RoleType = f.role;
  p.IsLarge = f.large;
  p.EngineCutout = f.engine_cutout;

  p.NumEngines = f.engines;
  p.NumPilots = f.crew;
  p.NumACinFlight = f.flight_size;
  p.MaxFlights = f.max_flights;
  p.RetractableGear = f.retractable;
  p.Playable = f.playable;
  p.Nationality = f.nationality;
  p.Cockpit = f.cockpit;
  // In a multiplayer battle the dive bomber's and the fighter-bomber's bombs come back every ten
  // seconds; the other types keep what they took off with.
  p.ClassKind = f.index == PT_Ju87B2 || f.index == PT_Bf110C4 ? 7 : 0;
  SetPlaneSounds(p, f.nationality);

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
    c.MaxVelsl[k] = world::KmhToVel(v);
    // The climbing speed is an indicated one: its true speed grows with height.
    c.BestClimbSpeed[k] =
        std::min(world::KmhToVel(f.climb_kmh * std::exp(h / 19000.0)), c.MaxVelsl[k]);
    const double left = 1.0 - h / f.absolute_ceiling_m;
    c.BestClimbAng[k] = left > 0 ? Round(w.BestClimbPitch * left) : 0;
  }
  // An indicated limit in the thinner air allows a higher true speed until compressibility
  // takes over.
  c.MaxvelDive_0km = world::KmhToVel(f.dive_kmh);
  c.MaxvelDive_11km = world::KmhToVel(f.dive_kmh * 1.15);
  c.MaxvelDive_20km = world::KmhToVel(f.dive_kmh);

  if (f.index == PT_Bf109E4) {
    // The Emil's cramped, heavily framed canopy.
    p.MaxHeadLeftRightOpen = 32000;
    p.MaxHeadLeftRightClosed = 13500;
    p.MaxHeadUp = 3600;
    p.MaxHeadDown = -10000;
    p.MaxHeadForward = 20000;
    p.MaxHeadBackward = -25000;
  }
}

void BuildGround(const GroundFigures& f, BuiltInTypeRecord& r) {
  r.aircraft = false;
  VehicleInitFields& v = r.vehicle;
  WheeledVehicleFields& w = r.wheeled;
  v.WeightEmpty = KgToWeight(f.empty_kg);
  v.MaxIntFuel = KgToWeight(f.fuel_kg);
  v.FuelTankCap[0] = v.MaxIntFuel;
  v.Statbin = f.index - PT_FIRST_GROUND;
  w.Maxvel = world::KmhToVel(f.max_kmh);
  w.Minvel = 0;
  w.Cruisevel = world::KmhToVel(f.cruise_kmh);
  w.BestClimbVel = world::KmhToVel(f.climb_kmh);
  w.BestClimbPitch = DegreesToAngle(f.climb_deg);
  w.MaxDiveVel = world::KmhToVel(f.downhill_kmh);
  w.MaxAccel = Round(f.accel_ms2 * 1000.0);
  w.TurnPercs = static_cast<SWord>(world::DegreesPerSecond(f.turn_dps));
  w.RadiusTurn = world::MetresToCm(f.turn_radius_m);
}

std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> BuildAll() {
  std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> all{};
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) all[i].name = ReferenceTypeName(i);
  for (const AircraftFigures& f : kAircraft) BuildAircraft(f, all[f.index]);
  for (const GroundFigures& f : kGround) BuildGround(f, all[f.index]);
  // The constant-speed airscrew variants: their models and their thriftier fuel use.
  all[PT_Spitfire1B].version = 2;
  all[PT_Hurricane1B].version = 2;
  return all;
}

}  // namespace

const BuiltInTypeRecord* BuiltInTypeRecords(int index) {
  // Built on first use, so that no other static initialiser can see it half made.
  static const std::array<BuiltInTypeRecord, PT_REFERENCE_COUNT> records = BuildAll();
  if (index < 0 || index >= PT_REFERENCE_COUNT) return nullptr;
  return &records[index];
}
