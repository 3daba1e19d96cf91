// The standard atmosphere, the day's winds, the wind at a height, gusts and the cloud buffet.

#include "flight/weather.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/world_hooks.h"
#include "flight_options_stand_in.h"

namespace {

using flighttest::g_options;

class WeatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCampaignHooks(flighttest::FlightOptionHooks());
    savedFraction_ = TLX_Values.Wind_Effects_Fraction;
  }
  void TearDown() override { TLX_Values.Wind_Effects_Fraction = savedFraction_; }
  float savedFraction_ = 0.0f;
};

TEST_F(WeatherTest, TheAtmosphereFollowsTheStandardWithinItsOwnConstants) {
  Weather w;
  w.UpdateSeaLevelDensity();
  for (double metres : {0.0, 1000.0, 5000.0, 11000.0}) {
    // The standard's own formulas: lapse 6.5 K/km to 11 km, p = p0 (T/T0)^(g/(R L)).
    const double t = 288.15 - 0.0065 * metres;
    const double p = 101325.0 * std::pow(t / 288.15, 9.80665 / (287.053 * 0.0065));
    const double rho = p / (287.053 * t);
    float density, temperature, pressure;
    EXPECT_EQ(w.GetAtmosphere(static_cast<float>(metres * 100), density, temperature, pressure), 1);
    EXPECT_NEAR(temperature, t, 0.005 * t) << metres;
    EXPECT_NEAR(density, rho * 1e-4, 0.005 * rho * 1e-4) << metres;
    EXPECT_NEAR(pressure, p * 1e-4, 0.005 * p * 1e-4) << metres;
  }
}

TEST_F(WeatherTest, TheAtmosphereEdges) {
  Weather w;
  float d0, t0, p0, d, t, p;
  w.GetAtmosphere(0, d0, t0, p0);
  w.GetAtmosphere(-500, d, t, p);
  EXPECT_EQ(d, d0);
  EXPECT_EQ(t, t0);
  w.seaLevelTemperature = 298.15f;
  w.GetAtmosphere(1200000, d, t, p);
  EXPECT_FLOAT_EQ(t, 226.61f);
  // Beyond about 43 km the base would turn negative: the air is gone, not NaN.
  for (float h : {4335800.0f, 5000000.0f, 1e12f}) {
    w.GetAtmosphere(h, d, t, p);
    EXPECT_EQ(d, 0.0f) << h;
    EXPECT_EQ(p, 0.0f) << h;
    EXPECT_TRUE(std::isfinite(t));
  }
  // A sea level of 0 K or no pressure keeps the standard day.
  Weather bad;
  bad.seaLevelTemperature = 0.0f;
  bad.seaLevelPressure = -3.0f;
  bad.UpdateSeaLevelDensity();
  EXPECT_EQ(bad.seaLevelTemperature, Weather::STANDARD_TEMPERATURE);
  EXPECT_EQ(bad.seaLevelPressure, Weather::STANDARD_PRESSURE);
  EXPECT_NEAR(bad.seaLevelDensity, 0.0001225f, 1e-7f);
}

// Sea-level density (kg/m^3 x 0.0001) by the gas law: p / (R T) with the standard pressure
// 101325 Pa scaled by the day's pressure figure (1000 the standard).
double GasLawDensity(double pressureFigure, double kelvin) {
  return 101325.0 * pressureFigure / 1000.0 / (287.0 * kelvin) * 1e-4;
}

TEST_F(WeatherTest, SeaLevelDensityComesFromTheDaysTemperatureAndPressure) {
  weather::ResetForTests();
  float density, temperature, pressure;
  GetAtmosphereAt(0, temperature, pressure, density);
  // The standard day's 1.22523, not the rounded 1.225.
  EXPECT_NEAR(density, GasLawDensity(1000.0, 288.15), 2e-10);
  EXPECT_GT(std::fabs(density - 0.0001225f), 1e-8f);
  EXPECT_EQ(Weather{}.seaLevelDensity, density);

  // A hot, high day handed over by the campaign: its density is made afresh.
  Weather day;
  day.seaLevelTemperature = 303.15f;
  day.seaLevelPressure = 1020.0f;
  SetCurrentWeather(&day);
  GetAtmosphereAt(0, temperature, pressure, density);
  EXPECT_NEAR(density, GasLawDensity(1020.0, 303.15), 2e-10);
  EXPECT_NEAR(temperature, 303.15f, 1e-4f);
  // Pressure follows from the density and temperature: 10.1325 N/cm^2 x 1.02.
  EXPECT_NEAR(pressure, 10.1325f * 1.02f, 1e-4f);
  SetCurrentWeather(nullptr);
  GetAtmosphereAt(0, temperature, pressure, density);
  EXPECT_NEAR(density, GasLawDensity(1000.0, 288.15), 2e-10);
}

