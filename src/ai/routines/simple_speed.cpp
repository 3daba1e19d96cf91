#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/combat/damage_assessment.h"
#include "ai/common/shared_constants.h"
#include "ai/routines/simple_routines.h"
#include "flight/engine_part.h"
#include "flight/main_plane.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace ai {

namespace {

// An aircraft without a model flies in the air of sea level (kSeaLevelDensity).
// The turn load is kept between 1 g and 9 g (m/s^2).
constexpr double kLeastLoad = 9.8;
constexpr double kMostLoad = 88.2;
// A 16-bit angle per tick in radians per centisecond, before the division by the tick.
constexpr double kAngleToRadians = 0.00009587;
// The thrust without an engine list: 7457000000 / vel_ (about 1,000 hp).
constexpr SQuad kEnginelessPower = 7457000000;
// The engines' places in the damage bytes.
constexpr int kLeftEngine = 4;
constexpr int kRightEngine = 5;
// The induced-drag factor of the stand-in wing of an aircraft without a model.
constexpr double kStandInInducedDrag = 0.06;

// The wing and engines the law reads.
struct SimplePlane {
  double area = 0.0;      // S, cm^2
  double induced = 0.0;   // k
  double zeroLift = 0.0;  // c0
  double density = 0.0;   // the model's AmbDensity (sea level without one)
  double power = 0.0;     // P, W (engine list only)
  bool engines = false;   // the model has an engine list
};

double MassOf(const AirStruc& aircraft) {
  double fuel = 0.0;
  for (SLong tank : aircraft.fly.fuel_content) fuel += tank;
  return aircraft.classtype->WeightEmpty() * 0.01 + fuel * 0.00001;
}

// The thrust at a speed, throttle and height: from the engine list's power, else 7457000000 /
// vel_ (64-bit, vel_ at least 1).
double ThrustAt(const AirStruc& aircraft, const SimplePlane& plane, SLong vel, double percent,
                double height) {
  const SLong v = std::max<SLong>(vel, 1);
  if (!plane.engines) return static_cast<double>(kEnginelessPower / v);
  const double ceiling = aircraft.classtype->AbsCeiling();
  const double a = ceiling > 0.0 ? std::clamp((ceiling - height) * 2.0 / ceiling, 0.0, 1.0) : 1.0;
  return plane.power * (percent * 1.25 - 25.0) * a / static_cast<double>(v) * 105.0;
}

// The model's engine list (the engine damage bytes take power away) and air density.
void ReadModel(const AirStruc& aircraft, const DamageBytes& damage, SimplePlane& plane) {
  const Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  if (model->AmbDensity > 0.0f) plane.density = model->AmbDensity;
  if (const Engine* first = FirstEngine(*model)) {
    // Both layouts keep the two engines after the four wing bytes.
    const int left = damage.valid ? damage.byte[kLeftEngine] : 0;
    const int right = damage.valid ? damage.byte[kRightEngine] : 0;
    plane.engines = true;
    plane.power = (255 - left) / 255.0 * first->power;
    if (const auto* second = static_cast<const Engine*>(first->next)) {
      plane.power += (255 - right) / 255.0 * second->power;
    }
  }
}

// The wing: the model's first main plane. An aircraft without one (no model, or a model the
// generator gave no main plane) gets a stand-in wing from its type: its area carries the
// aircraft's weight at Minvel at a lift coefficient of 1 (the law's lift capacity), and its
// zero-lift drag balances the full-throttle thrust in level flight at Maxvel at sea level, so
// that the speed settles near Maxvel. A type without Minvel or Maxvel gets no wing (no drag).
void ReadWing(const AirStruc& aircraft, double mass, SimplePlane& plane) {
  if (aircraft.fly.pModel != nullptr) {
    if (const MainPlane* wing = main_plane::First(*aircraft.fly.pModel)) {
      plane.area = wing->totalArea;
      plane.induced = wing->l;
      plane.zeroLift = wing->cd0;
      return;
    }
  }
  const VehicleInit& type = *aircraft.classtype;
  const double minvel = type.Minvel() * 0.0001;
  const double maxvel = type.Maxvel() * 0.0001;
  if (minvel <= 0.0 || maxvel <= 0.0) return;
  plane.area = mass * kLeastLoad / (minvel * minvel * kSeaLevelDensity * 0.5);
  plane.induced = kStandInInducedDrag;
  const double q = maxvel * maxvel * kSeaLevelDensity * 0.5 * plane.area;
  const double lift = mass * kLeastLoad;
  const double thrust = ThrustAt(aircraft, plane, type.Maxvel(), 100.0, 0.0);
  plane.zeroLift = std::max(0.0, (thrust - lift * lift * plane.induced / q) / q);
}

// The last turn rate, radians per centisecond: the model's turn-rate cell (which
// CalcRollTurnRate keeps in those units), else the heading change of the last move.
double LastTurnRate(const AirStruc& aircraft) {
  if (aircraft.fly.pModel != nullptr) return aircraft.fly.pModel->TurnRate;
  const SLong dt = FrameTime();
  if (dt <= 0) return 0.0;
  return aircraft.fly.turnstep * kAngleToRadians / dt;
}

}  // namespace

double SimpleAcceleration(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr || type->AerobaticClass() == 0 || aircraft.fly.numinsag != 0) return 0.0;
  const double m = MassOf(aircraft);
  if (!(m > 0.0)) return 0.0;
  const double h = aircraft.vel_ * 0.0001;
  double turn = LastTurnRate(aircraft);
  if (!std::isfinite(turn)) turn = 0.0;
  const double load = std::clamp(std::fabs(h * turn * 100.0), kLeastLoad, kMostLoad);
  const DamageBytes damage = ReadDamage(aircraft);
  SimplePlane plane;
  plane.density = kSeaLevelDensity;
  ReadModel(aircraft, damage, plane);
  ReadWing(aircraft, m, plane);

  const double q = h * h * plane.density * 0.5 * plane.area;
  const double lift = std::min(m * load, q);
  double drag = 0.0;
  if (q > 0.0) {
    drag = lift * lift * plane.induced / q + plane.zeroLift * q;
    const int wings =
        damage.valid ? damage.byte[0] + damage.byte[1] + damage.byte[2] + damage.byte[3] : 0;
    drag *= (wings + 1024) / 1024.0;
  }

  const double thrust =
      ThrustAt(aircraft, plane, aircraft.vel_, aircraft.fly.thrustpercent, aircraft.World.Y);

  double acc = (thrust - drag) / m;
  if (aircraft.vel_ != 0) acc -= aircraft.vel_y * 0.00098065 / h;
  return std::isfinite(acc) ? acc : 0.0;
}

void SimpleSpeedStep(AirStruc& aircraft) {
  const double step = FrameTime() * SimpleAcceleration(aircraft) * 100.0;
  constexpr double kMax = std::numeric_limits<SLong>::max();
  const double vel = std::clamp(aircraft.vel_ + std::trunc(step), -kMax, kMax);
  aircraft.vel_ = static_cast<SLong>(vel);
}

}  // namespace ai
