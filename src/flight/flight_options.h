#pragma once
// The flight options of the game settings, as the campaign's flightOption hook numbers them.

namespace flight_options {
constexpr int REALISTIC = 1;        // "Flight Model": set "Realistic", clear "Novice"
constexpr int MANUAL_ENGINE = 2;    // "Engine Management": set "Manual"
constexpr int MANUAL_PROP = 3;      // "Prop Pitch Control": set "Manual"
constexpr int POWER_BOOST = 4;      // "Power Boost"
constexpr int WIND_EFFECTS = 5;     // "Wind Effects"
constexpr int WIND_GUSTS = 6;       // "Wind Gusts"
constexpr int AIRFRAME_STRESS = 7;  // "Airframe Stress"
constexpr int TORQUE = 8;           // "Torque/Slipstreaming"
constexpr int FUEL_109_HIGH = 9;    // "109 Fuel Capacity": set "High"

// The option through the campaign's hook.
bool On(int bit);
}  // namespace flight_options