TEST_F(WeatherTest, WindsAreDrawnBySeason) {
  struct Case {
    int month;
    bool winter;
  };
  const Case cases[] = {{1, true},  {3, true}, {4, false}, {6, false},
                        {8, false}, {9, true}, {12, true}};
  for (const Case& c : cases) {
    for (int day = 0; day < 40; ++day) {
      Weather w;
      w.gustStrength = -2.5f;
      w.GenerateWinds(c.month);
      if (c.winter) {
        ASSERT_LT(w.lowWindSpeed, 10);
        ASSERT_GE(w.lowWindDirection, 225);
        ASSERT_LT(w.lowWindDirection, 315);
        ASSERT_GE(w.highWindSpeed, 100);
        ASSERT_GE(w.highWindDirection, 270);
      } else {
        ASSERT_LT(w.lowWindSpeed, 6);
        ASSERT_GE(w.lowWindDirection, 135);
        ASSERT_LT(w.lowWindDirection, 180);
        ASSERT_LT(w.highWindSpeed, 125);
        ASSERT_LT(w.highWindDirection, 135);
      }
      ASSERT_EQ(w.gustMagnitudeMax, 2.5f);
      // The layer vector points away from where the wind comes from.
      const double theta = (w.lowWindDirection + 180) * 3.1415927 / 180;
      ASSERT_NEAR(w.lowWind.x, w.lowWindSpeed * 0.514 * std::sin(theta), 1e-4);
    }
  }
}

TEST_F(WeatherTest, WindExistsOnlyBelow30480cmAndWithTheOption) {
  Weather w;
  w.lowWindSpeed = 8;
  w.lowWindDirection = 270;
  w.highWindSpeed = 120;
  w.highWindDirection = 300;
  SLong x, y, z, speed;
  Angles dir;
  EXPECT_EQ(w.GetWindAtAlt(1000, x, y, z), 0.0f) << "Wind Effects off";
  w.GetWindLayer(1000, dir, speed);
  EXPECT_EQ(speed, 0);
  g_options[5] = true;
  TLX_Values.Wind_Effects_Fraction = 1.5f;
  const float s = w.GetWindAtAlt(1000, x, y, z);
  EXPECT_EQ(TLX_Values.Wind_Effects_Fraction, 1.0f) << "stored back clamped";
  const double f = 1000 / 914411.0;  // the layers blend from the ground up
  EXPECT_EQ(s, static_cast<SLong>(((1 - f) * 8 + f * 120) * 5148));
  EXPECT_GT(x, 0) << "a wind from the west blows east";
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w.GetWindAtAlt(30480, x, y, z), 0.0f);
  EXPECT_EQ(x, 0);
  w.GetWindLayer(30480, dir, speed);
  EXPECT_GT(speed, 0) << "the layer itself still blends at the ceiling";
  w.GetWindLayer(30481, dir, speed);
  EXPECT_EQ(speed, 0);
}

TEST_F(WeatherTest, GustsAndBlasts) {
  AirStruc ac;  // no flight hooks: build the model by hand
  Model model;
  ac.fly.pModel = &model;
  model.Controlled = 1;
  g_options[5] = g_options[6] = true;
  Weather w;
  w.gustMagnitudeMax = 4.0f;
  FVec3 wind;
  w.ApplyWindAndGusts(ac, wind, 1000);
  EXPECT_EQ(model.GustActive, 1) << "threshold 0: a gust starts at once";
  EXPECT_GE(model.GustTime, 250);
  EXPECT_LE(model.GustTime, 500);
  // Not an aircraft that feels the wind: calm, and the gust is gone.
  model.Controlled = 0;
  w.ApplyWindAndGusts(ac, wind, 1000);
  EXPECT_EQ(model.GustActive, 0);
  EXPECT_EQ(wind.x, 0.0f);

  ForceGust(model, 0, 0, 100, 0, 0, 0, 7);
  EXPECT_EQ(model.GustVec.z, 7.0f);
  EXPECT_EQ(model.GustForced, 1);
  EXPECT_EQ(model.GustTime, 100);
  ForceGust(model, 5, 5, 5, 5, 5, 5, 7);  // no direction: no push
  EXPECT_EQ(model.GustVec.x, 0.0f);
  ac.fly.pModel = nullptr;
}

TEST_F(WeatherTest, CloudBuffetInsideTheLayer) {
  Weather w;
  w.cloudLayerCentre = 100000;
  w.cloudLayerThickness = 20000;
  AirStruc ac;
  Model model;
  model.CloudBuffetFactor = 10.0f;
  SLong value = 5;
  EXPECT_EQ(w.CloudBuffet(ac, value), 0) << "no model";
  ac.fly.pModel = &model;
  ac.World.Y = 100000;
  EXPECT_EQ(w.CloudBuffet(ac, value), 1);
  EXPECT_EQ(value, 1000) << "at most 1000";
  ac.World.Y = 90500;
  w.CloudBuffet(ac, value);
  EXPECT_EQ(value, static_cast<SLong>(500.0 * 19500 * 10 * 2.691e-6));
  ac.World.Y = 200000;
  w.CloudBuffet(ac, value);
  EXPECT_LT(value, 0);
  ac.fly.pModel = nullptr;
}

}  // namespace
