// The cockpit needle table.

#include "flight/instrument_dial_table.h"

#include <array>

namespace {

// One cockpit kind as a mask, the same bit that RegisterDials tests: K(3) is 8 and K(4) is 16.
constexpr UWord K(int kind) {
  return static_cast<UWord>(1u << kind);
}
// Kinds with a low-fuel lamp per tank.
constexpr UWord KIND_LOW_FUEL = K(3) | K(4) | K(5) | K(7);
// Kinds with slats.
constexpr UWord KIND_SLATS = K(3) | K(4);

// Needles write at CockpitAnim plus their field, so the block must reach past the last lamp,
// fields 0 to 41.
static_assert(CA_END <= ModelInstruments::COCKPIT_ANIM_SIZE);

// Columns follow CockpitNeedle: kinds, slot, field, word, lag. A word needle fills two bytes,
// which is why the fields up to CA_BOOST_2 step by two. The two oil pressure rows share CA_OIL;
// their masks must stay disjoint, or two needles would write one byte for the same kind.
constexpr std::array<CockpitNeedle, 21> NEEDLES = {{
    {KIND_ALL, SLOT_INDICATED_AIR_SPEED, CA_AIR_SPEED, true, 0},
    {KIND_ALL, SLOT_ALTIMETER, CA_ALTIMETER, true, 0},
    {KIND_ALL, SLOT_CLIMB, CA_CLIMB, true, 1.0f},
    {KIND_ALL, SLOT_TURN_RATE, CA_TURN, true, 1.0f},
    {KIND_ALL, SLOT_SLIP, CA_SLIP, true, 0},
    {KIND_ALL, SLOT_COMPASS, CA_COMPASS, true, 0},
    {KIND_ALL, SLOT_DIRECTION_INDICATOR, CA_DIRECTION, true, 0},
    {KIND_ALL, SLOT_RPM_1, CA_RPM_1, true, 0},
    {KIND_TWIN, SLOT_RPM_2, CA_RPM_2, true, 0},
    {KIND_ALL, SLOT_BOOST_1, CA_BOOST_1, true, 0},
    {KIND_TWIN, SLOT_BOOST_2, CA_BOOST_2, true, 0},
    {KIND_ALL, SLOT_FUEL_GAUGE_1, CA_FUEL_1, false, 0},
    {KIND_ALL & ~K(1) & ~K(6), SLOT_FUEL_GAUGE_2, CA_FUEL_2, false, 0},
    {KIND_ALL & ~K(5), SLOT_OIL_PRESSURE, CA_OIL, false, 0},
    {K(5), SLOT_OIL_PRESSURE_KIND5, CA_OIL, false, 0},
    {KIND_ALL, SLOT_VOLTAGE, CA_VOLTAGE, false, 0},
    {KIND_ALL, SLOT_TEMPERATURE_1, CA_TEMPERATURE_1, false, 0},
    {KIND_TWIN, SLOT_TEMPERATURE_2, CA_TEMPERATURE_2, false, 0},
    {KIND_ALL, SLOT_NORMAL_ACC, CA_ACCELEROMETER, false, 0},
    {KIND_ALL, SLOT_PITCH, CA_HORIZON_PITCH, false, 0},
    {KIND_ALL, SLOT_ROLL, CA_HORIZON_ROLL, false, 0},
}};

// The last column must match the top value SetLamps produces: 255 for device positions, 3 for the
// fuel cock, 1 for an on/off lamp. A larger maximum would keep the needle short of full scale. The
// low-fuel rows take consecutive bytes from CA_LOW_FUEL, one per tank.
constexpr std::array<CockpitLampNeedle, 11> LAMPS = {{
    {KIND_ALL & ~K(5), LAMP_GEAR_LEFT, CA_GEAR_LEFT, 2},
    {KIND_ALL & ~K(5), LAMP_GEAR_RIGHT, CA_GEAR_RIGHT, 2},
    {KIND_ALL, LAMP_FLAPS, CA_FLAPS, 255},
    {KIND_SLATS, LAMP_SLATS, CA_SLATS, 255},
    {K(4), LAMP_TAIL_WHEEL, CA_TAIL_WHEEL, 255},
    {KIND_ALL, LAMP_CANOPY, CA_CANOPY, 255},
    {KIND_ALL, LAMP_FUEL_COCK, CA_FUEL_COCK, 3},
    {KIND_LOW_FUEL, LAMP_LOW_FUEL_1, CA_LOW_FUEL, 1},
    {KIND_LOW_FUEL, LAMP_LOW_FUEL_2, CA_LOW_FUEL + 1, 1},
    {KIND_LOW_FUEL, LAMP_LOW_FUEL_3, CA_LOW_FUEL + 2, 1},
    {KIND_LOW_FUEL, LAMP_LOW_FUEL_4, CA_LOW_FUEL + 3, 1},
}};

}  // namespace

std::span<const CockpitNeedle> CockpitNeedles() {
  return NEEDLES;
}
std::span<const CockpitLampNeedle> CockpitLampNeedles() {
  return LAMPS;
}
