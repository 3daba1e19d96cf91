#pragma once
// Unit strength over the days: the factories' production table, deliveries to a chosen unit,
// replacement pilots, repairs at the day start, Gruppen arriving and merging, RAF re-equipment
// and the rotation through the rest airfield. The flows are NodeData's (node_data.h); this file
// holds the production table and the aircraft-type facts they share.
//
// No lock: the campaign's thread.

#include <array>

#include "core/types.h"

struct Squadron;

// One aircraft type's deliveries.
struct ProductionRecord {
  SLong receiver = 0;      // SquadNum receiving the type, 0 none
  SLong weeklyOutput = 0;  // aircraft a week; 0 no deliveries
  SLong baseOutput = 0;    // the built-in weekly output
  SLong interval = 0;      // minutes of daylight between deliveries (never 0 while delivering)
  SLong nextDelivery = 0;  // time of day of the next delivery, seconds
  SLong fillTo = 0;        // the receiver's serviceable count at which it stops receiving
  SLong owed = 0;          // aircraft written off and owed back
};

namespace production {
constexpr int TYPES = 13;
// A week of daylight: 7 x 15 hours, in minutes.
constexpr SLong WEEK_MINUTES = 6300;
constexpr SLong FIRST_DELIVERY = 21600;
// The RAF fighter groups; the last is the quiet group.
constexpr SLong RAF_GROUPS[4] = {2659, 2660, 2661, 2662};
constexpr int QUIET_GROUP = 3;

// The table as a new campaign has it.
void ResetTable();
// A loaded campaign chooses its receivers afresh.
void ClearOnLoad();
// The record of a type 0..12; null outside.
ProductionRecord* Record(SLong type);
// Written-off aircraft owed back to a type (ignored outside the table).
void OweAircraft(SLong type, SLong count = 1);
// An RAF aircraft written off as its squad leaves the map: class 0 to record 0, else record 1.
void OweRAFAircraft(SLong type);

// Pilots wanted by aircraft strength (serviceable + short repairs), clamped to the table.
SLong PilotsWanted(SLong aircraft);
// 6300 / output, at least 1; 0 for no output.
SLong IntervalOf(SLong weeklyOutput);

// Side of a type: 1 RAF (0..5), 2 Luftwaffe (6..12), 0 neither.
int TypeSide(SLong type);
// The type's fighter test: the RAF's 0..3, the Luftwaffe's 6 and 7.
bool TypeIsFighter(SLong type);
// Aircraft class of a type: 0 the Spitfires and the Bf 109, 1 the Hurricanes and the Bf 110, 2
// the bombers, 3 the rest.
int TypeClass(SLong type);
// Group index 0..3 of an RAF squadron (its home sector's group; anything else the quiet group).
int RAFGroupIndex(const Squadron& squadron);

void ResetForTests();
}  // namespace production

extern std::array<ProductionRecord, production::TYPES> Production_Table;
