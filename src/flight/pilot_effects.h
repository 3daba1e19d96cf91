#pragma once
// What the flight model gives the cockpit view: the eye and its keys, head movement under
// acceleration, buffet and engine vibration, rumble, blackout and redout.

#include "world/flight_model_record.h"

class AirStruc;

namespace pilot_effects {

// The breathing sound of a pilot greying out, and its volume.
constexpr SLong BREATHING_SAMPLE = 29617;
constexpr SLong BREATHING_VOLUME = 128;
// The blackout level moves this much per centisecond for each g past the threshold.
constexpr float LEVEL_RATE = 0.00025f;
// Greying out: the level passes these downwards and the pilot breathes hard.
constexpr float GREY_LEVEL_1 = 0.6667f;
constexpr float GREY_LEVEL_2 = 0.5f;
// The deepest redout.
constexpr float REDOUT_LEVEL = 1.5f;
// Blackout and redout thresholds (g), and with "Power Boost".
constexpr float BLACKOUT_G = 4.5f, REDOUT_G = -1.5f;
constexpr float BOOST_BLACKOUT_G = 5.625f, BOOST_REDOUT_G = -1.875f;
// The head's place from the reference point when the model has none (cm).
constexpr FVec3 DEFAULT_HEAD_POS{0.0f, 65.0f, -150.0f};
// The undercarriage leg's position beyond which the gear counts as out.
constexpr SWord GEAR_OUT = 0x3000;
// Below this true air speed (m/s, 140 mph) gear out stops the rumble.
constexpr float GEAR_RUMBLE_STOP_SPEED = 62.5856f;

}  // namespace pilot_effects

// The head displacement under acceleration for the view: (x, y, z) view units, zero when the
// view setting keeps the head still (head movement off, or a padlock view that suppresses it).
FVec3 GetHeadShift(Model& model);

// Head shake, buffet and its rumble, engine vibration, the head offset to the view, blackout
// and redout: the realistic and novice steps after the accelerations (the player's model).
void PilotEffects(Model& model, AirStruc& aircraft);

// The blackout level one step on (frame time in centiseconds), with the breathing sound when
// it greys out past a mark; 1 when the game does not show the pilot's g effects.
void BlackoutStep(Model& model, SLong frameTime);

// The specific force at the pilot's head in g, body axes (1 upwards in level flight); false
// (and 1 g level) for a model without mass.
bool HeadAccelerationG(Model& model, FVec3& g);
