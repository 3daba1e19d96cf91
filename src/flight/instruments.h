#pragma once
// The cockpit instruments of the player's aircraft: readings, calibration and the dials that
// turn them into the cockpit's needles.
//
// Units of the readings by the aircraft's side: side 1 British (mph, ft/min, ft, lb/sq in),
// side 2 metric (km/h, m/min, m, ata); any other side reads 0 on the side-dependent gauges.

#include "world/flight_model_record.h"

class AirStruc;

namespace instruments {

constexpr SLong SOUND_STALL_HORN = 29560;
constexpr SLong SOUND_DIVE_SIREN = 29561;

// The global flag of cockpit kind 5: the dive brake of the player's aircraft is fully out.
bool DiveBrakeFullyOut();
void ResetForTests();

// The heading change from previous to current (degrees) wrapped into -180..180.
float HeadingDifference(float current, float previous);
// The boost gauge of an engine at throttle percent and rpm for a cockpit kind (engine 1; the
// second engine reads kind 3's scale).
float BoostReading(SLong cockpitKind, float throttle, float rpm);

}  // namespace instruments

// Fills the instrument record and the model's value slots from the aircraft and its model.
void SetInstruments(ModelInstruments& inst, AirStruc& aircraft, Model& model);
// Every value slot through its calibration: offset + scale x value.
void CalibrateInstruments(Model& model);
// SetInstruments; for the player's model the calibration, the HUD values and the view
// target's range and bearing, and the cockpit's needles.
void FullInstrumentsUpdate(Model& model, AirStruc& aircraft);
// Whether a model flown by the control laws gets the full update: the player's visible
// aircraft with its 2D gauges working in autopilot while the movecode flies it.
bool AutopilotGauges(const AirStruc& aircraft);
// The cockpit's needles: every dial and lag into the cockpit block of the instrument record.
void UpdateCockpitNeedles(Model& model, const AirStruc& aircraft);
