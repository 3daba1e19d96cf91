// The atmosphere, the wind layers and the gusts.

#include "flight/weather.h"

#include <cmath>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace {

// Holds the day's air and wind and answers what an aircraft feels at its height. Readers go
// through one current record, which is the standard day until the campaign sets its own and is
// never null. Wind is drawn once as two layers, blended by height, turned into a vector and then
// joined by a gust. The gust's vector, timer and flags live in each model, not in the weather, so
// a gust goes on from step to step. Sea-level density is derived and must be updated after its
// temperature or pressure changes.
Weather standard_day;
Weather* current = &standard_day;

constexpr double LAPSE = 2.3064e-7;         // per cm, as the model has always had it
constexpr float TROPOPAUSE = 1.1e6f;        // cm
constexpr float TROPOPAUSE_TEMP = 216.61f;  // K
constexpr double DENSITY_EXPONENT = 4.14;
constexpr double KNOTS_TO_MS = 0.514;
constexpr double WIND_BLEND_HEIGHT = 914411.0;  // cm over which the layers blend

bool Usable(float v) {
  return v > 0 && v <= 3.4e38f;  // false for NaN and infinity too
}

// A day's draw: (random x n) / 65536.
float Draw(SLong n) {
  return static_cast<float>(Math_Lib.rnd(n));
}

FVec3 LayerVector(float knots, float direction) {
  double s, c;
  // Half a turn changes where the wind comes from into where it goes: 10 knots from 270 degrees
  // gives x = +5.14 m/s.
  MathLib::SineCosine((direction + 180.0) * 3.1415927 / 180.0, s, c);
  const double k = knots * KNOTS_TO_MS;
  return {static_cast<float>(k * s), 0.0f, static_cast<float>(k * c)};
}

bool FeelsWind(const AirStruc& aircraft) {
  const Model* model = aircraft.fly.pModel;
  return &aircraft == Persons2::PlayerSeenAC || &aircraft == Persons2::PlayerGhostAC ||
         (model != nullptr && model->Controlled != 0);
}

// The forced flag must go too, or a later random gust would pass as forced and be felt with gusts
// switched off.
void EndGust(Model& model) {
  model.GustActive = 0;
  model.GustForced = 0;
  model.GustTime = 0;
  model.GustVec = FVec3{};
}

}  // namespace

namespace flight_options {
bool On(int bit) {
  return GetCampaignHooks().flightOption(bit);
}
}  // namespace flight_options

SLong Weather::GetAtmosphere(float height, float& density, float& temperature,
                             float& pressure) const {
  const float h = height > 0 ? height : 0.0f;  // NaN counts as sea level too
  // Above about 43 km the lapse would make the base negative; the air has run out there.
  float b = static_cast<float>(1.0 - h * LAPSE);
  if (b < 0) b = 0;
  // Unusable values are replaced only for this call; the record itself is mended by
  // UpdateSeaLevelDensity.
  const float seaTemp = Usable(seaLevelTemperature) ? seaLevelTemperature : STANDARD_TEMPERATURE;
  const float seaDensity = Usable(seaLevelDensity)
                               ? seaLevelDensity
                               : SeaLevelDensityOf(STANDARD_PRESSURE, STANDARD_TEMPERATURE);
  // The day's difference is added at all heights: a sea level 10 K warmer makes the air 10 K
  // warmer above the tropopause too.
  temperature = (h < TROPOPAUSE ? STANDARD_TEMPERATURE * b : TROPOPAUSE_TEMP) +
                (seaTemp - STANDARD_TEMPERATURE);
  density = MathLib::PowF(b, static_cast<float>(DENSITY_EXPONENT)) * seaDensity;
  // Needs the two results above; a standard day at sea level gives 10.1325.
  pressure = density * 287.0f * temperature;
  return 1;
}

void Weather::UpdateSeaLevelDensity() {
  if (!Usable(seaLevelTemperature)) seaLevelTemperature = STANDARD_TEMPERATURE;
  if (!Usable(seaLevelPressure)) seaLevelPressure = STANDARD_PRESSURE;
  seaLevelDensity = SeaLevelDensityOf(seaLevelPressure, seaLevelTemperature);
}

