#pragma once
// The novice flight model's pieces: instead of summing every wing section and surface, the
// aircraft flies along its velocity vector. The elevator chooses a lift coefficient between the
// wing's values at -15 and +15 degrees angle of attack, the bank turns the flight path, rudder
// and ailerons give yaw and roll rates directly, engine power comes from the engine's curves and
// a simple wheel test handles the ground. ArcadeDynamics (model_parts.h) runs them in order.
//
// Angles of attack here are in angle units (65536 a turn): 2731 is 15 degrees.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

namespace arcade {

constexpr float AOA_LIMIT = 2731.0f;  // 15 degrees
constexpr float AOA_SPAN = 5462.0f;   // twice it
constexpr float AOA_STEP = 200.0f;    // the most the angle moves in one step in the air
constexpr float UNITS_PER_RADIAN = 10430.4f;
constexpr float RUNDOWN_TIME = 50.0f;  // cs, the engines' time constant
constexpr float RPM_TO_RAD_PER_CS = 0.001047197f;
// The engine temperature from slow (cool) to the type's top speed (its normal running heat).
constexpr float TEMPERATURE_LOW = 60.0f;
constexpr float TEMPERATURE_HIGH = 100.0f;

// The throttle fraction: thrustpercent / 100, 0 with all four tanks together holding less
// than 1.
float Throttle(const AirStruc& aircraft);
// The tanks hold some fuel (1 or more in total).
bool HasFuel(const AirStruc& aircraft);

// Every engine's power, thrust, speed and temperature for forward air speed v (m/s) and
// throttle t; then the thrust points take the thrust. Returns the total thrust along the body's
// z axis (times the boost factor with "Power Boost" on).
float EnginesStep(Model& model, AirStruc& aircraft, float v, float t);

// The lift coefficient of a band [clMin, clMax] at an angle of attack (angle units): the
// straight line from clMin at -15 degrees to clMax at +15, the angle held within them.
float LiftCoefficient(float clMin, float clMax, float aoa);

// The angle (angle units) at which the band gives the coefficient cl; 0 for an empty band.
float MatchingAngle(float clMin, float clMax, float cl);

// The coefficient the air branch flies at: the level-flight coefficient (weight over q, held in
// the band; clMax when q is 0) moved toward clMax as the stick is pulled (Elevator below 0) or
// toward clMin as it is pushed, in proportion to the deflection.
float ChosenCoefficient(float clMin, float clMax, float weight, float q, SLong elevator);

}  // namespace arcade
