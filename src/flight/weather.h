#pragma once
// The air around an aircraft: density, temperature and pressure by height in a standard
// atmosphere shifted by the day's sea-level conditions, the day's two wind layers drawn by
// month, the wind at a height, gusts for the player's aircraft, the cloud buffet and the
// day's dawn and dusk. The campaign holds the weather record and writes it between 3D
// sessions; the flight model, the AI and the world read it through CurrentWeather().

#include "core/angles.h"
#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;
class item;
class Model;

struct Weather {
  static constexpr float STANDARD_TEMPERATURE = 288.15f;  // kelvin
  static constexpr float STANDARD_PRESSURE = 1000.0f;     // 1000 stands for the standard
  static constexpr SLong WIND_CEILING = 30480;            // cm: no wind from here up

  // The sea-level density (kg/m^3 x 0.0001) of a sea-level pressure (1000 the standard) and
  // temperature (K): the gas law with 10.1325 N/cm^2 for the standard pressure.
  static constexpr float SeaLevelDensityOf(float pressure, float temperature) {
    return static_cast<float>(pressure * 10.1325 * 0.001 /
                              (static_cast<double>(temperature) * 287.0));
  }

  float gustStrength = 0.0f;  // its absolute value is the largest gust
  float seaLevelTemperature = STANDARD_TEMPERATURE;
  float seaLevelPressure = STANDARD_PRESSURE;
  // Derived by UpdateSeaLevelDensity; the standard day's to start with.
  float seaLevelDensity = SeaLevelDensityOf(STANDARD_PRESSURE, STANDARD_TEMPERATURE);
  float lowWindSpeed = 0.0f;      // knots
  float lowWindDirection = 0.0f;  // degrees the wind blows from
  float highWindSpeed = 0.0f;
  float highWindDirection = 0.0f;
  FVec3 lowWind;  // m/s, by GenerateWinds
  FVec3 highWind;
  SLong highLayerAltitude = 609600;
  SWord gustDurationMin = 250;  // cs
  SWord gustDurationMax = 500;
  float gustMagnitudeMin = 0.0f;
  float gustMagnitudeMax = 0.0f;
  UWord gustStartThreshold = 0;      // a random 16-bit value must reach it to start a gust
  float cloudLayerCentre = 0.0f;     // cm
  float cloudLayerThickness = 0.0f;  // cm

  // Air at a height (cm; below 0 counts as 0): density (kg/m^3 x 0.0001), temperature (K),
  // pressure (N/cm^2). Above about 43 km the air is gone (density and pressure 0). Returns 1.
  SLong GetAtmosphere(float height, float& density, float& temperature, float& pressure) const;
  // Sea-level density from the sea-level temperature and pressure; a temperature or
  // pressure of 0 or less (or not finite) is replaced by the standard value.
  void UpdateSeaLevelDensity();
  // Draws the day's two wind layers for a month (1-12) from the shared random generator:
  // four draws, winter (September to March) or summer (April to August).
  void GenerateWinds(int month);
  // The blended layer at a height: the direction the wind comes from (16-bit angle) and its
  // speed (0.0001 m/s). Calm with "Wind Effects" off or above 30480 cm.
  void GetWindLayer(SLong height, Angles& direction, SLong& speed) const;
  // The wind vector at a height (0.0001 m/s, y always 0) scaled by the Wind_Effects_Fraction
  // setting (clamped into 0..1 and stored back); returns the layer speed. Calm with "Wind
  // Effects" off or from 30480 cm up.
  float GetWindAtAlt(SLong height, SLong& x, SLong& y, SLong& z) const;
  // The wind an aircraft feels (m/s): only the player's aircraft, the seen and the ghost
  // aircraft feel wind and gusts; others get calm air and lose their gust.
  void ApplyWindAndGusts(AirStruc& aircraft, FVec3& wind, float height) const;
  // The cloud buffet of an aircraft with a model (into value; negative outside the layer,
  // at most 1000); 0 for anything else. Returns 1 for an aircraft with a model.
  SLong CloudBuffet(const item& it, SLong& value) const;
  // Dawn and dusk in seconds of the day (the settings; latitude and date change nothing).
  void GetSunTimes(float latitude, ULong campaignTime, SLong& dawn, SLong& dusk) const;
};

// The weather the flight model reads: the one the campaign set, or the flight model's own
// standard day.
Weather& CurrentWeather();
// The campaign's record from now on, its sea-level density made afresh from its sea-level
// temperature and pressure; null goes back to the standard day.
void SetCurrentWeather(Weather* weather);

// A blast pushes the aircraft: magnitude times the unit vector from the source to the
// target, felt for up to one second (one step with "Wind Gusts" off).
void ForceGust(Model& model, SLong tx, SLong ty, SLong tz, SLong sx, SLong sy, SLong sz,
               SWord magnitude);

// GetAtmosphere of the current weather, in the order the movement code passes them.
void GetAtmosphereAt(SLong height, float& temperature, float& pressure, float& density);

namespace weather {
// The standard day, the campaign's record forgotten.
void ResetForTests();
}  // namespace weather
