#pragma once
// The propeller of an engine: its pitch control (fixed, two-position, variable or constant
// speed), the one blade element at 0.6 of the radius that gives thrust and the load torque,
// the swirl, slipstream and inflow it leaves behind, and its gyroscopic moment.

class AirStruc;
class Engine;

namespace propeller {

// Blade speed (m/s) at 0.6 of the radius for a propeller turning at propSpeed (rad/cs), less
// half the swirl.
float BladeSpeed(const Engine& engine, float propSpeed);
// The automatic propeller setting, then the blade pitch moved by its kind's rule and held
// within the pitch range. rpm is the engine's, tick the frame time in centiseconds.
void Pitch(Engine& engine, const AirStruc& aircraft, float rpm, float tick);
// Thrust and the torque the blade takes (N cm, positive against the engine), both 0 without a
// propeller. The torque's arm is 0.6 of the radius, where the blade speed is taken.
void BladeElement(Engine& engine, float propSpeed);
// Swirl, slipstream and inflow after a step at the axial air speed (m/s) through the disc.
void Wake(Engine& engine, float propSpeed, float axial);
// The gyroscopic moment of the propeller with the "Torque/Slipstreaming" option on, else 0.
void Gyroscopic(Engine& engine);

}  // namespace propeller
