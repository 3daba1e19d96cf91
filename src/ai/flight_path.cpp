#include "ai/flight_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/combat_tests.h"
#include "ai/damage_assessment.h"
#include "world/flight_model_record.h"
#include "world/flying_factor.h"
#include "world/plane_type_flags.h"
#include "world/sim_thread.h"
#include "world/vehicle_types.h"

#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"

namespace ai {

namespace {

// The model's air density (AmbDensity) at sea level.
constexpr double kSeaLevelDensity = 0.0001225;
// From this range on the guns take no lead.
constexpr double kNoLeadRange = 100001.0;
// The drop of a round over its time of flight, squared.
constexpr double kBulletDrop = 5000000.0;

}  // namespace

void EndToTransition(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_TRANSITION;
  aircraft.ai.ManStep = 0;
}

void EndToSelect(AirStruc& aircraft) {
  aircraft.ai.manoeuvre = MANOEUVRE_SELECT;
}

void TimedEnd(AirStruc& aircraft) {
  if (ManoeuvreTimeLeft(aircraft) <= 0) EndToTransition(aircraft);
}

SLong CombatPitchRate(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr) return 0;
  if (type->AerobaticClass() == 0) return type->MaxPitchRate();
  const double s = FlyingFactor(aircraft) / 255.0;
  // A standing aircraft counts as moving at the smallest speed.
  const double v = aircraft.vel_ > 0 ? static_cast<double>(aircraft.vel_) : 1.0;
  const double glimit = 7.161e9 * s / v;
  double k = 8192.0;
  switch (PlaneType(aircraft, QAVET_MaxPitchRate)) {
    case 17:
      k = 5278.0;
      break;  // Defiant
    case 23:
      k = 7462.0;
      break;  // Bf 109
    case 24:
      k = 7280.0;
      break;  // Bf 110
    case 25:
      k = 8372.0;
      break;  // Spitfire
    case 32:
      k = 5096.0;
      break;  // Ju 87
    case 44:
      k = 7098.0;
      break;  // Hurricane
    default:
      break;
  }
  // Without a model the air is taken at sea level.
  const double density =
      aircraft.fly.pModel != nullptr ? aircraft.fly.pModel->AmbDensity : kSeaLevelDensity;
  double rate = glimit;
  if (type->Maxvel() > 0) {
    rate = std::min(s * k * v * density / (type->Maxvel() * kSeaLevelDensity), glimit);
  }
  if (aircraft.fly.numinsag == 0) rate *= 1.0 - WingDamageSum(aircraft) / 1024.0;
  if (!std::isfinite(rate) || rate <= 0.0) return 0;
  if (rate >= static_cast<double>(std::numeric_limits<SLong>::max())) {
    return std::numeric_limits<SLong>::max();
  }
  return static_cast<SLong>(rate);
}

Coords3D LeadOffset(const AirStruc& aircraft, const item& target) {
  const double range = Intercept().range;
  if (range >= kNoLeadRange) return {};
  const double dt = FrameTime();
  SLong tvx = 0, tvy = 0, tvz = 0, tv = 0;
  bool moved = false;
  if (target.Status.size >= MOVINGSIZE) {
    const auto& m = static_cast<const MovingItem&>(target);
    tvx = m.vel_x;
    tvy = m.vel_y;
    tvz = m.vel_z;
    tv = m.vel_;
  }
  if (target.Status.size == AIRSTRUCSIZE) moved = static_cast<const AirStruc&>(target).ai.moved;
  // The distance the round has to cover, as of the next move of both.
  double w = range - dt * aircraft.vel_ * 0.0001;
  if (!moved) w += dt * tv * 0.0001;
  const double own = aircraft.vel_ > 0 ? static_cast<double>(aircraft.vel_) : 1.0;
  // The target's speed along the aircraft's flight path.
  const double along =
      (static_cast<double>(aircraft.vel_x) * tvx + static_cast<double>(aircraft.vel_y) * tvy +
       static_cast<double>(aircraft.vel_z) * tvz) /
      own;
  const SLong muzzle = aircraft.classtype != nullptr ? aircraft.classtype->MuzzleVelocity() : 0;
  const double closing = muzzle + static_cast<double>(aircraft.vel_) - along;
  if (closing == 0.0) return {};
  const double b = w / closing;
  const double dx = tvx * b;
  const double dy = tvy * b + kBulletDrop * b * b;
  const double dz = tvz * b;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return {};
  auto clamp = [](double x) {
    constexpr double kMax = std::numeric_limits<SLong>::max();
    return static_cast<SLong>(std::clamp(x, -kMax, kMax));
  };
  return {clamp(dx), clamp(dy), clamp(dz)};
}

}  // namespace ai
