#pragma once
// The value slots of the instruments and the needle range of each by cockpit kind (1 to 7):
// maximum, minimum and the needle's turns over the range (0: the field's full scale once).

#include "core/types.h"
#include "world/flight_model_record.h"

// The 31 calibrated instrument values, in their order in Model::CalibratedInst.
enum InstrumentSlot : int {
  SLOT_SPEED,
  SLOT_TRUE_AIR_SPEED,
  SLOT_INDICATED_AIR_SPEED,
  SLOT_PITCH,
  SLOT_ROLL,
  SLOT_HEADING,
  SLOT_CLIMB,
  SLOT_ALTIMETER,
  SLOT_HEIGHT_ABOVE_BASE,
  SLOT_TURN_RATE,
  SLOT_SLIP,
  SLOT_FUEL_GAUGE_1,
  SLOT_FUEL_GAUGE_2,
  SLOT_HUNDRED,
  SLOT_OIL_PRESSURE_KIND5,
  SLOT_OIL_PRESSURE,
  SLOT_ENGINE1_THROTTLE,
  SLOT_ENGINE1_PROP,
  SLOT_ENGINE2_THROTTLE,
  SLOT_BOOST_1,
  SLOT_BOOST_2,
  SLOT_RPM_1,
  SLOT_RPM_2,
  SLOT_VOLTAGE,
  SLOT_TEMPERATURE_1,
  SLOT_TEMPERATURE_2,
  SLOT_UNUSED,
  SLOT_ELEVATOR_TRIM,
  SLOT_NORMAL_ACC,
  SLOT_COMPASS,
  SLOT_DIRECTION_INDICATOR,
  SLOT_COUNT
};
static_assert(SLOT_COUNT == ModelInstruments::VALUE_SLOTS);

// The default range of a slot for a cockpit kind; calibration offset 0 and scale 1. A kind
// outside 1..7 takes kind 1's.
InstrumentRange DefaultInstrumentRange(SLong cockpitKind, int slot);

// Every slot's range from the defaults of the kind, then the model file's overrides: maximum,
// minimum and turns where any of the three is given (non-zero), offset and scale where they
// differ from 0 and 1.
void SetInstrumentRanges(ModelInstruments& inst, SLong cockpitKind);
