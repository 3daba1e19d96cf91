#pragma once
// The needles of each cockpit kind: which instrument value drives which field of the cockpit
// shape's animation block (ModelInstruments::CockpitAnim), and the needles that follow with a
// lag. Float needles read a calibrated value slot over its range; lamp needles read a lamp
// field of the instrument record into a byte.

#include <span>

#include "core/types.h"
#include "flight/instrument_ranges.h"

// The fields of the cockpit's animation block.
enum CockpitAnimField : int {
  CA_AIR_SPEED = 0,  // 16-bit needles first
  CA_ALTIMETER = 2,
  CA_CLIMB = 4,
  CA_TURN = 6,
  CA_SLIP = 8,
  CA_COMPASS = 10,
  CA_DIRECTION = 12,
  CA_RPM_1 = 14,
  CA_RPM_2 = 16,
  CA_BOOST_1 = 18,
  CA_BOOST_2 = 20,
  CA_FUEL_1 = 22,  // byte needles
  CA_FUEL_2 = 23,
  CA_OIL = 24,
  CA_VOLTAGE = 25,
  CA_TEMPERATURE_1 = 26,
  CA_TEMPERATURE_2 = 27,
  CA_ACCELEROMETER = 28,
  CA_HORIZON_PITCH = 29,
  CA_HORIZON_ROLL = 30,
  CA_GEAR_LEFT = 31,  // lamps
  CA_GEAR_RIGHT = 32,
  CA_FLAPS = 33,
  CA_SLATS = 34,
  CA_TAIL_WHEEL = 35,
  CA_CANOPY = 36,
  CA_FUEL_COCK = 37,
  CA_LOW_FUEL = 38,  // four, one per tank
  CA_END = 42
};

// Cockpit kinds as bits: bit k for kind k.
constexpr UWord KIND_ALL = 0xfe;
constexpr UWord KIND_TWIN = 1u << 4;

struct CockpitNeedle {
  UWord kinds;  // the cockpit kinds that have it
  int slot;     // the value slot it shows
  int field;    // its field in the cockpit block
  bool word;    // a 16-bit field (else a byte)
  float lag;    // 0 none; else the rate of a signed 16-bit lag
};

// The lamp fields of the instrument record a lamp needle shows (0 to its maximum).
enum CockpitLamp : int {
  LAMP_GEAR_LEFT,
  LAMP_GEAR_RIGHT,
  LAMP_FLAPS,
  LAMP_SLATS,
  LAMP_TAIL_WHEEL,
  LAMP_CANOPY,
  LAMP_FUEL_COCK,
  LAMP_LOW_FUEL_1,
  LAMP_LOW_FUEL_2,
  LAMP_LOW_FUEL_3,
  LAMP_LOW_FUEL_4
};

struct CockpitLampNeedle {
  UWord kinds;
  int lamp;
  int field;
  SLong maximum;  // the lamp's values 0..maximum fill the byte
};

std::span<const CockpitNeedle> CockpitNeedles();
std::span<const CockpitLampNeedle> CockpitLampNeedles();