void Weather::GenerateWinds(int month) {
  const bool winter = std::abs(month - 6) >= 3;
  // The order of the four draws matters: changing it gives other winds from the same generator
  // state.
  lowWindSpeed = winter ? Draw(10) : Draw(6);
  lowWindDirection = winter ? Draw(90) + 225 : Draw(45) + 135;
  highWindSpeed = winter ? Draw(75) + 100 : Draw(45) + 80;
  highWindDirection = winter ? Draw(45) + 270 : Draw(90) + 45;
  lowWind = LayerVector(lowWindSpeed, lowWindDirection);
  highWind = LayerVector(highWindSpeed, highWindDirection);
  highLayerAltitude = 609600;
  gustDurationMin = 250;
  gustDurationMax = 500;
  gustMagnitudeMin = 0.0f;
  gustMagnitudeMax = std::fabs(gustStrength);
  // With 0 the test in ApplyWindAndGusts always passes, so a new gust begins in the step that ends
  // the last one.
  gustStartThreshold = 0;
}

void Weather::GetWindLayer(SLong height, Angles& direction, SLong& speed) const {
  direction = ANGLES_0Deg;
  speed = 0;
  if (!flight_options::On(flight_options::WIND_EFFECTS) || height > WIND_CEILING) return;
  // The layers blend over 914411 cm, so below the 30480 cm ceiling there is mostly the low
  // layer.
  const double f = height / WIND_BLEND_HEIGHT;
  const double low = lowWindDirection * 182.04;
  const double high = highWindDirection * 182.04;
  direction = static_cast<Angles>(math_lib::SaturateToLong(low + f * (high - low)));
  // One knot is 5148 units: layers of 5 and 120 knots at 30000 cm blend to about 8.8 knots, or
  // 45200.
  speed = math_lib::SaturateToLong(((1 - f) * lowWindSpeed + f * highWindSpeed) * 5148);
}

float Weather::GetWindAtAlt(SLong height, SLong& x, SLong& y, SLong& z) const {
  x = y = z = 0;
  if (!flight_options::On(flight_options::WIND_EFFECTS) || height >= WIND_CEILING) return 0.0f;
  Angles direction;
  SLong speed;
  GetWindLayer(height, direction, speed);
  if (speed == 0) return 0.0f;
  // A reference, so the clamping below changes the setting itself; the negated test also turns NaN
  // into 0.
  float& fraction = TLX_Values.Wind_Effects_Fraction;
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  double s, c;
  Math_Lib.SinCos(direction, s, c);
  // The minus sign makes the vector point where the wind goes; the fraction scales the vector but
  // not the returned speed.
  x = math_lib::SaturateToLong(-speed * s * fraction);
  z = math_lib::SaturateToLong(-speed * c * fraction);
  return static_cast<float>(speed);
}

