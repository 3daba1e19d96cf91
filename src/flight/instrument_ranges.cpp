// The range table of the instruments by cockpit kind.

#include "flight/instrument_ranges.h"

#include <array>
#include <cstddef>

namespace {

struct RangeRow {
  float maximum, minimum, turns;
};

constexpr int KINDS = 7;
using KindRows = std::array<RangeRow, KINDS>;

constexpr KindRows Same(RangeRow r) {
  return {r, r, r, r, r, r, r};
}

// Rows by slot, then by cockpit kind 1 to 7 (1 Spitfire, 2 Hurricane, 3 Bf109, 4 Bf110,
// 5 Ju87, 6 and 7 spare kinds that show as 1 and 3). Speeds are mph on British and km/h on
// German dials, climb ft/min or m/min (kind 5 m/s), boost lb/sq in or ata.
constexpr RangeRow AS_GB{400, 31, 1.65f}, AS_HURR{400, 31, 1.55f}, AS_DE{750, 100, 0};
constexpr RangeRow CL_GB{4000, -4000, 0}, CL_DE{2000, -2000, 0}, CL_JU87{16, -16, 0};
constexpr RangeRow TR_GB{100, -100, 0}, TR_DE{100, -100, -1}, TR_JU87{200, -200, -1};
constexpr RangeRow BO_GB{14, -6, 0}, BO_DE{1.4f, -0.6f, 0}, BO_ATA{2, 0, 0};

constexpr std::array<KindRows, SLOT_COUNT> RANGES = {{
    Same({200, 0, 0}),                                    // Speed, m/s
    {AS_GB, AS_HURR, AS_DE, AS_DE, AS_DE, AS_GB, AS_DE},  // true air speed
    {AS_GB, AS_HURR, AS_DE, AS_DE, AS_DE, AS_GB, AS_DE},  // indicated air speed
    Same({1.5708f, -1.5708f, 0}),                         // pitch, radians
    Same({3.14159f, -3.14159f, 1.0f}),                    // roll, one turn
    Same({360, 0, 1.0f}),                                 // heading
    {CL_GB, CL_GB, CL_DE, CL_DE, CL_JU87, CL_GB, CL_DE},  // climb
    Same({100000, 0, 1.0f}),                              // altimeter
    Same({10000, 0, 1.0f}),                               // height above base, m
    {TR_GB, TR_GB, TR_DE, TR_DE, TR_JU87, TR_GB, TR_DE},  // turn rate
    Same({20, -20, 0}),                                   // slip
    Same({255, 0, 0}),                                    // fuel gauge 1
    Same({255, 0, 0}),                                    // fuel gauge 2
    Same({100, 0, 0}),                                    // the constant 100
    Same({128, 0, 0}),                                    // oil pressure, kind 5
    Same({128, 0, 0}),                                    // oil pressure
    Same({100, 0, 0}),                                    // engine 1 throttle percent
    Same({100, 0, 0}),                                    // engine 1 propeller setting
    Same({100, 0, 0}),                                    // engine 2 throttle percent
    {BO_GB, BO_GB, BO_DE, BO_DE, BO_DE, BO_GB, BO_ATA},   // boost engine 1
    Same(BO_DE),                                          // boost engine 2 (tenths)
    Same({10000, 0, 1.0f}),                               // rpm engine 1
    Same({10000, 0, 1.0f}),                               // rpm engine 2
    Same({20, 0, 0}),                                     // voltage
    Same({9000, 0, 0}),                                   // temperature engine 1
    Same({9000, 0, 0}),                                   // temperature engine 2
    Same({1, 0, 0}),                                      // not set
    Same({100, -100, 0}),                                 // elevator trim percent
    Same({10, -5, 0}),                                    // normal acceleration, g
    Same({360, 0, 1.0f}),                                 // compass
    Same({360, 0, 1.0f}),                                 // direction indicator
}};

}  // namespace

InstrumentRange DefaultInstrumentRange(SLong cockpitKind, int slot) {
  if (slot < 0 || slot >= SLOT_COUNT) return {};
  const SLong kind = cockpitKind >= 1 && cockpitKind <= KINDS ? cockpitKind : 1;
  const RangeRow& r = RANGES[static_cast<size_t>(slot)][static_cast<size_t>(kind - 1)];
  InstrumentRange range;
  range.maximum = r.maximum;
  range.minimum = r.minimum;
  range.turns = r.turns;
  return range;
}

void SetInstrumentRanges(ModelInstruments& inst, SLong cockpitKind) {
  for (int i = 0; i < SLOT_COUNT; ++i) {
    InstrumentRange& r = inst.Range[static_cast<size_t>(i)];
    r = DefaultInstrumentRange(cockpitKind, i);
    const InstrumentRange& o = inst.CalibrationOverride[static_cast<size_t>(i)];
    if (o.maximum != 0.0f || o.minimum != 0.0f || o.turns != 0.0f) {
      r.maximum = o.maximum;
      r.minimum = o.minimum;
      r.turns = o.turns;
    }
    if (o.offset != 0.0f || o.scale != 1.0f) {
      r.offset = o.offset;
      r.scale = o.scale;
    }
  }
}