void Weather::ApplyWindAndGusts(AirStruc& aircraft, FVec3& wind, float height) const {
  wind = FVec3{};
  Model* model = aircraft.fly.pModel;
  if (model == nullptr) return;
  // The height argument only decides whether there is wind, and NaN counts as too high; the wind
  // itself is read at the model's own height.
  if (!FeelsWind(aircraft) || !flight_options::On(flight_options::WIND_EFFECTS) ||
      !(height < WIND_CEILING)) {
    EndGust(*model);
    return;
  }
  SLong x, y, z;
  GetWindAtAlt(math_lib::SaturateToLong(model->Pos.y), x, y, z);
  wind = {x * 0.0001f, y * 0.0001f, z * 0.0001f};
  const bool gusts = flight_options::On(flight_options::WIND_GUSTS);
  // The gust is added before its time is taken off, so the step in which it runs out still feels
  // it.
  if (model->GustActive != 0 && (gusts || model->GustForced != 0)) {
    wind.x += model->GustVec.x;
    wind.y += model->GustVec.y;
    wind.z += model->GustVec.z;
    model->GustTime = static_cast<SWord>(model->GustTime - FrameTime());
    if (model->GustTime <= 0) EndGust(*model);
  }
  if (!gusts) {
    // A forced gust is thus felt for one step, while its timer still runs down in later steps.
    model->GustVec = FVec3{};
    return;
  }
  if (model->GustActive != 0) return;
  if (Rnd() < gustStartThreshold) return;
  // With limits 0 and 8, a random 32768 gives m = 4; an axis then drawing 49152 gets +2.
  const float m = gustMagnitudeMin + (gustMagnitudeMax - gustMagnitudeMin) * Rnd() / 65536.0f;
  model->GustVec.x = (static_cast<SLong>(Rnd()) - 32768) * m / 32768.0f;
  model->GustVec.y = (static_cast<SLong>(Rnd()) - 32768) * m / 32768.0f;
  model->GustVec.z = (static_cast<SLong>(Rnd()) - 32768) * m / 32768.0f;
  model->GustActive = 1;
  // Limits of 250 and 500 with a random 32768 give 375, or 3.75 seconds.
  model->GustTime = static_cast<SWord>(
      gustDurationMin + ((static_cast<SLong>(Rnd()) * (gustDurationMax - gustDurationMin)) >> 16));
}

SLong Weather::CloudBuffet(const item& it, SLong& value) const {
  value = 0;
  // The size must be checked before the cast, since other kinds of item have no flight record.
  if (it.Status.size != AIRSTRUCSIZE) return 0;
  const Model* model = static_cast<const AirStruc&>(it).fly.pModel;
  if (model == nullptr) return 0;
  const double y = it.World.Y;
  const double c = cloudLayerCentre, t = cloudLayerThickness / 2;
  // A parabola, zero at both edges of the layer: 40000 cm thick with factor 1, it gives 807
  // halfway out and 1076 at the centre, cut to 1000.
  double v = (y - (c - t)) * ((c + t) - y) * model->CloudBuffetFactor * 2.691e-6;
  if (v > 1000) v = 1000;
  value = math_lib::SaturateToLong(v);
  return 1;
}

void Weather::GetSunTimes(float, ULong, SLong& dawn, SLong& dusk) const {
  dawn = math_lib::SaturateToLong(TLX_Values.Weather_Dawn_Time_Sec);
  dusk = math_lib::SaturateToLong(TLX_Values.Weather_Dusk_Time_Sec);
}

Weather& CurrentWeather() {
  return *current;
}

// Only the pointer is kept, so the record must outlive its use or be replaced with null first.
void SetCurrentWeather(Weather* weather) {
  current = weather != nullptr ? weather : &standard_day;
  current->UpdateSeaLevelDensity();
}

void ForceGust(Model& model, SLong tx, SLong ty, SLong tz, SLong sx, SLong sy, SLong sz,
               SWord magnitude) {
  // Subtracting in doubles keeps far-apart 32-bit positions from overflowing.
  const FVec3 d{static_cast<float>(static_cast<double>(tx) - sx),
                static_cast<float>(static_cast<double>(ty) - sy),
                static_cast<float>(static_cast<double>(tz) - sz)};
  FVec3 unit;
  Normalise3(d, unit);
  // Replaces any gust under way: a target at (300, 0, 400) from the source with magnitude 5 gets
  // (3, 0, 4).
  model.GustVec = {unit.x * magnitude, unit.y * magnitude, unit.z * magnitude};
  model.GustActive = 1;
  model.GustForced = 1;
  model.GustTime = 100;
}

void GetAtmosphereAt(SLong height, float& temperature, float& pressure, float& density) {
  // The three outputs are all floats, so the compiler would not notice if this reordering were
  // lost.
  CurrentWeather().GetAtmosphere(static_cast<float>(height), density, temperature, pressure);
}

namespace weather {
void ResetForTests() {
  // The standard day can be changed through CurrentWeather, so it is rebuilt as well as selected.
  standard_day = Weather{};
  standard_day.UpdateSeaLevelDensity();
  current = &standard_day;
}
}  // namespace weather
